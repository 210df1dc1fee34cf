// The Security Center, the logs and the report view offscreen against the demo server. Any QML
// warning fails.

#include "console/access/capabilityset.h"
#include "console/core/windowcontext.h"
#include "console/frame/navigation.h"
#include "console/media/dailyreportmodel.h"
#include "console/security/auditeventsmodel.h"
#include "console/security/logsaccess.h"
#include "console/security/violationsmodel.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "demo/estaterecords.h"
#include "demo/router.h"
#include "demo/security/securityarea.h"
#include "tests/integration/demofixture.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Drives the Security Center, logs and daily report QML views in a real window against the demo
// server, checking what the user sees after clicks, dialog calls and injected server faults. Each
// test builds a fresh Page, signs in as a seeded login, which also loads the workstation estate
// and a capability set, then opens one QML root with the properties it needs. Items are found by
// objectName, through a recursive walk of visual children or, for dialogs, findChild. init turns
// every warning into a failure, so a view that logs a binding or type error fails even when its
// assertions pass.
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_MediaPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_RetentionPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_SecurityPlugin)

using namespace korvane;
using namespace korvane::security;

namespace {

// Depth-first, pre-order walk of the visual item tree through childItems, not QObject children, so
// an object outside that tree is not found; dialogs are looked up with findChild instead.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> out;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (child->objectName() == name)
            out.append(child);
        out += itemsNamed(child, name);
    }
    return out;
}

// Returns the first match in pre-order, or null, so a QTRY_VERIFY condition that checks it first
// keeps retrying until the item exists.
QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    const auto items = itemsNamed(root, name);
    return items.isEmpty() ? nullptr : items.first();
}

// Emits the clicked signal directly, without mouse events, so visibility and enabled state are not
// involved. A QVERIFY failure here returns only from this helper, though the failure is still
// recorded.
void click(QObject *button)
{
    QVERIFY(button);
    QMetaObject::invokeMethod(button, "clicked");
}

// Owns everything one view needs. Members are built in declaration order, so the temporary
// directory exists before settings points into it, and settings exists before the theme and
// context that use it. Destruction runs in reverse, releasing the root item first and the engine
// and window after it.
struct Page {
    test::DemoFixture demo;
    QTemporaryDir dir;
    LocalSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    Theme theme{&settings, false};
    WindowLocation location;
    WindowStore windowStore;
    WindowContext context{&location, &windowStore, &settings, nullptr};
    std::unique_ptr<ApiClient> api = demo.client();
    std::unique_ptr<WorkstationStore> store;
    std::unique_ptr<CapabilitySet> capabilities;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    // Makes this page's theme the process-wide instance before any view is created.
    Page() { Theme::setInstance(&theme); }

    // After a successful sign-in, builds the store and capability set on the same client. The spy
    // is attached before reload so an estateApplied emitted early is not missed. Success means the
    // estate arrived within ten seconds; the capability request is not awaited.
    bool signIn(const demo::SeededLogin &login)
    {
        if (!test::DemoFixture::signIn(*api, login))
            return false;
        store = std::make_unique<WorkstationStore>(api.get());
        QSignalSpy applied(store.get(), &WorkstationStore::estateApplied);
        store->reload();
        capabilities = std::make_unique<CapabilitySet>();
        capabilities->setApi(api.get());
        capabilities->request();
        return applied.wait(10000);
    }

    // Passes the properties, plus a 1400 by 1000 size, at creation so the view's bindings see them
    // from the start, and logs component errors before returning false. The created item is owned
    // by root and reparented into the window's content item; success means the window was exposed.
    bool open(const QString &url, QVariantMap properties)
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(url));
        properties.insert({{"width", 1400}, {"height", 1000}});
        QObject *created = component.createWithInitialProperties(properties);
        if (!created) {
            for (const QQmlError &error : component.errors())
                qWarning().noquote() << error.toString();
            return false;
        }
        root.reset(qobject_cast<QQuickItem *>(created));
        root->setParentItem(window.contentItem());
        window.resize(1400, 1000);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // The Security Center needs only the client.
    bool openSecurityCenter()
    {
        return open(QStringLiteral("qrc:/KorvaneTeam/Security/SecurityCenterSection.qml"),
                    {{"api", QVariant::fromValue(api.get())}});
    }

    // The logs view also needs the store and capabilities, which exist only after signIn, so
    // signIn must come first.
    bool openLogs()
    {
        return open(QStringLiteral("qrc:/KorvaneTeam/Security/LogsSection.qml"),
                    {{"api", QVariant::fromValue(api.get())},
                     {"store", QVariant::fromValue(store.get())},
                     {"context", QVariant::fromValue(&context)},
                     {"capabilities", QVariant::fromValue(capabilities.get())}});
    }

    // Reads the model the root exposes as its violations property.
    ViolationsModel *violations() const { return root->property("violations").value<ViolationsModel *>(); }
    QQuickItem *named(const QString &name) const { return itemNamed(root.get(), name); }
    QObject *dialog(const QString &name) const { return root->findChild<QObject *>(name); }
};

} // namespace

class TestSecurityViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The style is set once, before any component is created.
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    // failOnWarning patterns last only for the current test function, so this is repeated in init;
    // the pattern matches every message.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void unfreezeClearsTheViolationEverywhere()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.superAdministrator));
        QVERIFY(page.openSecurityCenter());
        QTRY_VERIFY(page.named("verifiedPanel") && page.named("verifiedPanel")->isVisible());
        ViolationsModel *violations = page.violations();
        QTRY_VERIFY(violations->loaded());

        // One control open at a time.
        const auto rows = itemsNamed(page.root.get(), "controlRow");
        QVERIFY(rows.size() >= 2);
        click(rows.at(0));
        click(rows.at(1));
        const auto details = itemsNamed(page.root.get(), "controlDetails");
        // Opening the second row closes the first, and a second click on the open row closes it
        // too.
        QTRY_VERIFY(!details.at(0)->isVisible() && details.at(1)->isVisible());
        click(rows.at(1));
        QTRY_VERIFY(!details.at(1)->isVisible());

        // A failing unfreeze keeps the dialog open with the reminder.
        QQuickItem *row = nullptr;
        // The assignment inside the retry keeps the found row for later use; the extra parentheses
        // mark it as intended.
        QTRY_VERIFY((row = page.named("violation-viol-1001")));
        demo::RouteFault fault;
        fault.status = 500;
        fault.text = "The agent did not answer.";
        // The braces match any violation id in the path. The 500 answer carries the text that the
        // dialog is expected to put ahead of the still-locked reminder.
        page.demo.server->router().injectFault("POST", "/api/security-violations/{}/clear", fault);
        click(itemNamed(row, "mainAction"));
        QObject *dialog = page.dialog("clearDialog");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Unfreeze this machine"));
        // The model stays paused while the clear dialog is open and resumes once it closes.
        QVERIFY(violations->paused());
        QMetaObject::invokeMethod(dialog, "confirm");
        QTRY_COMPARE(dialog->property("failureMessage").toString(),
                     QStringLiteral("The agent did not answer. The machine is still locked."));
        QVERIFY(dialog->property("opened").toBool());

        // Again, now succeeding: the row leaves the outstanding list and the frame's lockouts lose it.
        QMetaObject::invokeMethod(dialog, "confirm");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(!violations->paused());
        QTRY_COMPARE(violations->rowOf("viol-1001"), -1);
        // Asks the server for outstanding violations and checks that lockedOutFrom gives no pair
        // for the machine at index 1 of the estate.
        const ApiResponse outstanding =
            QCoro::waitFor(page.api->apiRequest(QStringLiteral("/api/security-violations?cleared=false")));
        const QString jonas = page.demo.server->estate().at(1).id;
        for (const QVariant &pair : frame::lockedOutFrom(QJsonDocument::fromJson(outstanding.body).array()))
            QVERIFY(pair.toMap().value("vmId").toString() != jonas);

        // With cleared ones included the row shows when it was cleared.
        violations->setIncludeCleared(true);
        QTRY_VERIFY(violations->rowOf("viol-1001") >= 0);
        QTRY_VERIFY((row = page.named("violation-viol-1001")));
        QTRY_VERIFY(itemNamed(row, "clearedText")->property("text").toString().startsWith("CLEARED "));
        QVERIFY(!itemNamed(row, "mainAction")->isVisible());
    }

    void aTimerShowsAndReleasesOnTheDemosClock()
    {
        Page page;
        QDateTime now = QDateTime::currentDateTimeUtc();
        // The lambda captures now by reference, so advancing the local variable later moves the
        // demo server's clock without touching the system clock.
        page.demo.server->area<demo::SecurityArea>()->setClock([&now] { return now; });
        QVERIFY(page.signIn(page.demo.settings.superAdministrator));
        QVERIFY(page.openSecurityCenter());
        ViolationsModel *violations = page.violations();
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = page.named("violation-viol-1001")));
        click(itemNamed(row, "timerButton"));
        QObject *dialog = page.dialog("timerDialog");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("minutes").toInt(), 60);
        // The preset button is searched under the dialog's contentItem, not under the root.
        click(itemNamed(dialog->property("contentItem").value<QQuickItem *>(), "preset15"));
        QCOMPARE(dialog->property("minutes").toInt(), 15);
        QMetaObject::invokeMethod(dialog, "confirm");
        // If the dialog stays open, its failureMessage is printed as the failure reason.
        QTRY_VERIFY2(!dialog->property("visible").toBool(), qPrintable(dialog->property("failureMessage").toString()));
        QTRY_VERIFY(violations->data(violations->index(violations->rowOf("viol-1001")), ViolationsModel::MarksRole)
                        .toList()
                        .last()
                        .toMap()
                        .value("text")
                        .toString()
                        .startsWith("AUTO-RELEASE 15m"));
        // A violation that already has a timer no longer offers one.
        QVERIFY(!violations->data(violations->index(violations->rowOf("viol-1001")), ViolationsModel::CanTimerRole).toBool());

        // A new opening of the dialog starts at an hour again.
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("minutes").toInt(), 60);
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // Fifteen minutes on, the timer is due; releaseDue reports how many it released, which
        // must include this one. The model is reloaded explicitly before the row is expected to
        // disappear.
        now = now.addSecs(15 * 60);
        QVERIFY(page.demo.server->area<demo::SecurityArea>()->releaseDue() >= 1);
        violations->reload();
        QTRY_COMPARE(violations->rowOf("viol-1001"), -1);
    }

    void aFailedPostureShowsOnlyTheFailure()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.superAdministrator));
        demo::RouteFault fault;
        fault.status = 503;
        // A 503 with a non-JSON body, so the view cannot read any posture from the reply.
        fault.body = demo::RouteFault::Body::NonJson;
        page.demo.server->router().injectFault("GET", "/api/security/posture", fault);
        QVERIFY(page.openSecurityCenter());
        QTRY_VERIFY(page.named("postureFailure")->isVisible());
        QVERIFY(page.named("postureFailureText")->property("text").toString().startsWith(
            "Failed to load the security posture. Nothing is shown below"));
        QVERIFY(!page.named("verifiedPanel")->isVisible());
        QVERIFY(!page.named("controlsPanel")->isVisible());
        // The violations load separately, so they still appear when the posture fails.
        QTRY_VERIFY(page.violations()->count() > 0); // the violations still show
    }

    void auditTrailSearchShortcutsAndNames()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.superAdministrator));
        QVERIFY(page.openLogs());
        // Tab index 1 holds the audit trail. The tab view loads it asynchronously, so the wait
        // retries until the loaded item has the expected objectName.
        page.named("logTabs")->setProperty("currentIndex", 1);
        QQuickItem *trail = nullptr;
        QTRY_VERIFY((trail = page.named("tabView")->property("item").value<QQuickItem *>()) &&
                    trail->objectName() == QLatin1String("auditTrail"));
        auto *events = trail->property("events").value<AuditEventsModel *>();
        QTRY_VERIFY(events->loaded());
        // The unfiltered trail loads 25 rows.
        QCOMPARE(events->count(), 25);

        // Names of administrators for a Super Administrator; no warning.
        auto *access = page.root->property("access").value<LogsAccess *>();
        QTRY_VERIFY(!access->actorNames().isEmpty());
        QVERIFY(!page.named("namesWarning")->isVisible());
        QVERIFY(page.named("exportButton")->isVisible());
        QVERIFY(!page.named("exportDisabled")->isVisible());
        QVERIFY(!page.named("dnsTab")->isVisible()); // until the DNS events view exists

        // Typed but not confirmed: not applied. Enter applies; typed "Denied" does not light the shortcut.
        QQuickItem *search = itemNamed(trail, "searchField");
        // Setting the text and waiting 100 ms changes neither the model's search nor the Clear
        // button; only the accepted signal applies the search.
        search->setProperty("text", "Denied");
        QTest::qWait(100);
        QCOMPARE(events->search(), QString());
        QVERIFY(!itemNamed(trail, "clearFilters")->isVisible());
        QMetaObject::invokeMethod(search, "accepted");
        QCOMPARE(events->search(), QStringLiteral("Denied"));
        // The shortcut is highlighted only when the search equals its lower-case term exactly, so
        // Denied does not light it.
        QVERIFY(!itemNamed(trail, "shortcut-denied")->property("highlighted").toBool());
        // The shortcut sets both the model's search and the field's text to its term.
        click(itemNamed(trail, "shortcut-denied"));
        QCOMPARE(events->search(), QStringLiteral("denied"));
        QCOMPARE(search->property("text").toString(), QStringLiteral("denied"));
        QVERIFY(itemNamed(trail, "shortcut-denied")->property("highlighted").toBool());
        QVERIFY(!itemNamed(trail, "shortcut-failed")->property("highlighted").toBool());
        QTRY_VERIFY(!events->loading() && events->count() > 0);

        // Clear removes both and empties the typed text.
        events->setEventType(QStringLiteral("StreamDenied"));
        search->setProperty("text", "half-typed");
        click(itemNamed(trail, "clearFilters"));
        QCOMPARE(events->search(), QString());
        QCOMPARE(events->eventType(), QString());
        QCOMPARE(search->property("text").toString(), QString());
        QCOMPARE(events->page(), 1);

        // The sign-in of this test is in the trail, named.
        events->setEventType(QStringLiteral("AdminLoginSucceeded"));
        QTRY_VERIFY(!events->loading() && events->count() > 0);
        QCOMPARE(events->data(events->index(0), AuditEventsModel::ActorRole).toString(), QStringLiteral("Dana Whitfield"));
    }

    void aNonSuperAdministratorSeesIdsAndTheDisabledExport()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.administrator));
        QVERIFY(page.openLogs());
        page.named("logTabs")->setProperty("currentIndex", 1);
        QQuickItem *trail = nullptr;
        QTRY_VERIFY((trail = page.named("tabView")->property("item").value<QQuickItem *>()) &&
                    trail->objectName() == QLatin1String("auditTrail"));
        auto *events = trail->property("events").value<AuditEventsModel *>();
        events->setEventType(QStringLiteral("AdminLoginSucceeded"));
        QTRY_VERIFY(!events->loading() && events->count() > 0);
        // Without names, the actor is shown as the eight-character short id.
        QCOMPARE(events->data(events->index(0), AuditEventsModel::ActorRole).toString(), QStringLiteral("adm-admi"));
        QVERIFY(!page.named("namesWarning")->isVisible());
        QTRY_VERIFY(page.named("exportDisabled")->isVisible());
        QVERIFY(!page.named("exportButton")->isVisible());
    }

    void activityTabChoosesTheFirstMachine()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.superAdministrator));
        QVERIFY(page.openLogs());
        QQuickItem *activity = nullptr;
        // The activity tab is the first tab, and its loaded item is taken once the loader fills
        // it.
        QTRY_VERIFY((activity = page.named("tabView")->property("item").value<QQuickItem *>()));
        // Text with a parenthesis in the chooser shows that a machine has been chosen without any
        // user action.
        QTRY_VERIFY(itemNamed(activity, "vmChooser")->property("displayText").toString().contains(" ("));
        QTRY_VERIFY(!itemsNamed(activity, "viewScreenshot").isEmpty());
        click(page.named("category-Productive"));
        QTRY_VERIFY(itemNamed(activity, "activityRows") != nullptr);
    }

    void reportViewEmptyDayGenerateRegenerate()
    {
        Page page;
        QVERIFY(page.signIn(page.demo.settings.superAdministrator));
        QVERIFY(page.open(QStringLiteral("qrc:/KorvaneTeam/Media/ReportView.qml"),
                          {{"api", QVariant::fromValue(page.api.get())},
                           {"vmId", page.demo.server->estate().at(0).id}}));
        auto *reports = page.root->property("model").value<media::DailyReportModel *>();
        // Stepping back 20 days reaches a day with no report yet; a later day still exists, so the
        // next-day button is enabled.
        reports->stepDay(-20);
        QTRY_VERIFY(page.named("reportEmpty")->isVisible());
        QCOMPARE(page.named("generateButton")->property("text").toString(), QStringLiteral("Generate report"));
        QVERIFY(page.named("nextDay")->property("enabled").toBool());
        click(page.named("generateButton"));
        QTRY_VERIFY(page.named("report")->isVisible());
        QCOMPARE(page.named("generateButton")->property("text").toString(), QStringLiteral("Regenerate"));
        QVERIFY(page.named("productivityTitle")->property("text").toString().startsWith("PRODUCTIVITY · "));
        // Regenerating keeps the report visible once generation ends.
        click(page.named("generateButton"));
        QTRY_VERIFY(!reports->generating());
        QVERIFY(page.named("report")->isVisible());
    }
};

// QTEST_MAIN creates a GUI application, which the window and QML items need.
QTEST_MAIN(TestSecurityViews)
#include "tst_security_views.moc"
