/*
 * Serves the read-only panels: the security posture summary, the DNS filtering flag, violations,
 * maintenance mode, and held installs and uploads. Every route goes through addRoute, which
 * answers with a refusal unless an administrator is signed in, before any handler runs. The
 * handlers then keep only records on workstations the caller may see, via sees. Posture and
 * violations also require the Security tab, while the other handlers check no tab. Data is read
 * from the shared estate and records and never changed here.
 */
#include "demo/frameapi.h"

#include "demo/apiguard.h"

#include <QJsonArray>

namespace korvane::demo {

namespace {
// ok becomes JSON true, false or null in postureJson.
struct Fact {
    const char *label;
    const char *value;
    int ok; // 1 true, 0 false, -1 unknown
};

struct Control {
    const char *key;
    const char *label;
    const char *state;
    const char *summary;
    QList<Fact> facts;
};

// What this server really does, described honestly: the demo signs tokens and guards its endpoints, but
// it stores nothing and runs no agent of its own.
const QList<Control> &controls()
{
    // Built once on first use and then shared. Five of the seven controls are marked Enforced, and
    // postureJson reports them as enforcedCount out of totalCount.
    static const QList<Control> list = {
        {"signed-tokens",
         "Signed access tokens",
         "Enforced",
         "Every request carries a short-lived signed access token; the signature and expiry are checked on "
         "each call.",
         {{"Algorithm", "HMAC-SHA256", 1}, {"Expiry checked", "on every call", 1}}},
        {"refresh-cookie",
         "HttpOnly refresh cookie",
         "Enforced",
         "The refresh credential lives in an HttpOnly cookie and is replaced on every use.",
         {{"Rotation", "on every refresh", 1}}},
        {"sign-in-rate-limit",
         "Sign-in rate limit",
         "Enforced",
         "Repeated failed sign-ins for one address are refused for a minute.",
         {{"Attempts", "5 per minute", 1}}},
        {"second-factor",
         "Two-factor sign-in",
         "Partial",
         "Authenticator codes are checked where an administrator has enrolled; enrolment is not required.",
         {{"Required for every administrator", "No", 0}}},
        {"role-checks",
         "Role and tab checks",
         "Enforced",
         "The server checks the caller's role, organisation and tab levels on every call.",
         {}},
        {"tenant-isolation",
         "Organisation isolation",
         "Enforced",
         "Administrators see only the workstations of their own organisation.",
         {}},
        {"audit-trail",
         "Tamper-evident audit trail",
         "Unknown",
         "Audit events are not yet verified against a signed chain.",
         {{"Chain verified", "not checked", -1}}},
    };
    return list;
}

QJsonObject postureJson()
{
    QJsonArray list;
    int enforced = 0;
    for (const Control &c : controls()) {
        QJsonArray facts;
        for (const Fact &f : c.facts) {
            facts.append(
                QJsonObject{{QStringLiteral("label"), QString::fromUtf8(f.label)},
                            {QStringLiteral("value"), QString::fromUtf8(f.value)},
                            {QStringLiteral("ok"), f.ok < 0 ? QJsonValue() : QJsonValue(f.ok == 1)}});
        }
        const QString state = QString::fromLatin1(c.state);
        // Only the exact state Enforced counts; Partial and Unknown do not.
        enforced += state == QStringLiteral("Enforced");
        list.append(QJsonObject{{QStringLiteral("key"), QString::fromLatin1(c.key)},
                                {QStringLiteral("label"), QString::fromUtf8(c.label)},
                                {QStringLiteral("state"), state},
                                {QStringLiteral("summary"), QString::fromUtf8(c.summary)},
                                {QStringLiteral("facts"), facts}});
    }
    return {{QStringLiteral("enforcedCount"), enforced},
            {QStringLiteral("totalCount"), list.size()},
            {QStringLiteral("generatedUtc"), isoUtc(QDateTime::currentDateTimeUtc())},
            {QStringLiteral("controls"), list}};
}
} // namespace

void FrameApi::addRoute(Router &router, const QString &path, Answer answer)
{
    // Registers a GET handler that ignores path captures. The lambda holds this and the member
    // pointer, so FrameApi must outlive the router's use of it. When no administrator is signed
    // in, the refusal that signedInAdministrator filled is returned unchanged.
    router.answer("GET", path, [this, answer](const HttpRequest &request, const QStringList &) {
        HttpResponse refusal;
        const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
        return administrator ? (this->*answer)(*administrator, request) : refusal;
    });
}

void FrameApi::addRoutes(Router &router)
{
    addRoute(router, QStringLiteral("/api/security/posture"), &FrameApi::posture);
    addRoute(router, QStringLiteral("/api/korvanedns/status"), &FrameApi::dnsStatus);
    addRoute(router, QStringLiteral("/api/security-violations"), &FrameApi::violations);
    addRoute(router, QStringLiteral("/api/monitoring-policies/maintenance"), &FrameApi::maintenance);
    addRoute(router, QStringLiteral("/api/install-requests/pending"), &FrameApi::pendingInstalls);
    addRoute(router, QStringLiteral("/api/file-transfer-requests/pending"), &FrameApi::pendingTransfers);
}

bool FrameApi::sees(const Administrator &administrator, const QString &virtualMachineId) const
{
    // An id the estate cannot find counts as not visible, so records for it are never listed.
    const Workstation *workstation = m_estate.find(virtualMachineId);
    return workstation && Estate::isVisibleTo(administrator, *workstation);
}

HttpResponse FrameApi::posture(const Administrator &administrator, const HttpRequest &)
{
    HttpResponse refusal;
    if (!tabOpen(administrator, QStringLiteral("Security"), &refusal))
        return refusal;
    return HttpResponse::json(200, postureJson());
}

HttpResponse FrameApi::dnsStatus(const Administrator &, const HttpRequest &)
{
    // Any signed-in administrator gets the flag, with no tab or workstation check.
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("enabled"), m_dnsFilteringEnabled}});
}

