// The security and logs view-models against the demo server and, for odd answers, a scripted server.

#include "console/media/dailyreportmodel.h"
#include "console/net/apiclient.h"
#include "console/security/activitymodel.h"
#include "console/security/auditeventsmodel.h"
#include "console/security/logsaccess.h"
#include "console/security/posturemodel.h"
#include "console/security/violationsmodel.h"
#include "console/workstations/workstationstore.h"
#include "demo/activity/activityroutes.h"
#include "demo/audittrail.h"
#include "demo/estaterecords.h"
#include "demo/router.h"
#include "tests/integration/demofixture.h"
#include "tests/net/scriptedserver.h"

#include <QAbstractItemModelTester>
#include <QHttpServerRequest>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace korvane;
using namespace korvane::security;
using korvane::test::ScriptedServer;

namespace {

// A clock that moves only when told.
class FixedClock final : public TimerClock {
public:
    // nowUtc returns the stored time, and arm and cancel do nothing, so no timer callback ever
    // fires; a model shows only what it works out from the given time.
    explicit FixedClock(QDateTime now) : now(std::move(now)) {}
    QDateTime nowUtc() const override { return now; }
    void arm(int, std::function<void()>) override {}
    void cancel() override {}
    // Public, so a test could move the time by assigning to it.
    QDateTime now;
};

// The fixed token "token" only lets requests go out; the scripted handlers never check it.
std::unique_ptr<ApiClient> scriptedClient(const ScriptedServer &server)
{
    auto api = std::make_unique<ApiClient>(*ServerSettings::fromUrl(server.base()).settings, nullptr, nullptr);
    api->setAccessToken(QStringLiteral("token"));
    return api;
}

// Builds one violation object in which locked sets lockoutInEffect and cleared, when given,
// becomes a quoted clearedUtc, else null; violationJson("v1", true) gives a locked, uncleared
// violation.
QByteArray violationJson(const char *id, bool locked, const char *cleared = nullptr)
{
    return QByteArray(R"({"id":")") + id + R"(","virtualMachineId":"vm-1","type":"TamperAttempt","severity":"High",)" +
           R"("source":"Agent","requiresLockout":true,"violationLockoutEnabled":true,"lockoutInEffect":)" +
           (locked ? "true" : "false") + R"(,"detectedUtc":"2026-03-10T10:00:00Z","clearedUtc":)" +
           (cleared ? QByteArray("\"") + cleared + "\"" : QByteArray("null")) + "}";
}

// Odd answers every read must survive: its message, else its error, else the fallback.
void addFailureRows()
{
    // These rows are shared by the violations and posture tests, so both models must read failures
    // the same way.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("fallback"); // true: the fallback text, false: "Server says no"
    QTest::newRow("500 with message") << 500 << QByteArray(R"({"message":"Server says no"})") << false;
    QTest::newRow("403 with error only") << 403 << QByteArray(R"({"error":"Server says no"})") << false;
    QTest::newRow("502 without a body") << 502 << QByteArray() << true;
    QTest::newRow("404 not JSON") << 404 << QByteArray("<html>nope</html>") << true;
    // A 200 with cut JSON, or with the expected fields missing, must count as a failure and not as
    // an empty list.
    QTest::newRow("200 malformed JSON") << 200 << QByteArray(R"({"items":[)") << true;
    QTest::newRow("200 missing fields") << 200 << QByteArray(R"({"unexpected":true})") << true;
}

} // namespace

class TestSecurityModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void violationsFromTheDemo()
    {
        test::DemoFixture demo;
        auto api = demo.client();
        QVERIFY(test::DemoFixture::signIn(*api, demo.settings.superAdministrator));
        ViolationsModel model;
        // The tester checks the model's index, row and signal consistency through every reset that
        // follows, reporting through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setApi(api.get());
        model.reload();
        QTRY_VERIFY(model.loaded());
        QVERIFY(model.count() > 10);
        QVERIFY(model.failureText().isEmpty());
        QVERIFY(model.lockoutBanner().contains(QStringLiteral("showing a lockout notice")));
        QVERIFY(!model.lockoutOffBanner().isEmpty());
        // Without the include-cleared option, every row must be uncleared.
        for (int row = 0; row < model.rowCount(); ++row)
            QVERIFY(!model.data(model.index(row), ViolationsModel::ClearedRole).toBool());

