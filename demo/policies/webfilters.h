#pragma once

#include "demo/authservice.h"
#include "demo/router.h"
#include "demo/workstations.h"

#include <QDateTime>
#include <QHash>
#include <optional>

namespace korvane::demo {
class AuditTrail;
}

namespace korvane::demo::policies {

class MonitoringPolicies;

// A stored website and application filter (the global one, or one workstation's).
struct WebFilter {
    QStringList blockedDomains;
    QStringList allowedDomains;
    QStringList approvedGitHubOrganizations;
    QString enforcementMode = QStringLiteral("Audit");
    QStringList blockedApplications;
    QStringList lockdownBlockedApplications;
    QStringList lockdownAllowedApplications;
    bool lockdownDisableFirmwareBoot = false;
    // The organization token itself is kept nowhere: the demo has no organization to ask, and the
    // token is write-only for every client, so only the fact and the time of setting it are stored.
    bool tokenConfigured = false;
    QDateTime tokenUpdatedUtc;
    int version = 0;

    QJsonObject toJson() const;
};

// What a workstation's guard last reported.
struct GuardStatus {
    QString virtualMachineId;
    bool isStale = false;
    QString blockingMechanism = QStringLiteral("ExtensionAndHosts");
    int blockedDomainCount = 0;
    QString enforcementDowngradeReason; // empty: none
    QString guardLastPlatformResult = QStringLiteral("Ok");
    QString guardServiceState = QStringLiteral("Running");
    std::optional<int> approvedGitHubLoginCount; // none: a guard older than 1.1.50
    QDateTime reportedUtc;

    QJsonObject toJson() const;
};

struct ApprovedAccounts {
    QStringList logins;
    int version = 0;
};

// The global filter, each workstation's filter and approved GitHub accounts, the organization tokens,
// and the guards' reports.
class WebFilters {
public:
    WebFilters(AuthService &auth, Estate &estate, MonitoringPolicies &monitoring, AuditTrail &audit);

    void addRoutes(Router &router);

    const WebFilter &global() const { return m_global; }
    WebFilter &filterOf(const QString &virtualMachineId);
    ApprovedAccounts &accountsOf(const QString &virtualMachineId) { return m_accounts[virtualMachineId]; }
    QHash<QString, GuardStatus> &guards() { return m_guards; }

    // A GitHub login as the guard accepts it: 1 to 39 lower-case letters, digits and single hyphens,
    // not starting or ending with a hyphen.
    static bool isValidLogin(const QString &login);

private:
    HttpResponse readFilter(const HttpRequest &request, const QString &id);
    HttpResponse saveFilter(const HttpRequest &request, const QString &id);
    HttpResponse setToken(const HttpRequest &request, const QString &id);
    HttpResponse clearToken(const HttpRequest &request, const QString &id);
    HttpResponse readAccounts(const HttpRequest &request, const QString &id);
    HttpResponse saveAccounts(const HttpRequest &request, const QString &id);
    HttpResponse readGuards(const HttpRequest &request);
    HttpResponse readGuard(const HttpRequest &request, const QString &id);
    // The administrator allowed to change the filter of `id` (empty: the global one), or null with the
    // refusal; `token` asks for the token's stricter rule.
    const Administrator *writer(const HttpRequest &request, const QString &id, bool token, HttpResponse *refusal);

    AuthService &m_auth;
    Estate &m_estate;
    MonitoringPolicies &m_monitoring;
    AuditTrail &m_audit;
    WebFilter m_global;
    QHash<QString, WebFilter> m_filters;
    QHash<QString, ApprovedAccounts> m_accounts;
    QHash<QString, GuardStatus> m_guards;
};

} // namespace korvane::demo::policies
