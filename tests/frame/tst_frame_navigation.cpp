/*
 * Tests the frame's navigation. The free functions in `frame` are checked first, with plain
 * values: choosing an allowed section, filtering the sidebar, deciding where search applies,
 * encoding a stream address and reading polled lists. Then a `FrameViewModel` is bound to a
 * `WindowLocation`, and the tests check that the address sets the section, that sections add
 * history which back and forward walk, and that opening a stream is a page load. Each `_data` slot
 * feeds rows to its same-named test through `QFETCH`.
 */
#include "console/core/windowlocation.h"
#include "console/frame/frameviewmodel.h"
#include "console/frame/navigation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace korvane;

namespace {

// Builds an address under the app's scheme and host, so `path` must begin with "/".
QUrl at(const QString &path)
{
    return QUrl(QStringLiteral("korvaneteam://app") + path);
}

// Malformed text or a non-array document gives an empty array, because `QJsonDocument::array()`
// returns one in those cases.
QJsonArray array(const char *json)
{
    return QJsonDocument::fromJson(json).array();
}

} // namespace

class TestFrameNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sectionCheck_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        const QStringList monitor{"employees", "recordings", "screenshots", "analytics", "logs"};
        QTest::newRow("allowed stays") << monitor << "logs" << "logs";
        // "dashboard" is not in the list, so the first allowed entry, "employees", is expected.
        QTest::newRow("not allowed goes to the first") << monitor << "dashboard" << "employees";
        // With an empty allowed list the current section comes back unchanged rather than being
        // replaced.
        QTest::newRow("nothing allowed keeps the section") << QStringList() << "live" << "live";
        QTest::newRow("restricted at live") << QStringList{"dashboard", "employees"} << "live" << "dashboard";
    }

    void sectionCheck()
    {
        QFETCH(QStringList, allowed);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        QCOMPARE(frame::checkedSection(allowed, current), expected);
    }

    void sidebarListsDnsFilteringOnlyWhileEnabled()
    {
        const QStringList allowed{"dashboard", "policies", "korvanedns", "settings"};
        QCOMPARE(frame::visibleSections(allowed, true), allowed);
        // With the flag false only "korvanedns" is dropped, and the other sections keep their
        // order.
        QCOMPARE(frame::visibleSections(allowed, false), (QStringList{"dashboard", "policies", "settings"}));
    }

    void searchAppliesToThreeSections_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("applies");
        QTest::newRow("dashboard") << "dashboard" << true;
        QTest::newRow("vms") << "vms" << true;
        QTest::newRow("employees") << "employees" << true;
        QTest::newRow("recordings") << "recordings" << false;
        QTest::newRow("live") << "live" << false;
    }

    void searchAppliesToThreeSections()
    {
        QFETCH(QString, section);
        QFETCH(bool, applies);
        QCOMPARE(frame::searchApplies(section), applies);
    }

    void streamAddressEncodesEveryValue()
    {
        const QString address = frame::streamAddress("7", "Front desk & co", "Zoë O'Neil=1");
        // Space becomes %20, & becomes %26, the ë becomes its UTF-8 bytes %C3%AB, the apostrophe
        // becomes %27 and = becomes %3D. With no path given, the address starts at "/".
        QCOMPARE(address, QStringLiteral("/?view=stream&vmId=7&vmName=Front%20desk%20%26%20co&employee=Zo%C3%AB%20O%27Neil%3D1"));
        // Opened from a section, the address keeps its path: Exit Stream goes back there.
        QCOMPARE(frame::streamAddress("7", "A", "B", QStringLiteral("/live")),
                 QStringLiteral("/live?view=stream&vmId=7&vmName=A&employee=B"));
        // Decoding the query again must give back the exact original values.
        const QUrlQuery query(QUrl(address).query());
        QCOMPARE(query.queryItemValue("vmName", QUrl::FullyDecoded), QStringLiteral("Front desk & co"));
        QCOMPARE(query.queryItemValue("employee", QUrl::FullyDecoded), QStringLiteral("Zoë O'Neil=1"));
    }

    void polledListsKeepWhatTheFrameNeeds()
    {
        // Only entries with lockoutInEffect true are kept: the numeric 4 and the text "4", which
        // makes two. The false entry, the entry with no flag and the non-object "junk" are
        // dropped.
        const QVariantList locked = frame::lockedOutFrom(array(R"([
            {"virtualMachineId": 4, "employeeName": "Ann", "lockoutInEffect": true},
            {"virtualMachineId": 5, "employeeName": "Bo", "lockoutInEffect": false},
            {"virtualMachineId": "4", "employeeName": "Ann", "lockoutInEffect": true},
            {"virtualMachineId": 9, "employeeName": "Cy"},
            "junk"])"));
        QCOMPARE(locked.size(), 2);
        // The id moves from virtualMachineId to the key "vmId" and reads as text even when it
        // arrived as a number.
        QCOMPARE(locked.first().toMap().value("vmId").toString(), QStringLiteral("4"));
        // Both kept entries carry id "4", and `vmIdsOf` reports it once.
        QCOMPARE(frame::vmIdsOf(locked), QStringList{"4"});

        const QVariantList installs = frame::pendingInstallsFrom(
            array(R"([{"virtualMachineId": "a1", "employeeName": "Di", "processName": "tool.exe"}])"));
        QCOMPARE(installs.first().toMap().value("processName").toString(), QStringLiteral("tool.exe"));
        const QVariantList transfers = frame::pendingTransfersFrom(
            array(R"([{"virtualMachineId": 2, "employeeName": "Ed", "fileName": "a.zip", "site": "x.test"}])"));
        QCOMPARE(transfers.first().toMap().value("site").toString(), QStringLiteral("x.test"));
        // A maintenance entry without employeeName is still kept, and ids come out in input order.
        QCOMPARE(frame::vmIdsOf(frame::maintenanceFrom(
                     array(R"([{"virtualMachineId": 3, "employeeName": "F"}, {"virtualMachineId": 8}])"))),
                 (QStringList{"3", "8"}));
    }

    void sectionComesFromTheAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("address");
        QTest::newRow("root") << "/" << "dashboard" << "/";
        QTest::newRow("section") << "/vms" << "vms" << "/vms";
        // A deeper path is cut back to its first segment.
        QTest::newRow("deeper path") << "/recordings/42" << "recordings" << "/recordings";
        // An unknown path falls back to "dashboard" and the address to "/".
        QTest::newRow("unknown") << "/nowhere" << "dashboard" << "/";
    }

    void sectionComesFromTheAddress()
    {
        QFETCH(QString, path);
        QFETCH(QString, section);
        QFETCH(QString, address);
        WindowLocation location(at(path));
        FrameViewModel frameModel;
        frameModel.setLocation(&location);
        QCOMPARE(frameModel.currentSection(), section);
        // The address names the section afterwards, without a new history entry.
        QCOMPARE(location.path(), address);
        // The path is rewritten in place, so the history still holds one entry.
        QCOMPARE(location.historyLength(), 1);
    }

    void choosingASectionAddsHistoryThatBackAndForwardWalk()
    {
        WindowLocation location(at("/"));
        FrameViewModel frameModel;
        frameModel.setLocation(&location);
        // Set so that the next check can show that choosing a section clears search.
        frameModel.setSearchText("ann");

        frameModel.chooseSection("vms");
        QCOMPARE(frameModel.currentSection(), QStringLiteral("vms"));
        QCOMPARE(location.path(), QStringLiteral("/vms"));
        QVERIFY(frameModel.searchText().isEmpty());
        frameModel.chooseSection("logs");
        // History is "/", "/vms" and "/logs".
        QCOMPARE(location.historyLength(), 3);

        // Choosing the section already shown adds nothing.
        frameModel.chooseSection("logs");
        QCOMPARE(location.historyLength(), 3);
        // An unknown section is ignored and the current one stays.
        frameModel.chooseSection("no-such-section");
        QCOMPARE(frameModel.currentSection(), QStringLiteral("logs"));

        frameModel.back();
        QCOMPARE(frameModel.currentSection(), QStringLiteral("vms"));
        frameModel.back();
        QCOMPARE(frameModel.currentSection(), QStringLiteral("dashboard"));
        frameModel.forward();
        QCOMPARE(frameModel.currentSection(), QStringLiteral("vms"));
        // `loadCount` stays 0 even though history moved five times.
        QCOMPARE(location.loadCount(), 0); // section changes are never page loads
    }

    void openingAStreamLeavesThePage()
    {
        WindowLocation location(at("/vms"));
        FrameViewModel frameModel;
        frameModel.setLocation(&location);
        // The spy is attached before `openStream` so that its `loaded` signal is counted.
        QSignalSpy loaded(&location, &WindowLocation::loaded);
        frameModel.openStream("12", "Desk 12", "Ann Lee");
        // Unlike a section change, opening a stream loads a page exactly once.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(location.queryValue("view"), QStringLiteral("stream"));
        QCOMPARE(location.queryValue("vmName"), QStringLiteral("Desk 12"));
    }
};

QTEST_GUILESS_MAIN(TestFrameNavigation)
#include "tst_frame_navigation.moc"
