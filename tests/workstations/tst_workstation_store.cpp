/*
 * Tests the workstation store, a list model filled by paged requests to a loopback fake estate and
 * updated by events from a loopback fake monitoring hub. Each test builds a Fixture that holds a
 * client carrying an access token, the store on that client, and a model tester that checks every
 * model signal the store emits. Loads and refreshes are started with reload() or refresh() and
 * awaited through estateApplied, or through errorChanged when a failure is expected. Hub tests add
 * a second server and client, so the hub and the estate can fail separately. Each test that calls
 * start() also calls clear() before it returns.
 */
#include "console/net/monitorhub.h"
#include "console/workstations/workstationstore.h"
#include "fakeestate.h"
#include "tests/fixtures/unreadablebodies.h"
#include "tests/net/fakehub.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using korvane::test::FakeEstate;
using korvane::test::FakeHub;

namespace {

// Builds a client for one loopback server from its base URL, with a fixed admin token. The parent
// owns the client, so the fixture's owner object deletes it.
ApiClient *clientFor(const QUrl &base, QObject *parent)
{
    auto *api = new ApiClient(*ServerSettings::fromUrl(base).settings, nullptr, nullptr, parent);
    api->setAccessToken(QStringLiteral("admin-token"));
    return api;
}

/// A store on the fake estate, under the model tester. The hub, when a test wants one, is a second
/// loopback server with its own client, so each side can be broken on its own.
struct Fixture {
    // Declared first, so it is built first and destroyed last. The client it owns therefore
    // outlives the store and the tester that use it.
    QObject owner;
    FakeEstate estate;
    // Members are initialised in declaration order, so the estate is already listening when its
    // base URL is read here.
    ApiClient *api = clientFor(estate.base(), &owner);
    WorkstationStore store{api};
    // Attached after the store exists. It checks each row and index change for consistency and
    // reports a bad one as a failure of the running test.
    QAbstractItemModelTester tester{&store, QAbstractItemModelTester::FailureReportingMode::QtTest};

    // On a timeout, QVERIFY returns only from this helper. The failure is recorded, but the
    // calling test carries on.
    void load()
    {
        // The spy must exist before reload() runs, or an early estateApplied would be missed.
        QSignalSpy applied(&store, &WorkstationStore::estateApplied);
        store.reload();
        QVERIFY(applied.wait(5000));
    }
    void refresh()
    {
        QSignalSpy applied(&store, &WorkstationStore::estateApplied);
        store.refresh();
        QVERIFY(applied.wait(5000));
    }
    // Returns the record ids in row order, so a whole layout can be compared in one QCOMPARE.
    QStringList ids() const
    {
        QStringList list;
        for (int row = 0; row < store.rowCount(); ++row)
            list << store.recordAt(row)->id;
        return list;
    }
};

// Flattens every dataChanged emission into the rows it covers, in emission order, and keeps
// duplicates. Emissions 2..2 and 4..4 give {2, 4}; a single emission 1..3 gives {1, 2, 3}.
QList<int> rowsOf(const QSignalSpy &dataChanged)
{
    QList<int> rows;
    for (const QList<QVariant> &args : dataChanged) {
        // Argument 0 is the top-left index and argument 1 is the bottom-right index.
        const int from = args.at(0).toModelIndex().row();
        const int to = args.at(1).toModelIndex().row();
        for (int row = from; row <= to; ++row)
            rows << row;
    }
    return rows;
}

} // namespace

class WorkstationStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row sets the records in the estate, the pageSize the server answers with (none leaves
    // the field out), a totalCount the server claims in place of the true one, and the page from
    // which pages come back empty (0 where no early end is expected). It also gives the requests
    // expected as "page/pageSize" and the number of records loaded.
    void pagingRules_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<std::optional<int>>("answeredPageSize");
        QTest::addColumn<std::optional<int>>("promisedTotal");
        QTest::addColumn<int>("emptyFromPage");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("loaded");

        const std::optional<int> none;
        // With no records, one request is made and no second page is asked for.
        QTest::newRow("totalCount 0: exactly one request")
            << 0 << std::optional(200) << none << 0 << QStringList{"1/200"} << 0;
        // 450 records at 200 per page take three requests: 200 + 200 + 50.
        QTest::newRow("pages in sequence")
            << 450 << std::optional(200) << none << 0 << QStringList{"1/200", "2/200", "3/200"} << 450;
        // When the answer has no pageSize, the store keeps asking for 200 per page.
        QTest::newRow("no pageSize in the answer: 200")
            << 450 << none << none << 0 << QStringList{"1/200", "2/200", "3/200"} << 450;
        // The first request asks for 200. Once the server answers with 100 per page, the later
        // pages are asked at 100: 100 + 100 + 50 = 250.
        QTest::newRow("the server's smaller page size")
            << 250 << std::optional(100) << none << 0 << QStringList{"1/200", "2/100", "3/100"} << 250;
        // Page 2 comes back empty, so the load ends with the first page's 200 records and still
        // counts as a success.
        QTest::newRow("an early empty page ends the load")
            << 450 << std::optional(200) << none << 2 << QStringList{"1/200", "2/200"} << 200;
        // The load ends after the third page, which holds only 100 records, instead of paging
        // toward the claimed 5000.
        QTest::newRow("a promise larger than the estate")
            << 300 << std::optional(200) << std::optional(5000) << 0 << QStringList{"1/200", "2/200", "3/200"}
            << 300;
    }
    // Besides the request sequence, the first and last ids show that the pages were joined in
    // server order: vm-1 through vm-N.
    void pagingRules()
    {
        QFETCH(int, records);
        QFETCH(std::optional<int>, answeredPageSize);
        QFETCH(std::optional<int>, promisedTotal);
        QFETCH(int, emptyFromPage);
        QFETCH(QStringList, requests);
        QFETCH(int, loaded);

        Fixture f;
        f.estate.fill(records);
        f.estate.answeredPageSize = answeredPageSize;
        f.estate.promisedTotal = promisedTotal;
        f.estate.emptyFromPage = emptyFromPage;
        QSignalSpy loading(&f.store, &WorkstationStore::loadingChanged);
        f.load();
        QCOMPARE(f.estate.listRequests, requests);
        QCOMPARE(f.store.count(), loaded);
        QVERIFY(f.store.loaded());
        QVERIFY(!f.store.loading());
        QVERIFY(f.store.errorText().isEmpty());
        if (loaded > 0) {
            QCOMPARE(f.store.recordAt(0)->id, QStringLiteral("vm-1"));
            QCOMPARE(f.store.recordAt(loaded - 1)->id, QStringLiteral("vm-%1").arg(loaded));
        }
    }

    // A failed reload after a good one reports the server's message, code and status. The list
    // from the earlier load stays on screen, and loaded stays true.
    void aFailedLoadKeepsTheListAndTheServersMessageAndCode()
    {
        Fixture f;
        f.estate.fill(3);
        f.load();
        QCOMPARE(f.store.count(), 3);

        // Every request from page 1 onward fails.
        f.estate.failFromPage = 1;
        f.estate.failStatus = 403;
        f.estate.failBody =
            R"({"message":"Change your temporary password first.","code":"password_change_required"})";
        QSignalSpy errorChanged(&f.store, &WorkstationStore::errorChanged);
        f.store.reload();
        QVERIFY(errorChanged.wait(5000));
        QCOMPARE(f.store.errorText(), QStringLiteral("Change your temporary password first."));
        QCOMPARE(f.store.errorCode(), QStringLiteral("password_change_required"));
        QVERIFY(f.store.passwordChangeRequired());
        QCOMPARE(f.store.error()->status, 403);
        QCOMPARE(f.store.count(), 3);
        QVERIFY(f.store.loaded());
        // QTRY here, because loading may fall only after errorChanged has been emitted.
        QTRY_VERIFY(!f.store.loading());

        // A body without a message falls back; a later page failing fails the whole load.
        f.estate.fill(450);
        // Page 1 succeeds and page 2 fails. Its 200 records are not applied, so the count stays at
        // 3 from the first load.
        f.estate.failFromPage = 2;
        f.estate.failStatus = 502;
        f.estate.failBody = "<html>bad gateway</html>";
        f.store.reload();
        QVERIFY(errorChanged.wait(5000));
        QCOMPARE(f.store.errorText(), QStringLiteral("Failed to load virtual machines."));
        QCOMPARE(f.store.errorCode(), QString());
        QCOMPARE(f.store.count(), 3);

        // A silent refresh that fails stores nothing; one that succeeds shows the estate again, so the
        // banner saying the list is not this estate goes with it.
        f.store.refresh();
        // No signal is awaited here, so the test counts requests instead: 1 for the first load, 1
        // for the failed reload, 2 for the reload failing on page 2, and 2 for this refresh,
        // giving 6.
        QTRY_COMPARE(f.estate.listRequests.size(), 6);
        QCOMPARE(f.store.errorText(), QStringLiteral("Failed to load virtual machines."));
        // Requests succeed again, so this refresh is awaited through estateApplied.
        f.estate.failFromPage = 0;
        f.refresh();
        QVERIFY(f.store.errorText().isEmpty());
        QCOMPARE(f.store.count(), 450);
        // With the error gone, the header pill shows the fleet health label again.
        QCOMPARE(f.store.fleetPill().value("label").toString(), f.store.fleetHealth().label);
    }

    // Each row gives a status, a body and the page that returns it. All rows use status 200 except
    // the 503 one. The truncated body is served on page 2 of a 450-record estate.
    void anUnreadableEstateIsAnErrorNeverAnEmptyOne_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("failingPage");
        const QByteArray valid = R"({"items":[{"id":"vm-1","name":"WS-1","status":"Online"}],"totalCount":1,"pageSize":200})";
        // The helper turns the valid body into named broken variants, and each variant becomes one
        // row.
        for (const auto &[name, body] : test::unreadableBodies(valid))
            QTest::newRow(name) << 200 << body << 1;
        QTest::newRow("items not a list") << 200 << QByteArray(R"({"items":{},"totalCount":0})") << 1;
        QTest::newRow("no totalCount") << 200 << QByteArray(R"({"items":[]})") << 1;
        QTest::newRow("totalCount not a number") << 200 << QByteArray(R"({"items":[],"totalCount":"0"})") << 1;
        QTest::newRow("a record without id") << 200 << QByteArray(R"({"items":[{"name":"WS"}],"totalCount":1})") << 1;
        QTest::newRow("a later page cut short") << 200 << QByteArray("{\"items\":[{\"id\":\"v") << 2;
        QTest::newRow("server error") << 503 << QByteArray() << 1;
    }
    // On a fresh store, each unreadable answer leaves loaded false and the count at 0. The header
    // pill then says the list is not loaded, in the danger tone, rather than showing an empty
    // fleet.
    void anUnreadableEstateIsAnErrorNeverAnEmptyOne()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, failingPage);
        Fixture f;
        f.estate.fill(450);
        f.estate.failFromPage = failingPage;
        f.estate.failStatus = status;
        f.estate.failBody = body;
        QSignalSpy errorChanged(&f.store, &WorkstationStore::errorChanged);
        f.store.reload();
        QVERIFY(errorChanged.wait(5000));
        QCOMPARE(f.store.errorText(), QStringLiteral("Failed to load virtual machines."));
        QVERIFY(!f.store.loaded());
        QCOMPARE(f.store.count(), 0);
        // The header never reads an unloaded estate as an empty one.
        QCOMPARE(f.store.fleetPill().value("label").toString(), QStringLiteral("VMs not loaded"));
        QCOMPARE(f.store.fleetPill().value("tone").toString(), QStringLiteral("danger"));
    }

    // Three display fields receive 5 MiB strings. Each reaches the record cut to at most 1000
    // characters, keeping its start. The id and the second record are left untouched.
    void hugeServerTextsAreCutBeforeTheyReachAView()
    {
        Fixture f;
        f.estate.fill(2);
        // 5 * 1024 * 1024 = 5,242,880 characters.
        const QString huge(5 * 1024 * 1024, QLatin1Char('x'));
        f.estate.vms[0]["employeeName"] = huge;
        f.estate.vms[0]["name"] = huge;
        f.estate.vms[0]["department"] = huge;
        f.load();
        QCOMPARE(f.store.count(), 2);
        const auto record = f.store.recordAt(0);
        for (const QString &text : {record->employee, record->vm, record->dept}) {
            QVERIFY(text.size() <= 1000);
            QVERIFY(text.startsWith(QStringLiteral("xxx")));
        }
        QCOMPARE(record->id, QStringLiteral("vm-1")); // ids stay whole: they address the server
        QCOMPARE(f.store.recordAt(1)->employee, QStringLiteral("Employee 2"));
    }

    // Records are shared pointers, so the pointer identities show which rows a refresh kept and
    // which it replaced.
    void aRefreshKeepsUnchangedRecordsAndSignalsOnlyChangedRows()
    {
        Fixture f;
        f.estate.fill(6);
        f.load();
        QList<WorkstationStore::RecordPtr> before;
        for (int row = 0; row < 6; ++row)
            before << f.store.recordAt(row);

        f.estate.vms[2]["status"] = "Error";
        f.estate.vms[4]["cpuPercent"] = 99;
        QSignalSpy dataChanged(&f.store, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&f.store, &QAbstractItemModel::modelReset);
        QSignalSpy layout(&f.store, &QAbstractItemModel::layoutChanged);
        QSignalSpy inserted(&f.store, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&f.store, &QAbstractItemModel::rowsRemoved);
        f.refresh();
        // Only rows 2 and 4 changed, so only they get dataChanged. No reset, layout change,
        // insertion or removal is allowed.
        QCOMPARE(rowsOf(dataChanged), (QList<int>{2, 4}));
        QCOMPARE(reset.count() + layout.count() + inserted.count() + removed.count(), 0);
        for (int row : {0, 1, 3, 5})
            QCOMPARE(f.store.recordAt(row).get(), before.at(row).get());
        QCOMPARE(f.store.recordAt(2)->status, workstations::WorkstationStatus::Error);
        QCOMPARE(f.store.recordAt(4)->cpu, std::optional<double>(99));

        // A refresh with nothing new signals nothing at all.
        dataChanged.clear();
        // A second refresh with identical data must emit no dataChanged.
        f.refresh();
        QCOMPARE(dataChanged.count(), 0);

        // Gone and new workstations leave and join where the server lists them.
        const auto keptVm4 = f.store.recordById("vm-4");
        // The estate becomes vm-2, vm-3, vm-70, vm-4, vm-5, vm-6, vm-71: one removal and two
        // insertions.
        f.estate.vms.removeAt(0);
        f.estate.vms.insert(2, FakeEstate::vm(70));
        f.estate.vms.append(FakeEstate::vm(71));
        f.refresh();
        QCOMPARE(f.ids(), (QStringList{"vm-2", "vm-3", "vm-70", "vm-4", "vm-5", "vm-6", "vm-71"}));
        // These spies were not cleared, but their earlier counts were all 0, so these counts come
        // from this refresh alone.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(layout.count(), 0);
        QCOMPARE(f.store.recordById("vm-4").get(), keptVm4.get());
        QCOMPARE(f.store.rowOf("vm-71"), 6);

        // A new order moves rows with one layout change; persistent indexes follow their records.
        const QPersistentModelIndex vm5(f.store.index(f.store.rowOf("vm-5")));
        // Reversed, the order is vm-71, vm-6, vm-5, vm-4, vm-70, vm-3, vm-2, so vm-5 moves from
        // row 4 to row 2.
        std::reverse(f.estate.vms.begin(), f.estate.vms.end());
        // After the reverse, index 0 is vm-71.
        f.estate.vms[0]["status"] = "Connecting"; // vm-71 changes as it moves
        dataChanged.clear();
        f.refresh();
        QCOMPARE(f.ids(), (QStringList{"vm-71", "vm-6", "vm-5", "vm-4", "vm-70", "vm-3", "vm-2"}));
        QCOMPARE(layout.count(), 1);
        QCOMPARE(vm5.row(), 2);
        QCOMPARE(rowsOf(dataChanged), QList<int>{0});
        QCOMPARE(f.store.recordById("vm-4").get(), keptVm4.get());
        QCOMPARE(f.store.rowOf("vm-2"), 6);
        // StatusRole gives the status as lowercase text.
        QCOMPARE(f.store.data(f.store.index(0), WorkstationStore::StatusRole).toString(),
                 QStringLiteral("connecting"));
    }

    // Refreshes every 50 ms. The break refresh is set to 60 s so it does not fire during the test.
    // While the window is hidden, start() makes one list request and no more in 300 ms, about six
    // intervals.
    void theMinuteRefreshRunsOnlyWhileTheWindowIsVisible()
    {
        Fixture f;
        f.estate.fill(2);
        f.store.setRefreshInterval(50);
        f.store.setBreakRefreshInterval(60000);
        f.store.setWindowVisible(false);
        f.store.start();
        QTRY_COMPARE(f.estate.listRequests.size(), 1);
        QTest::qWait(300);
        QCOMPARE(f.estate.listRequests.size(), 1);
        f.store.setWindowVisible(true);
        QTRY_VERIFY(f.estate.listRequests.size() >= 2);
        f.store.clear();
    }

    // Uses a real MonitorHub on a fake hub server over WebSockets only. With timeScale 0.01 its
    // timings shrink a hundredfold, so reconnects and retries fit inside the test timeouts.
    void hubEventsUpdateOneRowAndTheLiveStatusFollowsTheConnection()
    {
        Fixture f;
        f.estate.fill(5);
        FakeHub fakeHub;
        fakeHub.setServerPings(100);
        ApiClient *hubApi = clientFor(fakeHub.base(), &f.owner);
        MonitorHub hub(hubApi);
        HubTimings timings;
        timings.timeScale = 0.01;
        hub.setTimings(timings);
        hub.setTransports(HubTransportKind::WebSockets);
        f.store.setMonitorHub(&hub);
        // A 60 s notice lifetime keeps the break notice from expiring before it is checked.
        f.store.setNoticeLifetime(60000);

        QStringList liveStates;
        // Records each live status text in order, so the reconnect sequence can be compared later.
        connect(&f.store, &WorkstationStore::liveStatusChanged, this,
                [&] { liveStates << f.store.liveStatusText(); });
        f.store.start();
        // Right after start(), the status is already Connecting.
        QCOMPARE(f.store.liveStatus(), workstations::LiveStatus::Connecting);
        QTRY_COMPARE(f.store.liveStatusText(), QStringLiteral("live"));
        QTRY_COMPARE(f.store.count(), 5);
        // The first break summary request must ask for a window whose fromUtc parses as ISO with
        // milliseconds and whose toUtc ends in Z.
        QTRY_COMPARE(f.store.breaksRevision(), 1); // the first summary has been read and applied
        QCOMPARE(f.estate.breakRequests.size(), 1);
        const QUrlQuery window = f.estate.breakRequests.first();
        QVERIFY(QDateTime::fromString(window.queryItemValue("fromUtc", QUrl::FullyDecoded), Qt::ISODateWithMs)
                    .isValid());
        QVERIFY(window.queryItemValue("toUtc", QUrl::FullyDecoded).endsWith('Z'));

        QSignalSpy dataChanged(&f.store, &QAbstractItemModel::dataChanged);
        // vm-3 sits at row 2 and vm-5 at row 4. The event for vm-404 matches no row, so it adds no
        // row and emits no dataChanged.
        fakeHub.event("VmStatusChanged", {QJsonObject{{"id", "vm-3"},
                                                      {"status", "Reconnecting"},
                                                      {"captureState", "CaptureFailed"},
                                                      {"captureDetail", "No desktop"}}});
        fakeHub.event("VmStatusChanged", {QJsonObject{{"id", "vm-404"}, {"status", "Error"}}});
        fakeHub.event("VmTailscaleMismatch", {QJsonObject{{"id", "vm-5"},
                                                          {"mismatchedTailscaleUtc", "2026-03-01T10:00:00Z"},
                                                          {"mismatchedTailscaleVerdict", "Mismatch"},
                                                          {"mismatchedTailscaleAddresses", "100.99.0.1"}}});
        // QTRY, because the events arrive over the socket.
        QTRY_COMPARE(dataChanged.count(), 2);
        QCOMPARE(rowsOf(dataChanged), (QList<int>{2, 4}));
        const auto vm3 = f.store.recordById("vm-3");
        QCOMPARE(vm3->status, workstations::WorkstationStatus::Reconnecting);
        QCOMPARE(vm3->captureDetail, std::optional<QString>("No desktop"));
        QCOMPARE(f.store.data(f.store.index(2), WorkstationStore::CaptureLabelRole).toString(),
                 QStringLiteral("Capture failed"));
        QCOMPARE(f.store.recordById("vm-5")->tailscaleMismatch->addresses, QStringLiteral("100.99.0.1"));
        // IdentityChipRole returns a map whose text field shows the mismatch.
        QCOMPARE(f.store.data(f.store.index(4), WorkstationStore::IdentityChipRole)
                     .toMap()
                     .value("text")
                     .toString(),
                 QStringLiteral("IP MISMATCH"));
        QCOMPARE(f.store.count(), 5);

        QList<bool> vm2OnBreak;
        connect(&f.store, &WorkstationStore::breaksChanged, this,
                [&] { vm2OnBreak << f.store.breakSummaryOf("vm-2").onBreak; });
        // A Started event with 600 planned seconds gives the notice "10 min break". It is the
        // first notice, so its id is 1.
        fakeHub.event("BreakChanged", {QJsonObject{{"kind", "Started"},
                                                   {"virtualMachineId", "vm-2"},
                                                   {"who", "Employee 2"},
                                                   {"startedUtc", "2026-03-01T10:00:00Z"},
                                                   {"plannedDurationSeconds", 600},
                                                   {"elapsedSeconds", 0}}});
        QTRY_COMPARE(f.store.notices().size(), 1);
        QCOMPARE(f.store.notices().first().id, 1);
        QCOMPARE(f.store.notices().first().body, QStringLiteral("Employee 2 started a 10 min break"));
        // The event marks the break at once; the summary read after it then replaces the whole map.
        QTRY_COMPARE(vm2OnBreak, (QList<bool>{true, false}));
        QCOMPARE(f.estate.breakRequests.size(), 2);

        // A lost connection: reconnecting, then live again and the list reloaded.
        const int listRequests = int(f.estate.listRequests.size());
        liveStates.clear();
        // Dropping every connection must show reconnecting, then live, and must trigger a fresh
        // list load.
        fakeHub.dropAll();
        QTRY_VERIFY(f.estate.listRequests.size() > listRequests);
        QTRY_COMPARE(liveStates, (QStringList{"reconnecting", "live"}));

        // "Reconnect" opens a new subscription and reloads.
        const int negotiations = fakeHub.negotiations();
        const int beforeReconnect = int(f.estate.listRequests.size());
        // Reconnecting shows connecting at once, opens exactly one new negotiation, and reloads
        // the list.
        f.store.reconnectLiveStatus();
        QCOMPARE(f.store.liveStatusText(), QStringLiteral("connecting"));
        QTRY_COMPARE(f.store.liveStatusText(), QStringLiteral("live"));
        QCOMPARE(fakeHub.negotiations(), negotiations + 1);
        QTRY_VERIFY(f.estate.listRequests.size() > beforeReconnect);

        // The hub goes away for good: down once the retries are spent.
        fakeHub.negotiateStatus = 503;
        fakeHub.dropAll();
        QTRY_COMPARE_WITH_TIMEOUT(f.store.liveStatusText(), QStringLiteral("down"), 10000);
        f.store.clear();
    }

    // The negotiation is refused with 401. The list still loads from the estate, but the pill says
    // the status is not updating even though fleetHealth counts the VM as healthy.
    void aSubscriptionThatCannotStartIsDown()
    {
        Fixture f;
        FakeHub fakeHub;
        fakeHub.negotiateStatus = 401;
        ApiClient *hubApi = clientFor(fakeHub.base(), &f.owner);
        MonitorHub hub(hubApi);
        hub.setTransports(HubTransportKind::WebSockets);
        f.store.setMonitorHub(&hub);
        f.estate.fill(1);
        f.store.start();
        QTRY_COMPARE(f.store.liveStatusText(), QStringLiteral("down"));
        QTRY_COMPARE(f.store.count(), 1);
        // Whatever the workstations say, the header does not vouch for states that stopped updating.
        QCOMPARE(f.store.fleetPill().value("label").toString(), QStringLiteral("Status not updating"));
        QCOMPARE(f.store.fleetHealth().label, QStringLiteral("1 VM healthy"));
        f.store.clear();
    }

    // clear() comes while the negotiation is still in flight. Once it completes, no connection may
    // remain open after 500 ms, and the text stays at connecting.
    void aSubscriptionStillStartingAtSignOutIsStoppedOnceStarted()
    {
        Fixture f;
        FakeHub fakeHub;
        fakeHub.setServerPings(100);
        ApiClient *hubApi = clientFor(fakeHub.base(), &f.owner);
        MonitorHub hub(hubApi);
        // Long polling, because its stop is a request the fake hub sees.
        hub.setTransports(HubTransportKind::LongPolling);
        f.store.setMonitorHub(&hub);
        f.store.start();
        f.store.clear();
        QTRY_COMPARE(fakeHub.negotiations(), 1);
        QTest::qWait(500);
        QCOMPARE(fakeHub.liveConnections(), 0);
        QCOMPARE(f.store.liveStatusText(), QStringLiteral("connecting"));
    }

    // Five Overstay events make notices 1 to 5. Only the newest four, ids 2 to 5, are kept. The
    // Ended event adds no notice, or the last id would be 6, but it does end vm-1's break.
    void noticesKeepTheNewestFourAndExpire()
    {
        Fixture f;
        f.store.setNoticeLifetime(300);
        QSignalSpy noticesChanged(&f.store, &WorkstationStore::noticesChanged);
        for (int n = 1; n <= 5; ++n) {
            f.store.applyBreakEvent(QJsonObject{{"kind", "Overstay"},
                                                {"virtualMachineId", "vm-1"},
                                                {"who", QStringLiteral("E%1").arg(n)},
                                                {"plannedDurationSeconds", 600},
                                                {"elapsedSeconds", 3900}});
        }
        f.store.applyBreakEvent(QJsonObject{{"kind", "Ended"}, {"virtualMachineId", "vm-1"}, {"who", "E6"}});
        QCOMPARE(f.store.notices().size(), 4);
        QCOMPARE(f.store.notices().first().id, 2);
        QCOMPARE(f.store.notices().last().id, 5);
        // 3900 elapsed seconds is 65 min, shown as 1 h 5 min. 600 planned seconds is 10 min.
        QCOMPARE(f.store.notices().last().body, QStringLiteral("E5 — on break 1 h 5 min (planned 10 min)"));
        QVERIFY(!f.store.breakSummaryOf("vm-1").onBreak);
        // Dismissal goes by notice id, not by position. The other three then expire after the 300
        // ms lifetime.
        f.store.dismissNotice(3);
        QCOMPARE(f.store.notices().size(), 3);
        QTRY_COMPARE(f.store.notices().size(), 0);
    }

    // State is built up first: a break summary for vm-1, an error from a failed reload, and one
    // notice.
    void clearingEmptiesEverythingAndDropsLateAnswers()
    {
        Fixture f;
        f.estate.fill(4);
        f.estate.breaks =
            QJsonArray{QJsonObject{{"virtualMachineId", "vm-1"}, {"onBreak", true}, {"breakCount", 2}}};
        f.load();
        f.store.refreshBreaks();
        QTRY_VERIFY(f.store.breakSummaryOf("vm-1").onBreak);
        f.estate.failFromPage = 1;
        QSignalSpy errorChanged(&f.store, &WorkstationStore::errorChanged);
        f.store.reload();
        QVERIFY(errorChanged.wait(5000));
        f.store.applyBreakEvent(QJsonObject{{"kind", "Started"}, {"virtualMachineId", "vm-1"}, {"who", "A"}});
        QCOMPARE(f.store.notices().size(), 1);

        // The next administrator's load is still on its way when the sign-out comes.
        f.estate.failFromPage = 0;
        // Answers are delayed 200 ms, so the reload and break requests below are still pending
        // when clear() runs.
        f.estate.delayMs = 200;
        f.store.reload();
        f.store.refreshBreaks();
        f.store.clear();
        QCOMPARE(f.store.count(), 0);
        QVERIFY(f.store.errorText().isEmpty());
        QVERIFY(!f.store.loaded());
        QVERIFY(!f.store.loading());
        QVERIFY(f.store.notices().isEmpty());
        QVERIFY(f.store.breakSummaries().isEmpty());
        QCOMPARE(f.store.fleetHealth().label, QStringLiteral("No VMs enrolled"));
        // The wait outlasts the 200 ms delay. The late answers must not repopulate the list or the
        // break summaries.
        QTest::qWait(500);
        QCOMPARE(f.store.count(), 0);
        QVERIFY(f.store.breakSummaries().isEmpty());

        // Notices count from 1 again for the next administrator.
        f.store.applyBreakEvent(QJsonObject{{"kind", "Started"}, {"virtualMachineId", "vm-1"}, {"who", "B"}});
        QCOMPARE(f.store.notices().first().id, 1);
    }

    // The spy counts one fleetHealthChanged for the load and one for each of the two status
    // events, giving 3.
    void fleetHealthFollowsEvents()
    {
        Fixture f;
        f.estate.vms = {FakeEstate::vm(1), FakeEstate::vm(2)};
        QSignalSpy health(&f.store, &WorkstationStore::fleetHealthChanged);
        f.load();
        QCOMPARE(f.store.fleetHealth().label, QStringLiteral("2 VMs healthy"));
        f.store.applyStatusEvent(QJsonObject{{"id", "vm-2"}, {"status", "UpdateRequired"}});
        QCOMPARE(f.store.fleetHealth(), (workstations::FleetHealth{"1 needs attention", "danger"}));
        f.store.applyStatusEvent(QJsonObject{{"id", "vm-2"}, {"status", "Online"}});
        QCOMPARE(f.store.fleetHealth().label, QStringLiteral("2 VMs healthy"));
        QCOMPARE(health.count(), 3);
    }

    // Presence comes back as a map in the second argument of presenceArrived. The fake estate's
    // presence body reports two viewers.
    void presenceAndDelete()
    {
        Fixture f;
        f.estate.fill(2);
        f.load();
        QSignalSpy arrived(&f.store, &WorkstationStore::presenceArrived);
        f.store.requestPresence("vm-1");
        QVERIFY(arrived.wait(5000));
        QCOMPARE(arrived.first().at(1).toMap().value("activeViewerCount").toInt(), 2);
        QVERIFY(arrived.first().at(1).toMap().value("liveMonitoringActive").toBool());

        f.estate.presenceStatus = 500;
        QSignalSpy failed(&f.store, &WorkstationStore::presenceFailed);
        f.store.requestPresence("vm-1");
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("Failed to load VM presence."));

        // An answer that does not say who is watching is a failure, never "nobody is viewing".
        f.estate.presenceStatus = 200;
        auto unreadable = test::unreadableBodies(QJsonDocument(f.estate.presence).toJson());
        unreadable.append({"no viewer count", QByteArray(R"({"notificationState":"Normal"})")});
        unreadable.append({"viewer count as text", QByteArray(R"({"notificationState":"Normal","activeViewerCount":"0"})")});
        for (const auto &[name, body] : unreadable) {
            f.estate.presenceBody = body;
            failed.clear();
            f.store.requestPresence("vm-1");
            QVERIFY2(failed.wait(5000), name);
            QCOMPARE(failed.first().at(1).toString(), QStringLiteral("Failed to load VM presence."));
        }
        // Restores the fake estate's default presence body.
        f.estate.presenceBody.reset();

        // Ids are encoded into the path, so none can point elsewhere.
        f.estate.deleteStatus = 404;
        // QCoro::waitFor runs the event loop until the delete task finishes. A 404 answer yields
        // the error text.
        const auto refused = QCoro::waitFor(f.store.deleteWorkstation("../admins/1"));
        QCOMPARE(refused, std::optional<QString>("Failed to delete the machine."));
        // The whole id is percent-encoded as one path segment, so "/" becomes %2F and the request
        // stays under /api/vms/.
        QCOMPARE(f.estate.deletedPaths.last(), QStringLiteral("/api/vms/..%2Fadmins%2F1"));
    }
};

// Runs under a QCoreApplication, with no GUI, because the model is checked only through its
// signals and data.
QTEST_GUILESS_MAIN(WorkstationStoreTest)
#include "tst_workstation_store.moc"