        // Cleared ones come with the option, dimmed and with the time they were cleared.
        model.setIncludeCleared(true);
        // Switching the option starts a new load, so the checks wait for it to end.
        QTRY_VERIFY(!model.loading());
        const int cleared = model.rowOf(QStringLiteral("viol-1000"));
        QVERIFY(cleared >= 0);
        QVERIFY(model.data(model.index(cleared), ViolationsModel::ClearedTextRole).toString().startsWith("CLEARED "));
        // A cleared row offers no main action.
        QCOMPARE(model.data(model.index(cleared), ViolationsModel::MainActionRole).toString(), QString());
        // With cleared rows included, the empty text speaks of violations ever reported, not only
        // current ones.
        QCOMPARE(model.emptyText(), QStringLiteral("No violations have ever been reported."));

        const int locked = model.rowOf(QStringLiteral("viol-1001"));
        // A locked violation offers Unfreeze and may also be given a timer.
        QCOMPARE(model.data(model.index(locked), ViolationsModel::MainActionRole).toString(), QStringLiteral("Unfreeze"));
        QVERIFY(model.data(model.index(locked), ViolationsModel::CanTimerRole).toBool());
        const int timed = model.rowOf(QStringLiteral("viol-1200"));
        QVERIFY(!model.data(model.index(timed), ViolationsModel::CanTimerRole).toBool()); // only Unfreeze
        // This violation carries a screenshot reference.
        QVERIFY(!model.data(model.index(timed), ViolationsModel::ScreenshotRefRole).toString().isEmpty());
    }

