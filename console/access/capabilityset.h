#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane {

/// The signed-in administrator's named capabilities, read once per window and shared by every view.
///
/// The first request starts one call; later requests share it and its result. A failed call leaves
/// the set empty and not loaded, so the next request tries again; `forgetCapabilities` drops the result
/// the same way (after an administrator's own capabilities changed). The server checks every call:
/// the set only hides or disables what it would refuse.
///
/// QML: bind to `names` or to `loaded` together with `has()` so that bindings update on arrival, e.g.
/// `enabled: capabilities.loaded && capabilities.has("DeleteRecordings")`.
class CapabilitySet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QStringList names READ names NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    static inline const QString Path = QStringLiteral("/api/administrators/me/capabilities");
    static inline const QString Fallback = QStringLiteral("Failed to load your permissions.");

    explicit CapabilitySet(QObject *parent = nullptr);
    explicit CapabilitySet(ApiClient *api, QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);

    bool loaded() const { return m_loaded; }
    bool loading() const { return m_loading; }
    QStringList names() const;
    QString errorText() const { return m_errorText; }

    /// False until the set has arrived, and for any name not in it.
    Q_INVOKABLE bool has(const QString &capability) const;
    /// Starts the shared call unless the set is loaded or a call is already running.
    Q_INVOKABLE void request();
    /// Drops the shared result; the next request reads the set again.
    Q_INVOKABLE void forgetCapabilities();

    /// The set, read once and shared: an empty set when the call failed.
    QCoro::Task<QSet<QString>> capabilities();

Q_SIGNALS:
    void apiChanged();
    void changed();
    void loadingChanged();
    /// A call of the given generation ended; its waiters resume.
    void settled(quint64 generation);

private:
    QCoro::Task<> load(quint64 generation);
    void setLoading(bool loading);

    QPointer<ApiClient> m_api;
    QSet<QString> m_names;
    QString m_errorText;
    bool m_loaded = false;
    bool m_loading = false;
    quint64 m_generation = 0;
};

} // namespace korvane
