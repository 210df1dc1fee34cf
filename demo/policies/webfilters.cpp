/*
 * Serves the website and application filter policies over HTTP: one global filter, per-workstation
 * filters, each workstation's approved GitHub logins, the organization-token flag and the guards'
 * status reports. Every handler first resolves the signed-in administrator. Write handlers then go
 * through writer for the visibility and permission checks, validate the JSON body, compare the
 * client's version where the handler checks one, apply the change, raise the version and record an
 * audit entry. Per-workstation filters and login lists are created on first access by filterOf and
 * accountsOf, so reading a visible machine's filter also stores a default one.
 */
#include "demo/policies/webfilters.h"

#include "demo/policies/monitoringpolicies.h"
#include "demo/policies/policyaccess.h"
#include "demo/policies/policyaudit.h"

#include <QRegularExpression>

namespace korvane::demo::policies {

namespace {
// Permission needed to change any single workstation's filter, token or approved logins; global
// changes are governed by the role checks in writer instead.
const QString ManageGuard = QStringLiteral("ManageGitHubGuard");

// Invalid times serialize as JSON null rather than as a text, so clients can test for absence.
QJsonValue timeOrNull(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(isoUtc(time)) : QJsonValue();
}

// Reads the eight editable fields into `filter`; false with a 400 in `refusal` when one is missing or
// of the wrong type (nothing is changed then).
bool readEditable(const QJsonObject &body, WebFilter *filter, HttpResponse *refusal)
{
    // Edits go into a copy that is written back only after all eight fields pass, so a refusal
    // part-way through leaves the stored filter exactly as it was.
    WebFilter edited = *filter;
    // Each entry pairs a JSON key with the field it fills; all six lists are required, and the
    // first one that fails is named in the 400.
    const std::pair<const char *, QStringList *> lists[] = {
        {"blockedDomains", &edited.blockedDomains},
        {"allowedDomains", &edited.allowedDomains},
        {"approvedGitHubOrganizations", &edited.approvedGitHubOrganizations},
        {"blockedApplications", &edited.blockedApplications},
        {"lockdownBlockedApplications", &edited.lockdownBlockedApplications},
        {"lockdownAllowedApplications", &edited.lockdownAllowedApplications}};
    for (const auto &[name, target] : lists) {
        // An empty result from stringList covers both a missing key and a value that is not a list
        // of texts.
        const auto list = stringList(body.value(QLatin1String(name)));
        if (!list) {
            *refusal = HttpResponse::message(400, QStringLiteral("%1 must be a list of texts.").arg(QLatin1String(name)));
            return false;
        }
        *target = *list;
    }
    // Matching is exact and case-sensitive, so "enforce", a number or a missing key all fail.
    const QString mode = body.value(QStringLiteral("enforcementMode")).toString();
    if (mode != QStringLiteral("Audit") && mode != QStringLiteral("Enforce")) {
        *refusal = HttpResponse::message(400, QStringLiteral("enforcementMode must be Audit or Enforce."));
        return false;
    }
    edited.enforcementMode = mode;
    // Only a real JSON boolean is accepted; the text "true" or the number 1 are refused.
    const QJsonValue firmware = body.value(QStringLiteral("lockdownDisableFirmwareBoot"));
    if (!firmware.isBool()) {
        *refusal = HttpResponse::message(400, QStringLiteral("lockdownDisableFirmwareBoot must be true or false."));
        return false;
    }
    edited.lockdownDisableFirmwareBoot = firmware.toBool();
    *filter = edited;
    return true;
}

// Starting global filter: four blocked sites with one allowed subdomain, one approved
// organization, two blocked applications, one lockdown-blocked application and Enforce mode, at
// version 4.
WebFilter seededGlobal()
{
    WebFilter filter;
    filter.blockedDomains = {QStringLiteral("facebook.com"), QStringLiteral("tiktok.com"),
                             QStringLiteral("netflix.com"), QStringLiteral("reddit.com")};
    filter.allowedDomains = {QStringLiteral("business.facebook.com")};
    filter.approvedGitHubOrganizations = {QStringLiteral("korvane-team")};
    filter.enforcementMode = QStringLiteral("Enforce");
    filter.blockedApplications = {QStringLiteral("steam"), QStringLiteral("discord")};
    filter.lockdownBlockedApplications = {QStringLiteral("outlook")};
    filter.version = 4;
    return filter;
}
} // namespace

QJsonObject WebFilter::toJson() const
{
    // The token text is never part of the answer; only whether one is set and, while it is set,
    // when it was set.
    return {{QStringLiteral("blockedDomains"), toArray(blockedDomains)},
            {QStringLiteral("allowedDomains"), toArray(allowedDomains)},
            {QStringLiteral("approvedGitHubOrganizations"), toArray(approvedGitHubOrganizations)},
            {QStringLiteral("enforcementMode"), enforcementMode},
            {QStringLiteral("blockedApplications"), toArray(blockedApplications)},
            {QStringLiteral("lockdownBlockedApplications"), toArray(lockdownBlockedApplications)},
            {QStringLiteral("lockdownAllowedApplications"), toArray(lockdownAllowedApplications)},
            {QStringLiteral("lockdownDisableFirmwareBoot"), lockdownDisableFirmwareBoot},
            {QStringLiteral("gitHubOrgTokenConfigured"), tokenConfigured},
            {QStringLiteral("gitHubOrgTokenUpdatedUtc"), tokenConfigured ? timeOrNull(tokenUpdatedUtc) : QJsonValue()},
            {QStringLiteral("version"), version}};
}

QJsonObject GuardStatus::toJson() const
{
    // Empty optional fields become null: no downgrade reason gives null, and a guard that reports
    // no approved-login count gives null rather than 0, keeping "no count" apart from "zero
    // logins".
    return {{QStringLiteral("virtualMachineId"), virtualMachineId},
            {QStringLiteral("isStale"), isStale},
            {QStringLiteral("blockingMechanism"), blockingMechanism},
            {QStringLiteral("blockedDomainCount"), blockedDomainCount},
            {QStringLiteral("enforcementDowngradeReason"),
             enforcementDowngradeReason.isEmpty() ? QJsonValue() : QJsonValue(enforcementDowngradeReason)},
            {QStringLiteral("guardLastPlatformResult"), guardLastPlatformResult},
            {QStringLiteral("guardServiceState"), guardServiceState},
            {QStringLiteral("approvedGitHubLoginCount"),
             approvedGitHubLoginCount ? QJsonValue(*approvedGitHubLoginCount) : QJsonValue()},
            {QStringLiteral("reportedUtc"), timeOrNull(reportedUtc)}};
}

bool WebFilters::isValidLogin(const QString &login)
{
    // Built once and reused. A lower-case letter or digit followed by at most 38 more, each
    // optionally preceded by a single hyphen, so "my-org" passes while "-org", "org-", "my--org"
    // and "MyOrg" fail.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9](?:-?[a-z0-9]){0,38}$"));
    return pattern.match(login).hasMatch();
}

WebFilters::WebFilters(AuthService &auth, Estate &estate, MonitoringPolicies &monitoring, AuditTrail &audit)
    : m_auth(auth), m_estate(estate), m_monitoring(monitoring), m_audit(audit), m_global(seededGlobal())
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Guards in every state the console tells apart; the eighth workstation has never reported one.
    for (qsizetype i = 0; i < m_estate.size(); ++i) {
        const QString id = m_estate.at(i).id;
        // Index 7 gets no report at all, which readGuard answers with 404 and saveAccounts turns
        // into a warning.
        if (i == 7)
            continue;
        GuardStatus status;
        status.virtualMachineId = id;
        // The defaults describe a healthy guard that reported a minute ago with the global list's
        // four domains and zero approved logins; each case below changes that picture.
        status.blockedDomainCount = int(m_global.blockedDomains.size());
        status.approvedGitHubLoginCount = 0;
        status.reportedUtc = now.addSecs(-60);
        switch (i) {
        case 1: // fresh, but not blocking
            status.blockingMechanism = QStringLiteral("None");
            status.blockedDomainCount = 0;
            break;
        case 2: // stopped reporting
            status.isStale = true;
            status.reportedUtc = now.addDays(-3);
            break;
        case 3: // credential refused, and stale by now
            status.isStale = true;
            status.guardLastPlatformResult = QStringLiteral("Unauthorized");
            status.reportedUtc = now.addDays(-1);
            break;
        case 4: // an agent without the guard
            status.guardServiceState = QStringLiteral("NotInstalled");
            status.blockingMechanism = QStringLiteral("None");
            status.blockedDomainCount = 0;
            // Reset leaves the count empty, which toJson sends as null.
            status.approvedGitHubLoginCount.reset();
            break;
        // Fresh and blocking, but reporting a reason for running in Audit.
        case 5:
            status.enforcementDowngradeReason =
                QStringLiteral("The browser extension is not installed, so the guard runs in Audit.");
            break;
        case 6: // a guard older than 1.1.50
            status.approvedGitHubLoginCount.reset();
            break;
        default:
            break;
        }
        m_guards.insert(id, status);
    }
    // The first workstation gets two approved logins at version 2, a matching guard count of 2,
    // and its own filter at version 1 blocking one site in Enforce mode.
    if (m_estate.size() > 0) {
        const QString first = m_estate.at(0).id;
        m_accounts[first] = {{QStringLiteral("octocat"), QStringLiteral("korvane-ci")}, 2};
        m_guards[first].approvedGitHubLoginCount = 2;
        // filterOf inserts a default filter here; only the fields set below change, so its other
        // lists stay empty.
        WebFilter &filter = filterOf(first);
        filter.blockedDomains = {QStringLiteral("youtube.com")};
        filter.enforcementMode = QStringLiteral("Enforce");
        filter.version = 1;
    }
}

