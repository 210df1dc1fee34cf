#pragma once

#include "demo/demoarea.h"
#include "demo/router.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace korvane::demo {

struct Administrator;

// A website or app time limit, for one workstation or (empty `virtualMachineId`) for every one.
struct TimeLimitRule {
    QString id;
    int version = 1;
    QString virtualMachineId;
    QString kind; // Website or App
    QString target;
    QString label;
    int allowanceMinutes = 0;
    QString repeat; // Daily or Once
    bool enabled = true;

    QJsonObject toJson() const;
};

// Time limits: rules with versions, each workstation counting its own use while it is online, daily
// limits that come back at midnight US Eastern, one-time limits until restarted, extra time per
// workstation, and a workstation's own rule for a target replacing the every-computer one.
class TimeLimitsArea : public DemoArea {
public:
    explicit TimeLimitsArea(DemoContext &context);

    void addRoutes(Router &router) override;
    void setClock(std::function<QDateTime()> now);

    // Test hooks.
    const TimeLimitRule *rule(const QString &id) const;
    // Use the workstation has counted against the rule, in seconds (after bringing it up to now).
    double secondsUsed(const QString &vmId, const QString &ruleId);
    void setSecondsUsed(const QString &vmId, const QString &ruleId, double seconds);
    // Changes a rule behind the console's back (another administrator's save): its version moves on.
    void touch(const QString &ruleId);
    // When a daily period that contains `at` ends: the next midnight in America/New_York.
    static QDateTime periodEnd(const QDateTime &at);

private:
    struct Usage {
        double seconds = 0;
        double extraSeconds = 0;
        QDateTime countedUntilUtc;
        QDateTime periodEndsUtc; // daily rules only
    };

    HttpResponse listRules(const HttpRequest &request);
    HttpResponse statuses(const HttpRequest &request, const QString &vmId);
    HttpResponse addRule(const HttpRequest &request);
    HttpResponse changeRule(const HttpRequest &request, const QString &ruleId);
    HttpResponse removeRule(const HttpRequest &request, const QString &ruleId);
    HttpResponse restartRule(const HttpRequest &request, const QString &ruleId);
    HttpResponse addTime(const HttpRequest &request, const QString &vmId, const QString &ruleId);

    // The rule's fields from a body, or the 400 that goes back.
    std::optional<TimeLimitRule> readRule(const QJsonObject &body, HttpResponse *refusal) const;
    // Whether the administrator may write this rule (403/404 in `refusal` otherwise).
    bool mayWrite(const Administrator &administrator, const QString &vmId, HttpResponse *refusal);
    TimeLimitRule *findRule(const QString &id);
    Usage &usage(const QString &vmId, const TimeLimitRule &rule);
    QList<const TimeLimitRule *> rulesFor(const QString &vmId) const;
    void seed();
    void audit(const Administrator &who, const QString &vmId, const QString &summary);
    QDateTime now() const { return m_now(); }

    DemoContext &m_context;
    std::function<QDateTime()> m_now;
    QList<TimeLimitRule> m_rules;
    QHash<QString, Usage> m_usage; // "{vmId}/{ruleId}"
    quint64 m_nextId = 100;
};

} // namespace korvane::demo
