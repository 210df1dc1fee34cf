// Odd answers from a scripted server: every editor shows the server's text or its own fallback and never
// takes a broken record for a loaded one.

#include "console/net/apiclient.h"
#include "console/policies/approvedaccountsmodel.h"
#include "console/policies/guardpanelmodel.h"
#include "console/policies/monitoringpolicyeditor.h"
#include "console/policies/operationalsettingsmodel.h"
#include "console/policies/privacycontrols.h"
#include "console/retention/retention.h"
#include "console/policies/webfiltereditor.h"
#include "tests/net/scriptedserver.h"

#include <QAbstractItemModelTester>
#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace korvane;
using namespace korvane::policies;
using namespace korvane::retention;
using korvane::test::ScriptedServer;

namespace {

// Wraps one ScriptedServer and an ApiClient that points at it with a token set. The server answers
// every request with the current status and body and records the request path.
struct Scripted {
    ScriptedServer server;
    std::unique_ptr<ApiClient> api;
    int status = 200;
    QByteArray body;
    QStringList paths;

    Scripted()
    {
        api = std::make_unique<ApiClient>(*ServerSettings::fromUrl(server.base()).settings, nullptr, nullptr);
        api->setAccessToken(QStringLiteral("token"));
        // The handler captures this and reads status and body only when a request arrives, so a
        // test can change them between a load and a save.
        server.setHandler([this](const QHttpServerRequest &request, QTcpSocket *socket) {
            paths << request.url().path();
            ScriptedServer::respond(socket, status, body);
        });
    }
};

// Built once with every key from toggleKeys() set to true and version 1, the form a complete
// toggle record takes.
const QByteArray Toggles19 = [] {
    QJsonObject toggles;
    for (const QString &key : toggleKeys())
        toggles.insert(key, true);
    // toJson() uses the indented format, which writes "version": 1 with a space, and the replace()
    // calls below depend on that exact text.
    return QJsonDocument(QJsonObject{{QStringLiteral("toggles"), toggles}, {QStringLiteral("version"), 1}}).toJson();
}();

} // namespace