WebFilter &WebFilters::filterOf(const QString &virtualMachineId)
{
    // An unknown id gets a default filter inserted: Audit mode, empty lists, version 0. The
    // request handlers check the workstation's visibility before calling this, but filterOf itself
    // accepts any id.
    auto it = m_filters.find(virtualMachineId);
    if (it == m_filters.end())
        it = m_filters.insert(virtualMachineId, WebFilter{});
    return *it;
}

void WebFilters::addRoutes(Router &router)
{
    // Handlers receive an empty id for the "/global" routes and the captured workstation id from
    // "{}" as p[0] for the "/vm" routes.
    const QString base = QStringLiteral("/api/web-filter-policies");
    router.answer("GET", base + QStringLiteral("/global"),
                  [this](const HttpRequest &r, const QStringList &) { return readFilter(r, QString()); });
    router.answer("PUT", base + QStringLiteral("/global"),
                  [this](const HttpRequest &r, const QStringList &) { return saveFilter(r, QString()); });
    router.answer("PUT", base + QStringLiteral("/global/github-org-token"),
                  [this](const HttpRequest &r, const QStringList &) { return setToken(r, QString()); });
    router.answer("DELETE", base + QStringLiteral("/global/github-org-token"),
                  [this](const HttpRequest &r, const QStringList &) { return clearToken(r, QString()); });
    router.answer("GET", base + QStringLiteral("/vm/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return readFilter(r, p[0]); });
    router.answer("PUT", base + QStringLiteral("/vm/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return saveFilter(r, p[0]); });
    router.answer("PUT", base + QStringLiteral("/vm/{}/github-org-token"),
                  [this](const HttpRequest &r, const QStringList &p) { return setToken(r, p[0]); });
    router.answer("DELETE", base + QStringLiteral("/vm/{}/github-org-token"),
                  [this](const HttpRequest &r, const QStringList &p) { return clearToken(r, p[0]); });
    router.answer("GET", base + QStringLiteral("/vm/{}/github-accounts"),
                  [this](const HttpRequest &r, const QStringList &p) { return readAccounts(r, p[0]); });
    router.answer("PUT", base + QStringLiteral("/vm/{}/github-accounts"),
                  [this](const HttpRequest &r, const QStringList &p) { return saveAccounts(r, p[0]); });
    router.answer("GET", QStringLiteral("/api/guard-status"),
                  [this](const HttpRequest &r, const QStringList &) { return readGuards(r); });
    router.answer("GET", QStringLiteral("/api/guard-status/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return readGuard(r, p[0]); });
}

const Administrator *WebFilters::writer(const HttpRequest &request, const QString &id, bool token,
                                        HttpResponse *refusal)
{
    const Administrator *administrator = signedInAdministrator(m_auth, request, refusal);
    if (!administrator)
        return nullptr;
    // Machine-level changes need visibility of that workstation plus the ManageGitHubGuard
    // permission; the token flag makes no difference there. Global changes need a managing role,
    // and token changes also a Super Administrator: a managing non-super administrator may save
    // the global filter but gets 403 on the global token.
    if (!id.isEmpty()) {
        if (!visibleWorkstation(m_estate, *administrator, id, refusal))
            return nullptr;
        if (!holds(*administrator, ManageGuard)) {
            *refusal = forbidden(QStringLiteral("Changing a machine's guard policy needs the Manage GitHub guard "
                                                "permission."));
            return nullptr;
        }
        return administrator;
    }
    if (token && !administrator->isSuperAdministrator()) {
        *refusal = forbidden(QStringLiteral("Only Super Administrators can set the organization token."));
        return nullptr;
    }
    if (!isManaging(*administrator)) {
        *refusal = forbidden(QStringLiteral("Your role can view the website filter but not change it."));
        return nullptr;
    }
    return administrator;
}

HttpResponse WebFilters::readFilter(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    // Any signed-in administrator may read the global filter; a workstation's filter also needs
    // that workstation to be visible to them.
    if (id.isEmpty())
        return HttpResponse::json(200, m_global.toJson());
    if (!visibleWorkstation(m_estate, *administrator, id, &refusal))
        return refusal;
    return HttpResponse::json(200, filterOf(id).toJson());
}

HttpResponse WebFilters::saveFilter(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = writer(request, id, false, &refusal);
    if (!administrator)
        return refusal;
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    // The reference binds to the stored filter, so the edits below persist without a further
    // write-back.
    WebFilter &filter = id.isEmpty() ? m_global : filterOf(id);
    if (!id.isEmpty()) {
        // Only per-workstation saves compare versions: a client that loaded version 3 after
        // another save made it 4 sends 3 and gets 409 with nothing changed. JSON numbers arrive as
        // doubles, hence isDouble.
        const QJsonValue version = body.value(QStringLiteral("version"));
        if (!version.isDouble())
            return HttpResponse::message(400, QStringLiteral("version must be a whole number."));
        if (version.toInt() != filter.version)
            return HttpResponse::message(409, QStringLiteral("This machine's website filter was changed by someone "
                                                             "else since you loaded it. Reload to see it."));
    }
    if (!readEditable(body, &filter, &refusal))
        return refusal;
    // The version rises by one on each successful save, so the next writer still holding the old
    // number is refused.
    filter.version += 1;
    // The global filter is recorded with the empty id it was handled under.
    recordChange(m_audit, *administrator, QStringLiteral("ConfigurationChanged"), id,
                 id.isEmpty() ? QStringLiteral("Global website filter saved.")
                              : QStringLiteral("Website filter of a machine saved."));
    return HttpResponse::json(200, filter.toJson());
}

HttpResponse WebFilters::setToken(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = writer(request, id, true, &refusal);
    if (!administrator)
        return refusal;
    QJsonObject body;
    // A body that is not a JSON object, a missing token and one made only of spaces all come out
    // empty and get 400.
    const QString token = request.jsonBody(&body) ? body.value(QStringLiteral("token")).toString().trimmed() : QString();
    if (token.isEmpty())
        return HttpResponse::message(400, QStringLiteral("A token is required."));
    WebFilter &filter = id.isEmpty() ? m_global : filterOf(id);
    // Only the flag and the time are kept; the token text goes no further than this handler.
    filter.tokenConfigured = true;
    filter.tokenUpdatedUtc = QDateTime::currentDateTimeUtc();
    // The audit names the change, never the token.
    recordChange(m_audit, *administrator, QStringLiteral("ConfigurationChanged"), id,
                 QStringLiteral("GitHub organization token set."));
    return HttpResponse::json(200, filter.toJson());
}

HttpResponse WebFilters::clearToken(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = writer(request, id, true, &refusal);
    if (!administrator)
        return refusal;
    WebFilter &filter = id.isEmpty() ? m_global : filterOf(id);
    filter.tokenConfigured = false;
    // Clearing needs no body and also succeeds when no token was set; the time goes back to
    // invalid, which toJson hides anyway.
    filter.tokenUpdatedUtc = {};
    recordChange(m_audit, *administrator, QStringLiteral("ConfigurationChanged"), id,
                 QStringLiteral("GitHub organization token cleared."));
    return HttpResponse::json(200, filter.toJson());
}

HttpResponse WebFilters::readAccounts(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    if (!visibleWorkstation(m_estate, *administrator, id, &refusal))
        return refusal;
    // accountsOf inserts an empty list at version 0 for a visible workstation that has none yet.
    const ApprovedAccounts &accounts = accountsOf(id);
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("logins"), toArray(accounts.logins)},
                                               {QStringLiteral("version"), accounts.version}});
}

HttpResponse WebFilters::saveAccounts(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = writer(request, id, false, &refusal);
    if (!administrator)
        return refusal;
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    // All logins are checked before the version, so a malformed list gets 400 even when the
    // version is also stale.
    const auto logins = stringList(body.value(QStringLiteral("logins")));
    if (!logins)
        return HttpResponse::message(400, QStringLiteral("logins must be a list of GitHub usernames."));
    for (const QString &login : *logins) {
        if (!isValidLogin(login))
            return HttpResponse::message(400, QStringLiteral("%1 is not a valid GitHub username.").arg(login));
    }
    ApprovedAccounts &accounts = accountsOf(id);
    const QJsonValue version = body.value(QStringLiteral("version"));
    if (!version.isDouble())
        return HttpResponse::message(400, QStringLiteral("version must be a whole number."));
    if (version.toInt() != accounts.version)
        return HttpResponse::message(409, QStringLiteral("This machine's approved accounts were changed by someone "
                                                         "else since you loaded them. Reload to see them."));
    // Duplicates are dropped, keeping the order of first occurrence: ["octocat", "ci", "octocat"]
    // is stored as ["octocat", "ci"].
    QStringList unique;
    for (const QString &login : *logins) {
        if (!unique.contains(login))
            unique << login;
    }
    accounts.logins = unique;
    accounts.version += 1;
    QJsonArray warnings;
    // Warnings don't block the save; they explain why the stored list may not take effect yet. The
    // toggle is read from the effective monitoring policy for this workstation.
    if (!m_monitoring.effective(id).toggles.value(QStringLiteral("gitHubAccountRestriction")))
        warnings.append(QStringLiteral("GitHub account restriction is off for this machine, so the list is stored "
                                       "but not enforced."));
    // The guard's count follows the new list only when that guard reports counts; saving two
    // logins on the first seeded workstation sets it to 2.
    auto guard = m_guards.find(id);
    if (guard == m_guards.end())
        warnings.append(QStringLiteral("No guard has reported from this machine yet; the list applies once one "
                                       "checks in."));
    else if (!guard->approvedGitHubLoginCount)
        warnings.append(QStringLiteral("This machine's guard is older than 1.1.50 and ignores this list until it "
                                       "is updated."));
    else
        guard->approvedGitHubLoginCount = int(accounts.logins.size());
    // The audit names the number of logins after duplicates were removed, never the logins
    // themselves.
    recordChange(m_audit, *administrator, QStringLiteral("ConfigurationChanged"), id,
                 QStringLiteral("Approved GitHub accounts saved (%1).").arg(accounts.logins.size()));
    return HttpResponse::json(
        200, QJsonObject{{QStringLiteral("accounts"), QJsonObject{{QStringLiteral("logins"), toArray(accounts.logins)},
                                                                  {QStringLiteral("version"), accounts.version}}},
                         {QStringLiteral("warnings"), warnings}});
}

HttpResponse WebFilters::readGuards(const HttpRequest &request)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    QJsonArray list;
    // Only workstations visible to this administrator that also have a report appear, in the order
    // of the view; the rest are left out rather than listed empty.
    const Estate::View visible = m_estate.visibleTo(*administrator);
    for (qsizetype i = 0; i < visible.size(); ++i) {
        const auto it = m_guards.constFind(visible.at(i).id);
        if (it != m_guards.cend())
            list.append(it->toJson());
    }
    return HttpResponse::json(200, list);
}

HttpResponse WebFilters::readGuard(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    if (!visibleWorkstation(m_estate, *administrator, id, &refusal))
        return refusal;
    // A 404 here means the workstation is visible but no guard has reported from it.
    const auto it = m_guards.constFind(id);
    if (it == m_guards.cend())
        return HttpResponse::message(404, QStringLiteral("No guard has reported from this machine."));
    return HttpResponse::json(200, it->toJson());
}

} // namespace korvane::demo::policies
