/*
 * Drives the signed-in console frame offscreen against a demo server. It checks each role's
 * visible sections and starting address, the workstation store the frame owns and discards at
 * sign-out, and agent changes pushed into table rows. It also covers the live-status banners, a
 * refused refresh returning to sign-in, each section page loading, the shared capability set,
 * fault texts, window visibility and the narrow-layout drawer. SignedInConsole builds the frame
 * page for one login and address and exposes the frame view-model. ConsolePage builds the root
 * page, sign-in screen or frame, for a client already signed in. collectTexts and rowTexts read
 * what is visible on screen.
 */
#include "console/access/sectionaccess.h"
#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/frame/consolesession.h"
#include "console/frame/frameviewmodel.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "demo/accessapi.h"
#include "demo/router.h"
#include "tests/integration/demofixture.h"

#include <QElapsedTimer>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AuthPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_FramePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_PortalPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_PoliciesPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_RetentionPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_DnsFilterPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AnalyticsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_EmployeesPlugin)

using namespace korvane;

namespace {

// Maps a data-row name to a seeded login. Any other name, including "super", gets the super
// administrator.
demo::SeededLogin loginOf(const demo::DemoSettings &settings, const QString &who)
{
    if (who == QLatin1String("administrator"))
        return settings.administrator;
    if (who == QLatin1String("monitor"))
        return settings.monitor;
    if (who == QLatin1String("restricted"))
        return settings.restricted;
    return settings.superAdministrator;
}

/// Builds a page of the Frame module at 1280×800 inside `window`; nothing (after a warning) when it fails.
std::unique_ptr<QObject> createPage(QQmlEngine &engine, QQuickWindow &window, const QString &file,
                                    QVariantMap properties)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/KorvaneTeam/Frame/") + file));
    // Width and height go in with the initial properties, so the page has its size from creation.
    properties.insert(QStringLiteral("width"), 1280);
    properties.insert(QStringLiteral("height"), 800);
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    if (!root) {
        // The component's errors are logged as a warning and an empty pointer is returned. The
        // structs leave root unset and the tests fail on their own checks.
        qWarning("%s", qPrintable(component.errorString()));
        return root;
    }
    // Parenting into the window's content item places the page in that window's scene.
    qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
    return root;
}

/// The signed-in console page offscreen, for one administrator, starting at one address.
struct SignedInConsole {
    // Members are constructed in declaration order: settings needs dir, theme and context need
    // settings, and context needs location and windowStore. Reordering them would pass
    // unconstructed objects.
    QTemporaryDir dir;
    LocalSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    Theme theme{&settings, false};
    WindowLocation location;
    WindowStore windowStore;
    WindowContext context{&location, &windowStore, &settings, nullptr};
    std::unique_ptr<ApiClient> api;
    ConsoleSession session;
    QQmlEngine engine;
    QQuickWindow window; // the navigation drawer opens in a window
    std::unique_ptr<QObject> root;
    FrameViewModel *frame = nullptr;

    // If sign-in fails, the constructor returns early with root and frame null. Every test checks
    // this through QVERIFY(console.frame).
    SignedInConsole(const test::DemoFixture &demo, const demo::SeededLogin &login, const QString &path)
        : location(QUrl(QStringLiteral("korvaneteam://app") + path)), api(demo.client())
    {
        Theme::setInstance(&theme);
        if (!test::DemoFixture::signIn(*api, login))
            return;
        // The session gets the client and is marked signed in before the page is built, so the
        // frame receives an already signed-in session.
        session.setApi(api.get());
        session.adminSignedIn();
        root = createPage(engine, window, QStringLiteral("ConsoleFrame.qml"),
                          {{"session", QVariant::fromValue(&session)},
                           {"context", QVariant::fromValue(&context)},
                           {"api", QVariant::fromValue(api.get())}});
        if (root)
            frame = qvariant_cast<FrameViewModel *>(root->property("frame"));
    }

    QStringList visibleIds() const
    {
        QStringList ids;
        // Each section is a map with an "id" key. The ids keep their order, and the tests compare
        // them against ordered lists.
        for (const QVariant &section : frame->visibleSections())
            ids << section.toMap().value(QStringLiteral("id")).toString();
        return ids;
    }

    // Searches only below root, so popups placed elsewhere by the window are not found here.
    QObject *find(const char *name) const { return root->findChild<QObject *>(QString::fromLatin1(name)); }

