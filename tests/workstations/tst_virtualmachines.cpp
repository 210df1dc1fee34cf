/*
 * Tests the view model behind the virtual-machine list against a fake HTTP estate: status filter
 * and search narrowing the store's rows, the heading, footer and empty texts, the details panel,
 * who may delete and how the outcome is reported, and behaviour with ten thousand workstations.
 * Each test builds a Section that wires FakeEstate to an ApiClient, a WorkstationStore and a
 * VirtualMachinesViewModel, then calls load() to wait for the store's estateApplied signal.
 * Changes made on FakeEstate are seen only after a reload or refresh, while status events are
 * applied straight to the store. Rows are read through the view model's rows() proxy by IdRole.
 */
#include "console/workstations/virtualmachinesviewmodel.h"
#include "console/workstations/workstationstore.h"
#include "fakeestate.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using korvane::test::FakeEstate;

namespace {

// Members are built in declaration order: owner first, as the api client's parent, then estate,
// whose base URL the client uses, then the store on that client. Destruction runs in reverse, so
// vm and store go before owner deletes the client.
struct Section {
    QObject owner;
    FakeEstate estate;
    ApiClient *api;
    WorkstationStore store;
    VirtualMachinesViewModel vm;

    Section()
        : api(new ApiClient(*ServerSettings::fromUrl(estate.base()).settings, nullptr, nullptr, &owner)),
          store(api)
    {
        // The view model reads its rows and counts from this store.
        vm.setStore(&store);
    }
    void load()
    {
        // The spy is attached before reload() so that a quickly emitted signal is not missed.
        QSignalSpy applied(&store, &WorkstationStore::estateApplied);
        store.reload();
        QVERIFY(applied.wait(10000));
    }
    QStringList shownIds() const
    {
        QStringList ids;
        // rows() is not const, hence the cast; ids are read from column 0.
        QAbstractItemModel *rows = const_cast<VirtualMachinesViewModel &>(vm).rows();
        for (int row = 0; row < rows->rowCount(); ++row)
            ids << rows->index(row, 0).data(WorkstationStore::IdRole).toString();
        return ids;
    }
};

} // namespace

class VirtualMachinesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filtersSearchAndCounts()
    {
        Section s;
        // Watches the proxy's signals and consistency for the whole test and reports problems as
        // QtTest failures.
        QAbstractItemModelTester tester(s.vm.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // FakeEstate::vm(n, status) gives id "vm-n"; the "connected" filter later shows exactly
        // the two Online rows, vm-1 and vm-3.
        s.estate.vms = {FakeEstate::vm(1, "Online"), FakeEstate::vm(2, "Offline"),
                        FakeEstate::vm(3, "Online"), FakeEstate::vm(4, "Connecting"),
                        FakeEstate::vm(5, "Error")};
        // Index 2 is vm-3.
        s.estate.vms[2]["employeeName"] = "Grace Hopper";
        s.load();
        QCOMPARE(s.vm.heading(), QStringLiteral("Virtual Machines"));
        QCOMPARE(s.vm.footerText(), QStringLiteral("Showing 5 of 5 virtual machines"));

        s.vm.setStatusFilter("connected");
        QCOMPARE(s.shownIds(), (QStringList{"vm-1", "vm-3"}));
        QCOMPARE(s.vm.footerText(), QStringLiteral("Showing 2 of 5 virtual machines"));

        // The search is trimmed, ignores case and combines with the status filter: "  HOPPER "
        // leaves only vm-3.
        s.vm.setSearchText("  HOPPER ");
        QCOMPARE(s.shownIds(), QStringList{"vm-3"});
        // With search text set, the heading adds the count, singular only for 1 ("0 results", "3
        // results").
        QCOMPARE(s.vm.heading(), QStringLiteral("Virtual Machines — 1 result"));

        s.vm.setStatusFilter("");
        s.vm.setSearchText("finance"); // odd-numbered workstations
        QCOMPARE(s.shownIds(), (QStringList{"vm-1", "vm-3", "vm-5"}));
        QCOMPARE(s.vm.heading(), QStringLiteral("Virtual Machines — 3 results"));

        s.vm.setSearchText("nobody");
        QCOMPARE(s.vm.shownCount(), 0);
        QCOMPARE(s.vm.heading(), QStringLiteral("Virtual Machines — 0 results"));
        QCOMPARE(s.vm.emptyText(), QStringLiteral("No VMs match the current filter"));

        // A row that changes status joins or leaves the filtered rows as it happens.
        s.vm.setSearchText("");
        s.vm.setStatusFilter("error");
        QCOMPARE(s.shownIds(), QStringList{"vm-5"});
        QSignalSpy counts(&s.vm, &VirtualMachinesViewModel::countsChanged);
        // vm-2 turning Error joins the filtered rows and vm-5 turning Online leaves them;
        // countsChanged fires at least once for each event.
        s.store.applyStatusEvent(QJsonObject{{"id", "vm-2"}, {"status", "Error"}});
        s.store.applyStatusEvent(QJsonObject{{"id", "vm-5"}, {"status", "Online"}});
        QCOMPARE(s.shownIds(), QStringList{"vm-2"});
        QVERIFY(counts.count() >= 2);

        // An unknown filter value shows everything.
        s.vm.setStatusFilter("sleeping");
        // The setter stores an empty filter for a value it does not know.
        QCOMPARE(s.vm.statusFilter(), QString());
        QCOMPARE(s.vm.shownCount(), 5);

        const QVariantList options = s.vm.filterOptions();
        QStringList labels;
        for (const QVariant &option : options)
            labels << option.toMap().value("label").toString();
        // Eight options in this fixed order, starting with the one that shows everything.
        QCOMPARE(labels, (QStringList{"All VMs", "Connected", "Connecting", "Reconnecting", "Offline",
                                      "Agent Stopped", "Update Required", "Error"}));
    }

    void viewIsOfferedForConnectedOnly()
    {
        // canView and viewHint need no store; for a status other than connected, the hint repeats
        // the status key.
        VirtualMachinesViewModel vm;
        QVERIFY(vm.canView("connected"));
        QCOMPARE(vm.viewHint("connected"), QStringLiteral("Open live stream"));
        QVERIFY(!vm.canView("connecting"));
        QCOMPARE(vm.viewHint("agentStopped"), QStringLiteral("VM is agentStopped"));
    }

    void theDetailsPanelFollowsTheStore()
    {
        Section s;
        s.estate.fill(3);
        s.load();
        s.vm.toggleDetails("vm-2");
        QCOMPARE(s.vm.detailsId(), QStringLiteral("vm-2"));
        // The record's status is the view model's key ("connected", "error"), and it follows each
        // status event the store applies.
        QCOMPARE(s.vm.detailsRecord().value("status").toString(), QStringLiteral("connected"));
        s.store.applyStatusEvent(QJsonObject{{"id", "vm-2"}, {"status", "Error"}});
        QCOMPARE(s.vm.detailsRecord().value("status").toString(), QStringLiteral("error"));

        // A workstation that vanished stays shown as it was.
        s.estate.vms.removeAt(1);
        QSignalSpy applied(&s.store, &WorkstationStore::estateApplied);
        s.store.refresh();
        QVERIFY(applied.wait(5000));
        QCOMPARE(s.vm.detailsId(), QStringLiteral("vm-2"));
        QCOMPARE(s.vm.detailsRecord().value("vm").toString(), QStringLiteral("WS-2"));

        // Toggling another id switches the panel to it; toggling the same id again closes it,
        // leaving an empty id.
        s.vm.toggleDetails("vm-1");
        QCOMPARE(s.vm.detailsRecord().value("vm").toString(), QStringLiteral("WS-1"));
        s.vm.toggleDetails("vm-1");
        QCOMPARE(s.vm.detailsId(), QString());
    }

    void deletingNeedsASuperAdministratorAndReportsTheOutcome()
    {
        Section s;
        s.estate.fill(3);
        // Index 1 is vm-2; with an empty employee name, its subject drops the third part.
        s.estate.vms[1]["employeeName"] = "";
        s.load();
        QCOMPARE(s.vm.deleteSubject("vm-1"), QStringLiteral("WS-1 · VM-0001 · Employee 1"));
        QCOMPARE(s.vm.deleteSubject("vm-2"), QStringLiteral("WS-2 · VM-0002"));

        s.vm.setRole("Administrator");
        QVERIFY(!s.vm.canDelete());
        // As an Administrator the call does nothing: no request and no deleting state. The 100 ms
        // wait gives any request time to reach the fake.
        s.vm.deleteWorkstation("vm-1");
        QVERIFY(!s.vm.deleting());
        QTest::qWait(100);
        QVERIFY(s.estate.deletedPaths.isEmpty());

        s.vm.setRole("SuperAdministrator");
        QVERIFY(s.vm.canDelete());
        // A 409 answer with a JSON message: deleteFailed carries the message as its second
        // argument, and the store keeps all three rows.
        s.estate.deleteStatus = 409;
        s.estate.deleteBody = R"({"message":"Delete the employee account first."})";
        QSignalSpy failed(&s.vm, &VirtualMachinesViewModel::deleteFailed);
        s.vm.deleteWorkstation("vm-1");
        QVERIFY(s.vm.deleting());
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("Delete the employee account first."));
        QVERIFY(!s.vm.deleting());
        QCOMPARE(s.store.count(), 3);

        s.estate.deleteStatus = 204;
        s.estate.deleteBody.clear();
        // The details are opened on vm-1 so that a successful delete can be seen to close them.
        s.vm.toggleDetails("vm-1");
        QSignalSpy succeeded(&s.vm, &VirtualMachinesViewModel::deleteSucceeded);
        QSignalSpy applied(&s.store, &WorkstationStore::estateApplied);
        s.vm.deleteWorkstation("vm-1");
        QVERIFY(succeeded.wait(5000));
        QCOMPARE(s.vm.detailsId(), QString());
        QVERIFY(applied.wait(5000));
        QCOMPARE(s.store.count(), 2);
        QCOMPARE(s.store.rowOf("vm-1"), -1);
    }

    // The estate of a large organisation: every page is read once, an unchanged refresh signals
    // nothing, each hub event signals its own row, and search narrows ten thousand rows correctly.
    // (How fast this goes is measured by bench/workstations/store_bench.)
    void largeEstates()
    {
        Section s;
        s.estate.fill(10000);
        s.load();
        QCOMPARE(s.store.count(), 10000);
        // Ten thousand rows come in 50 list requests, 200 a page, with each page read once.
        QCOMPARE(s.estate.listRequests.size(), 50);

        // A refresh of an unchanged estate signals nothing.
        QSignalSpy dataChanged(&s.store, &QAbstractItemModel::dataChanged);
        QSignalSpy applied(&s.store, &WorkstationStore::estateApplied);
        s.store.refresh();
        QVERIFY(applied.wait(10000));
        QCOMPARE(dataChanged.count(), 0);

        QList<QJsonObject> events;
        const QStringList states{"Online", "Offline", "Reconnecting", "Error"};
        for (int n = 0; n < 20000; ++n) {
            // 7919 shares no factor with 10000, so the ids visit every workstation once in each
            // run of 10000 events, and twice over all 20000; n=1 gives vm-7920. The time is built
            // from n: n=61 gives 10:01:01. The status cycles through four values.
            events.append(QJsonObject{{"id", QStringLiteral("vm-%1").arg(1 + (n * 7919) % 10000)},
                                      {"status", states.at(n % states.size())},
                                      {"lastSeenUtc", QStringLiteral("2026-03-01T10:%1:%2Z")
                                                          .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
                                                          .arg(n % 60, 2, 10, QLatin1Char('0'))}});
        }
        s.vm.setStatusFilter("offline"); // the proxy re-checks every changed row as well
        for (const QJsonObject &event : std::as_const(events))
            s.store.applyStatusEvent(event);
        // Exactly one dataChanged per event, each covering a single row (its first and last index
        // are on the same row).
        QCOMPARE(dataChanged.count(), 20000);
        for (const QList<QVariant> &signal : std::as_const(dataChanged))
            QCOMPARE(signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row());

        s.vm.setStatusFilter("");
        // Simulates typing, one re-filter per keystroke; the final "employee 999" matches by
        // substring: Employee 999 plus Employee 9990–9999.
        const QStringList keystrokes{"e", "em", "emp", "empl", "employee 99", "employee 999"};
        for (const QString &text : keystrokes)
            s.vm.setSearchText(text);
        QCOMPARE(s.vm.shownCount(), 11); // 999 and 9990–9999
    }
};

QTEST_GUILESS_MAIN(VirtualMachinesTest)
#include "tst_virtualmachines.moc"