HttpResponse FrameApi::violations(const Administrator &administrator, const HttpRequest &request)
{
    HttpResponse refusal;
    if (!tabOpen(administrator, QStringLiteral("Security"), &refusal))
        return refusal;
    // The value is compared case-insensitively. An absent parameter lists every visible violation,
    // true lists only cleared ones and false only uncleared ones. Any other value, including an
    // empty cleared=, gets a 400 before any record is read.
    const QString cleared = request.query.queryItemValue(QStringLiteral("cleared")).toLower();
    if (request.query.hasQueryItem(QStringLiteral("cleared")) && cleared != QStringLiteral("true") &&
        cleared != QStringLiteral("false"))
        return HttpResponse::message(400, QStringLiteral("cleared must be true or false."));
    QJsonArray list;
    for (const SecurityViolation &v : std::as_const(m_records.violations)) {
        if (!sees(administrator, v.virtualMachineId))
            continue;
        // A violation counts as cleared when its clearedUtc is valid.
        if (!cleared.isEmpty() && v.clearedUtc.isValid() != (cleared == QStringLiteral("true")))
            continue;
        list.append(v.toJson());
    }
    return HttpResponse::json(200, list);
}

HttpResponse FrameApi::maintenance(const Administrator &administrator, const HttpRequest &)
{
    QJsonArray list;
    for (const QString &id : std::as_const(m_records.maintenance)) {
        if (!sees(administrator, id))
            continue;
        list.append(QJsonObject{{QStringLiteral("virtualMachineId"), id},
                                {QStringLiteral("employeeName"), m_estate.find(id)->employeeName}});
    }
    return HttpResponse::json(200, list);
}

HttpResponse FrameApi::pendingInstalls(const Administrator &administrator, const HttpRequest &)
{
    QJsonArray list;
    for (const InstallRequest &r : std::as_const(m_records.installs)) {
        if (sees(administrator, r.virtualMachineId))
            list.append(r.toJson());
    }
    return HttpResponse::json(200, list);
}

HttpResponse FrameApi::pendingTransfers(const Administrator &administrator, const HttpRequest &)
{
    QJsonArray list;
    for (const FileTransferRequest &r : std::as_const(m_records.transfers)) {
        // Only transfers still marked Pending are listed; installs carry no status, so every
        // visible one is listed.
        if (r.status == QStringLiteral("Pending") && sees(administrator, r.virtualMachineId))
            list.append(r.toJson());
    }
    return HttpResponse::json(200, list);
}

} // namespace korvane::demo
