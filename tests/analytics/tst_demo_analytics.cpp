// The demo server's activity figures and categorisation rules, without the network.

#include "demo/analytics/activityusage.h"

#include <QJsonObject>
#include <QTest>

using namespace korvane::demo;

namespace {
// Every rule gets the same id "r", so in the tie row only list position can decide between two
// rules.
CategoryRule rule(const char *field, const char *pattern, const char *category, int priority)
{
    return {QStringLiteral("r"), QString::fromLatin1(field), QString::fromLatin1(pattern),
            QString::fromLatin1(category), priority};
}

// A fixed instant handed to ActivityUsage as its clock, so the figures and windows in these tests
// are reproducible.
const QDateTime Now(QDate(2026, 3, 11), QTime(15, 0), Qt::UTC); // a Wednesday afternoon
} // namespace

class DemoAnalyticsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every row categorises the same usage: application "chrome", title "YouTube - Google Chrome"
    // and an empty url.
    void ruleSemantics_data()
    {
        QTest::addColumn<QList<CategoryRule>>("rules");
        QTest::addColumn<QString>("category");
        const UsageKey key{"chrome", "YouTube - Google Chrome", ""};
        Q_UNUSED(key)
        QTest::newRow("no rule") << QList<CategoryRule>{} << "Unknown";
        // "CHROME" matches the application "chrome", so matching ignores case.
        QTest::newRow("case-insensitive") << QList<CategoryRule>{rule("Application", "CHROME", "Neutral", 50)} << "Neutral";
        // The title contains "YouTube", but a Url rule looks only at the empty url and so matches
        // nothing.
        QTest::newRow("other field does not match")
            << QList<CategoryRule>{rule("Url", "youtube", "Unproductive", 1)} << "Unknown";
        // Both rules match; priority 5 beats 50, so the smaller number wins.
        QTest::newRow("lower priority number wins")
            << QList<CategoryRule>{rule("Application", "chrome", "Neutral", 50),
                                   rule("WindowTitle", "YouTube", "Unproductive", 5)}
            << "Unproductive";
        // Both match the title at priority 5; "YouTube" (7 characters) beats "Tube" (4).
        QTest::newRow("longer pattern wins at equal priority")
            << QList<CategoryRule>{rule("WindowTitle", "Tube", "Productive", 5),
                                   rule("WindowTitle", "YouTube", "Unproductive", 5)}
            << "Unproductive";
        // Same priority and same length ("Chrome" and "chrome", 6 each), so the rule listed first
        // wins.
        QTest::newRow("earlier rule wins a full tie")
            << QList<CategoryRule>{rule("WindowTitle", "Chrome", "Productive", 5),
                                   rule("Application", "chrome", "Neutral", 5)}
            << "Productive";
    }
    void ruleSemantics()
    {
        QFETCH(QList<CategoryRule>, rules);
        QTEST(categoryOf({"chrome", "YouTube - Google Chrome", ""}, rules), "category");
    }

    void ruleChecks_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        const auto body = [](const char *field, const char *pattern, const char *category, QJsonValue priority) {
            return QJsonObject{{"field", field}, {"pattern", pattern}, {"category", category}, {"priority", priority}};
        };
        // The pattern is trimmed before checking, so "  steam " is stored as "steam".
        QTest::newRow("good, trimmed") << body("Application", "  steam ", "Unproductive", 0) << "";
        // Priority may be left out entirely.
        QTest::newRow("no priority") << QJsonObject{{"field", "Url"}, {"pattern", "ab"}, {"category", "Neutral"}} << "";
        // " s " trims to one character, so the length rule is applied after trimming.
        QTest::newRow("short") << body("Application", " s ", "Unproductive", 0) << "A pattern must be at least 2 characters.";
        QTest::newRow("unknown field") << body("Process", "steam", "Unproductive", 0)
                                       << "The field must be Application, WindowTitle or Url.";
        QTest::newRow("unknown category") << body("Application", "steam", "Fun", 0)
                                          << "The category must be Productive, Neutral or Unproductive.";
        // Priority must be an integral JSON number: 1.5 fails and so does the text "1".
        QTest::newRow("fractional priority") << body("Application", "steam", "Neutral", 1.5)
                                             << "The priority must be a whole number.";
        QTest::newRow("priority as text") << body("Application", "steam", "Neutral", "1")
                                          << "The priority must be a whole number.";
    }
    void ruleChecks()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        CategoryRule out;
        const std::optional<QString> problem = ruleError(body, &out);
        // An empty expected error compares equal to "no problem" through value_or.
        QCOMPARE(problem.value_or(QString()), error);
        // On success the stored pattern is the trimmed one.
        if (error.isEmpty())
            QCOMPARE(out.pattern, body.value("pattern").toString().trimmed());
    }

    // With no rules all time is Unknown, and the top applications are capped at the limit of 10
    // and ordered by seconds, largest first.
    void figuresAddUpAndFollowTheRules()
    {
        const ActivityUsage usage([] { return Now; });
        const QStringList ids = {"vm-a", "vm-b", "vm-c", "vm-d"};
        const QList<CategoryRule> none;
        const ActivityTotals plain = usage.summary(ids, Now.addDays(-30), Now, none, 10);
        QVERIFY(plain.totalSeconds > 0);
        QCOMPARE(plain.unknownSeconds, plain.totalSeconds);
        QVERIFY(plain.topApplications.size() <= 10);
        for (qsizetype i = 1; i < plain.topApplications.size(); ++i)
            QVERIFY(plain.topApplications[i - 1].second >= plain.topApplications[i].second);

        const QList<CategoryRule> rules = {rule("Application", "chrome", "Neutral", 50),
                                           rule("WindowTitle", "youtube", "Unproductive", 5),
                                           rule("Application", "devenv", "Productive", 10)};
        const ActivityTotals ruled = usage.summary(ids, Now.addDays(-30), Now, rules, 10);
        QCOMPARE(ruled.totalSeconds, plain.totalSeconds); // rules re-colour, they never add or drop time
        QCOMPARE(ruled.productiveSeconds + ruled.neutralSeconds + ruled.unproductiveSeconds + ruled.unknownSeconds,
                 ruled.totalSeconds);
        // At least one of these rules matches some of the usage, so less time is left Unknown.
        QVERIFY(ruled.unknownSeconds < plain.unknownSeconds);
    }

    void windowsAreRollingAndBounded()
    {
        const ActivityUsage usage([] { return Now; });
        const QStringList ids = {"vm-a", "vm-b", "vm-c"};
        // Windows of 24, 168 and 720 hours all end at Now; each wider one must hold strictly more
        // time.
        const qint64 day = usage.summary(ids, Now.addSecs(-24 * 3600), Now, {}, 10).totalSeconds;
        const qint64 week = usage.summary(ids, Now.addSecs(-168 * 3600), Now, {}, 10).totalSeconds;
        const qint64 month = usage.summary(ids, Now.addSecs(-720 * 3600), Now, {}, 10).totalSeconds;
        QVERIFY(day > 0);
        QVERIFY(day < week);
        QVERIFY(week < month);
        // Nothing is recorded in the future, nor before the 70 days.
        QCOMPARE(usage.summary(ids, Now, Now.addDays(3), {}, 10).totalSeconds, 0);
        // The generated history is bounded: both a window in the future and one ending 71 days
        // back are empty.
        QCOMPARE(usage.summary(ids, Now.addDays(-200), Now.addDays(-71), {}, 10).totalSeconds, 0);
        QVERIFY(usage.dayOf("vm-a", Now.date().addDays(-70)).isEmpty());
        // Whole days count exactly what the agent reported on them.
        const QDateTime midnight(Now.date(), QTime(0, 0), Qt::UTC);
        qint64 reported = 0;
        for (int back = 1; back <= 7; ++back) {
            for (const ActivityUsage::Entry &e : usage.dayOf("vm-a", Now.date().addDays(-back)))
                reported += e.seconds;
        }
        QVERIFY(reported > 0);
        QCOMPARE(usage.summary({"vm-a"}, midnight.addDays(-7), midnight, {}, 10).totalSeconds, reported);
        const ActivityTotals one = usage.summary({"vm-a"}, Now.addDays(-7), Now, {}, 10);
        // Adding vm-b adds its own time, so the total rises.
        const ActivityTotals two = usage.summary({"vm-a", "vm-b"}, Now.addDays(-7), Now, {}, 10);
        QVERIFY(two.totalSeconds > one.totalSeconds);
    }
};

// QTest needs QList<CategoryRule> registered as a metatype to use it as a data column.
Q_DECLARE_METATYPE(QList<CategoryRule>)

QTEST_GUILESS_MAIN(DemoAnalyticsTest)
#include "tst_demo_analytics.moc"
