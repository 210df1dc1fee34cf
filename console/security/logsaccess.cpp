/*
 * Works out what the logs view may show and do: whether the DNS status reports enabled, whether
 * the signed-in administrator may export, and administrator display names. start launches up to
 * three independent coroutines, each awaiting one GET and updating its state with a signal. They
 * may finish in any order. The export gate follows the token's role until the own-account read
 * succeeds, then the account's role or its export flag. namesWarning combines a failed
 * administrator read with a workstation store that errored before loading.
 */
#include "console/security/logsaccess.h"

#include "console/net/jsonreader.h"
#include "console/security/logging.h"
#include "console/workstations/workstationstore.h"

#include <QJsonArray>

namespace korvane::security {

namespace {
const QString SuperAdministrator = QStringLiteral("SuperAdministrator");
}

// Once the account is known it overrides the token. For example, a token saying SuperAdministrator
// with an account whose role is something else and whose canExportLogs is false gives false. An
// empty optional role never equals the constant.
bool mayExportLogs(const std::optional<QString> &tokenRole, const std::optional<QJsonObject> &ownAccount)
{
    if (!ownAccount)
        return tokenRole == SuperAdministrator;
    return ownAccount->value(QLatin1String("role")).toString() == SuperAdministrator ||
           ownAccount->value(QLatin1String("canExportLogs")).toBool();
}

LogsAccess::LogsAccess(QObject *parent) : QObject(parent) {}

void LogsAccess::setApi(ApiClient *api)
{
    if (api == m_api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    // The export gate reads the API's current role, so a new API also re-announces it.
    Q_EMIT exportGateChanged();
}

void LogsAccess::setStore(WorkstationStore *store)
{
    if (store == m_store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        // namesWarning reads the store's error and loaded state, so both signals re-announce it.
        connect(m_store, &WorkstationStore::errorChanged, this, &LogsAccess::namesChanged);
        connect(m_store, &WorkstationStore::loadingChanged, this, &LogsAccess::namesChanged);
    }
    Q_EMIT storeChanged();
    Q_EMIT namesChanged();
}

bool LogsAccess::isSuperAdministrator() const
{
    return m_api && m_api->currentRole() == SuperAdministrator;
}

bool LogsAccess::namesWarning() const
{
    // A store error counts only while nothing has loaded yet. A store that holds earlier data next
    // to an error raises no warning.
    const bool workstationsFailed = m_store && !m_store->loaded() && !m_store->errorText().isEmpty();
    return workstationsFailed || m_administratorsFailed;
}

bool LogsAccess::canExport() const
{
    return mayExportLogs(m_api ? m_api->currentRole() : std::nullopt, m_ownAccount);
}

void LogsAccess::start()
{
    // Without an API nothing is read, and every flag keeps its current value.
    if (!m_api)
        return;
    // Started without awaiting, so the three reads run side by side.
    readDns();
    readOwnAccount();
    // The administrator list is only requested when the token's role is SuperAdministrator. For
    // others, names stay empty and no warning is raised.
    if (isSuperAdministrator())
        readAdministrators();
}

QCoro::Task<> LogsAccess::readDns()
{
    QPointer<LogsAccess> self(this);
    const ApiResponse response = co_await m_api->apiRequest(QStringLiteral("/api/korvanedns/status"));
    if (!self)
        co_return;
    // A failed read counts as not enabled.
    const JsonRead<QJsonObject> read = readObject(response, QString(), {QStringLiteral("enabled")});
    // Enabled only when the read succeeded and the field is true.
    const bool enabled = read.ok() && read.value->value(QLatin1String("enabled")).toBool();
    if (enabled != m_dnsEnabled) {
        m_dnsEnabled = enabled;
        Q_EMIT dnsChanged();
    }
}

QCoro::Task<> LogsAccess::readAdministrators()
{
    QPointer<LogsAccess> self(this);
    const ApiResponse response = co_await m_api->apiRequest(QStringLiteral("/api/administrators"));
    if (!self)
        co_return;
    const JsonRead<QJsonArray> read =
        readArray(response, QStringLiteral("Failed to load administrators."), {}, {QStringLiteral("id")});
    if (!read.ok()) {
        qCInfo(lcSecurity) << "administrators could not be read:" << read.error.status;
        m_administratorsFailed = true;
        Q_EMIT namesChanged();
        co_return;
    }
    QVariantMap names;
    for (const QJsonValue &value : *read.value) {
        const QJsonObject a = value.toObject();
        const QJsonValue id = a.value(QLatin1String("id"));
        // Numeric ids are turned into text, for example 42 to "42", so they match the string actor
        // ids the events model looks up.
        const QString key = id.isString() ? id.toString() : QString::number(id.toInteger());
        const QString name = a.value(QLatin1String("displayName")).toString();
        // Administrators without an id or a display name are left out, so their rows fall back to
        // the short id.
        if (!key.isEmpty() && !name.isEmpty())
            names.insert(key, name);
    }
    // The whole map is replaced, so administrators no longer listed drop out. A success clears an
    // earlier failure warning.
    m_actorNames = names;
    m_administratorsFailed = false;
    Q_EMIT namesChanged();
}

QCoro::Task<> LogsAccess::readOwnAccount()
{
    QPointer<LogsAccess> self(this);
    const ApiResponse response = co_await m_api->apiRequest(QStringLiteral("/api/administrators/me"));
    if (!self)
        co_return;
    const JsonRead<QJsonObject> read = readObject(response, QStringLiteral("Failed to load your account."));
    // A failed read is not shown to the user; the gate keeps deciding from the token role.
    if (!read.ok())
        co_return; // the token's answer stands
    m_ownAccount = *read.value;
    Q_EMIT exportGateChanged();
}

} // namespace korvane::security
