// The Live Monitoring section and the stream window offscreen in the Material style, over the demo
// estate; any QML warning fails a test. No tile starts viewing here: media is tested elsewhere.

#include "console/core/windowcontext.h"
#include "console/live/livemonitoringmodel.h"
#include "console/ui/theme.h"
#include "demo/viewing/viewingservice.h"
#include "demo/simulation.h"
#include "tests/integration/demofixture.h"
#include "tests/live/scriptedagent.h"

#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QPointer>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The QML modules are linked in statically, so their plugins are imported here for the engine to
// resolve the section's and stream window's types.
Q_IMPORT_QML_PLUGIN(KorvaneTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_LivePlugin)

using namespace korvane;

namespace {

// Each test gets one Host. It holds a signed-in demo server and a console window context over
// throwaway settings. Its view loads either the Live section or the stream window, with the root
// properties set before creation.
struct Host {
    test::DemoFixture demo;
    std::unique_ptr<ApiClient> api = demo.client();
    QTemporaryDir dir;
    // The settings file lives in a temporary directory that is removed with the Host, so each test
    // starts with no saved tabs.
    LocalSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    WindowStore windowStore;
    // These are built in the constructor because the location depends on the address argument and
    // the context on the location.
    std::unique_ptr<WindowLocation> location;
    std::unique_ptr<WindowContext> context;
    std::unique_ptr<WorkstationStore> store;
    QQuickView view;

    explicit Host(const QString &address = QStringLiteral("korvaneteam://app/live"))
    {
        // Every later request carries the administrator's session; a failed sign-in aborts the
        // whole run, not just one test.
        if (!test::DemoFixture::signIn(*api, demo.settings.administrator))
            qFatal("sign-in failed");
        // The address decides what the window shows. The default opens the Live section; a
        // view=stream query opens the stream window for the workstation it names.
        location = std::make_unique<WindowLocation>(QUrl(address));
        context = std::make_unique<WindowContext>(location.get(), &windowStore, &settings, nullptr);
        // This makes the modules compiled into qrc:/ importable by the loaded QML.
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // The root object follows the view's size, so the layout is always measured at 1280x800.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 800);
    }

    QString vmId(const QString &name)
    {
        for (qsizetype i = 0; i < demo.server->estate().size(); ++i) {
            if (demo.server->estate().at(i).name == name)
                return demo.server->estate().at(i).id;
        }
        // An unknown name gives an empty id rather than aborting; callers pass names from the demo
        // estate.
        return {};
    }

    bool load(const QString &file, const QVariantMap &properties)
    {
        // The properties must be set before setSource so that the root object is created with them
        // already in place.
        view.setInitialProperties(properties);
        view.setSource(QUrl(QStringLiteral("qrc:/KorvaneTeam/Live/") + file));
        // Load errors are printed as warnings; with init's failOnWarning in force, printing them
        // also fails the test.
        if (view.status() != QQuickView::Ready) {
            for (const QQmlError &error : view.errors())
                qWarning().noquote() << error.toString();
            return false;
        }
        view.show();
        // This returns only once the window is exposed, so the item lookups that follow run
        // against a shown window.
        return QTest::qWaitForWindowExposed(&view);
    }

    bool openSection()
    {
        // The store is created and started here, and the section is given it only once its
        // workstation list has loaded. If loading takes more than ten seconds, the QML is never
        // loaded and the call returns false.
        store = std::make_unique<WorkstationStore>(api.get());
        store->start();
        if (!QTest::qWaitFor([this] { return store->loaded(); }, 10000))
            return false;
        return load(QStringLiteral("LiveMonitoringSection.qml"),
                    {{"api", QVariant::fromValue(api.get())},
                     {"store", QVariant::fromValue(store.get())},
                     {"context", QVariant::fromValue(context.get())}});
    }

    live::LiveMonitoringModel *model() const
    {
        // This reads the model that the section's root exposes as its "model" property, so it is
        // only usable after a successful openSection.
        return view.rootObject()->property("model").value<live::LiveMonitoringModel *>();
    }

