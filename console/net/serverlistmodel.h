#pragma once

#include "console/net/apiclient.h"
#include "console/net/jsonreader.h"

#include <QAbstractListModel>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace korvane {

/// A list over the JSON array one GET answers. Sections derive from it and say where the list comes
/// from, how an item is named, and which extra roles they show.
///
/// - Rows are merged by id: an unchanged row is not signalled, a changed one gets `dataChanged`, new,
///   gone and reordered rows are inserted, removed and moved, so a view keeps its scroll position.
/// - Only the latest load counts: answers to earlier loads, and to loads made before `invalidate()`,
///   are dropped.
/// - A silent refresh every `refreshIntervalMs` (0 = none) runs only while not `paused`; an answer that
///   arrives while paused is dropped too, so a dialog never sees its rows change underneath it.
class ServerListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A server list is made by its section")
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(int refreshIntervalMs READ refreshIntervalMs WRITE setRefreshIntervalMs NOTIFY
                   refreshIntervalMsChanged)

public:
    enum Role { ItemRole = Qt::UserRole + 1, IdRole, FirstCustomRole };

    explicit ServerListModel(QObject *parent = nullptr);
    ~ServerListModel() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_errorText; }
    int count() const { return int(m_items.size()); }
    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    int refreshIntervalMs() const { return m_refreshIntervalMs; }
    void setRefreshIntervalMs(int interval);

    /// A load the user sees (`loading` while it runs).
    Q_INVOKABLE void reload();
    /// A load in the background: no `loading` flag, and a failure keeps the rows (its text is shown only
    /// while nothing has loaded yet).
    Q_INVOKABLE void refreshSilently();
    Q_INVOKABLE QVariantMap get(int row) const;
    Q_INVOKABLE int rowOf(const QString &id) const;
    QJsonObject itemAt(int row) const;
    QList<QJsonObject> items() const { return m_items; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Applies a list as if the server had answered it (after an action whose answer is the new list,
    /// and in tests).
    void applyItems(const QJsonArray &items);

Q_SIGNALS:
    void apiChanged();
    void loadingChanged();
    void loadedChanged();
    void errorTextChanged();
    void countChanged();
    void pausedChanged();
    void refreshIntervalMsChanged();
    /// A load (visible or silent) was applied.
    void refreshed();

protected:
    /// Path and query of the list call.
    virtual QString requestPath() const = 0;
    /// The text shown when the list cannot be read and the server gave none.
    virtual QString loadFallback() const = 0;
    /// Reads the answer; by default a JSON array of objects that each have an `id`.
    virtual JsonRead<QJsonArray> readItems(const ApiResponse &response) const;
    /// The item's key; numbers are read as their decimal text.
    virtual QString idOf(const QJsonObject &item) const;
    /// Values of the subclass's own roles (from `FirstCustomRole`), added to `roleNames()`.
    virtual QVariant roleData(const QJsonObject &item, int role) const;
    /// Called after a successful answer was applied (paging totals and the like).
    virtual void answered(const ApiResponse &response);
    /// Drops every answer still on its way (the list's path changed); the caller then reloads.
    void invalidate();
    void clearItems();

private:
    QCoro::Task<> load(bool visible);
    void setLoading(bool loading);
    void setErrorText(const QString &text);
    void mergeItems(const QList<QJsonObject> &next);

    QPointer<ApiClient> m_api;
    QList<QJsonObject> m_items;
    QList<QString> m_ids;
    QTimer m_refreshTimer;
    quint64 m_generation = 0;
    QString m_errorText;
    int m_refreshIntervalMs = 0;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_paused = false;
};

} // namespace korvane
