// The Employees section's rules as tables, and its figures and rows following a workstation store
// event by event (with the model tester on the rows).

#include "console/employees/employeerules.h"
#include "console/employees/employeesviewmodel.h"
#include "tests/workstations/fakeestate.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using namespace korvane::employees;
using test::FakeEstate;

class EmployeeRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Initials take the first letters of the first two words after extra spaces are collapsed, in
    // upper case ("élodie durand" gives "ÉD"). A single word gives one letter, and a blank name
    // gives "?".
    void initialsAndBadges()
    {
        const QList<std::pair<QString, QString>> names = {
            {"Lena Hartmann", "LH"}, {"  lena   maria hartmann ", "LM"}, {"Cher", "C"}, {"   ", "?"}, {"", "?"},
            {"élodie durand", "ÉD"}};
        for (const auto &[name, initials] : names)
            QCOMPARE(accountInitials(name), initials);
        // Each status maps to a label and a tone; PendingApproval is the only one whose label
        // differs from its key.
        const QList<std::tuple<QString, QString, QString>> statuses = {
            {"Active", "Active", "success"},
            {"PendingApproval", "Pending approval", "warning"},
            {"Disabled", "Disabled", "neutral"},
            {"Rejected", "Rejected", "danger"},
            {"Archived", "Archived", "neutral"}};
        for (const auto &[status, label, tone] : statuses) {
            QCOMPARE(accountStatusBadge(status).label, label);
            QCOMPARE(accountStatusBadge(status).tone, tone);
        }
    }

    void creationRequests()
    {
        // Name, email and machine are checked after trimming, so whitespace alone counts as
        // missing. Each missing field gives the same message.
        const QString required = QStringLiteral("Name, email and a machine are all required.");
        QCOMPARE(creationRequestOf("  ", "a@example.org", "vm-1", "").problem, required);
        QCOMPARE(creationRequestOf("Ana", " ", "vm-1", "").problem, required);
        QCOMPARE(creationRequestOf("Ana", "a@example.org", "", "").problem, required);
        // Fields are trimmed into the body. A title that trims to empty is left out of the body
        // altogether, while a real title is sent trimmed.
        const CreationRequest blankTitle = creationRequestOf(" Ana Silva ", " ana@example.org ", "vm-1", "   ");
        QVERIFY(blankTitle.ok());
        QCOMPARE(blankTitle.body, (QJsonObject{{"email", "ana@example.org"}, {"displayName", "Ana Silva"},
                                               {"virtualMachineId", "vm-1"}}));
        QVERIFY(!blankTitle.body.contains("jobTitle"));
        QCOMPARE(creationRequestOf("Ana", "a@example.org", "vm-1", " Analyst ").body.value("jobTitle").toString(),
                 QStringLiteral("Analyst"));
    }

    void historyCounts_data()
    {
        QTest::addColumn<QList<QJsonObject>>("events");
        QTest::addColumn<int>("sessions");
        QTest::addColumn<int>("denied");
        auto event = [](const char *type, const char *result) {
            return QJsonObject{{"eventType", type}, {"result", result}};
        };
        QTest::newRow("none") << QList<QJsonObject>{} << 0 << 0;
        QTest::newRow("authorized") << QList<QJsonObject>{event("StreamAuthorized", "Success")} << 1 << 0;
        // A StreamDenied event counts as a denial even when its result is Success, and a Failure
        // result also counts. Neither kind of event counts as a session.
        QTest::newRow("denied counts once") << QList<QJsonObject>{event("StreamDenied", "Denied")} << 0 << 1;
        QTest::newRow("denied with success") << QList<QJsonObject>{event("StreamDenied", "Success")} << 0 << 1;
        QTest::newRow("another failure") << QList<QJsonObject>{event("StreamStarted", "Failure")} << 0 << 1;
        // These four events give two sessions and two denials in total.
        QTest::newRow("mixed") << QList<QJsonObject>{event("StreamAuthorized", "Success"), event("StreamStopped", "Success"),
                                                     event("StreamAuthorized", "Denied"), event("StreamDenied", "Denied")}
                               << 2 << 2;
    }
    void historyCounts()
    {
        QFETCH(QList<QJsonObject>, events);
        QFETCH(int, sessions);
        QFETCH(int, denied);
        QCOMPARE(historyCountsOf(events), (HistoryCounts{sessions, denied}));
    }

    void textsOfTheSection()
    {
        // Known event types are split into words. An unknown type passes through unchanged, and an
        // empty type reads "Event".
        QCOMPARE(historyEventTitle("StreamAuthorized"), QStringLiteral("Stream Authorized"));
        QCOMPARE(historyEventTitle("SomethingNew"), QStringLiteral("SomethingNew"));
        QCOMPARE(historyEventTitle(""), QStringLiteral("Event"));
        QCOMPARE(breakTodayText(0), QStringLiteral("None"));
        // Anything under a minute shows "under 1 min". 3900 seconds is 3600 + 300, so it shows "1
        // h 5 min".
        QCOMPARE(breakTodayText(30), QStringLiteral("under 1 min"));
        QCOMPARE(breakTodayText(3900), QStringLiteral("1 h 5 min"));
        // The search is trimmed, so an empty search gives the plain heading. Otherwise the result
        // count follows, with "result" singular only for 1.
        QCOMPARE(employeesHeading("", 4), QStringLiteral("Employees"));
        QCOMPARE(employeesHeading(" ana ", 1), QStringLiteral("Employees — 1 result"));
        QCOMPARE(employeesHeading("an", 0), QStringLiteral("Employees — 0 results"));
    }

    void figuresFollowTheStore()
    {
        FakeEstate estate;
        estate.fill(6); // vm-3 and vm-6 offline, the rest online; Finance and Sales
        // A seventh workstation, in Error state and with an empty department, adds both edge cases
        // at once.
        QJsonObject noDept = FakeEstate::vm(7, "Error");
        noDept.insert("department", "");
        estate.vms.append(noDept);
        // vm-1 has 600 seconds of breaks today, is on break now and is over its allowed break.
        estate.breaks = QJsonArray{QJsonObject{{"virtualMachineId", "vm-1"}, {"totalBreakSeconds", 600},
                                               {"breakCount", 1}, {"onBreak", true}, {"activeBreakIsOverstay", true}}};
        ApiClient api(*ServerSettings::fromUrl(estate.base().toString()).settings, nullptr, nullptr);
        WorkstationStore store(&api);
        EmployeesViewModel view;
        // The tester watches the rows model before the store is attached, so every reset and
        // change from the first load on is checked.
        QAbstractItemModelTester tester(view.rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        view.setStore(&store);
        store.reload();
        store.refreshBreaks();
        // QTRY waits because reload and refreshBreaks answer asynchronously.
        QTRY_COMPARE(view.total(), 7);
        QTRY_COMPARE(view.onBreak(), 1);
        // The error workstation is neither online nor offline; the empty department is a department.
        QCOMPARE(view.online(), 4);
        QCOMPARE(view.offline(), 2);
        // There are three departments: Finance, Sales and the empty one, which comes first in the
        // list.
        QCOMPARE(view.departmentCount(), 3);
        QCOMPARE(view.departments().first().toMap().value("value").toString(), QString());
        // "7 employees" counts every row, and "4 VMs connected" matches the online count.
        QCOMPARE(view.subheading(), QStringLiteral("7 employees · 4 VMs connected"));
        const QVariantList figures = view.figures();
        QCOMPARE(figures.at(1).toMap().value("footnote").toString(), QStringLiteral("of 7 reporting"));
        QCOMPARE(figures.at(4).toMap().value("value").toString(), QStringLiteral("3"));

        // Rows: the break columns and the view button.
        QCOMPARE(view.rows()->count(), 7);
        const QModelIndex first = view.rows()->index(0, 0);
        // 600 seconds shows as "10 min", and the overstay flag sets OverBreakRole on row 0, which
        // is vm-1.
        QCOMPARE(first.data(EmployeeRowsModel::BreakTodayRole).toString(), QStringLiteral("10 min"));
        QVERIFY(first.data(EmployeeRowsModel::OverBreakRole).toBool());
        // Row 2 is vm-3, one of the offline machines, so its view button explains why it cannot
        // stream.
        QCOMPARE(view.rows()->index(2, 0).data(EmployeeRowsModel::ViewHintRole).toString(), QStringLiteral("VM is offline"));
        QCOMPARE(view.rows()->index(0, 0).data(EmployeeRowsModel::ViewHintRole).toString(), QStringLiteral("Open live stream"));

        // A status event moves one count, a department filter and a search narrow the rows.
        QSignalSpy figuresChanged(&view, &EmployeesViewModel::figuresChanged);
        // vm-1 going Offline moves one count from online to offline and emits figuresChanged once.
        store.applyStatusEvent({{"id", "vm-1"}, {"status", "Offline"}});
        QCOMPARE(view.online(), 3);
        QCOMPARE(view.offline(), 3);
        QCOMPARE(figuresChanged.count(), 1);
        // Department index 0 means all departments, so a department's list position is offset by
        // one. setDepartmentIndex(0) later brings back all seven rows.
        view.setDepartmentIndex(1 + int(view.departments().indexOf(QVariantMap{{"label", "Finance"}, {"value", "Finance"}})));
        QCOMPARE(view.rows()->count(), 3); // vm-1, vm-3, vm-5
        // The search is trimmed and does not depend on case.
        view.setSearchText(QStringLiteral("  EMPLOYEE 5 "));
        QCOMPARE(view.rows()->count(), 1);
        QCOMPARE(view.heading(), QStringLiteral("Employees — 1 result"));
        // The footer counts the rows shown against all seven.
        QCOMPARE(view.footer(), QStringLiteral("Showing 1 of 7 employees"));
        view.setDepartmentIndex(0);
        view.setSearchText({});
        QCOMPARE(view.rows()->count(), 7);

        // A break event changes the figure and that row only.
        QSignalSpy rowChanged(view.rows(), &QAbstractItemModel::dataChanged);
        // Ending vm-1's break drops onBreak to 0 and updates only row 0, with a single
        // dataChanged.
        store.applyBreakEvent({{"kind", "Ended"}, {"virtualMachineId", "vm-1"}, {"who", "Employee 1"}});
        QCOMPARE(view.onBreak(), 0);
        QCOMPARE(rowChanged.count(), 1);
        QCOMPARE(rowChanged.first().at(0).toModelIndex().row(), 0);
        // Starting a break on vm-4 marks row 3 as on break.
        store.applyBreakEvent({{"kind", "Started"}, {"virtualMachineId", "vm-4"}, {"who", "Employee 4"},
                               {"startedUtc", "2026-03-01T10:00:00Z"}, {"plannedDurationSeconds", 900}});
        QCOMPARE(view.onBreak(), 1);
        QVERIFY(view.rows()->index(3, 0).data(EmployeeRowsModel::OnBreakRole).toBool());
    }
};

QTEST_MAIN(EmployeeRulesTest)
#include "tst_employee_rules.moc"
