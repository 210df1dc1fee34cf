/*
 * Serves the activity summary and the categorisation-rule endpoints from the shared context's
 * sign-in service and estate. Each route is wrapped so that it runs only for a signed-in
 * administrator whose Analytics level is not None. The summary gathers the ids of the workstations
 * that administrator may see and passes them, with the current rules, to the usage model, which
 * adds up the seconds at query time. The rules live only in this object's list. They are seeded at
 * construction, numbered from a counter that only grows, and re-sorted after each addition so the
 * summary always receives them in the order they apply.
 */
#include "demo/analytics/analyticsarea.h"

#include "demo/apiguard.h"
#include "demo/workstations.h"

#include <QJsonArray>

namespace korvane::demo {

namespace {
// The tab every route checks through tabOpen; an administrator at level "None" here gets 403 from
// all four routes.
const QString Tab = QStringLiteral("Analytics");

// A missing query item gives an empty string, which does not parse, so an absent time and a
// malformed one both come back as nullopt. A valid time is shifted to UTC so that later
// comparisons ignore the offset it was sent with: an offset of +02:00 moves it back two hours.
std::optional<QDateTime> requiredTime(const QUrlQuery &query, const QString &name)
{
    const QDateTime time =
        QDateTime::fromString(query.queryItemValue(name, QUrl::FullyDecoded), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

// Only these two roles may add or delete rules; any other administrator role, such as
// ReadOnlyMonitor, can still read the list and the summary while the tab is open.
bool mayChangeRules(const Administrator &administrator)
{
    return administrator.role == QLatin1String("SuperAdministrator") ||
           administrator.role == QLatin1String("Administrator");
}

// Lowest priority number first, then the longer pattern: the order in which the rules apply.
void sortRules(QList<CategoryRule> &rules)
{
    // The sort is stable, so rules equal in priority and pattern length keep their insertion
    // order, which gives the earlier rule precedence. For example, at priority 10 "devenv" (6
    // characters) sorts ahead of "Code" (4).
    std::stable_sort(rules.begin(), rules.end(), [](const CategoryRule &a, const CategoryRule &b) {
        return a.priority != b.priority ? a.priority < b.priority : a.pattern.size() > b.pattern.size();
    });
}
} // namespace

// The seeded rules take the ids rule-1 to rule-8 in table order, so the first rule a client adds
// becomes rule-9.
AnalyticsArea::AnalyticsArea(DemoContext &context) : m_context(context)
{
    const struct {
        const char *field, *pattern, *category;
        int priority;
    } seeded[] = {
        {"WindowTitle", "Pull request", "Productive", 5},
        {"WindowTitle", "YouTube", "Unproductive", 5},
        {"Application", "devenv", "Productive", 10},
        {"Application", "Code", "Productive", 10},
        {"Application", "excel", "Productive", 20},
        {"Application", "outlook", "Neutral", 20},
        {"Application", "Teams", "Neutral", 20},
        {"Application", "Spotify", "Unproductive", 20},
    };
    for (const auto &s : seeded) {
        m_rules.append({QStringLiteral("rule-%1").arg(m_nextRuleId++), QString::fromLatin1(s.field),
                        QString::fromLatin1(s.pattern), QString::fromLatin1(s.category), s.priority});
    }
    // After this sort the two priority-5 title rules come first, with "Pull request" ahead of
    // "YouTube". Among the priority-20 rules, "outlook" and "Spotify" (7 characters each) come
    // before "excel" and "Teams" (5 each), each pair still in table order.
    sortRules(m_rules);
}

void AnalyticsArea::addRoutes(Router &router)
{
    // Every route: a signed-in administrator whose Analytics tab is open.
    auto guarded = [this](auto answer) {
        // The sign-in check runs before the tab check, and each writes its own refusal (401 or
        // 403) into the local response, which is returned as it stands. The handler is captured by
        // value, so every route keeps its own handler after guarded returns.
        return [this, answer](const HttpRequest &request, const QStringList &parts) {
            HttpResponse refusal;
            const Administrator *administrator = signedInAdministrator(m_context.auth, request, &refusal);
            if (!administrator || !tabOpen(*administrator, Tab, &refusal))
                return refusal;
            return answer(*administrator, request, parts);
        };
    };
    router.answer("GET", QStringLiteral("/api/activity/summary"),
                  guarded([this](const Administrator &a, const HttpRequest &r, const QStringList &) {
                      return summary(a, r);
                  }));
    router.answer("GET", QStringLiteral("/api/activity-category-rules"),
                  guarded([this](const Administrator &, const HttpRequest &, const QStringList &) {
                      return listRules();
                  }));
    router.answer("POST", QStringLiteral("/api/activity-category-rules"),
                  guarded([this](const Administrator &a, const HttpRequest &r, const QStringList &) {
                      return addRule(a, r);
                  }));
    router.answer("DELETE", QStringLiteral("/api/activity-category-rules/{}"),
                  guarded([this](const Administrator &a, const HttpRequest &, const QStringList &parts) {
                      // value(0) gives an empty string when no segment was captured; every stored
                      // id has the form rule-N, so that case ends in 404.
                      return deleteRule(a, parts.value(0));
                  }));
}

HttpResponse AnalyticsArea::summary(const Administrator &administrator, const HttpRequest &request) const
{
    const std::optional<QDateTime> from = requiredTime(request.query, QStringLiteral("fromUtc"));
    const std::optional<QDateTime> to = requiredTime(request.query, QStringLiteral("toUtc"));
    // Both bounds are required; there is no default window.
    if (!from || !to)
        return HttpResponse::message(400, QStringLiteral("fromUtc and toUtc must be ISO-8601 times."));
    // Equal bounds are accepted and describe an empty interval.
    if (*from > *to)
        return HttpResponse::message(400, QStringLiteral("fromUtc must not be after toUtc."));
    // The default of 10 applies only when the item is absent. A present value of "0", "abc" or
    // "101" is refused rather than clamped.
    int top = 10;
    if (request.query.hasQueryItem(QStringLiteral("topApplications"))) {
        bool ok = false;
        top = request.query.queryItemValue(QStringLiteral("topApplications")).toInt(&ok);
        if (!ok || top < 1 || top > 100)
            return HttpResponse::message(400, QStringLiteral("topApplications must be between 1 and 100."));
    }

    QStringList ids;
    const QString vmId = request.query.queryItemValue(QStringLiteral("vmId"), QUrl::FullyDecoded);
    if (!vmId.isEmpty()) {
        const Workstation *workstation = m_context.estate.find(vmId);
        // An unknown id and a workstation hidden from this administrator get the same 404, so the
        // answer does not reveal that a hidden workstation exists.
        if (!workstation || !Estate::isVisibleTo(administrator, *workstation))
            return HttpResponse::message(404, QStringLiteral("Virtual machine not found."));
        ids.append(vmId);
    } else {
        // Without vmId the summary covers every workstation visible to the administrator; when
        // none are visible, the summary is taken over an empty list.
        const Estate::View visible = m_context.estate.visibleTo(administrator);
        ids.reserve(visible.size());
        for (qsizetype i = 0; i < visible.size(); ++i)
            ids.append(visible.at(i).id);
    }
    return HttpResponse::json(200, m_usage.summary(ids, *from, *to, m_rules, top).toJson());
}

HttpResponse AnalyticsArea::listRules() const
{
    // The list comes out in the order the rules apply, because m_rules is re-sorted after every
    // addition.
    QJsonArray list;
    for (const CategoryRule &rule : m_rules)
        list.append(rule.toJson());
    return HttpResponse::json(200, list);
}

HttpResponse AnalyticsArea::addRule(const Administrator &administrator, const HttpRequest &request)
{
    if (!mayChangeRules(administrator))
        return forbidden(QStringLiteral("Only administrators may change categorisation rules."));
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    CategoryRule rule;
    if (const std::optional<QString> error = ruleError(body, &rule))
        return HttpResponse::message(400, *error);
    // The id is taken only after validation succeeds, so a rejected body uses up no number.
    rule.id = QStringLiteral("rule-%1").arg(m_nextRuleId++);
    m_rules.append(rule);
    // Because the sort is stable, a new rule goes after existing rules with the same priority and
    // pattern length.
    sortRules(m_rules);
    // The answer echoes the stored rule, including its new id and the trimmed pattern.
    return HttpResponse::json(201, rule.toJson());
}

HttpResponse AnalyticsArea::deleteRule(const Administrator &administrator, const QString &ruleId)
{
    if (!mayChangeRules(administrator))
        return forbidden(QStringLiteral("Only administrators may change categorisation rules."));
    // Ids are unique because the counter only grows, so at most one rule is removed.
    const qsizetype removed = m_rules.removeIf([&](const CategoryRule &r) { return r.id == ruleId; });
    if (removed == 0)
        return HttpResponse::message(404, QStringLiteral("Rule not found."));
    return HttpResponse::empty(204);
}

} // namespace korvane::demo
