#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QJsonObject>
#include "console/workstations/workstationstore.h"

#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::security {

/// Who may export the audit log: at first whoever's token says Super Administrator; once the own
/// account has been read, a Super Administrator or an administrator with `canExportLogs`. A failed
/// read of the own account leaves the token's answer.
bool mayExportLogs(const std::optional<QString> &tokenRole, const std::optional<QJsonObject> &ownAccount);

/// What the logs section reads once when it opens: the DNS filtering status, the administrators'
/// names (Super Administrators only) and the own account for the export gate; and whether the names
/// could not all be read (then the table shows identifiers and a warning says why).
class LogsAccess : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool dnsEnabled READ dnsEnabled NOTIFY dnsChanged)
    Q_PROPERTY(QVariantMap actorNames READ actorNames NOTIFY namesChanged)
    Q_PROPERTY(bool namesWarning READ namesWarning NOTIFY namesChanged)
    Q_PROPERTY(QString namesWarningText READ namesWarningText CONSTANT)
    Q_PROPERTY(bool canExport READ canExport NOTIFY exportGateChanged)

public:
    static inline const QString NamesWarning = QStringLiteral(
        "Administrator and VM names could not be loaded, so the Actor and VM columns show identifiers instead. "
        "The audit rows themselves are complete and unaffected.");

    explicit LogsAccess(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    bool dnsEnabled() const { return m_dnsEnabled; }
    QVariantMap actorNames() const { return m_actorNames; }
    bool namesWarning() const;
    QString namesWarningText() const { return NamesWarning; }
    bool canExport() const;

    /// The reads, once per opening of the section.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void apiChanged();
    void storeChanged();
    void dnsChanged();
    void namesChanged();
    void exportGateChanged();

private:
    QCoro::Task<> readDns();
    QCoro::Task<> readAdministrators();
    QCoro::Task<> readOwnAccount();
    bool isSuperAdministrator() const;

    QPointer<ApiClient> m_api;
    QPointer<WorkstationStore> m_store;
    bool m_dnsEnabled = false;
    QVariantMap m_actorNames;
    bool m_administratorsFailed = false;
    std::optional<QJsonObject> m_ownAccount;
};

} // namespace korvane::security
