/*
 * Keeps website and app time allowances, each either for every computer or for one workstation,
 * and counts how long each workstation spends under each rule. Counted time is stored per
 * workstation-and-rule pair and brought up to date lazily by usage() whenever it is read or
 * written, adding time only while the workstation is online and the rule enabled, and starting
 * afresh for daily rules at New York midnight. rulesFor merges a workstation's own rules with the
 * every-computer rules it does not override, and statuses turns that list into allowance, used and
 * remaining seconds. Each write handler signs in the caller, checks rights with mayWrite, changes
 * the list and records an audit event.
 */
#include "demo/timelimits/timelimitsarea.h"

#include "demo/apiguard.h"
#include "demo/audittrail.h"
#include "demo/logging.h"
#include "demo/workstations.h"

#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include <cmath>

namespace korvane::demo {

namespace {

// Only these two roles may change rules or give extra time; every other role is read-only here.
bool isManaging(const Administrator &administrator)
{
    return administrator.role == QStringLiteral("SuperAdministrator") ||
           administrator.role == QStringLiteral("Administrator");
}

// Usage entries are keyed by workstation id and rule id joined with a slash; restartRule finds all
// of a rule's entries by the slash-and-rule-id ending.
QString usageKey(const QString &vmId, const QString &ruleId)
{
    return vmId + QLatin1Char('/') + ruleId;
}

} // namespace

QJsonObject TimeLimitRule::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("version"), version},
        {QStringLiteral("virtualMachineId"), textOrNull(virtualMachineId)},
        {QStringLiteral("kind"), kind},
        {QStringLiteral("target"), target},
        {QStringLiteral("label"), textOrNull(label)},
        {QStringLiteral("allowanceMinutes"), allowanceMinutes},
        {QStringLiteral("repeat"), repeat},
        {QStringLiteral("enabled"), enabled},
    };
}

TimeLimitsArea::TimeLimitsArea(DemoContext &context)
    : m_context(context), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    seed();
}

void TimeLimitsArea::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

// Returns the next New York midnight after at, in UTC: an instant at 23:30 New York time gives the
// local midnight thirty minutes later, with daylight saving handled by the time zone.
QDateTime TimeLimitsArea::periodEnd(const QDateTime &at)
{
    static const QTimeZone eastern(QByteArrayLiteral("America/New_York"));
    const QDateTime local = at.toTimeZone(eastern);
    return QDateTime(local.date().addDays(1), QTime(0, 0), eastern).toUTC();
}

void TimeLimitsArea::seed()
{
    auto add = [this](const QString &vmId, const char *kind, const char *target, const char *label, int minutes,
                      const char *repeat, bool enabled) -> TimeLimitRule & {
        TimeLimitRule rule;
        rule.id = QStringLiteral("tl-%1").arg(++m_nextId);
        rule.virtualMachineId = vmId;
        rule.kind = QString::fromLatin1(kind);
        rule.target = QString::fromLatin1(target);
        rule.label = label ? QString::fromLatin1(label) : QString();
        rule.allowanceMinutes = minutes;
        rule.repeat = QString::fromLatin1(repeat);
        rule.enabled = enabled;
        m_rules.append(rule);
        return m_rules.last();
    };
    // Every computer: Gmail daily and a one-time TikTok allowance; the first workstation's own YouTube
    // limit replaces the every-computer one.
    add(QString(), "Website", "mail.google.com", "Gmail", 120, "Daily", true);
    add(QString(), "Website", "www.tiktok.com", "TikTok", 60, "Once", true);
    add(QString(), "Website", "www.youtube.com", "YouTube", 90, "Daily", true);
    // With no workstations only the three every-computer rules are made.
    if (m_context.estate.size() == 0)
        return;
    const QString first = m_context.estate.at(0).id;
    const QString youtube = add(first, "Website", "www.youtube.com", "YouTube", 60, "Daily", true).id;
    const QString x = add(first, "Website", "x.com", "X / Twitter", 30, "Daily", true).id;
    const QString steam = add(first, "App", "steam", "Steam", 120, "Once", true).id;
    add(first, "Website", "www.netflix.com", nullptr, 45, "Daily", false);
    // Each call goes through usage(), so the entry is created with the current time as its
    // counting start before the seconds are overwritten.
    setSecondsUsed(first, youtube, 30 * 60);
    setSecondsUsed(first, x, 25 * 60);
    setSecondsUsed(first, steam, 120 * 60);
    // The first rule is the every-computer Gmail one, so the first workstation starts with 100 of
    // its 120 minutes used.
    setSecondsUsed(first, m_rules.first().id, 100 * 60);
}

