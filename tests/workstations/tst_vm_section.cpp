/*
 * Drives the VM section QML in a real window over a WorkstationStore that reads from a FakeEstate,
 * and checks the table, search, footer, scroll bar policy, details panel and delete confirmation.
 * Host owns everything a test needs. open() must run first: it reloads the store and waits for
 * estateApplied before loading VmSectionHost.qml with store, api and role as initial properties,
 * so the table has rows at its first layout. Lookups all go by objectName: find searches the
 * root's QObject children, child searches inside one row delegate, and visual walks the item tree.
 * init turns any warning into a failure, so each QML error or binding warning fails the test.
 */
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "fakeestate.h"

#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Links the statically built QML plugins so their modules can be imported from the qrc:/ path
// added in open().
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)

using namespace korvane;
using korvane::test::FakeEstate;

namespace {

/// The section in a window, as the frame hosts it, over a store filled from the fake estate.
struct Host {
    // Parent of the ApiClient. Members are destroyed in reverse order, so owner goes last and
    // deletes the client only after the view and store that use it are gone.
    QObject owner;
    // Must be declared before api, because api's initializer reads estate.base() and members
    // initialise in declaration order.
    FakeEstate estate;
    ApiClient *api =
        new ApiClient(*ServerSettings::fromUrl(estate.base()).settings, nullptr, nullptr, &owner);
    // Depends on api already being set, which the declaration order guarantees.
    WorkstationStore store{api};
    QQuickView view;

    // Returns false in three cases: no estateApplied within 5 s, a QML load error (each error is
    // logged first), or a window that never becomes exposed.
    bool open(const QString &role)
    {
        // The spy is connected before reload() so that the emission it triggers is recorded.
        QSignalSpy applied(&store, &WorkstationStore::estateApplied);
        store.reload();
        if (!applied.wait(5000))
            return false;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // Set before setSource so that store, api and role are present when the root object is
        // created, not assigned afterwards.
        view.setInitialProperties(
            {{"store", QVariant::fromValue(&store)}, {"api", QVariant::fromValue(api)}, {"role", role}});
        view.setSource(QUrl::fromLocalFile(QStringLiteral(KORVANE_TEST_SOURCE_DIR "/VmSectionHost.qml")));
        if (view.status() != QQuickView::Ready) {
            for (const QQmlError &error : view.errors())
                qWarning().noquote() << error.toString();
            return false;
        }
        view.show();
        return QTest::qWaitForWindowExposed(&view);
    }
    QQuickItem *root() const { return view.rootObject(); }
    template <typename T = QObject> T *find(const QString &name) const
    {
        return root()->findChild<T *>(name);
    }
    QQuickItem *table() const { return find<QQuickItem>("vmTable"); }
    // Calls the table's invokable itemAtIndex. item stays null if that index has no delegate.
    QQuickItem *row(int index) const
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(table(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                                  Q_ARG(int, index));
        return item;
    }
    static QObject *child(QObject *item, const QString &name) { return item->findChild<QObject *>(name); }
    /// Searches the visual tree: delegates of repeaters are not always QObject children.
    static QQuickItem *visual(QQuickItem *from, const QString &name)
    {
        const auto children = from->childItems();
        for (QQuickItem *item : children) {
            if (item->objectName() == name)
                return item;
            if (QQuickItem *found = visual(item, name))
                return found;
        }
        return nullptr;
    }
    // Emits the button's clicked signal through the meta-object, with no mouse events, so its
    // handlers run before this returns.
    static void click(QObject *button) { QMetaObject::invokeMethod(button, "clicked"); }
};

} // namespace

class VmSectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any view exists, so every window in the run gets the Material style and
    // the same Theme instance.
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Theme::setInstance(&m_theme);
    }
    // Applied before every test: any warning at all, including the qWarning calls in Host::open,
    // fails the current test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void theTableShowsTheStoreAndFollowsTheSearch()
    {
        Host host;
        host.estate.fill(5);
        // Index 3 is the fourth machine, so table row 3 is the one that must show the Connecting
        // state.
        host.estate.vms[3]["status"] = "Connecting";
        QVERIFY(host.open(QStringLiteral("Administrator")));
        // QTRY waits until the delegates have been populated from the store.
        QTRY_COMPARE(host.table()->property("count").toInt(), 5);
        QCOMPARE(host.find("heading")->property("text").toString(), QStringLiteral("Virtual Machines"));
        QCOMPARE(host.find("footer")->property("text").toString(),
                 QStringLiteral("Showing 5 of 5 virtual machines"));
        QVERIFY(!host.find<QQuickItem>("emptyRow")->isVisible());

        // Only connected workstations can be viewed; a connecting one says so.
        QObject *view0 = Host::child(host.row(0), "viewButton");
        QVERIFY(view0->property("enabled").toBool());
        QObject *view3 = Host::child(host.row(3), "viewButton");
        QVERIFY(!view3->property("enabled").toBool());
        QCOMPARE(view3->property("text").toString(), QStringLiteral("Connecting"));
        // The Administrator role does not get the delete action.
        QVERIFY(!Host::child(host.row(0), "deleteButton")->property("visible").toBool());

        // The signal is declared in QML, so the spy has to use the string SIGNAL form. Its
        // arguments are the id, the name and the employee.
        QSignalSpy stream(host.root(), SIGNAL(openStreamRequested(QString, QString, QString)));
        Host::click(view0);
        QCOMPARE(stream.count(), 1);
        QCOMPARE(stream.first(), (QList<QVariant>{"vm-1", "WS-1", "Employee 1"}));

        // Matching ignores case: "employee 2" selects the row "Employee 2", and the heading gains
        // a result count.
        host.root()->setProperty("searchText", "employee 2");
        QTRY_COMPARE(host.table()->property("count").toInt(), 1);
        QCOMPARE(host.find("heading")->property("text").toString(),
                 QStringLiteral("Virtual Machines — 1 result"));
        host.root()->setProperty("searchText", "nobody");
        QTRY_COMPARE(host.table()->property("count").toInt(), 0);
        QTRY_VERIFY(host.find<QQuickItem>("emptyRow")->isVisible());
        QCOMPARE(host.find("emptyRow")->property("text").toString(),
                 QStringLiteral("No VMs match the current filter"));
    }

    // In the default window the columns do not all fit: the horizontal bar then stays on screen, so the
    // cut columns are plainly reachable. "Add VM" shows when the add dialog may be opened.
    void aTableWiderThanItsViewKeepsItsBarVisible()
    {
        Host host;
        host.estate.fill(3);
        QVERIFY(host.open(QStringLiteral("SuperAdministrator")));
        auto *bar = host.find("tableHorizontalBar");
        QVERIFY(bar);
        // These values follow the QtQuick Controls ScrollBar policy enum.
        constexpr int AsNeeded = 0, AlwaysOn = 2;
        host.root()->setProperty("width", 1144); // a 1440 px window beside the sidebar
        QTRY_COMPARE(bar->property("policy").toInt(), AlwaysOn);
        host.root()->setProperty("width", 2000);
        QTRY_COMPARE(bar->property("policy").toInt(), AsNeeded);

        // The add dialog exists: a Super Administrator signed in sees "Add VM"; without it, nobody does.
        QVERIFY(host.find<QQuickItem>("addVmButton")->isVisible());
        // Setting canAddVm on the root overrides the role, and the button hides at once.
        host.root()->setProperty("canAddVm", false);
        QVERIFY(!host.find<QQuickItem>("addVmButton")->isVisible());
    }

    void detailsToggleThePanel()
    {
        Host host;
        host.estate.fill(3);
        QVERIFY(host.open(QStringLiteral("Administrator")));
        QTRY_COMPARE(host.table()->property("count").toInt(), 3);
        // The panel does not exist until Details is clicked, so visual() returns null here.
        QVERIFY(!Host::visual(host.root(), "workstationPanel"));
        Host::click(Host::child(host.row(1), "detailsButton"));
        QTRY_VERIFY(Host::visual(host.root(), "workstationPanel"));
        auto *panel = Host::visual(host.root(), "workstationPanel");
        QVERIFY(panel->isVisible());
        auto *model = panel->property("model").value<QObject *>();
        QCOMPARE(model->property("record").toMap().value("vm").toString(), QStringLiteral("WS-2"));
        // Every tab opens without a warning; the panel's own tabs show, others load or say they are missing.
        for (const char *tab : {"metrics", "activity", "software", "certificates", "overview"}) {
            Host::click(Host::visual(panel, QStringLiteral("tab_") + QLatin1String(tab)));
            QTRY_COMPARE(model->property("currentTab").toString(), QLatin1String(tab));
        }
        QVERIFY(Host::visual(panel, "overviewTab")->isVisible());
        // An Administrator sees no Super Administrator blocks.
        QVERIFY(!Host::visual(panel, "disconnectButton")->isVisible());
        QVERIFY(!Host::visual(panel, "dangerZone")->isVisible());
        // Close closes it; "Details" on another row opens a fresh one.
        Host::click(Host::visual(panel, "panelFooterClose"));
        QTRY_VERIFY(!Host::visual(host.root(), "workstationPanel"));
        Host::click(Host::child(host.row(2), "detailsButton"));
        QTRY_VERIFY(Host::visual(host.root(), "workstationPanel"));
        // A new panel model starts on the overview tab for the row it was opened from (row 2 is
        // WS-3). Clicking Details on that same row a second time closes the panel.
        QObject *fresh = Host::visual(host.root(), "workstationPanel")->property("model").value<QObject *>();
        QCOMPARE(fresh->property("currentTab").toString(), QStringLiteral("overview"));
        QCOMPARE(fresh->property("record").toMap().value("vm").toString(), QStringLiteral("WS-3"));
        Host::click(Host::child(host.row(2), "detailsButton"));
        QTRY_VERIFY(!Host::visual(host.root(), "workstationPanel"));
    }

    void aSuperAdministratorDeletesThroughTheConfirmation()
    {
        Host host;
        host.estate.fill(2);
        // The first delete answers 409 with a message. The dialog must stay open, show that
        // message, and leave the table at 2 rows.
        host.estate.deleteStatus = 409;
        host.estate.deleteBody = R"({"message":"Delete the employee account first."})";
        QVERIFY(host.open(QStringLiteral("SuperAdministrator")));
        QTRY_COMPARE(host.table()->property("count").toInt(), 2);

        QObject *deleteButton = Host::child(host.row(0), "deleteButton");
        QVERIFY(deleteButton->property("visible").toBool());
        Host::click(deleteButton);
        QObject *dialog = host.find("deleteDialog");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(dialog->property("explanation")
                    .toString()
                    .startsWith(QStringLiteral("WS-1 · VM-0001 · Employee 1\n\n")));
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Delete machine"));

        QMetaObject::invokeMethod(dialog, "confirm");
        QTRY_COMPARE(dialog->property("failureMessage").toString(),
                     QStringLiteral("Delete the employee account first."));
        QVERIFY(dialog->property("opened").toBool());
        QCOMPARE(host.table()->property("count").toInt(), 2);

        // The second confirm succeeds with 204. The dialog closes, the row goes, and both attempts
        // appear in deletedPaths with the same path.
        host.estate.deleteStatus = 204;
        host.estate.deleteBody.clear();
        QMetaObject::invokeMethod(dialog, "confirm");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(host.table()->property("count").toInt(), 1);
        QCOMPARE(host.estate.deletedPaths, (QStringList{"/api/vms/vm-1", "/api/vms/vm-1"}));
    }

private:
    // Lives as long as the test object. It is installed once in initTestCase for every view.
    Theme m_theme{nullptr, false};
};

// Creates a GUI application object, which QQuickView windows need.
QTEST_MAIN(VmSectionTest)
#include "tst_vm_section.moc"
