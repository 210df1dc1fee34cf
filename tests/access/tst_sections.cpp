/*
 * Tests the pure section rules of the access layer. It covers which sections each role sees and
 * how tab levels remove them, which roles manage, and how the access answer is parsed. It also
 * covers how paths map to section ids, and the catalogue of sections and tabs. Data rows feed
 * allowedSections an optional role and a list of tab entries, then compare the resulting ordered
 * list.
 */
#include "console/access/sections.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace korvane::access;

// These declarations let QTest columns hold an optional role and a list of entries.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<korvane::access::TabAccess>)

namespace {

// Builds an entry that sets a tab to None, the only level that removes a section in these rows.
TabAccess none(const QString &tab)
{
    return {tab, TabLevel::None};
}

} // namespace

class SectionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sectionsPerRoleAndLevels_data()
    {
        QTest::addColumn<std::optional<QString>>("role");
        QTest::addColumn<QList<TabAccess>>("entries");
        QTest::addColumn<QStringList>("expected");

        // The expected lists follow catalogue order; the comparison is between ordered lists, so a
        // change of order fails a row.
        const QStringList all{"dashboard",  "live",        "vms",        "employees", "messages",
                              "recordings", "screenshots", "security",   "logs",      "analytics",
                              "admins",     "policies",    "korvanedns", "settings"};
        const QStringList admin{"dashboard", "live",      "employees", "recordings", "screenshots",
                                "logs",      "analytics", "policies",  "korvanedns"};
        const QStringList monitor{"employees", "recordings", "screenshots", "logs", "analytics"};

        // No role, an unknown role and a lowercase spelling all give no sections, because role
        // names are matched exactly.
        QTest::newRow("no role") << std::optional<QString>() << QList<TabAccess>{} << QStringList{};
        QTest::newRow("unknown role")
            << std::optional<QString>("Auditor") << QList<TabAccess>{} << QStringList{};
        QTest::newRow("role names are exact")
            << std::optional<QString>("administrator") << QList<TabAccess>{} << QStringList{};
        QTest::newRow("super administrator")
            << std::optional<QString>("SuperAdministrator") << QList<TabAccess>{} << all;
        QTest::newRow("administrator")
            << std::optional<QString>("Administrator") << QList<TabAccess>{} << admin;
        QTest::newRow("read-only monitor")
            << std::optional<QString>("ReadOnlyMonitor") << QList<TabAccess>{} << monitor;

        QStringList adminWithoutEmployees = admin;
        adminWithoutEmployees.removeAll("employees");
        // Employees at None takes employees away from the nine, leaving eight. ReadOnly keeps all
        // nine.
        QTest::newRow("administrator, employees none: eight")
            << std::optional<QString>("Administrator") << QList<TabAccess>{none("Employees")}
            << adminWithoutEmployees;
        QTest::newRow("administrator, employees read-only: nine")
            << std::optional<QString>("Administrator") << QList<TabAccess>{{"Employees", TabLevel::ReadOnly}}
            << admin;
        // ReadWrite on VirtualMachines does not bring in vms for a role that lacks it, and
        // ReadWrite on Recordings changes nothing; the monitor list stays as it is.
        QTest::newRow("levels never add sections")
            << std::optional<QString>("ReadOnlyMonitor")
            << QList<TabAccess>{{"Recordings", TabLevel::ReadWrite}, {"VirtualMachines", TabLevel::ReadWrite}}
            << monitor;
        // Removing live keeps the rest in catalogue order, with the dashboard still first.
        QTest::newRow("live none leaves the dashboard first")
            << std::optional<QString>("Administrator") << QList<TabAccess>{none("LiveMonitoring")}
            << QStringList{"dashboard", "employees", "recordings", "screenshots",
                           "logs",      "analytics", "policies",   "korvanedns"};
        // All ten tabs are set to None, and each hides one section. Of the fourteen, only the four
        // sections tied to no tab remain.
        QTest::newRow("sections without a tab are never hidden")
            << std::optional<QString>("SuperAdministrator")
            << QList<TabAccess>{none("LiveMonitoring"), none("VirtualMachines"),
                                none("Employees"),      none("Analytics"),
                                none("Logs"),           none("Administrators"),
                                none("Security"),       none("Settings"),
                                none("Policies"),       none("Recordings")}
            << QStringList{"dashboard", "messages", "screenshots", "korvanedns"};
        // Dashboard has no tab and Logz is misspelt; entries naming no known tab change nothing.
        QTest::newRow("unknown tab names are ignored")
            << std::optional<QString>("ReadOnlyMonitor") << QList<TabAccess>{none("Dashboard"), none("Logz")}
            << monitor;
    }
    void sectionsPerRoleAndLevels()
    {
        QFETCH(std::optional<QString>, role);
        QFETCH(QList<TabAccess>, entries);
        QFETCH(QStringList, expected);
        QCOMPARE(allowedSections(role, entries), expected);
    }

    void managingRoles()
    {
        QVERIFY(isManagingRole(QStringLiteral("SuperAdministrator")));
        QVERIFY(isManagingRole(QStringLiteral("Administrator")));
        QVERIFY(!isManagingRole(QStringLiteral("ReadOnlyMonitor")));
        // An empty role and no role are both non-managing.
        QVERIFY(!isManagingRole(QStringLiteral("")));
        QVERIFY(!isManagingRole(std::nullopt));
        QCOMPARE(roleLabel(QStringLiteral("ReadOnlyMonitor")), QStringLiteral("Read-Only Monitor"));
        QCOMPARE(roleLabel(QStringLiteral("SuperAdministrator")), QStringLiteral("Super Administrator"));
    }

    void accessEntriesAreRead()
    {
        // Entries with an unknown level such as Sometimes, or without a tab, are dropped; the
        // remaining three keep their order.
        const QJsonArray answer{QJsonObject{{"tab", "Employees"}, {"level", "None"}},
                                QJsonObject{{"tab", "Logs"}, {"level", "ReadOnly"}},
                                QJsonObject{{"tab", "Policies"}, {"level", "ReadWrite"}},
                                QJsonObject{{"tab", "Analytics"}, {"level", "Sometimes"}},
                                QJsonObject{{"level", "None"}}};
        const QList<TabAccess> expected{
            {"Employees", TabLevel::None}, {"Logs", TabLevel::ReadOnly}, {"Policies", TabLevel::ReadWrite}};
        QCOMPARE(parseTabAccess(answer), expected);
        QCOMPARE(tabLevelLabel(TabLevel::ReadOnly), QStringLiteral("Read"));
        QCOMPARE(tabLevelLabel(TabLevel::ReadWrite), QStringLiteral("Read/Write"));
    }

    void sectionVocabulary_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("section");
        // The first path segment picks the section, and a trailing slash or deeper segments are
        // ignored. The root, an unknown segment and the empty path all fall back to dashboard.
        QTest::newRow("root") << "/"
                              << "dashboard";
        QTest::newRow("vms") << "/vms"
                             << "vms";
        QTest::newRow("trailing slash") << "/korvanedns/"
                                        << "korvanedns";
        QTest::newRow("deeper path") << "/live/extra"
                                     << "live";
        QTest::newRow("unknown") << "/nowhere"
                                 << "dashboard";
        QTest::newRow("empty") << ""
                               << "dashboard";
    }
    void sectionVocabulary()
    {
        QFETCH(QString, path);
        QFETCH(QString, section);
        QCOMPARE(sectionIdForPath(path), section);
    }

    void everySectionHasItsLabelAndPath()
    {
        // Fourteen sections and ten tabs match the full list in the data rows above, and the
        // dashboard's path is the root.
        QCOMPARE(sections().size(), 14);
        QCOMPARE(sectionById("logs")->label, QStringLiteral("Activity Logs"));
        QCOMPARE(sectionById("security")->path, QStringLiteral("/security"));
        QCOMPARE(sectionById("dashboard")->path, QStringLiteral("/"));
        QCOMPARE(tabByName("Logs")->section, QStringLiteral("logs"));
        QCOMPARE(tabs().size(), 10);
    }
};

QTEST_GUILESS_MAIN(SectionsTest)
#include "tst_sections.moc"
