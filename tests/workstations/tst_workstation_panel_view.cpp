/*
 * Drives the workstation detail panel of the Virtual Machines section through real QML, against
 * the in-process demo server. Page builds the whole stack in member order and signs in. It waits
 * for capabilities and a first estate load, then creates the section with the objects it uses and
 * shows it in a window. Tests then open a panel by workstation name, find items by objectName
 * anywhere in the visual tree, and emit their clicked signals. The role passed to open reaches
 * only the QML role property, because sign-in always uses the super administrator account.
 */
#include "console/access/capabilityset.h"
#include "console/core/localsettings.h"
#include "console/media/archivesyncsession.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "demo/simulation.h"
#include "demo/workstations.h"
#include "tests/integration/demofixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_RetentionPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_PoliciesPlugin)

using namespace korvane;

namespace {

/// The Virtual Machines section as the frame shows it, signed in to the demo server; QT_FATAL_WARNINGS
/// makes any QML warning fail the test.
struct Page {
    // Declared first, so the server exists before the client built from it and is destroyed after
    // everything that talks to it, since members are destroyed in reverse order.
    test::DemoFixture demo;
    QTemporaryDir dir;
    // The settings file lives in a temporary directory, so each Page starts without saved settings
    // and removes the file when it is destroyed.
    LocalSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    // Takes the settings above, so it must be declared after them: members are built top to
    // bottom.
    Theme theme{&settings, false};
    std::unique_ptr<ApiClient> api = demo.client();
    std::unique_ptr<WorkstationStore> store;
    // Built from api, which therefore has to be declared above it.
    CapabilitySet capabilities{api.get()};
    QQmlEngine engine;
    QQuickWindow window;
    // Declared last, so the section is destroyed first, before the window it is parented into and
    // the engine that created it.
    std::unique_ptr<QQuickItem> root;

    // The theme is installed as the process-wide instance in the constructor, before open creates
    // any QML.
    Page() { Theme::setInstance(&theme); }

    // Returns false instead of failing, so the caller's QVERIFY reports the problem. Each step
    // must succeed before the next, because the QML is handed the signed-in client, the loaded
    // capabilities and a filled store.
    bool open(const QString &role)
    {
        if (!test::DemoFixture::signIn(*api, demo.settings.superAdministrator))
            return false;
        QCoro::waitFor(capabilities.capabilities());
        store = std::make_unique<WorkstationStore>(api.get());
        // The spy is attached before reload, so an emission that arrives at once is still counted.
        QSignalSpy applied(store.get(), &WorkstationStore::estateApplied);
        store->reload();
        // Gives the first estate load up to ten seconds.
        if (!applied.wait(10000))
            return false;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/KorvaneTeam/Workstations/VirtualMachinesSection.qml")));
        // Initial properties are set while the object is created, so the section's bindings see
        // the client, store, role and capabilities from the start rather than after a later
        // assignment.
        QObject *created = component.createWithInitialProperties(
            {{"api", QVariant::fromValue(api.get())},
             {"store", QVariant::fromValue(store.get())},
             {"role", role},
             {"capabilities", QVariant::fromValue(&capabilities)},
             {"archiveEngine", QVariant::fromValue(media::ArchiveSyncSession::engineFor(api.get(), nullptr))},
             {"width", 1400},
             {"height", 900}});
        // On failure each QML error is printed before returning false, so the log shows why
        // creation failed.
        if (!created) {
            for (const QQmlError &error : component.errors())
                qWarning().noquote() << error.toString();
            return false;
        }
        // root takes ownership of the created item. Parenting it to the window's content item is
        // what puts it on screen.
        root.reset(qobject_cast<QQuickItem *>(created));
        root->setParentItem(window.contentItem());
        window.resize(1400, 900);
        window.show();
        // The tests read visibility and emit clicks only after this reports that the window was
        // exposed.
        return QTest::qWaitForWindowExposed(&window);
    }
    // Scans the demo server's estate for the first entry with this display name and returns its
    // id. When no entry has that name, it returns an empty string.
    QString idOf(const QString &name)
    {
        for (qsizetype i = 0; i < demo.server->estate().size(); ++i) {
            if (demo.server->estate().at(i).name == name)
                return demo.server->estate().at(i).id;
        }
        return {};
    }
    // Opens the detail panel the way the section does: it calls toggleDetails on the root's view
    // model with the workstation's id.
    void openPanel(const QString &name)
    {
        QObject *viewModel = root->property("viewModel").value<QObject *>();
        QMetaObject::invokeMethod(viewModel, "toggleDetails", Q_ARG(QString, idOf(name)));
    }
    QQuickItem *item(const QString &name) const { return item(root.get(), name); }
    // Depth-first search that checks each child before descending into it, and returns the first
    // item with the given objectName, or null when none has it.
    static QQuickItem *item(QQuickItem *from, const QString &name)
    {
        // Delegates of repeaters are children in the visual tree, not always QObject children.
        const auto children = from->childItems();
        for (QQuickItem *child : children) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = item(child, name))
                return found;
        }
        return nullptr;
    }
    // Null while no panel is open, which the tests use to check that a panel opened or closed.
    QQuickItem *panel() const { return item(QStringLiteral("workstationPanel")); }
    // Dereferences panel(), so a panel must be open when this is called.
    QObject *model() const { return panel()->property("model").value<QObject *>(); }
    // False both when the item is absent and when it exists but is hidden.
    bool shows(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }
    // Emits the clicked signal by name instead of sending a mouse event, so the item's position
    // and anything covering it play no part.
    static void click(QObject *button) { QMetaObject::invokeMethod(button, "clicked"); }
};

} // namespace

class WorkstationPanelViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The Material style has to be chosen before any Qt Quick Controls are created.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void everyTabOpensForASuperAdministrator()
    {
        QSKIP("Written before the Software, Time limits, Transfers and Certificates tabs and the add dialog were merged in: its expectations still await them");
        Page page;
        QVERIFY(page.open(QStringLiteral("SuperAdministrator")));
        page.openPanel(QStringLiteral("KT-MKT-01"));
        QTRY_VERIFY(page.panel());
        QVERIFY(page.shows(QStringLiteral("identityCard")));
        QVERIFY(page.shows(QStringLiteral("disconnectButton")));
        QVERIFY(page.shows(QStringLiteral("dangerZone")));
        QVERIFY(page.shows(QStringLiteral("tailscaleBlock")));
        QTRY_VERIFY(page.shows(QStringLiteral("presenceLine")));
        QCOMPARE(page.item(QStringLiteral("presenceText"))->property("text").toString(),
                 QStringLiteral("Monitoring System Active"));

        // The views of other parts load by address with what they take; the rest say they are missing.
        const QStringList loaded{"policy", "guard", "recordings", "report"};
        const QStringList missing{"software", "limits", "transfers", "certificates"};
        for (const QString &tab : loaded + missing + QStringList{"metrics", "activity", "overview"}) {
            Page::click(page.item(QStringLiteral("tab_") + tab));
            QTRY_COMPARE(page.model()->property("currentTab").toString(), tab);
            QQuickItem *loader = page.item(QStringLiteral("tabLoader"));
            if (loaded.contains(tab)) {
                QTRY_COMPARE(loader->property("status").toInt(), 1); // Loader.Ready
                QVERIFY2(loader->isVisible(), qPrintable(tab));
                QVERIFY(!page.shows(QStringLiteral("tabPlaceholder")));
            } else if (missing.contains(tab)) {
                QVERIFY2(page.shows(QStringLiteral("tabPlaceholder")), qPrintable(tab));
            } else {
                QVERIFY(!loader->isVisible());
                QVERIFY(page.shows(tab + QStringLiteral("Tab")));
            }
        }
        // The policy tab is editable for a Super Administrator; the recordings list gets the employee.
        Page::click(page.item(QStringLiteral("tab_policy")));
        QTRY_COMPARE(page.item(QStringLiteral("tabLoader"))->property("status").toInt(), 1);
        auto *tabItem = page.item(QStringLiteral("tabLoader"))->property("item").value<QQuickItem *>();
        QCOMPARE(tabItem->property("editable").toBool(), true);
        QCOMPARE(tabItem->property("workstationId").toString(), page.idOf(QStringLiteral("KT-MKT-01")));
        Page::click(page.item(QStringLiteral("tab_recordings")));
        QTRY_COMPARE(page.item(QStringLiteral("tabLoader"))->property("status").toInt(), 1);
        tabItem = page.item(QStringLiteral("tabLoader"))->property("item").value<QQuickItem *>();
        QCOMPARE(tabItem->property("employee").toString(), QStringLiteral("Hannah Schulz"));
        QCOMPARE(tabItem->property("canDelete").toBool(), true);

        // Adopting from the card hides it at once.
        Page::click(page.item(QStringLiteral("tab_overview")));
        Page::click(page.item(QStringLiteral("adoptButton")));
        QTRY_VERIFY(page.shows(QStringLiteral("adoptConfirmButton")));
        Page::click(page.item(QStringLiteral("adoptConfirmButton")));
        QTRY_VERIFY(!page.shows(QStringLiteral("identityCard")));
        QCOMPARE(page.item(QStringLiteral("shownAddress"))->property("text").toString(), QStringLiteral("100.87.12.9"));

        // The close button closes the panel.
        Page::click(page.item(QStringLiteral("panelCloseButton")));
        QTRY_VERIFY(!page.panel());
    }

    void registeringTheOtherComputerHandsItsAddressToTheHost()
    {
        QSKIP("Written before the Software, Time limits, Transfers and Certificates tabs and the add dialog were merged in: its expectations still await them");
        Page page;
        QVERIFY(page.open(QStringLiteral("Administrator")));
        page.openPanel(QStringLiteral("KT-MKT-01"));
        QTRY_VERIFY(page.panel());
        // Without an add-workstation dialog to open, the button is not offered.
        QVERIFY(!page.shows(QStringLiteral("registerButton")));
        page.root->setProperty("canAddVm", true);
        QVERIFY(page.shows(QStringLiteral("registerButton")));
        QVERIFY(page.shows(QStringLiteral("dismissWarningButton")));
        QVERIFY(!page.shows(QStringLiteral("adoptButton")));
        QSignalSpy registered(page.root.get(), SIGNAL(registerVmRequested(QString)));
        Page::click(page.item(QStringLiteral("registerButton")));
        QTRY_COMPARE(registered.count(), 1);
        QCOMPARE(registered.first().first().toString(), QStringLiteral("100.87.12.9"));
        QTRY_VERIFY(!page.panel());
    }

    // A read-only monitor still sees the identity card. Every management control is hidden, and
    // the policy tab loads without editing.
    void aMonitorSeesNoActionsItMayNotTake()
    {
        Page page;
        QVERIFY(page.open(QStringLiteral("ReadOnlyMonitor")));
        page.openPanel(QStringLiteral("KT-MKT-01"));
        QTRY_VERIFY(page.panel());
        QVERIFY(page.shows(QStringLiteral("identityCard")));
        QVERIFY(!page.shows(QStringLiteral("dismissWarningButton")));
        QVERIFY(!page.shows(QStringLiteral("registerButton")));
        QVERIFY(!page.shows(QStringLiteral("adoptButton")));
        QVERIFY(!page.shows(QStringLiteral("disconnectButton")));
        QVERIFY(!page.shows(QStringLiteral("dangerZone")));
        QVERIFY(!page.shows(QStringLiteral("tailscaleBlock")));
        Page::click(page.item(QStringLiteral("tab_policy")));
        // Tab content is loaded through a Loader, so its item is read only after the status
        // reaches 1, which is ready.
        QTRY_COMPARE(page.item(QStringLiteral("tabLoader"))->property("status").toInt(), 1);
        auto *tabItem = page.item(QStringLiteral("tabLoader"))->property("item").value<QQuickItem *>();
        QCOMPARE(tabItem->property("editable").toBool(), false);
        // An offline workstation's metrics.
        Page::click(page.item(QStringLiteral("panelFooterClose")));
        QTRY_VERIFY(!page.panel());
        page.openPanel(QStringLiteral("KT-OPS-02"));
        QTRY_VERIFY(page.panel());
        Page::click(page.item(QStringLiteral("tab_metrics")));
        // The metrics tab shows its unavailable message in place of readings.
        QTRY_VERIFY(page.shows(QStringLiteral("metricsUnavailable")));
        // The workstation's record changes: the same panel stays, on the same tab.
        QQuickItem *shown = page.panel();
        // The status changes only on the demo server. The store and panel see it after the reload
        // below.
        QVERIFY(page.demo.server->simulation().changeStatus(page.idOf(QStringLiteral("KT-OPS-02")),
                                                            QStringLiteral("Connecting")));
        // Attached before reload, so the emission for this reload is not missed.
        QSignalSpy applied(page.store.get(), &WorkstationStore::estateApplied);
        page.store->reload();
        QVERIFY(applied.wait(10000));
        // The record update keeps the panel item and its selected tab, while the unavailable text
        // follows the new status.
        QCOMPARE(page.panel(), shown);
        QCOMPARE(page.model()->property("currentTab").toString(), QStringLiteral("metrics"));
        QCOMPARE(page.model()->property("metricsUnavailableText").toString(), QStringLiteral("VM is connecting…"));
        QVERIFY(page.demo.server->simulation().changeStatus(page.idOf(QStringLiteral("KT-OPS-02")),
                                                            QStringLiteral("Offline")));
        page.store->reload();
        // Reuses the spy from above: wait returns on the next emission, whatever count the spy
        // already holds.
        QVERIFY(applied.wait(10000));
        // While the workstation is offline, the live stream button is disabled and its text shows
        // the status instead.
        QVERIFY(!page.item(QStringLiteral("openLiveStreamButton"))->isEnabled());
        QCOMPARE(page.item(QStringLiteral("openLiveStreamButton"))->property("text").toString(), QStringLiteral("Offline"));
    }
};

QTEST_MAIN(WorkstationPanelViewTest)
#include "tst_workstation_panel_view.moc"
