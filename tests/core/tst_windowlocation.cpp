/*
 * Tests WindowLocation, an in-process model of a browser address and its session history.
 * pushState and replaceState change the address without emitting loaded. back and forward between
 * pushed entries emit popState. navigate and replaceAndLoad start a new page and emit loaded. Each
 * test watches both signals with QSignalSpy and checks path, query values and history length after
 * each step.
 */
#include "console/core/windowlocation.h"

#include <QSignalSpy>
#include <QTest>

using korvane::WindowLocation;

class TestWindowLocation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolvesAgainstTheCurrentAddress()
    {
        // Relative references resolve against this address as URLs do: an absolute path replaces
        // both path and query, while a query-only reference keeps the path "/vms".
        WindowLocation location(QUrl(QStringLiteral("korvaneteam://app/vms?x=1")));
        QCOMPARE(location.path(), QStringLiteral("/vms"));
        QCOMPARE(location.queryValue(QStringLiteral("x")), QStringLiteral("1"));
        QCOMPARE(location.resolve(QStringLiteral("/employee")), QUrl(QStringLiteral("korvaneteam://app/employee")));
        QCOMPARE(location.resolve(QStringLiteral("?view=stream&vmName=Front%20desk")),
                 QUrl(QStringLiteral("korvaneteam://app/vms?view=stream&vmName=Front%20desk")));
    }

    void pushAndReplaceChangeTheAddressWithoutALoad()
    {
        // A default-constructed location starts at "/" with one history entry, so two pushes give
        // a length of 3.
        WindowLocation location;
        QSignalSpy loads(&location, &WindowLocation::loaded);
        location.pushState(QStringLiteral("/live"));
        location.pushState(QStringLiteral("/vms"));
        // replaceState overwrites the current entry instead of adding one.
        location.replaceState(QStringLiteral("/recordings"));
        QCOMPARE(location.path(), QStringLiteral("/recordings"));
        QCOMPARE(location.historyLength(), 3);
        QCOMPARE(loads.count(), 0);
    }

    void backAndForwardInsideOnePagePopState()
    {
        WindowLocation location;
        QSignalSpy loads(&location, &WindowLocation::loaded);
        QSignalSpy pops(&location, &WindowLocation::popState);
        location.pushState(QStringLiteral("/live"));
        location.pushState(QStringLiteral("/vms"));

        location.back();
        QCOMPARE(location.path(), QStringLiteral("/live"));
        location.back();
        QCOMPARE(location.path(), QStringLiteral("/"));
        QVERIFY(!location.canGoBack());
        // Going back from the first entry changes nothing and emits no popState; the count of 3
        // comes from two backs and one forward.
        location.back(); // nothing before the first entry
        QCOMPARE(location.path(), QStringLiteral("/"));
        location.forward();
        QCOMPARE(location.path(), QStringLiteral("/live"));
        QCOMPARE(pops.count(), 3);
        QCOMPARE(loads.count(), 0);
    }

    void navigationLoadsAndDropsTheForwardEntries()
    {
        WindowLocation location;
        QSignalSpy loads(&location, &WindowLocation::loaded);
        QSignalSpy pops(&location, &WindowLocation::popState);
        location.pushState(QStringLiteral("/live"));
        location.back();
        // Navigating from "/" drops the forward entry "/live", leaving "/" and "/employee" for a
        // length of 2.
        location.navigate(QStringLiteral("/employee"));
        QCOMPARE(loads.count(), 1);
        QVERIFY(!location.canGoForward());
        QCOMPARE(location.historyLength(), 2);

        // Going back across a navigation is a page load, not a pop.
        pops.clear();
        // "/" and "/employee" belong to different page loads, so crossing between them emits
        // loaded instead of popState: loads goes from 1 to 2 here and to 3 on forward.
        location.back();
        QCOMPARE(location.path(), QStringLiteral("/"));
        QCOMPARE(loads.count(), 2);
        QCOMPARE(pops.count(), 0);
        location.forward();
        QCOMPARE(location.path(), QStringLiteral("/employee"));
        QCOMPARE(loads.count(), 3);
    }

    void replaceAndLoadKeepsTheHistoryLength()
    {
        WindowLocation location;
        location.pushState(QStringLiteral("/vms"));
        QSignalSpy loads(&location, &WindowLocation::loaded);
        // The current "/vms" entry is swapped for the new address and loaded, so the history stays
        // at 2 entries while one load is emitted.
        location.replaceAndLoad(QStringLiteral("/?view=stream&vmId=7"));
        QCOMPARE(loads.count(), 1);
        QCOMPARE(location.historyLength(), 2);
        QCOMPARE(location.queryValue(QStringLiteral("vmId")), QStringLiteral("7"));
    }
};

QTEST_GUILESS_MAIN(TestWindowLocation)
#include "tst_windowlocation.moc"
