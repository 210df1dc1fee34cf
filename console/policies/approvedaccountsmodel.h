#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::policies {

/// The GitHub accounts approved on one workstation, and whether its guard is old enough to use them.
class ApprovedAccountsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString workstationId READ workstationId WRITE setWorkstationId NOTIFY workstationIdChanged)
    Q_PROPERTY(QStringList logins READ logins NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY stateChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY stateChanged)
    Q_PROPERTY(bool savedListEmpty READ savedListEmpty NOTIFY stateChanged)
    Q_PROPERTY(QStringList warnings READ warnings NOTIFY stateChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY stateChanged)
    /// The guard reported and holds no account count: it predates approved accounts.
    Q_PROPERTY(bool olderGuard READ olderGuard NOTIFY stateChanged)

public:
    static inline const QString LoadFallback = QStringLiteral("Failed to load this machine's approved GitHub accounts.");
    static inline const QString SaveFallback = QStringLiteral("Failed to save the approved GitHub accounts.");

    explicit ApprovedAccountsModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString workstationId() const { return m_workstationId; }
    void setWorkstationId(const QString &id);
    QStringList logins() const { return m_logins; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_base.has_value(); }
    QString errorText() const { return m_errorText; }
    bool saving() const { return m_saving; }
    bool saved() const { return m_saved; }
    bool dirty() const { return m_base && m_logins != *m_base; }
    bool savedListEmpty() const { return m_base && m_base->isEmpty(); }
    QStringList warnings() const { return m_warnings; }
    QString countText() const;
    bool olderGuard() const { return m_olderGuard; }

    Q_INVOKABLE void reload();
    /// Adds a typed login; the reason it was refused, or empty when it was added.
    Q_INVOKABLE QString add(const QString &typed);
    Q_INVOKABLE void remove(int index);
    /// Whether saving must first ask: an empty list while the restriction is on in Enforce.
    Q_INVOKABLE bool needsEmptyConfirmation(bool restrictionOn, bool enforce) const
    {
        return m_logins.isEmpty() && restrictionOn && enforce;
    }
    Q_INVOKABLE void save();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void apiChanged();
    void workstationIdChanged();
    void stateChanged();

private:
    QCoro::Task<> load(quint64 generation);
    QCoro::Task<> loadGuard(quint64 generation);
    QCoro::Task<> runSave(quint64 generation);
    QString basePath() const;

    QPointer<ApiClient> m_api;
    QString m_workstationId;
    std::optional<QStringList> m_base;
    QStringList m_logins;
    int m_version = 0;
    QStringList m_warnings;
    QString m_errorText;
    bool m_loading = false;
    bool m_saving = false;
    bool m_saved = false;
    bool m_olderGuard = false;
    bool m_complete = false;
    quint64 m_generation = 0;
};

} // namespace korvane::policies
