/*
 * Edits one workstation's list of approved GitHub logins against the server. startLoad fetches the
 * list and the guard status in two concurrent requests. add and remove change m_logins and call
 * edited, and runSave sends a PUT and adopts the server's reply. m_base holds the list last read
 * or saved: comparing it with m_logins gives dirty, and its absence means nothing is loaded. Each
 * request carries its generation and drops its reply once the model is gone or isCurrent fails.
 */
#include "console/policies/approvedaccountsmodel.h"

#include "console/net/jsonreader.h"
#include "console/policies/accountrules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace korvane::policies {

namespace {
// `logins` and `version` of an ApprovedGitHubAccounts object; nothing when either is missing.
std::optional<std::pair<QStringList, int>> accountsFrom(const QJsonObject &o)
{
    // A single non-string entry rejects the whole object. The version must be a JSON number and is
    // converted to int.
    const QJsonValue logins = o.value(QStringLiteral("logins"));
    if (!logins.isArray() || !o.value(QStringLiteral("version")).isDouble())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &v : logins.toArray()) {
        if (!v.isString())
            return std::nullopt;
        list << v.toString();
    }
    return std::make_pair(list, o.value(QStringLiteral("version")).toInt());
}
} // namespace

ApprovedAccountsModel::ApprovedAccountsModel(QObject *parent) : RecordEditor(parent) {}

void ApprovedAccountsModel::setWorkstationId(const QString &id)
{
    // Setting the same id is ignored, so scopeChanged is not called.
    if (m_workstationId == id)
        return;
    m_workstationId = id;
    Q_EMIT workstationIdChanged();
    scopeChanged();
}

QString ApprovedAccountsModel::basePath() const
{
    // The id is percent-encoded, so "a/b" becomes "a%2Fb" and stays one path segment.
    return QStringLiteral("/api/web-filter-policies/vm/%1/github-accounts")
        .arg(QString::fromUtf8(QUrl::toPercentEncoding(m_workstationId)));
}

QString ApprovedAccountsModel::countText() const
{
    return QString::number(m_logins.size()) + (m_logins.size() == 1 ? QStringLiteral(" account") : QStringLiteral(" accounts"));
}

void ApprovedAccountsModel::clearRecord()
{
    m_base.reset();
    m_logins.clear();
    m_warnings.clear();
    m_olderGuard = false;
}

void ApprovedAccountsModel::startLoad(quint64 generation)
{
    // Neither task is awaited. Both run at once and each checks the generation on return, so they
    // may finish in either order.
    load(generation);
    loadGuard(generation);
}

QCoro::Task<> ApprovedAccountsModel::load(quint64 generation)
{
    QPointer<ApprovedAccountsModel> self(this);
    const QString path = basePath();
    const ApiResponse response = co_await m_api->apiRequest(path);
    if (!self || !isCurrent(generation))
        co_return;
    const auto read = readObject(response, LoadFallback, {QStringLiteral("logins"), QStringLiteral("version")});
    // A reply that reads as an object but has the wrong shape still fails, with LoadFallback as
    // its message.
    const auto accounts = read.ok() ? accountsFrom(*read.value) : std::nullopt;
    if (accounts) {
        // Base and edited list start out equal, so dirty is false after a load.
        m_base = accounts->first;
        m_logins = accounts->first;
        m_version = accounts->second;
        finishLoad();
    } else {
        finishLoad(read.ok() ? LoadFallback : read.error.message);
    }
}

QCoro::Task<> ApprovedAccountsModel::loadGuard(quint64 generation)
{
    QPointer<ApprovedAccountsModel> self(this);
    const QString path = QStringLiteral("/api/guard-status/") + QString::fromUtf8(QUrl::toPercentEncoding(m_workstationId));
    const ApiResponse response = co_await m_api->apiRequest(path);
    if (!self || !isCurrent(generation))
        co_return;
    // No guard yet (404) or an unreadable status: the guard's version stays unknown.
    const auto read = readObject(response, QString(), {QStringLiteral("virtualMachineId")});
    // This is true only when the key is present and null. A missing key, a number, a 404 or an
    // unreadable reply all leave it false.
    m_olderGuard = read.ok() && read.value->contains(QStringLiteral("approvedGitHubLoginCount")) &&
                   read.value->value(QStringLiteral("approvedGitHubLoginCount")).isNull();
    Q_EMIT stateChanged();
}

QString ApprovedAccountsModel::add(const QString &typed)
{
    // Before a load there is nothing to add to; the empty return shows no reason.
    if (!loaded())
        return {};
    const QString login = normaliseLogin(typed);
    // Duplicates are checked against the edited list, so a login that was removed but not yet
    // saved can be added again.
    const QString problem = loginProblem(login, m_logins);
    if (!problem.isEmpty())
        return problem;
    m_logins << login;
    edited();
    return {};
}

void ApprovedAccountsModel::remove(int index)
{
    if (index < 0 || index >= m_logins.size())
        return;
    m_logins.removeAt(index);
    edited();
}

QCoro::Task<> ApprovedAccountsModel::runSave(quint64 generation)
{
    QPointer<ApprovedAccountsModel> self(this);
    QJsonArray logins;
    for (const QString &login : std::as_const(m_logins))
        logins.append(login);
    RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    // The version from the last load or save is sent with the list as compact JSON.
    options.body = QJsonDocument(QJsonObject{{QStringLiteral("logins"), logins}, {QStringLiteral("version"), m_version}})
                       .toJson(QJsonDocument::Compact);
    const QString path = basePath();
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    if (!self || !isCurrent(generation))
        co_return;
    const auto read = readObject(response, SaveFallback, {QStringLiteral("accounts")});
    // The saved record must come wrapped in "accounts". Its list replaces both the base and the
    // edited list, so dirty is false afterwards and the view shows the list as the server returned
    // it.
    const auto accounts = read.ok() ? accountsFrom(read.value->value(QStringLiteral("accounts")).toObject()) : std::nullopt;
    if (!accounts) {
        failSave(read.ok() ? SaveFallback : read.error.message);
        co_return;
    }
    m_base = accounts->first;
    m_logins = accounts->first;
    m_version = accounts->second;
    m_warnings.clear();
    // Warnings are replaced on every successful save, and non-string entries are skipped.
    for (const QJsonValue &w : read.value->value(QStringLiteral("warnings")).toArray()) {
        if (w.isString())
            m_warnings << boundedText(w.toString());
    }
    finishSave(true);
}

} // namespace korvane::policies