    /// Visible items showing exactly this text.
    int shown(const QString &text) const
    {
        // Counts items whose text matches exactly and that are on screen, meaning neither they nor
        // any ancestor are hidden or fully transparent.
        int found = 0;
        for (QQuickItem *item : allItems(view.rootObject())) {
            if (item->property("text").toString() != text || !visibleUpwards(item))
                continue;
            // A control and the label inside it are one text on the screen.
            bool inner = false;
            // If any ancestor carries the same text, this item is the label inside that control
            // and is skipped. For example, a "Retry" button and its label both match, but they
            // count as 1.
            for (QQuickItem *up = item->parentItem(); up && !inner; up = up->parentItem())
                inner = up->property("text").toString() == text;
            found += inner ? 0 : 1;
        }
        return found;
    }
    /// Every item on the screen: delegates are items of the scene, not QObject children.
    static QList<QQuickItem *> allItems(QQuickItem *root)
    {
        // The list grows while it is read, so every appended child is visited in turn; indexing
        // rather than iterating stays valid as the list reallocates.
        QList<QQuickItem *> items{root};
        for (qsizetype i = 0; i < items.size(); ++i)
            items += items.at(i)->childItems();
        return items;
    }
    static bool visibleUpwards(QQuickItem *item)
    {
        // A single hidden or zero-opacity ancestor anywhere up the chain is enough to make the
        // item count as off screen.
        for (; item; item = item->parentItem()) {
            if (!item->isVisible() || item->opacity() == 0)
                return false;
        }
        return true;
    }
};

} // namespace

class LiveViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The style has to be chosen before any QML that imports the Controls is loaded, so it is
        // set once for all tests.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // The theme is a member of the test object, so the global instance outlives every Host and
        // view created in the tests.
        Theme::setInstance(&m_theme);
    }
    // Any warning during a test fails it, QML binding errors included; a test excuses an expected
    // warning with ignoreMessage.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void gridShowsConnectedFirstAndPages()
    {
        Host host;
        QVERIFY(host.openSection());
        QCOMPARE(host.shown(QStringLiteral("Live Monitoring")), 1);
        // The administrator's organisation has six connected workstations; the first page shows five,
        // each offering "Start viewing" and naming whom it notifies.
        QTRY_COMPARE(host.shown(QStringLiteral("Start viewing")), 5);
        QCOMPARE(host.shown(QStringLiteral("Notifies Aisha Rahman")), 1);
        QCOMPARE(host.shown(QStringLiteral("1–5 of 12")), 1);
        QCOMPARE(host.shown(QStringLiteral("Equal grid")), 1);
        QCOMPARE(host.model()->layout(), QStringLiteral("featured"));

        // There are six connected workstations and five on the first page, so the second page
        // holds the sixth and shows a single "Start viewing".
        host.model()->nextPage();
        QTRY_COMPARE(host.shown(QStringLiteral("6–10 of 12")), 1);
        QTRY_COMPARE(host.shown(QStringLiteral("Start viewing")), 1);
        QCOMPARE(host.shown(QStringLiteral("Offline")), 2); // the badge and the placeholder of KT-OPS-02

        // At four per page, the range reads 1–4 and the "Equal grid" text is no longer shown.
        host.model()->setPageSize(4);
        QTRY_COMPARE(host.shown(QStringLiteral("1–4 of 12")), 1);
        QCOMPARE(host.shown(QStringLiteral("Equal grid")), 0);
        QCOMPARE(host.shown(QStringLiteral("VIEW ONLY")), 4);
    }

    // Two tiles view while a third workstation on the page disconnects and reconnects: the page
    // reorders around them, and both keep their tile and their session (no second ticket, no stop).
    void viewingTilesSurviveAStatusFlip()
    {
        Host host;
        auto script = std::make_shared<test::ScriptedAgent::Script>();
        // Scripted agents stand in for the demo's media peers, so tiles open sessions with no real
        // stream; script->made counts the peers created.
        host.demo.server->viewing().setPeerFactory(test::ScriptedAgent::factory(script));
        QVERIFY(host.openSection());
        QTRY_COMPARE(host.shown(QStringLiteral("Start viewing")), 5);
        const QStringList page = host.model()->pageIds();
        // A tile is recognised as an item with this vmId that also exposes a "viewing" property.
        const auto tileOf = [&host](const QString &vmId) -> QQuickItem * {
            for (QQuickItem *item : Host::allItems(host.view.rootObject())) {
                if (item->property("vmId").toString() == vmId && item->property("viewing").isValid())
                    return item;
            }
            return nullptr;
        };
        // The first and fourth tiles are watched; the second one, between them, is the one that
        // flips status.
        const QStringList watched{page.at(0), page.at(3)};
        // A QPointer turns null if its tile is destroyed, which lets the later check tell a kept
        // tile from a rebuilt one.
        QList<QPointer<QQuickItem>> tiles;
        for (const QString &vmId : watched) {
            tiles << tileOf(vmId);
            QVERIFY(tiles.last());
            // Starting a tile logs this warning, so each of the two starts needs its own excuse to
            // get past failOnWarning.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
            tiles.last()->setProperty("viewing", true);
        }
        const auto sessions = [&host](const QString &vmId) {
            return host.demo.server->viewing().sessionsOf(vmId).size();
        };
        for (const QString &vmId : watched)
            QTRY_COMPARE(sessions(vmId), 1);
        QTRY_COMPARE(script->made, 2);

        const QString flipped = page.at(1);
        // Waiting until the store reports "live" makes sure the status change below reaches it as
        // an event.
        QTRY_COMPARE(host.store->liveStatusText(), QStringLiteral("live")); // status events reach the store
        QVERIFY(host.demo.server->simulation().changeStatus(flipped, QStringLiteral("Offline")));
        // Going offline removes the workstation from the page, and coming back online restores it,
        // reordering the tiles around the two that are viewing.
        QTRY_VERIFY(!host.model()->pageIds().contains(flipped));
        QVERIFY(host.demo.server->simulation().changeStatus(flipped, QStringLiteral("Online")));
        QTRY_VERIFY(host.model()->pageIds().contains(flipped));
        // A short pause gives any late teardown or new ticket time to show before the checks run.
        QTest::qWait(200);

        for (int i = 0; i < watched.size(); ++i) {
            QVERIFY2(tiles.at(i), "the tile was destroyed");
            // The same pointer as before means the tile object itself was kept, not recreated for
            // the same vmId.
            QCOMPARE(tiles.at(i), QPointer<QQuickItem>(tileOf(watched.at(i))));
            QVERIFY(tiles.at(i)->property("viewing").toBool());
            QCOMPARE(sessions(watched.at(i)), 1);
        }
        // An empty stop list shows that neither session was ended by the reorder.
        QVERIFY(host.demo.server->viewing().stops().isEmpty());
    }

    void tabsOpenAndClose()
    {
        Host host;
        QVERIFY(host.openSection());
        host.model()->setMode(QStringLiteral("tabs"));
        QTRY_COMPARE(host.shown(QStringLiteral("No VMs open")), 1);
        QCOMPARE(host.shown(QStringLiteral("Open VM")), 1);
        host.model()->openTab(host.vmId(QStringLiteral("KT-ENG-02")));
        QTRY_COMPARE(host.shown(QStringLiteral("No VMs open")), 0);
        QCOMPARE(host.shown(QStringLiteral("Start viewing")), 1);
        QVERIFY(host.shown(QStringLiteral("KT-ENG-02")) >= 2); // the tab and the large tile
        // Open tabs are saved as a JSON array of ids, so this one tab is stored as ["<id>"].
        QCOMPARE(host.settings.value(LocalSettings::LiveOpenTabs),
                 QStringLiteral("[\"%1\"]").arg(host.vmId(QStringLiteral("KT-ENG-02"))));

        // The tab's status dot follows a status change of its workstation.
        const QString vm = host.vmId(QStringLiteral("KT-ENG-02"));
        // The tab is taken to be the item whose record carries this id and whose vmId property is
        // null or absent; the large tile does carry a vmId.
        const auto tabStatus = [&host, &vm] {
            for (QQuickItem *item : Host::allItems(host.view.rootObject())) {
                const QVariantMap record = item->property("record").toMap();
                if (record.value(QStringLiteral("id")).toString() == vm && item->property("vmId").isNull())
                    return record.value(QStringLiteral("status")).toString();
            }
            return QString();
        };
        QCOMPARE(tabStatus(), QStringLiteral("connected"));
        QTRY_COMPARE(host.store->liveStatusText(), QStringLiteral("live")); // status events reach the store
        QVERIFY(host.demo.server->simulation().changeStatus(vm, QStringLiteral("Offline")));
        // The store's record turns offline first, and the tab's dot then follows that record.
        QTRY_COMPARE(host.store->get(vm).value(QStringLiteral("status")).toString(), QStringLiteral("offline"));
        QTRY_COMPARE(tabStatus(), QStringLiteral("offline"));
    }

    void streamWindowRefused()
    {
        // A separate Host is built only to look up the id, because the real Host needs the id in
        // its address before it is constructed.
        Host probe; // only for the ids
        const QString vm = probe.vmId(QStringLiteral("KT-ENG-01"));
        Host host(QStringLiteral("korvaneteam://app/live?view=stream&vmId=%1&vmName=KT-ENG-01&employee=Aisha%20Rahman")
                      .arg(vm));
        // Tickets are refused before the window loads, so the window's very first ticket request
        // is the one refused.
        host.demo.server->viewing().setTicketsRefused(vm, true);
        QVERIFY(host.load(QStringLiteral("StreamWindowRoot.qml"),
                          {{"api", QVariant::fromValue(host.api.get())},
                           {"context", QVariant::fromValue(host.context.get())}}));
        QTRY_COMPARE(host.shown(QStringLiteral("Not authorized")), 1);
        QCOMPARE(host.shown(QStringLiteral("The agent on this VM refused the viewing session.")), 1);
        QCOMPARE(host.shown(QStringLiteral("Retry")), 1);
        QCOMPARE(host.shown(QStringLiteral("Not connected")), 1);
        QCOMPARE(host.shown(QStringLiteral("Aisha Rahman")), 1);
        QCOMPARE(host.shown(QStringLiteral("Exit Stream")), 1);

        // The control bar, once faded out, takes no clicks.
        auto *bar = host.view.rootObject()->findChild<QQuickItem *>(QStringLiteral("controlBar"));
        // The bar is found by its objectName, so that name must stay on the control bar item.
        QVERIFY(bar);
        QVERIFY(bar->isEnabled());
        host.view.rootObject()->setProperty("controlsShown", false);
        QVERIFY(!bar->isEnabled());
    }

    // Exit Stream stops the session as "Explicit" and returns to the section the stream was opened
    // from; hiding the window (closed to the tray) stops it as "Closed" and returns there too.
    void streamWindowLeaves_data()
    {
        // Each row leaves the stream window a different way: false calls exitStream on the root,
        // while true hides the view.
        QTest::addColumn<bool>("hide");
        QTest::newRow("Exit Stream") << false;
        QTest::newRow("window hidden") << true;
    }
    void streamWindowLeaves()
    {
        QFETCH(bool, hide);
        Host probe; // only for the ids
        const QString vm = probe.vmId(QStringLiteral("KT-ENG-02"));
        Host host(QStringLiteral("korvaneteam://app/live?view=stream&vmId=%1&vmName=KT-ENG-02").arg(vm));
        auto script = std::make_shared<test::ScriptedAgent::Script>();
        host.demo.server->viewing().setPeerFactory(test::ScriptedAgent::factory(script));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        QVERIFY(host.load(QStringLiteral("StreamWindowRoot.qml"),
                          {{"api", QVariant::fromValue(host.api.get())},
                           {"context", QVariant::fromValue(host.context.get())}}));
        // Waiting until one agent has been made ensures a session exists for the leaving to stop.
        QTRY_COMPARE(script->made, 1);
        if (hide)
            host.view.hide();
        else
            QMetaObject::invokeMethod(host.view.rootObject(), "exitStream");
        // Exactly one stop is expected, and its reason depends on how the window was left.
        QTRY_COMPARE(host.demo.server->viewing().stops().size(), 1);
        QCOMPARE(host.demo.server->viewing().stops().first().reason,
                 hide ? QStringLiteral("Closed") : QStringLiteral("Explicit"));
        // Either way the window returns to /live with no view query, which is the section itself.
        QCOMPARE(host.location->path(), QStringLiteral("/live"));
        QVERIFY(host.location->queryValue(QStringLiteral("view")).isEmpty());
    }

    void streamWindowWithoutWorkstation()
    {
        Host host(QStringLiteral("korvaneteam://app/live?view=stream"));
        QVERIFY(host.load(QStringLiteral("StreamWindowRoot.qml"),
                          {{"api", QVariant::fromValue(host.api.get())},
                           {"context", QVariant::fromValue(host.context.get())}}));
        QCOMPARE(host.shown(QStringLiteral("No VM specified for this view.")), 1);
        // Without a workstation there is no Exit control and no session to stop.
        QCOMPARE(host.shown(QStringLiteral("Exit Stream")), 0);
        QVERIFY(host.demo.server->viewing().stops().isEmpty());
    }

private:
    Theme m_theme{nullptr, false};
};

// QTEST_MAIN gives the test a GUI application, which the QQuickView needs.
QTEST_MAIN(LiveViewsTest)
#include "tst_live_views.moc"