const TimeLimitRule *TimeLimitsArea::rule(const QString &id) const
{
    for (const TimeLimitRule &r : m_rules) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

TimeLimitRule *TimeLimitsArea::findRule(const QString &id)
{
    for (TimeLimitRule &r : m_rules) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

// Every read or write of usage passes through here, so counting is caught up to now before the
// caller sees or changes the numbers.
TimeLimitsArea::Usage &TimeLimitsArea::usage(const QString &vmId, const TimeLimitRule &rule)
{
    const QDateTime at = now();
    Usage &u = m_usage[usageKey(vmId, rule.id)];
    if (!u.countedUntilUtc.isValid())
        u.countedUntilUtc = at;
    if (rule.repeat == QStringLiteral("Daily")) {
        if (!u.periodEndsUtc.isValid())
            u.periodEndsUtc = periodEnd(at);
        // A disabled or offline day never moves the period end, so the reset happens on the first
        // read after midnight, not exactly at it.
        if (at >= u.periodEndsUtc) {
            // Midnight in New York has passed: the allowance comes back, given time with it.
            u = Usage{0, 0, at, periodEnd(at)};
        }
    } else {
        // Once rules have no period and never reset by themselves; only restartRule gives their
        // time back.
        u.periodEndsUtc = QDateTime();
    }
    // Time counts only while the workstation is online and the rule is on.
    const Workstation *w = m_context.estate.find(vmId);
    // Example: counted until 10:00:00 and read at 10:02:30 on an online workstation with the rule
    // on adds 150 seconds.
    if (rule.enabled && w && w->status == QStringLiteral("Online") && at > u.countedUntilUtc)
        u.seconds += u.countedUntilUtc.msecsTo(at) / 1000.0;
    // The counting start moves to now even when nothing was added, so time spent offline or with
    // the rule off is never counted on a later read.
    u.countedUntilUtc = at;
    return u;
}

double TimeLimitsArea::secondsUsed(const QString &vmId, const QString &ruleId)
{
    const TimeLimitRule *r = rule(ruleId);
    return r ? usage(vmId, *r).seconds : 0;
}

void TimeLimitsArea::setSecondsUsed(const QString &vmId, const QString &ruleId, double seconds)
{
    if (const TimeLimitRule *r = rule(ruleId))
        usage(vmId, *r).seconds = seconds;
}

// Raising the version makes a PUT that still carries the old version fail with 409.
void TimeLimitsArea::touch(const QString &ruleId)
{
    if (TimeLimitRule *r = findRule(ruleId))
        ++r->version;
}

// Own rules come first, then every-computer rules whose kind and lower-cased target no own rule
// has; on the first seeded workstation the own YouTube rule hides the every-computer one while
// Gmail and TikTok stay. A disabled own rule still hides a matching every-computer rule.
QList<const TimeLimitRule *> TimeLimitsArea::rulesFor(const QString &vmId) const
{
    QList<const TimeLimitRule *> own, result;
    QSet<QString> ownTargets;
    for (const TimeLimitRule &r : m_rules) {
        if (r.virtualMachineId == vmId) {
            own.append(&r);
            ownTargets.insert(r.kind + QLatin1Char('/') + r.target.toLower());
        }
    }
    for (const TimeLimitRule &r : m_rules) {
        if (r.virtualMachineId.isEmpty() && !ownTargets.contains(r.kind + QLatin1Char('/') + r.target.toLower()))
            result.append(&r);
    }
    return own + result;
}

void TimeLimitsArea::addRoutes(Router &router)
{
    router.answer("GET", QStringLiteral("/api/timed-access/rules"),
                  [this](const HttpRequest &r, const QStringList &) { return listRules(r); });
    router.answer("POST", QStringLiteral("/api/timed-access/rules"),
                  [this](const HttpRequest &r, const QStringList &) { return addRule(r); });
    router.answer("PUT", QStringLiteral("/api/timed-access/rules/{}"),
                  [this](const HttpRequest &r, const QStringList &a) { return changeRule(r, a.value(0)); });
    router.answer("DELETE", QStringLiteral("/api/timed-access/rules/{}"),
                  [this](const HttpRequest &r, const QStringList &a) { return removeRule(r, a.value(0)); });
    router.answer("POST", QStringLiteral("/api/timed-access/rules/{}/restart"),
                  [this](const HttpRequest &r, const QStringList &a) { return restartRule(r, a.value(0)); });
    router.answer("GET", QStringLiteral("/api/vms/{}/timed-access"),
                  [this](const HttpRequest &r, const QStringList &a) { return statuses(r, a.value(0)); });
    router.answer("POST", QStringLiteral("/api/vms/{}/timed-access/{}/add-time"),
                  [this](const HttpRequest &r, const QStringList &a) { return addTime(r, a.value(0), a.value(1)); });
}

HttpResponse TimeLimitsArea::listRules(const HttpRequest &request)
{
    HttpResponse refusal;
    const Administrator *who = signedInAdministrator(m_context.auth, request, &refusal);
    if (!who)
        return refusal;
    QJsonArray list;
    for (const TimeLimitRule &r : std::as_const(m_rules)) {
        const Workstation *w = r.virtualMachineId.isEmpty() ? nullptr : m_context.estate.find(r.virtualMachineId);
        // Every-computer rules are listed to all signed-in callers; a workstation rule is listed
        // only if that workstation exists and is visible to the caller.
        if (r.virtualMachineId.isEmpty() || (w && Estate::isVisibleTo(*who, *w)))
            list.append(r.toJson());
    }
    return HttpResponse::json(200, list);
}

HttpResponse TimeLimitsArea::statuses(const HttpRequest &request, const QString &vmId)
{
    HttpResponse refusal;
    const Administrator *who = signedInAdministrator(m_context.auth, request, &refusal);
    if (!who)
        return refusal;
    const Workstation *w = m_context.estate.find(vmId);
    if (!w || !Estate::isVisibleTo(*who, *w))
        return HttpResponse::message(404, QStringLiteral("Virtual machine not found."));
    QJsonArray list;
    for (const TimeLimitRule *r : rulesFor(vmId)) {
        // Reading statuses also advances counting, so each poll brings the stored seconds up to
        // date.
        const Usage &u = usage(vmId, *r);
        // Example: a 60-minute rule with 15 minutes given and 30 minutes used has an allowance of
        // 4500 seconds, 1800 used and 2700 remaining.
        const double allowance = r->allowanceMinutes * 60.0 + u.extraSeconds;
        // Used time is capped at the allowance, so reported use never exceeds it and remaining
        // never goes below zero.
        const double used = std::min(u.seconds, allowance);
        // Seconds are rounded to one decimal place, and a disabled rule still shows its use but is
        // never reported as exhausted.
        list.append(QJsonObject{
            {QStringLiteral("rule"), r->toJson()},
            {QStringLiteral("allowanceSeconds"), allowance},
            {QStringLiteral("secondsUsed"), std::round(used * 10) / 10},
            {QStringLiteral("remainingSeconds"), std::max(0.0, std::round((allowance - used) * 10) / 10)},
            {QStringLiteral("exhausted"), r->enabled && u.seconds >= allowance},
            {QStringLiteral("periodEndsUtc"), timeOrNull(u.periodEndsUtc)},
        });
    }
    return HttpResponse::json(200, list);
}

// Builds a rule from the body without id, version or permission checks; the callers add those. A
// missing enabled field counts as true.
std::optional<TimeLimitRule> TimeLimitsArea::readRule(const QJsonObject &body, HttpResponse *refusal) const
{
    TimeLimitRule rule;
    rule.kind = body.value(QStringLiteral("kind")).toString();
    rule.target = body.value(QStringLiteral("target")).toString().trimmed();
    rule.label = body.value(QStringLiteral("label")).toString().trimmed();
    rule.repeat = body.value(QStringLiteral("repeat")).toString();
    rule.virtualMachineId = body.value(QStringLiteral("virtualMachineId")).toString();
    rule.enabled = body.value(QStringLiteral("enabled")).toBool(true);
    const QJsonValue minutes = body.value(QStringLiteral("allowanceMinutes"));
    auto refuse = [refusal](const QString &text) {
        *refusal = HttpResponse::message(400, text);
        return std::nullopt;
    };
    if (rule.kind != QStringLiteral("Website") && rule.kind != QStringLiteral("App"))
        return refuse(QStringLiteral("The kind must be Website or App."));
    if (rule.target.isEmpty())
        return refuse(QStringLiteral("Enter a website or an app."));
    if (rule.target.size() > 253)
        return refuse(QStringLiteral("The website or app name is too long."));
    if (rule.repeat != QStringLiteral("Daily") && rule.repeat != QStringLiteral("Once"))
        return refuse(QStringLiteral("Repeat must be Daily or Once."));
    const double value = minutes.toDouble(-1);
    // The value must be a JSON number with no fraction and at least 1, so the string "60" and 90.5
    // are both refused.
    if (!minutes.isDouble() || value != std::floor(value) || value < 1)
        return refuse(QStringLiteral("The time must be a whole number of minutes, at least 1."));
    // The upper bound depends on repeat: 1440 minutes for a daily rule, 43200 for a one-time rule.
    if (rule.repeat == QStringLiteral("Daily") && value > 1440)
        return refuse(QStringLiteral("A daily limit can be at most 1440 minutes (a whole day)."));
    if (rule.repeat == QStringLiteral("Once") && value > 43200)
        return refuse(QStringLiteral("A one-time limit can be at most 43200 minutes (30 days)."));
    rule.allowanceMinutes = int(value);
    return rule;
}

bool TimeLimitsArea::mayWrite(const Administrator &administrator, const QString &vmId, HttpResponse *refusal)
{
    if (!isManaging(administrator)) {
        *refusal = forbidden(QStringLiteral("Only a Super Administrator or an Administrator can change time limits."));
        return false;
    }
    // An empty workstation id means a rule for every computer, which only a Super Administrator
    // may write.
    if (vmId.isEmpty()) {
        if (!administrator.isSuperAdministrator()) {
            *refusal = forbidden(QStringLiteral("Only a Super Administrator can set a limit for every computer."));
            return false;
        }
        return true;
    }
    const Workstation *w = m_context.estate.find(vmId);
    // A missing workstation and one the caller may not see get the same 404, so the answer does
    // not tell them apart.
    if (!w || !Estate::isVisibleTo(administrator, *w)) {
        *refusal = HttpResponse::message(404, QStringLiteral("Virtual machine not found."));
        return false;
    }
    return true;
}

// An empty workstation id records the event for an every-computer rule.
void TimeLimitsArea::audit(const Administrator &who, const QString &vmId, const QString &summary)
{
    AuditEvent event;
    event.type = QStringLiteral("ConfigurationChanged");
    event.actorId = who.id;
    event.actorEmail = who.email;
    event.actorName = who.displayName;
    event.virtualMachineId = vmId;
    event.summary = summary;
    m_context.audit.append(event);
}

HttpResponse TimeLimitsArea::addRule(const HttpRequest &request)
{
    HttpResponse refusal;
    const Administrator *who = signedInAdministrator(m_context.auth, request, &refusal);
    if (!who)
        return refusal;
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    std::optional<TimeLimitRule> rule = readRule(body, &refusal);
    if (!rule)
        return refusal;
    // Rights are checked against the workstation id taken from the body, after the body is known
    // to be valid.
    if (!mayWrite(*who, rule->virtualMachineId, &refusal))
        return refusal;
    rule->id = QStringLiteral("tl-%1").arg(++m_nextId);
    rule->version = 1;
    m_rules.append(*rule);
    audit(*who, rule->virtualMachineId, QStringLiteral("Time limit added: ") + rule->target);
    qCInfo(lcDemo) << "time limit" << rule->id << "added by" << who->id;
    return HttpResponse::json(201, rule->toJson());
}

HttpResponse TimeLimitsArea::changeRule(const HttpRequest &request, const QString &ruleId)
{
    HttpResponse refusal;
    const Administrator *who = signedInAdministrator(m_context.auth, request, &refusal);
    if (!who)
        return refusal;
    TimeLimitRule *existing = findRule(ruleId);
    // A missing rule answers 404; otherwise the refusal that mayWrite filled in is returned.
    if (!existing || !mayWrite(*who, existing->virtualMachineId, &refusal))
        return existing ? refusal : HttpResponse::message(404, QStringLiteral("Time limit not found."));
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    std::optional<TimeLimitRule> changed = readRule(body, &refusal);
    if (!changed)
        return refusal;
    // A missing version reads as -1; the request must carry the version it loaded, or it gets 409
    // and changes nothing.
    if (body.value(QStringLiteral("version")).toInt(-1) != existing->version) {
        return HttpResponse::message(
            409, QStringLiteral("This time limit was changed by someone else. Reload it and try again."));
    }
    // A rule stays where it was made: for its workstation, or for every computer.
    changed->id = existing->id;
    // Counted usage is keyed by rule id, so time already used stays with the rule even if its
    // target or kind changes.
    changed->virtualMachineId = existing->virtualMachineId;
    changed->version = existing->version + 1;
    *existing = *changed;
    audit(*who, existing->virtualMachineId, QStringLiteral("Time limit changed: ") + existing->target);
    return HttpResponse::json(200, existing->toJson());
}

HttpResponse TimeLimitsArea::removeRule(const HttpRequest &request, const QString &ruleId)
{
    HttpResponse refusal;
    const Administrator *who = signedInAdministrator(m_context.auth, request, &refusal);
    if (!who)
        return refusal;
    const TimeLimitRule *existing = rule(ruleId);
    if (!existing)
        return HttpResponse::message(404, QStringLiteral("Time limit not found."));
    if (!mayWrite(*who, existing->virtualMachineId, &refusal))
        return refusal;
    // The workstation id and target are copied first because existing points into m_rules and is
    // no longer usable after removeIf.
    const QString vmId = existing->virtualMachineId;
    const QString target = existing->target;
    m_rules.removeIf([&](const TimeLimitRule &r) { return r.id == ruleId; });
    audit(*who, vmId, QStringLiteral("Time limit removed: ") + target);
    return HttpResponse::empty(204);
}

HttpResponse TimeLimitsArea::restartRule(const HttpRequest &request, const QString &ruleId)
{
    HttpResponse refusal;
    const Administrator *who = signedInAdministrator(m_context.auth, request, &refusal);
    if (!who)
        return refusal;
    const TimeLimitRule *existing = rule(ruleId);
    if (!existing)
        return HttpResponse::message(404, QStringLiteral("Time limit not found."));
    if (!mayWrite(*who, existing->virtualMachineId, &refusal))
        return refusal;
    // The full time again on the rule's workstation, or on every computer.
    const QString suffix = QLatin1Char('/') + ruleId;
    // Only used and given seconds go back to zero; the counting start and a daily rule's period
    // end stay as they were.
    for (auto it = m_usage.begin(); it != m_usage.end(); ++it) {
        if (it.key().endsWith(suffix)) {
            it->seconds = 0;
            it->extraSeconds = 0;
        }
    }
    audit(*who, existing->virtualMachineId, QStringLiteral("Time limit restarted: ") + existing->target);
    return HttpResponse::empty(204);
}

HttpResponse TimeLimitsArea::addTime(const HttpRequest &request, const QString &vmId, const QString &ruleId)
{
    HttpResponse refusal;
    const Administrator *who = signedInAdministrator(m_context.auth, request, &refusal);
    if (!who)
        return refusal;
    if (!isManaging(*who))
        return forbidden(QStringLiteral("Only a Super Administrator or an Administrator can give more time."));
    const Workstation *w = m_context.estate.find(vmId);
    if (!w || !Estate::isVisibleTo(*who, *w))
        return HttpResponse::message(404, QStringLiteral("Virtual machine not found."));
    const TimeLimitRule *existing = rule(ruleId);
    // The rule must be one that applies to this workstation, so a rule of another workstation or
    // an every-computer rule hidden by an own rule is refused.
    if (!existing || !rulesFor(vmId).contains(existing))
        return HttpResponse::message(404, QStringLiteral("Time limit not found."));
    QJsonObject body;
    // A body that is not a JSON object leaves minutes undefined, which the check below refuses.
    const QJsonValue minutes = request.jsonBody(&body) ? body.value(QStringLiteral("minutes")) : QJsonValue();
    const double value = minutes.toDouble(-1);
    if (!minutes.isDouble() || value != std::floor(value) || value < 1 || value > 1440)
        return HttpResponse::message(400, QStringLiteral("Give between 1 and 1440 whole minutes."));
    // Given time adds to the allowance; for a daily rule it is lost at the next New York midnight,
    // when the counters reset.
    usage(vmId, *existing).extraSeconds += value * 60;
    audit(*who, vmId, QStringLiteral("%1 more minutes on %2").arg(int(value)).arg(existing->target));
    return HttpResponse::empty(204);
}

} // namespace korvane::demo