class PolicyAnswers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A 500 with both message and error shows the message, a 404 with only error shows that, and a
    // record holding only the audio toggle counts as broken.
    void failedLoads_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown"); // "fallback" for each view's own text
        QTest::newRow("malformed JSON") << 200 << QByteArray("{\"toggles\": {") << "fallback";
        QTest::newRow("not an object") << 200 << QByteArray("[1,2]") << "fallback";
        QTest::newRow("missing fields") << 200 << QByteArray(R"({"toggles":{"audio":true},"version":1})") << "fallback";
        QTest::newRow("500 with message") << 500 << QByteArray(R"({"message":"Store offline.","error":"x"})") << "Store offline.";
        QTest::newRow("404 with error only") << 404 << QByteArray(R"({"error":"No such thing."})") << "No such thing.";
        QTest::newRow("502 without body") << 502 << QByteArray() << "fallback";
        QTest::newRow("non-JSON error") << 503 << QByteArray("<html>down</html>") << "fallback";
    }
    void failedLoads()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        Scripted s;
        s.status = status;
        s.body = body;
        // Maps the "fallback" marker to the view's own fallback text, and otherwise returns the
        // server's text.
        const auto expect = [&shown](const QString &fallback) { return shown == QStringLiteral("fallback") ? fallback : shown; };

        // Each view starts its load on componentComplete(), and all of them get the same scripted
        // answer.
        MonitoringPolicyEditor global;
        global.setApi(s.api.get());
        global.componentComplete();
        MonitoringPolicyEditor vm;
        vm.setApi(s.api.get());
        vm.setWorkstationId(QStringLiteral("vm-1"));
        vm.componentComplete();
        WebFilterEditor filter;
        filter.setApi(s.api.get());
        filter.componentComplete();
        GuardPanelModel guard;
        guard.setApi(s.api.get());
        guard.setWorkstationId(QStringLiteral("vm-1"));
        guard.componentComplete();
        ApprovedAccountsModel accounts;
        accounts.setApi(s.api.get());
        accounts.setWorkstationId(QStringLiteral("vm-1"));
        accounts.componentComplete();
        OperationalSettingsModel settings;
        QAbstractItemModelTester tester(&settings);
        settings.setApi(s.api.get());
        settings.componentComplete();
        RetentionOverviewModel retention;
        retention.setApi(s.api.get());
        retention.componentComplete();
        PrivacyControlsModel privacy;
        QAbstractItemModelTester privacyTester(&privacy);
        privacy.setApi(s.api.get());
        privacy.componentComplete();

        // The privacy model is not polled here, so it gets the fixed wait below.
        QTRY_VERIFY(!global.loading() && !vm.loading() && !filter.loading() && !guard.loading() && !accounts.loading() &&
                    !settings.loading() && !retention.loading());
        // The web filter loads its guard lines by a separate request, so that request is waited
        // for on its own.
        QTRY_VERIFY(filter.guardsLoaded());
        QCOMPARE(global.errorText(), expect(MonitoringPolicyEditor::GlobalLoadFallback));
        QVERIFY(!global.loaded());
        QCOMPARE(vm.errorText(), expect(MonitoringPolicyEditor::VmLoadFallback));
        QCOMPARE(filter.errorText(), expect(WebFilterEditor::LoadFallback));
        QVERIFY(!filter.loaded());
        QCOMPARE(filter.guardLines().first().left(20), QStringLiteral("Could not load what "));
        QCOMPARE(guard.errorText(), expect(GuardPanelModel::LoadFallback));
        QVERIFY(!guard.loaded());
        QCOMPARE(accounts.errorText(), expect(ApprovedAccountsModel::LoadFallback));
        QVERIFY(!accounts.olderGuard());
        QCOMPARE(settings.errorText(), expect(OperationalSettingsModel::GlobalLoadFallback));
        QCOMPARE(settings.rowCount(), 0);
        QCOMPARE(retention.errorText(), expect(RetentionOverviewModel::Fallback));
        // The badge keeps its placeholder instead of showing values from a failed load.
        QCOMPARE(retention.recordingsBadge(), QStringLiteral("Retention…"));
        // Privacy Controls falls back to the defaults.
        QTest::qWait(50);
        // A failed load leaves the defaults in place, and exactly one control is enabled among
        // them.
        QCOMPARE(privacy.enabledCount(), 1);
    }

    void failedSaveKeepsTheWorkingCopy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        QTest::newRow("409 with message") << 409 << QByteArray(R"({"message":"Version 4 is current."})") << "Version 4 is current.";
        QTest::newRow("2xx missing toggles") << 200 << QByteArray(R"({"version":2})") << "fallback";
        QTest::newRow("500 bare") << 500 << QByteArray() << "fallback";
    }
    void failedSaveKeepsTheWorkingCopy()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, shown);
        Scripted s;
        // The first load succeeds with the full record, and only the save gets the failing answer
        // set up below.
        s.body = Toggles19;
        MonitoringPolicyEditor editor;
        editor.setApi(s.api.get());
        editor.setWorkstationId(QStringLiteral("vm-1"));
        editor.componentComplete();
        QTRY_VERIFY(editor.loaded());
        editor.setToggle(QStringLiteral("audio"), false);
        s.status = status;
        s.body = body;
        editor.save();
        QTRY_VERIFY(!editor.saving());
        QCOMPARE(editor.saveError(), shown == QStringLiteral("fallback") ? MonitoringPolicyEditor::VmSaveFallback : shown);
        // After the failed save, the edit is still pending, the audio toggle stays off and the
        // loaded record is kept.
        QVERIFY(editor.dirty());
        QCOMPARE(editor.toggles().value(QStringLiteral("audio")).toBool(), false);
        QVERIFY(editor.loaded());
    }

    void answersForAnEarlierScopeAreDropped()
    {
        ScriptedServer server;
        ApiClient api(*ServerSettings::fromUrl(server.base()).settings, nullptr, nullptr);
        api.setAccessToken(QStringLiteral("token"));
        QList<QTcpSocket *> waiting;
        // Holds each socket unanswered, so waiting[0] belongs to vm-a and waiting[1] to vm-b.
        server.setHandler([&waiting](const QHttpServerRequest &, QTcpSocket *socket) { waiting << socket; });
        MonitoringPolicyEditor editor;
        editor.setApi(&api);
        editor.setWorkstationId(QStringLiteral("vm-a"));
        editor.componentComplete();
        QTRY_COMPARE(waiting.size(), 1);
        editor.setWorkstationId(QStringLiteral("vm-b"));
        QTRY_COMPARE(waiting.size(), 2);
        QByteArray b = Toggles19;
        // Tags the vm-b answer with its machine id and version 1, and this answer is sent first.
        b.replace("\"version\": 1", "\"version\": 1, \"virtualMachineId\": \"vm-b\"");
        ScriptedServer::respond(waiting[1], 200, b);
        QTRY_VERIFY(editor.loaded());
        QByteArray a = Toggles19;
        // The vm-a answer has version 7 and arrives last, so a version other than 1 would mean the
        // stale scope was applied.
        a.replace("\"version\": 1", "\"version\": 7, \"virtualMachineId\": \"vm-a\"");
        ScriptedServer::respond(waiting[0], 200, a);
        QTest::qWait(100);
        QCOMPARE(editor.version(), 1);
        QVERIFY(editor.ownPolicy());
    }

    void retentionConflictWithoutImpactIsAnError()
    {
        Scripted s;
        // 720 recording hours are 30 days and 1024 bytes show as 1.0 KB, which gives the badge
        // checked below.
        s.body = R"({"recordings":{"enabled":true,"hours":720,"isDefault":false},
                     "screenshots":{"enabled":true,"hours":168,"isDefault":false},
                     "recordingStorage":{"count":3,"bytes":1024},"screenshotStorage":{"count":0,"bytes":0},
                     "lastRecordingsRun":null,"lastScreenshotsRun":null,"sweepIntervalMinutes":60})";
        RetentionOverviewModel overview;
        overview.setApi(s.api.get());
        overview.componentComplete();
        QTRY_VERIFY(overview.loaded());
        QCOMPARE(overview.recordingsBadge(), QStringLiteral("Auto delete after 30 days · 1.0 KB"));
        RetentionEditor editor;
        editor.setApi(s.api.get());
        editor.setOverview(&overview);
        editor.setKind(QStringLiteral("recordings"));
        editor.setPresetIndex(0);
        // A 409 whose body has only a message and no impact figures must become an error notice,
        // not a confirmation step.
        s.status = 409;
        s.body = R"({"message":"Would delete items."})";
        editor.save();
        QTRY_VERIFY(!editor.saving());
        QVERIFY(!editor.confirming());
        QCOMPARE(editor.noticeTone(), QStringLiteral("error"));
        QCOMPARE(editor.noticeText(), QStringLiteral("Would delete items."));
        QCOMPARE(editor.presetIndex(), 0); // the choice stays
    }
};

QTEST_GUILESS_MAIN(PolicyAnswers)
#include "tst_policy_answers.moc"
