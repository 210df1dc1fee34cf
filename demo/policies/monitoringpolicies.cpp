/*
 * Keeps the global monitoring policy and per-workstation own policies, each a full set of 19 named
 * switches, and serves them over four routes. A workstation's effective policy is its own one when
 * it has one, otherwise the global one. Every change to either kind recomputes the estate records'
 * maintenance list from the effective policies, so that list follows the maintenanceMode switch.
 * Saving needs a signed-in, managing administrator; an own-policy save must also quote the current
 * version and is refused with 409 when stale. Each save is recorded as a ConfigurationChanged
 * audit event.
 */
#include "demo/policies/monitoringpolicies.h"

#include "demo/policies/policyaccess.h"
#include "demo/policies/policyaudit.h"

namespace korvane::demo::policies {

namespace {
const QString Global = QStringLiteral("global");

// 403 for a signed-in administrator whose role only reads policies.
HttpResponse refuseReadOnly()
{
    return forbidden(QStringLiteral("Your role can view monitoring policies but not change them."));
}

// All 19 switches as booleans from `object`, or a 400 naming the first one missing.
std::optional<QMap<QString, bool>> readToggles(const QJsonObject &object, HttpResponse *refusal)
{
    // Strict: the string "true" or the number 1 is refused, keys outside toggleKeys() are ignored,
    // and checking stops at the first missing or non-boolean key in list order.
    QMap<QString, bool> toggles;
    for (const QString &key : toggleKeys()) {
        const QJsonValue value = object.value(key);
        if (!value.isBool()) {
            *refusal = HttpResponse::message(400, QStringLiteral("%1 must be true or false.").arg(key));
            return std::nullopt;
        }
        toggles.insert(key, value.toBool());
    }
    return toggles;
}
} // namespace

const QStringList &toggleKeys()
{
    static const QStringList keys = {
        QStringLiteral("screenStreaming"),   QStringLiteral("screenRecording"),
        QStringLiteral("nightRecording"),    QStringLiteral("activityLogging"),
        QStringLiteral("periodicScreenshots"), QStringLiteral("urlFiltering"),
        QStringLiteral("gitHubAccountRestriction"), QStringLiteral("chromeOnly"),
        QStringLiteral("blockMicrosoftStore"), QStringLiteral("deviceLockdown"),
        QStringLiteral("blockedApplicationReporting"), QStringLiteral("audio"),
        QStringLiteral("remoteControl"),     QStringLiteral("twoWayChat"),
        QStringLiteral("microphone"),        QStringLiteral("antiTamper"),
        QStringLiteral("violationLockout"),  QStringLiteral("maintenanceMode"),
        QStringLiteral("aiDailyReport")};
    return keys;
}

// The 13 keys listed here start on; the other six, nightRecording, deviceLockdown, audio,
// remoteControl, microphone and maintenanceMode, start off.
QMap<QString, bool> defaultToggles()
{
    static const QStringList on = {
        QStringLiteral("screenStreaming"),  QStringLiteral("screenRecording"), QStringLiteral("activityLogging"),
        QStringLiteral("periodicScreenshots"), QStringLiteral("urlFiltering"),
        QStringLiteral("gitHubAccountRestriction"), QStringLiteral("chromeOnly"),
        QStringLiteral("blockMicrosoftStore"), QStringLiteral("blockedApplicationReporting"),
        QStringLiteral("twoWayChat"), QStringLiteral("antiTamper"), QStringLiteral("violationLockout"),
        QStringLiteral("aiDailyReport")};
    QMap<QString, bool> toggles;
    for (const QString &key : toggleKeys())
        toggles.insert(key, on.contains(key));
    return toggles;
}

// The global policy is sent with a null virtualMachineId, and a policy never saved with a null
// updatedUtc.
QJsonObject MonitoringPolicy::toJson() const
{
    QJsonObject switches;
    for (auto it = toggles.cbegin(); it != toggles.cend(); ++it)
        switches.insert(it.key(), it.value());
    return {{QStringLiteral("toggles"), switches},
            {QStringLiteral("version"), version},
            {QStringLiteral("updatedUtc"), updatedUtc.isValid() ? QJsonValue(isoUtc(updatedUtc)) : QJsonValue()},
            {QStringLiteral("virtualMachineId"),
             virtualMachineId.isEmpty() ? QJsonValue() : QJsonValue(virtualMachineId)}};
}

MonitoringPolicies::MonitoringPolicies(AuthService &auth, Estate &estate, EstateRecords &records,
                                       AuditTrail &audit)
    : m_auth(auth), m_estate(estate), m_records(records), m_audit(audit)
{
    m_global.toggles = defaultToggles();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The workstations the estate seeds in maintenance mode hold their own policy saying so.
    for (const QString &id : std::as_const(m_records.maintenance)) {
        MonitoringPolicy policy{defaultToggles(), 3, now.addDays(-2), id};
        policy.toggles[QStringLiteral("maintenanceMode")] = true;
        m_own.insert(id, policy);
    }
    // One more with an override that relaxes the browser rules, to show an own policy without maintenance.
    if (m_estate.size() > 2 && !m_own.contains(m_estate.at(1).id)) {
        MonitoringPolicy policy{defaultToggles(), 1, now.addDays(-6), m_estate.at(1).id};
        policy.toggles[QStringLiteral("chromeOnly")] = false;
        policy.toggles[QStringLiteral("audio")] = true;
        m_own.insert(policy.virtualMachineId, policy);
    }
    // Rebuilds the list from the effective policies, so seeded ids that are not in the estate drop
    // out.
    refreshMaintenance();
}

const MonitoringPolicy *MonitoringPolicies::own(const QString &virtualMachineId) const
{
    const auto it = m_own.constFind(virtualMachineId);
    return it == m_own.cend() ? nullptr : &*it;
}

const MonitoringPolicy &MonitoringPolicies::effective(const QString &virtualMachineId) const
{
    const MonitoringPolicy *policy = own(virtualMachineId);
    return policy ? *policy : m_global;
}

void MonitoringPolicies::setOwn(const QString &virtualMachineId, const QMap<QString, bool> &toggles)
{
    // A workstation without an own policy gets a default entry here, which the increment below
    // then raises by one.
    MonitoringPolicy &policy = m_own[virtualMachineId];
    policy.toggles = toggles;
    policy.version += 1;
    policy.updatedUtc = QDateTime::currentDateTimeUtc();
    policy.virtualMachineId = virtualMachineId;
    refreshMaintenance();
}

// Replaces the list outright; only workstations present in the estate can appear in it.
void MonitoringPolicies::refreshMaintenance()
{
    QStringList ids;
    for (qsizetype i = 0; i < m_estate.size(); ++i) {
        const QString &id = m_estate.at(i).id;
        if (effective(id).toggles.value(QStringLiteral("maintenanceMode")))
            ids << id;
    }
    m_records.maintenance = ids;
}

void MonitoringPolicies::addRoutes(Router &router)
{
    router.answer("GET", QStringLiteral("/api/monitoring-policies/global"),
                  [this](const HttpRequest &r, const QStringList &) { return readGlobal(r); });
    router.answer("PUT", QStringLiteral("/api/monitoring-policies/global"),
                  [this](const HttpRequest &r, const QStringList &) { return saveGlobal(r); });
    // {} matches one path segment, passed to the handler as p[0].
    router.answer("GET", QStringLiteral("/api/monitoring-policies/vm/{}/effective"),
                  [this](const HttpRequest &r, const QStringList &p) { return readEffective(r, p[0]); });
    router.answer("PUT", QStringLiteral("/api/monitoring-policies/vm/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return saveOwn(r, p[0]); });
}

HttpResponse MonitoringPolicies::readGlobal(const HttpRequest &request)
{
    HttpResponse refusal;
    // Any signed-in administrator may read the global policy; no managing role is needed.
    if (!signedInAdministrator(m_auth, request, &refusal))
        return refusal;
    return HttpResponse::json(200, m_global.toJson());
}

HttpResponse MonitoringPolicies::saveGlobal(const HttpRequest &request)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    if (!isManaging(*administrator))
        return refuseReadOnly();
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    const auto toggles = readToggles(body, &refusal);
    if (!toggles)
        return refusal;
    // Unlike an own-policy save, no version is compared, so the last save of the global policy
    // wins.
    m_global.toggles = *toggles;
    m_global.version += 1;
    m_global.updatedUtc = QDateTime::currentDateTimeUtc();
    refreshMaintenance();
    recordChange(m_audit, *administrator, QStringLiteral("ConfigurationChanged"), QString(),
                 QStringLiteral("Global monitoring policy saved (version %1).").arg(m_global.version));
    return HttpResponse::json(200, m_global.toJson());
}

HttpResponse MonitoringPolicies::readEffective(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    // Refuses workstations this administrator may not see before anything is read.
    if (!visibleWorkstation(m_estate, *administrator, id, &refusal))
        return refusal;
    return HttpResponse::json(200, effective(id).toJson());
}

HttpResponse MonitoringPolicies::saveOwn(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    // Visibility is checked before the role, so a read-only administrator naming a hidden
    // workstation gets the visibility refusal.
    const Workstation *workstation = visibleWorkstation(m_estate, *administrator, id, &refusal);
    if (!workstation)
        return refusal;
    if (!isManaging(*administrator))
        return refuseReadOnly();
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    const auto toggles = readToggles(body, &refusal);
    if (!toggles)
        return refusal;
    const QJsonValue version = body.value(QStringLiteral("version"));
    // A string or 2.5 is refused here; toInt() gives 0 for a non-integral number, which then
    // differs from the number itself.
    if (!version.isDouble() || version.toDouble() != double(version.toInt()))
        return HttpResponse::message(400, QStringLiteral("version must be a whole number."));
    const MonitoringPolicy *current = own(id);
    const int currentVersion = current ? current->version : 0;
    // With no own policy the expected version is 0. Example: own policy at version 3; sending 3
    // saves it as version 4, sending 2 gets 409 naming version 3.
    if (version.toInt() != currentVersion)
        return HttpResponse::message(
            409, QStringLiteral("This machine's policy was changed by someone else since you loaded it "
                                "(version %1 is now current). Reload to see the current switches.")
                     .arg(currentVersion));
    setOwn(id, *toggles);
    // The entry exists now because setOwn created or updated it.
    const MonitoringPolicy &saved = m_own[id];
    recordChange(m_audit, *administrator, QStringLiteral("ConfigurationChanged"), id,
                 QStringLiteral("Monitoring policy of %1 saved (version %2).").arg(workstation->name).arg(saved.version));
    return HttpResponse::json(200, saved.toJson());
}

} // namespace korvane::demo::policies
