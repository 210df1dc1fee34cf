#pragma once

#include "demo/analytics/activityusage.h"
#include "demo/demoarea.h"
#include "demo/router.h"

namespace korvane::demo {

struct Administrator;

// Productivity figures and the categorisation rules: the activity summary, added up at query time by
// the rules, and the rules' list, creation and deletion.
class AnalyticsArea : public DemoArea {
public:
    explicit AnalyticsArea(DemoContext &context);

    void addRoutes(Router &router) override;

    ActivityUsage &usage() { return m_usage; }
    const QList<CategoryRule> &rules() const { return m_rules; }

private:
    HttpResponse summary(const Administrator &administrator, const HttpRequest &request) const;
    HttpResponse listRules() const;
    HttpResponse addRule(const Administrator &administrator, const HttpRequest &request);
    HttpResponse deleteRule(const Administrator &administrator, const QString &ruleId);

    DemoContext &m_context;
    ActivityUsage m_usage;
    QList<CategoryRule> m_rules;
    int m_nextRuleId = 1;
};

} // namespace korvane::demo