    /// The user picks a section in the sidebar.
    void choose(const QString &id)
    {
        // Evaluates chooseSection in the root's QML context, with the id pasted into the
        // expression; for example "employees" gives chooseSection('employees').
        QQmlExpression expression(qmlContext(root.get()), root.get(), QStringLiteral("chooseSection('%1')").arg(id));
        expression.evaluate();
    }
};


/// Every visible text item under `item`, depth first.
void collectTexts(QQuickItem *item, QStringList &texts)
{
    // A hidden item stops the descent, so nothing below an invisible item is ever collected.
    if (!item || !item->isVisible())
        return;
    const QVariant text = item->property("text");
    // Items without a text property give an invalid variant, and they are skipped like empty
    // texts.
    if (text.isValid() && !text.toString().isEmpty())
        texts << text.toString();
    for (QQuickItem *child : item->childItems())
        collectTexts(child, texts);
}

/// The texts of the table row whose texts include `name` (a workstation's unique name), or nothing
/// while no row shows it.
QStringList rowTexts(QQuickItem *table, const QString &name)
{
    // The rows are the children of the table's contentItem. Without a table or contentItem, no row
    // is shown.
    auto *content = table ? qvariant_cast<QQuickItem *>(table->property("contentItem")) : nullptr;
    if (!content)
        return {};
    for (QQuickItem *row : content->childItems()) {
        QStringList texts;
        collectTexts(row, texts);
        // Matches a whole text exactly, not a substring, so one workstation name cannot match
        // another that contains it.
        if (texts.contains(name))
            return texts;
    }
    return {};
}

/// The whole console page (sign-in screen or frame) for a client whose sign-in is already known.
struct ConsolePage {
    // Same construction order as SignedInConsole: settings depends on dir, and theme and context
    // depend on settings.
    QTemporaryDir dir;
    LocalSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    Theme theme{&settings, false};
    WindowLocation location{QUrl(QStringLiteral("korvaneteam://app/vms"))};
    WindowStore windowStore;
    WindowContext context{&location, &windowStore, &settings, nullptr};
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    MemorySecretStore secrets;
    std::unique_ptr<ApiClient> api;

    /// Signs in as `login` first, as an earlier run of the program would have.
    ConsolePage(const test::DemoFixture &demo, const demo::SeededLogin &login)
        : api(std::make_unique<ApiClient>(demo.serverSettings(), &settings, &secrets))
    {
        Theme::setInstance(&theme);
        if (!test::DemoFixture::signIn(*api, login))
            return;
        api->markHadSession();
        root = createPage(engine, window, QStringLiteral("ConsoleRoot.qml"),
                          {{"context", QVariant::fromValue(&context)}, {"api", QVariant::fromValue(api.get())}});
    }

    QStringList texts() const
    {
        QStringList all;
        collectTexts(qobject_cast<QQuickItem *>(root.get()), all);
        return all;
    }
    // Found by type under root. It is null once the root shows the sign-in screen, which the
    // refresh test checks.
    FrameViewModel *frame() const { return root->findChild<FrameViewModel *>(); }
};

} // namespace

class TestFrameDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the login, the starting address, the expected visible section ids in order,
    // the section shown, and the address afterwards.
    void eachAdministratorSeesTheirSections_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("address");
        QTest::newRow("super administrator")
            << "super" << "/korvanedns"
            << QStringList{"dashboard", "live", "vms", "employees", "messages", "recordings", "screenshots",
                           "security", "logs", "analytics", "admins", "policies", "korvanedns", "settings"}
            << "korvanedns" << "/korvanedns";
        QTest::newRow("administrator")
            << "administrator" << "/live"
            << QStringList{"dashboard", "live", "employees", "recordings", "screenshots", "logs", "analytics",
                           "policies", "korvanedns"}
            << "live" << "/live";
        // Starting at "/", a monitor lands on its first visible section, employees, and the
        // address follows.
        QTest::newRow("monitor sent to its first section")
            << "monitor" << "/"
            << QStringList{"employees", "recordings", "screenshots", "logs", "analytics"} << "employees"
            << "/employees";
        // This login has no live section, so asking for /live shows the dashboard and rewrites the
        // address to "/".
        QTest::newRow("live monitoring set to none")
            << "restricted" << "/live"
            << QStringList{"dashboard", "employees", "recordings", "screenshots", "logs", "analytics", "policies",
                           "korvanedns"}
            << "dashboard" << "/";
    }

    void eachAdministratorSeesTheirSections()
    {
        QFETCH(QString, who);
        QFETCH(QString, start);
        QFETCH(QStringList, sections);
        QFETCH(QString, shown);
        QFETCH(QString, address);
        test::DemoFixture demo;
        SignedInConsole console(demo, loginOf(demo.settings, who), start);
        QVERIFY(console.frame);

        // The section list arrives only after the sign-in reads, hence a longer wait than QTRY's
        // default.
        QTRY_COMPARE_WITH_TIMEOUT(console.visibleIds(), sections, 10000);
        QTRY_COMPARE(console.frame->currentSection(), shown);
        QCOMPARE(console.location.path(), address);
        QTRY_COMPARE(console.find("sectionList")->property("count").toInt(), int(sections.size()));
        // The title shows the frame's current label.
        QCOMPARE(console.find("sectionTitle")->property("text").toString(), console.frame->currentLabel());
    }

    void theFrameReadsTheEstateAndForgetsItAtSignOut()
    {
        test::DemoFixture demo;
        SignedInConsole console(demo, demo.settings.superAdministrator, "/vms");
        QVERIFY(console.frame);

        // A QPointer turns null when the store is destroyed, which lets the test see it discarded
        // after sign-out.
        QPointer<WorkstationStore> store = console.frame->store();
        QVERIFY(store);
        QTRY_VERIFY_WITH_TIMEOUT(store->count() > 0, 10000);
        QTRY_VERIFY(!console.frame->lockedOutIds().isEmpty());
        QTRY_VERIFY(!console.frame->maintenanceIds().isEmpty());
        QTRY_VERIFY(console.frame->postureKnown());
        QVERIFY(console.frame->totalCount() > 0);
        QVERIFY(console.frame->dnsFilteringEnabled());
        auto *sectionView = qobject_cast<QQuickItem *>(console.find("sectionView"));
        QVERIFY(sectionView);
        // The section page receives the same locked-out ids the frame holds.
        QTRY_COMPARE(sectionView->property("item").value<QObject *>()->property("lockedOutIds").toStringList(),
                     console.frame->lockedOutIds());

        console.session.signOut();
        QTRY_VERIFY_WITH_TIMEOUT(!console.frame->signedIn(), 10000);
        QVERIFY(!console.frame->store());
        QTRY_VERIFY(!store); // discarded with everything it held
        QVERIFY(console.frame->lockedOut().isEmpty());
        QVERIFY(console.frame->maintenance().isEmpty());
        QVERIFY(console.frame->pendingInstalls().isEmpty());
        QVERIFY(console.frame->pendingFileTransfers().isEmpty());
        QVERIFY(!console.frame->postureKnown());
        QVERIFY(!console.frame->dnsFilteringEnabled());
        QVERIFY(console.frame->access()->allowedSections().isEmpty());

        // A poll asked for after sign-out reads nothing.
        test::CallLog calls(*console.api);
        console.frame->poll();
        QTest::qWait(200);
        QVERIFY(calls.paths.isEmpty());
    }

    void anAgentsChangeReachesItsTableRow()
    {
        test::DemoFixture demo;
        SignedInConsole console(demo, demo.settings.superAdministrator, "/vms");
        QVERIFY(console.frame);
        WorkstationStore *store = console.frame->store();
        // Waits for rows and a live hub connection both, so the pushed change below cannot arrive
        // before the subscription.
        QTRY_VERIFY_WITH_TIMEOUT(store->count() > 0 && store->liveStatusText() == QLatin1String("live"), 10000);

        auto *table = qobject_cast<QQuickItem *>(console.find("vmTable"));
        QVERIFY(table);
        const QString id = store->data(store->index(0), WorkstationStore::IdRole).toString();
        const QString name = store->data(store->index(0), WorkstationStore::VmRole).toString();
        // Rows are laid out when the window draws.
        console.window.resize(1280, 800);
        console.window.show();
        QTRY_VERIFY(!rowTexts(table, name).isEmpty());
        // If the row shows "Offline", the agent is pushed Online and the row must read
        // "Connected". Otherwise it is pushed Offline and the row must read "Offline".
        const bool offline = rowTexts(table, name).contains(QStringLiteral("Offline"));
        const QString next = offline ? QStringLiteral("Online") : QStringLiteral("Offline");
        const QString shown = offline ? QStringLiteral("Connected") : QStringLiteral("Offline");

        QElapsedTimer pushed;
        pushed.start();
        QVERIFY(demo.server->simulation().changeStatus(id, next));
        QTRY_VERIFY(rowTexts(table, name).contains(shown));
        // The delay is only logged, never asserted.
        qInfo("status change shown in its row after %lld ms", pushed.elapsed());
    }

    void liveStatusBannersFollowTheHubConnection()
    {
        test::DemoFixture demo;
        SignedInConsole console(demo, demo.settings.superAdministrator, "/vms");
        QVERIFY(console.frame);
        WorkstationStore *store = console.frame->store();
        QTRY_COMPARE_WITH_TIMEOUT(store->liveStatusText(), QStringLiteral("live"), 10000);

        // Retries after 0, 100, 500 and 1500 ms instead of 0, 2, 10 and 30 s.
        HubTimings quick;
        quick.timeScale = 0.05;
        console.frame->setHubTimings(quick);
        // Reconnects with the quick timings in place, then waits until live again before breaking
        // the connection.
        store->reconnectLiveStatus();
        QTRY_COMPARE_WITH_TIMEOUT(store->liveStatusText(), QStringLiteral("live"), 10000);

        auto *reconnecting = qobject_cast<QQuickItem *>(console.find("reconnectingBanner"));
        auto *down = qobject_cast<QQuickItem *>(console.find("downBanner"));
        QVERIFY(reconnecting && down);
        QVERIFY(!reconnecting->isVisible() && !down->isVisible());

        // Refusing new connections for a minute before dropping makes every retry fail. The
        // banners must therefore move from reconnecting to down within the wait.
        demo.server->hub().refuseNewConnectionsFor(60000);
        demo.server->hub().dropAllConnections();
        QTRY_VERIFY(reconnecting->isVisible());
        QCOMPARE(reconnecting->property("title").toString(), QStringLiteral("Reconnecting to live status"));
        QTRY_VERIFY_WITH_TIMEOUT(down->isVisible(), 10000);
        // Once the down banner shows, the reconnecting banner is hidden.
        QVERIFY(!reconnecting->isVisible());
        QCOMPARE(down->property("title").toString(), QStringLiteral("Live status updates are not connected"));
        QCOMPARE(down->property("actionText").toString(), QStringLiteral("Reconnect"));

        // The server takes connections again; "Reconnect" subscribes anew and reloads the estate.
        demo.server->hub().refuseNewConnectionsFor(0);
        test::CallLog calls(*console.api);
        QMetaObject::invokeMethod(down, "actionTriggered");
        QTRY_COMPARE_WITH_TIMEOUT(store->liveStatusText(), QStringLiteral("live"), 10000);
        QVERIFY(!down->isVisible() && !reconnecting->isVisible());
        // "Reconnect" also reloads the estate, seen as at least one request to /api/vms.
        QTRY_VERIFY(calls.count(QStringLiteral("/api/vms")) >= 1);
    }

    void aRefusedRefreshReturnsToTheSignInScreen()
    {
        test::DemoFixture demo(1);
        ConsolePage page(demo, demo.settings.superAdministrator);
        QVERIFY(page.root);
        ApiClient *api = page.api.get();
        QTRY_VERIFY_WITH_TIMEOUT(page.frame() && page.frame()->signedIn(), 10000);

        // Another window signs the same refresh cookie out, then the access token runs out.
        auto other = demo.client();
        // Copies this client's refresh cookies into a second client, so its logout ends the same
        // session.
        const auto cookies = api->network()->cookieJar()->cookiesForUrl(
            QUrl(demo.server->baseUrl() + QStringLiteral("/api/auth/refresh")));
        for (const QNetworkCookie &cookie : cookies)
            other->network()->cookieJar()->insertCookie(cookie);
        RequestOptions logout;
        logout.method = QByteArrayLiteral("POST");
        // The logout must succeed with a 2xx status before the test goes on.
        QCOMPARE(QCoro::waitFor(other->send(QStringLiteral("/api/auth/logout"), logout, false)).status / 100, 2);
        QTest::qWait(2100);

        // The poll now needs a refresh that the server refuses. The root page then shows the
        // sign-in screen with this message, and the frame is gone.
        page.frame()->poll();
        QTRY_VERIFY_WITH_TIMEOUT(page.texts().contains(QStringLiteral("Your session expired — please sign in again.")),
                                 10000);
        QVERIFY(!page.frame());
    }

    // Each row gives a section id and the QML file its page must load from.
    void eachBuiltSectionOpensItsPage_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("page");
        QTest::newRow("virtual machines") << "vms" << "VirtualMachinesSection.qml";
        QTest::newRow("live monitoring") << "live" << "LiveMonitoringSection.qml";
        QTest::newRow("screenshots") << "screenshots" << "ScreenshotsSection.qml";
        QTest::newRow("recordings") << "recordings" << "RecordingsSection.qml";
        QTest::newRow("policies") << "policies" << "PoliciesSection.qml";
        QTest::newRow("employees") << "employees" << "EmployeesSection.qml";
    }

    // Any QML warning while a page loads with what the frame hands it fails the test.
    void eachBuiltSectionOpensItsPage()
    {
        QFETCH(QString, section);
        QFETCH(QString, page);
        test::DemoFixture demo;
        SignedInConsole console(demo, demo.settings.superAdministrator, "/");
        QVERIFY(console.frame);
        // Waits until more than one section is visible, so choosing a section comes after access
        // has been read.
        QTRY_VERIFY_WITH_TIMEOUT(console.frame->visibleSections().size() > 1, 10000);
        console.choose(section);
        auto *sectionView = console.find("sectionView");
        QTRY_VERIFY(sectionView->property("source").toUrl().path().endsWith(page));
        QTRY_VERIFY(sectionView->property("item").value<QObject *>());
        QTest::qWait(300); // the page's first reads arrive
    }

    // The window's one capability set: the first page that asks reads it, every later page shares it
    // (and shows its delete controls at once), and after forgetCapabilities the next asker reads afresh.
    void pagesShareTheWindowsCapabilitySet()
    {
        test::DemoFixture demo;
        SignedInConsole console(demo, demo.settings.superAdministrator, "/screenshots");
        QVERIFY(console.frame);
        auto *sectionView = console.find("sectionView");
        const auto page = [&] { return sectionView->property("item").value<QObject *>(); };
        QTRY_VERIFY(page() && page()->property("canDelete").toBool());
        // Opening the first page read the capabilities exactly once.
        const int reads = demo.server->access().capabilityReads();
        QCOMPARE(reads, 1);

        console.choose(QStringLiteral("recordings"));
        QTRY_VERIFY(sectionView->property("source").toUrl().path().endsWith("RecordingsSection.qml"));
        QTRY_VERIFY(page());
        auto *list = page()->findChild<QObject *>(QStringLiteral("recordingsList"));
        QVERIFY(list);
        QVERIFY(list->property("canDelete").toBool()); // at once: no read, no wait
        console.choose(QStringLiteral("screenshots"));
        QTRY_VERIFY(sectionView->property("source").toUrl().path().endsWith("ScreenshotsSection.qml"));
        QTRY_VERIFY(page());
        QVERIFY(page()->property("canDelete").toBool());
        // A short wait gives any late extra read time to reach the server before the count is
        // checked.
        QTest::qWait(200);
        QCOMPARE(demo.server->access().capabilityReads(), 1);

        // After an administrator's own capabilities change, the next page reads them again, once.
        console.frame->capabilities()->forgetCapabilities();
        console.choose(QStringLiteral("recordings"));
        // After forgetCapabilities, the next page reads once more.
        QTRY_COMPARE(demo.server->access().capabilityReads(), 2);
        QTRY_VERIFY(console.frame->capabilities()->loaded());
        console.choose(QStringLiteral("screenshots"));
        QTRY_VERIFY(sectionView->property("source").toUrl().path().endsWith("ScreenshotsSection.qml"));
        QTest::qWait(200);
        // Going back to screenshots shares the fresh set, so the count stays at 2.
        QCOMPARE(demo.server->access().capabilityReads(), 2);
    }

    // A failed estate load is never read as an empty estate in the header, and a DNS status that cannot
    // be read keeps the section, which says why it cannot open.
    void failedAndUnreadableAnswersShowTheirErrors()
    {
        test::DemoFixture demo;
        demo::RouteFault down;
        down.status = 503;
        down.body = demo::RouteFault::Body::Bare;
        // A large count keeps the fault for every retry in this test, until clearFaults removes
        // it.
        down.times = 1000;
        demo.server->router().injectFault("GET", QStringLiteral("/api/vms"), down);
        demo::RouteFault unreadable;
        unreadable.status = 200;
        // A 200 whose body is not JSON: the status arrives but cannot be read.
        unreadable.body = demo::RouteFault::Body::NonJson;
        // Every reader of the status gets it (the KorvaneDNS overview reads it too) until the faults are cleared.
        unreadable.times = 1000;
        demo.server->router().injectFault("GET", QStringLiteral("/api/korvanedns/status"), unreadable);
        SignedInConsole console(demo, demo.settings.superAdministrator, "/korvanedns");
        QVERIFY(console.frame);
        auto *pill = console.find("fleetPill");
        // A failed estate load shows "VMs not loaded", never an empty estate.
        QTRY_COMPARE(pill->property("text").toString(), QStringLiteral("VMs not loaded"));
        QTRY_COMPARE(console.frame->dnsStatusError(), FrameViewModel::DnsStatusFallback);
        QVERIFY(console.visibleIds().contains(QStringLiteral("korvanedns")));
        auto *sectionView = console.find("sectionView");
        // The section stays in the list, but its view loads SectionUnavailable.qml with the
        // frame's fallback text.
        QTRY_VERIFY(sectionView->property("source").toUrl().path().endsWith("SectionUnavailable.qml"));
        auto *message = console.find("unavailableMessage");
        QVERIFY(message);
        QCOMPARE(message->property("text").toString(), FrameViewModel::DnsStatusFallback);

        // Trying again reads the real status, and the error goes with it.
        demo.server->router().clearFaults();
        console.frame->retryDnsStatus();
        QTRY_COMPARE(console.frame->dnsStatusError(), QString());
        QTRY_VERIFY(!sectionView->property("source").toUrl().path().endsWith("SectionUnavailable.qml"));
        // The estate is reloaded after clearing faults. The pill must then show neither "VMs not
        // loaded" nor "No VMs enrolled".
        console.frame->store()->reload();
        QTRY_VERIFY(pill->property("text").toString() != QStringLiteral("VMs not loaded"));
        QVERIFY(pill->property("text").toString() != QStringLiteral("No VMs enrolled"));
    }

    // Hidden in the tray, the window tells the store, which then skips its minute refresh.
    void theWindowsVisibilityReachesTheStore()
    {
        test::DemoFixture demo;
        SignedInConsole console(demo, demo.settings.superAdministrator, "/vms");
        QVERIFY(console.frame);
        QTRY_VERIFY(console.frame->store());
        WorkstationStore *store = console.frame->store();
        QVERIFY(!store->windowVisible()); // the test's window has never been shown
        console.window.resize(1280, 800);
        console.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&console.window));
        QTRY_VERIFY(store->windowVisible());
        // Hiding the window makes the store report not visible.
        console.window.hide();
        QTRY_VERIFY(!store->windowVisible());
        // A minimized window counts as not visible. A fixed wait is used because the value must
        // stay false, not become false.
        console.window.showMinimized();
        QTest::qWait(100);
        QVERIFY(!store->windowVisible());
    }

    void theNarrowLayoutUsesADrawer()
    {
        test::DemoFixture demo;
        SignedInConsole console(demo, demo.settings.superAdministrator, "/");
        QVERIFY(console.frame);
        auto *drawer = console.find("navigationDrawer");
        QVERIFY(drawer);
        QVERIFY(!drawer->property("opened").toBool());

        // Setting width 800 switches the root to the narrow layout at once, checked without a
        // wait.
        console.root->setProperty("width", 800);
        QVERIFY(console.root->property("narrow").toBool());
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        // Choosing a section closes it.
        console.choose(QStringLiteral("employees"));
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QCOMPARE(console.location.path(), QStringLiteral("/employees"));
        auto *sectionView = console.find("sectionView");
        QCOMPARE(sectionView->property("item").value<QObject *>()->property("heading").toString(),
                 QStringLiteral("Employees"));

        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        // Widening to 1000 leaves the narrow layout and closes the open drawer.
        console.root->setProperty("width", 1000);
        QTRY_VERIFY(!drawer->property("visible").toBool());
    }
};

QTEST_MAIN(TestFrameDemo)
#include "tst_frame_demo.moc"