    void violationLoadFailures_data() { addFailureRows(); }
    // The first load succeeds with one row; the handler is then switched to the failing answer for
    // each data row.
    void violationLoadFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, fallback);
        ScriptedServer server;
        bool fail = false;
        server.setHandler([&](const QHttpServerRequest &, QTcpSocket *socket) {
            if (fail)
                ScriptedServer::respond(socket, status, body);
            else
                ScriptedServer::respond(socket, 200, "[" + violationJson("v1", true) + "]");
        });
        auto api = scriptedClient(server);
        ViolationsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setApi(api.get());
        model.reload();
        QTRY_COMPARE(model.count(), 1);

        // A silent refresh that fails changes nothing on screen.
        fail = true;
        // A failed silent refresh keeps the rows on screen and sets no failure text.
        model.refreshSilently();
        QTest::qWait(200);
        QCOMPARE(model.count(), 1);
        QVERIFY(model.failureText().isEmpty());

        // The view's own load says why no list is shown.
        model.reload();
        QTRY_VERIFY(!model.loading());
        // The failure text is the reason, either the server's text or Fallback, followed by
        // NoStaleList.
        const QString message = fallback ? ViolationsModel::Fallback : QStringLiteral("Server says no");
        QCOMPARE(model.failureText(), message + ViolationsModel::NoStaleList);
    }

    void aSlowRefreshNeverRestoresAnOldRow()
    {
        ScriptedServer server;
        int calls = 0;
        QList<QPointer<QTcpSocket>> held;
        server.setHandler([&](const QHttpServerRequest &, QTcpSocket *socket) {
            ++calls;
            // Later requests answer with the row cleared; only the first answers it locked.
            if (calls == 2) { // the silent refresh: answered late with the row still locked
                held << socket;
                return;
            }
            ScriptedServer::respond(socket, 200,
                                    "[" + violationJson("v1", calls == 1, calls == 1 ? nullptr : "2026-03-10T11:00:00Z") + "]");
        });
        auto api = scriptedClient(server);
        ViolationsModel model;
        model.setApi(api.get());
        // Setting the option starts the first load on its own, so reload is not called here.
        model.setIncludeCleared(true);
        QTRY_COMPARE(model.count(), 1);
        QVERIFY(model.data(model.index(0), ViolationsModel::LockedRole).toBool());
        model.refreshSilently();
        QTRY_COMPARE(held.size(), 1);
        model.reload(); // after the unfreeze
        QTRY_VERIFY(model.data(model.index(0), ViolationsModel::ClearedRole).toBool());
        // The held reply arrives last but carries the older, locked state.
        ScriptedServer::respond(held.first(), 200, "[" + violationJson("v1", true) + "]");
        QTest::qWait(300);
        // The row stays cleared and unlocked, so an answer to an earlier request never overwrites
        // one from a later request.
        QVERIFY(model.data(model.index(0), ViolationsModel::ClearedRole).toBool());
        QVERIFY(!model.data(model.index(0), ViolationsModel::LockedRole).toBool());
    }

    void remainingTimeRunsOnTheGivenClock()
    {
        ScriptedServer server;
        server.setHandler([&](const QHttpServerRequest &, QTcpSocket *socket) {
            ScriptedServer::respond(socket, 200, R"([{"id":"v1","type":"TamperAttempt","lockoutInEffect":true,
                "requiresLockout":true,"violationLockoutEnabled":true,"autoClearUtc":"2026-03-10T13:30:00Z",
                "clearedUtc":null}])");
        });
        auto api = scriptedClient(server);
        // The clock stands at 12:00 and auto-clear is 13:30 the same day: 90 minutes left, shown
        // as "1h 30m".
        FixedClock clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
        ViolationsModel model;
        // The clock is set before the load so the remaining time is worked out from it and not
        // from the machine's time.
        model.setClock(&clock);
        model.setApi(api.get());
        model.reload();
        QTRY_COMPARE(model.count(), 1);
        const QVariantList marks = model.data(model.index(0), ViolationsModel::MarksRole).toList();
        // The auto-release mark is the last in the list.
        QVERIFY(marks.last().toMap().value("text").toString().startsWith("AUTO-RELEASE 1h 30m ("));
        QVERIFY(marks.last().toMap().value("hint").toString().startsWith("Auto-releases at "));
    }

    void postureFailures_data() { addFailureRows(); }
    void postureFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, fallback);
        ScriptedServer server;
        server.setHandler([&](const QHttpServerRequest &, QTcpSocket *socket) {
            // Every request gets the same failing answer, so there is no earlier good state to
            // fall back on.
            ScriptedServer::respond(socket, status, body);
        });
        auto api = scriptedClient(server);
        PostureModel posture;
        posture.setApi(api.get());
        posture.load();
        QTRY_VERIFY(!posture.loading());
        QVERIFY(!posture.loaded());
        QVERIFY(posture.figures().isEmpty());
        QVERIFY(posture.controls().isEmpty());
        // errorText is the bare reason, while failureText adds the NothingShown suffix.
        QCOMPARE(posture.errorText(), fallback ? PostureModel::Fallback : QStringLiteral("Server says no"));
        QVERIFY(posture.failureText().endsWith(PostureModel::NothingShown));
    }

    void postureFromTheDemo()
    {
        test::DemoFixture demo;
        auto api = demo.client();
        QVERIFY(test::DemoFixture::signIn(*api, demo.settings.superAdministrator));
        PostureModel posture;
        posture.setApi(api.get());
        posture.load();
        QTRY_VERIFY(posture.loaded());
        // The figures read as a count over a total, hence the " / ".
        QVERIFY(posture.figures().contains(" / "));
        QVERIFY(posture.sentence().contains("partial, absent or unverified"));
        QSet<QString> chips, tones;
        for (const QVariant &c : posture.controls()) {
            chips << c.toMap().value("chip").toString();
            for (const QVariant &f : c.toMap().value("facts").toList())
                tones << f.toMap().value("tone").toString();
        }
        // The demo's controls cover the enforced, partial and unverified states, and their facts
        // cover the normal, bad and unknown tones.
        QVERIFY(chips.contains("ENFORCED") && chips.contains("PARTIAL") && chips.contains("UNVERIFIED"));
        QVERIFY(tones.contains("normal") && tones.contains("bad") && tones.contains("unknown"));

        // A failing posture read from the fault switch shows no figures.
        demo::RouteFault fault;
        fault.status = 500;
        // Only the status is set; the fault's body is left as it is by default.
        demo.server->router().injectFault("GET", "/api/security/posture", fault);
        posture.load();
        QTRY_VERIFY(!posture.loading());
        // A failed reload drops loaded and the figures even after an earlier success.
        QVERIFY(!posture.loaded());
        QVERIFY(posture.figures().isEmpty());
    }

    void auditQueryOrder_data()
    {
        // The expected order is virtualMachineId, eventType, search, page, pageSize, with empty
        // filters left out; search is trimmed and percent-encoded, so "  a&b " becomes "a%26b" and
        // "vm 1" becomes "vm%201".
        QTest::addColumn<QString>("vm");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("path");
        QTest::newRow("nothing set") << "" << "" << "" << 25 << "/api/audit-events?page=1&pageSize=25";
        QTest::newRow("workstation page") << "vm 1" << "" << "" << 10
                                          << "/api/audit-events?virtualMachineId=vm%201&page=1&pageSize=10";
        QTest::newRow("type then search") << "" << "StreamDenied" << "  a&b " << 25
                                          << "/api/audit-events?eventType=StreamDenied&search=a%26b&page=1&pageSize=25";
    }
    void auditQueryOrder()
    {
        QFETCH(QString, vm);
        QFETCH(QString, type);
        QFETCH(QString, search);
        QFETCH(int, pageSize);
        QFETCH(QString, path);
        AuditEventsModel model;
        model.setVirtualMachineId(vm);
        model.setEventType(type);
        model.setSearch(search);
        model.setPageSize(pageSize);
        // requestPath is worked out from the setters alone, with no client needed.
        QCOMPARE(model.requestPath(), path);
    }

    void auditEventsFromTheDemo()
    {
        test::DemoFixture demo;
        auto api = demo.client();
        QVERIFY(test::DemoFixture::signIn(*api, demo.settings.superAdministrator));
        // 26 events of one type with a page size of 25 give two pages: 25 rows, then 1.
        for (int i = 0; i < 26; ++i)
            demo.server->audit().append({QString(), {}, QStringLiteral("ZzPaging"), QStringLiteral("adm-super"), {}, {},
                                         demo.server->estate().at(0).id, QStringLiteral("Success"), {}, {}});
        // Actor and workstation ids that match nothing known, and an unlisted result, exercise the
        // display fallbacks.
        demo.server->audit().append({QString(), {}, QStringLiteral("ZzOne"), QStringLiteral("adm-gone-0123456"), {},
                                     {}, QStringLiteral("vm-unknown-123456"), QStringLiteral("Odd"), {}, {}});

        AuditEventsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setApi(api.get());
        model.setEventType(QStringLiteral("ZzPaging"));
        // Known actor ids are shown by the name from this map.
        model.setActorNames({{QStringLiteral("adm-super"), QStringLiteral("Dana Whitfield")}});
        // Activating the model starts its first load.
        model.setActive(true);
        QTRY_VERIFY(model.loaded());
        QCOMPARE(model.count(), 25);
        QCOMPARE(model.totalCount(), 26);
        QCOMPARE(model.pageCount(), 2);
        QVERIFY(model.hasNext());
        QCOMPARE(model.footerText(), QStringLiteral("Page 1 of 2 · 26 total"));
        QCOMPARE(model.data(model.index(0), AuditEventsModel::ActorRole).toString(), QStringLiteral("Dana Whitfield"));
        // The second page holds the one remaining event and has nothing after it.
        model.nextPage();
        QTRY_COMPARE(model.count(), 1);
        QVERIFY(!model.hasNext());

        // A type change returns to page 1; unknown ids show 8 characters; 25 events make one page.
        model.setEventType(QStringLiteral("ZzOne"));
        // The page returns to 1 as soon as the type changes, before the new load ends.
        QCOMPARE(model.page(), 1);
        QTRY_COMPARE(model.totalCount(), 1);
        // Unknown ids show their first 8 characters: "adm-gone-0123456" becomes "adm-gone" and
        // "vm-unknown-123456" becomes "vm-unkno".
        QCOMPARE(model.data(model.index(0), AuditEventsModel::ActorRole).toString(), QStringLiteral("adm-gone"));
        QCOMPARE(model.data(model.index(0), AuditEventsModel::VmRole).toString(), QStringLiteral("vm-unkno"));
        // An unlisted result gets the grey tone, and a missing source shows a dash.
        QCOMPARE(model.data(model.index(0), AuditEventsModel::ResultToneRole).toString(), QStringLiteral("grey"));
        QCOMPARE(model.data(model.index(0), AuditEventsModel::SourceRole).toString(), QStringLiteral("—"));
        // One event fits on a single page, so there is no next page.
        QCOMPARE(model.pageCount(), 1);
        QVERIFY(!model.hasNext());
    }

    void logsAccessReadsNamesForSuperAdministratorsOnly()
    {
        test::DemoFixture demo;
        for (const auto &[login, isSuper] : {std::pair{demo.settings.superAdministrator, true},
                                             std::pair{demo.settings.administrator, false}}) {
            auto api = demo.client();
            QVERIFY(test::DemoFixture::signIn(*api, login));
            test::CallLog calls(*api);
            LogsAccess access;
            access.setApi(api.get());
            // canExport is known from the token before start() makes any request.
            QCOMPARE(access.canExport(), isSuper); // the token's answer first
            access.start();
            // Each account reads its own record and the DNS status once; the list of
            // administrators is read only for a Super Administrator.
            QTRY_VERIFY(calls.count("/api/administrators/me") == 1 && calls.count("/api/korvanedns/status") == 1);
            QTRY_VERIFY(!isSuper || !access.actorNames().isEmpty());
            QCOMPARE(calls.count("/api/administrators"), isSuper ? 1 : 0);
            // Neither account gets the names warning, including the one that never reads the list.
            QVERIFY(!access.namesWarning());
            QVERIFY(access.dnsEnabled());
        }
        // The administrators' names failing gives the warning.
        auto api = demo.client();
        QVERIFY(test::DemoFixture::signIn(*api, demo.settings.superAdministrator));
        demo::RouteFault fault;
        fault.status = 500;
        // With only the administrators list failing, the other reads succeed and the names warning
        // is raised.
        demo.server->router().injectFault("GET", "/api/administrators", fault);
        LogsAccess access;
        access.setApi(api.get());
        access.start();
        QTRY_VERIFY(access.namesWarning());
    }

    void activityPages()
    {
        test::DemoFixture demo;
        auto api = demo.client();
        QVERIFY(test::DemoFixture::signIn(*api, demo.settings.superAdministrator));
        ActivityModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setApi(api.get());
        // Setting the workstation id starts the load.
        model.setVmId(demo.server->estate().at(0).id);
        QTRY_VERIFY(model.loaded());
        QVERIFY(model.count() > 0);
        // The path carries vmId, then page 1 and the default page size of 25.
        QCOMPARE(model.requestPath(), "/api/activity?vmId=" + demo.server->estate().at(0).id + "&page=1&pageSize=25");
        // The range text is checked only when there is more than one page.
        if (model.totalCount() > 25)
            QCOMPARE(model.rangeText(), QStringLiteral("1–25 of %1").arg(model.totalCount()));
        // A category filter reloads, and every row that comes back must be of that category.
        model.setCategory(QStringLiteral("Productive"));
        QTRY_VERIFY(!model.loading());
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.data(model.index(row), ActivityModel::CategoryRole).toString(), QStringLiteral("Productive"));
        // The category comes before the paging parameters, and the page goes back to 1.
        QVERIFY(model.requestPath().contains("&category=Productive&page=1"));
    }

    void reportsFromTheDemo()
    {
        test::DemoFixture demo;
        auto api = demo.client();
        QVERIFY(test::DemoFixture::signIn(*api, demo.settings.superAdministrator));
        media::DailyReportModel reports;
        reports.setApi(api.get());
        reports.setVmId(demo.server->estate().at(0).id);
        // A day 20 days back has no report in the demo, so the read answers 404.
        reports.setDay(QDateTime::currentDateTimeUtc().date().addDays(-20));
        QTRY_VERIFY(!reports.loading());
        QVERIFY(!reports.hasReport());
        QVERIFY(reports.errorText().isEmpty()); // 404 is the empty state
        QCOMPARE(reports.generateLabel(), QStringLiteral("Generate report"));
        reports.generate();
        // The label changes as soon as generate() is called, before the server answers.
        QCOMPARE(reports.generateLabel(), QStringLiteral("Generating…"));
        QTRY_VERIFY(reports.hasReport());
        QCOMPARE(reports.generateLabel(), QStringLiteral("Regenerate"));
        QCOMPARE(reports.report().value("badge").toString(), QStringLiteral("Template"));

        // Regenerating fails: the same day's report stays with the message.
        demo::RouteFault fault;
        fault.status = 500;
        // A bare 500 body gives GenerateFallback rather than any server text.
        fault.body = demo::RouteFault::Body::Bare;
        demo.server->router().injectFault("POST", "/api/vms/{}/reports/generate", fault);
        reports.generate();
        QTRY_VERIFY(!reports.generating());
        QCOMPARE(reports.errorText(), media::DailyReportModel::GenerateFallback);
        // A failed regeneration keeps the day's report that was already shown.
        QVERIFY(reports.hasReport());

        // Another day never shows this one's report, even when its read fails.
        demo.server->router().injectFault("GET", "/api/vms/{}/reports/{}", fault);
        reports.stepDay(-1);
        // Stepping to another day drops the old report at once, before its read ends.
        QVERIFY(!reports.hasReport());
        QTRY_VERIFY(!reports.loading());
        QVERIFY(!reports.hasReport());
        // The new day's failed read shows LoadFallback and no report.
        QCOMPARE(reports.errorText(), media::DailyReportModel::LoadFallback);
        // Days after today are out of reach.
        reports.setDay(QDateTime::currentDateTimeUtc().date().addDays(3));
        // A day after today is clamped to today, and there is no step forward from it.
        QCOMPARE(reports.day(), QDateTime::currentDateTimeUtc().date());
        QVERIFY(!reports.canGoForward());
    }

    void reportAnswersForAnotherDayAreDropped()
    {
        ScriptedServer server;
        QList<QPair<QString, QPointer<QTcpSocket>>> held;
        server.setHandler([&](const QHttpServerRequest &request, QTcpSocket *socket) {
            // Requests are never answered here; each socket is kept with its path so the test
            // answers them in its own order.
            held.append({request.url().path(), socket});
        });
        auto api = scriptedClient(server);
        FixedClock clock(QDateTime(QDate(2026, 3, 10), QTime(23, 30), Qt::UTC));
        media::DailyReportModel reports;
        reports.setClock(&clock);
        reports.setApi(api.get());
        reports.setVmId(QStringLiteral("vm-1"));
        QTRY_COMPARE(held.size(), 1);
        // The first read uses the fixed clock's date, not the machine's.
        QCOMPARE(held.first().first, QStringLiteral("/api/vms/vm-1/reports/2026-03-10"));
        reports.stepDay(-1);
        QTRY_COMPARE(held.size(), 2);
        const QByteArray report = R"({"model":"template","narrative":"old day","totalSeconds":60,"productiveSeconds":60,
            "neutralSeconds":0,"unproductiveSeconds":0,"breakCount":0,"breakSeconds":0,"topApps":[],"topSites":[],
            "taskHighlights":[],"generatedUtc":"2026-03-10T20:00:00Z"})";
        // A success for the day no longer chosen must be ignored: no report appears and the load
        // stays open.
        ScriptedServer::respond(held.at(0).second, 200, report); // the 10th, no longer chosen
        QTest::qWait(200);
        QVERIFY(!reports.hasReport());
        QVERIFY(reports.loading());
        // A 404 for the chosen day is the empty state, with no error text.
        ScriptedServer::respond(held.at(1).second, 404, R"({"message":"none"})");
        QTRY_VERIFY(!reports.loading());
        QVERIFY(!reports.hasReport());
        QVERIFY(reports.errorText().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSecurityModels)
#include "tst_security_models.moc"
