/*
 * Declares the paged recordings browser for QML. loadedChanged drives the list-side properties,
 * including failed, errorText, page, totalCount, items and titleSuffix. selectionChanged drives
 * the selected ids, their bytes and allSelected. loadingChanged covers only the request in flight.
 */
#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::media {

/// One workstation's recordings, a page of 100 at a time, with the selection. A failed load is never
/// shown as an empty list.
class RecordingsBrowser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY loadedChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY loadedChanged)
    Q_PROPERTY(int page READ page NOTIFY loadedChanged)
    Q_PROPERTY(double totalCount READ totalCountValue NOTIFY loadedChanged)
    Q_PROPERTY(QVariantList items READ items NOTIFY loadedChanged)
    Q_PROPERTY(QString titleSuffix READ titleSuffix NOTIFY loadedChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(double selectedBytes READ selectedBytes NOTIFY selectionChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)

public:
    // Sent as pageSize in every request, and used to work out the last page when a requested page
    // is empty.
    static constexpr int PageSize = 100;
    static inline const QString Fallback = QStringLiteral("Failed to load recordings.");

    explicit RecordingsBrowser(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);

    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    QString errorText() const { return m_error; }
    int page() const { return m_page; }
    // The C++ side keeps qint64, while QML reads the same figure as a double through
    // totalCountValue.
    qint64 totalCount() const { return m_total; }
    double totalCountValue() const { return double(m_total); }
    QVariantList items() const { return m_items; }
    /// " · {total} · {bytes}[ on this page]" once loaded with a total above 0.
    QString titleSuffix() const;
    QStringList selectedIds() const;
    double selectedBytes() const;
    bool allSelected() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void goToPage(int page);
    Q_INVOKABLE void setSelected(const QString &id, bool selected);
    Q_INVOKABLE void selectAll(bool selected);
    Q_INVOKABLE void clearSelection();
    /// After a deletion of these ids (or of everything): to page 1 for everything, else reload.
    Q_INVOKABLE void afterDeletion(const QStringList &ids, bool everything);

Q_SIGNALS:
    void apiChanged();
    void vmIdChanged();
    void loadingChanged();
    void loadedChanged();
    void selectionChanged();

private:
    QCoro::Task<> load(quint64 generation);
    qint64 pageBytes() const;

    QPointer<ApiClient> m_api;
    QString m_vmId;
    // Incremented by every reload, so only the newest load may write state.
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_failed = false;
    // Both m_loaded and m_failed are false before the first answer. After a failure m_loaded is
    // false and the items are empty.
    bool m_loaded = false;
    QString m_error;
    // Starts at 1, is never below 1, and is reset to 1 when the workstation changes.
    int m_page = 1;
    qint64 m_total = 0;
    QVariantList m_items;
    // Ids of checked recordings, kept to those on the current page after each load.
    QSet<QString> m_selected;
};

} // namespace korvane::media
