#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace korvane::demo {

// One categorisation rule: a case-insensitive text match against one field of the usage.
struct CategoryRule {
    QString id;
    QString field;    // Application, WindowTitle or Url
    QString pattern;  // at least 2 characters
    QString category; // Productive, Neutral or Unproductive
    int priority = 0; // lower wins; at equal priority the longer pattern wins

    QJsonObject toJson() const;
};

// What the agents reported once they are added up: seconds spent in one application window.
struct UsageKey {
    QString applicationName;
    QString windowTitle;
    QString url; // the agents report no addresses yet
};

// The category the rules give a piece of usage: the matching rule with the lowest priority number,
// the longer pattern at equal priority, the earlier rule after that; "Unknown" when none matches.
QString categoryOf(const UsageKey &key, const QList<CategoryRule> &rules);

// Checks a rule sent by a client; the error text for a 400 answer, or nothing when it may be stored.
// The pattern is trimmed first.
std::optional<QString> ruleError(const QJsonObject &body, CategoryRule *out);

struct ActivityTotals {
    qint64 totalSeconds = 0;
    qint64 productiveSeconds = 0;
    qint64 neutralSeconds = 0;
    qint64 unproductiveSeconds = 0;
    qint64 unknownSeconds = 0;
    QList<QPair<QString, qint64>> topApplications; // longest first

    QJsonObject toJson() const;
};

// The agents' activity added up per workstation, UTC day and distinct (application, window title,
// address), for the last 70 days. A day's seconds are spread evenly over its working hours (08:00 to
// 18:00 UTC), so a window that covers part of a day counts that part. The days are drawn from the
// workstation's id, so a workstation reads the same whatever the size of the estate, and nothing is
// stored per day: the figures for 10,000 workstations cost no memory until they are asked for.
class ActivityUsage {
public:
    static constexpr int Days = 70;

    explicit ActivityUsage(std::function<QDateTime()> now = {});

    // The catalogue of application windows the agents report.
    static const QList<UsageKey> &catalogue();

    struct Entry {
        int key = 0; // into catalogue()
        int seconds = 0;
    };
    // What one workstation reported on one UTC day; nothing outside the last 70 days or in the future.
    QList<Entry> dayOf(const QString &virtualMachineId, const QDate &day) const;

    // Adds up the workstations' activity between the two times (clamped to now) by the rules.
    ActivityTotals summary(const QStringList &virtualMachineIds, const QDateTime &fromUtc, const QDateTime &toUtc,
                           const QList<CategoryRule> &rules, int topApplications) const;

    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }

private:
    std::function<QDateTime()> m_now;
};

} // namespace korvane::demo
