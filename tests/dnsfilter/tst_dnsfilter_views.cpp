// The KorvaneDNS section offscreen against the demo server: navigation, every view once, read-only
// gates. Any QML warning fails.

#include "console/access/capabilityset.h"
#include "console/core/windowcontext.h"
#include "console/dnsfilter/dnsnavigation.h"
#include "console/ui/theme.h"
#include "console/workstations/workstationstore.h"
#include "demo/router.h"
#include "tests/dnsfilter/dnstestfixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_DnsFilterPlugin)

using namespace korvane;
using korvane::demo::RouteFault;

namespace {

struct Page {
    test::DnsFixture f;
    QTemporaryDir dir;
    LocalSettings settings{dir.filePath(QStringLiteral("settings.ini"))};
    Theme theme{&settings, false};
    WindowLocation location;
    WindowStore windowStore;
    WindowContext context{&location, &windowStore, &settings, nullptr};
    std::unique_ptr<WorkstationStore> store;
    std::unique_ptr<CapabilitySet> capabilities;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    // The flag goes to the fixture unchanged; the read-only administrator test passes false. The
    // theme is registered here so it is in place before open() creates any QML.
    explicit Page(bool super = true) : f(super) { Theme::setInstance(&theme); }

    // The store must finish its first reload (estateApplied within 10 s) before the section is
    // created, so the QML starts with a filled store. A timeout or a component error returns
    // false, which the caller's QVERIFY turns into a failure.
    bool open()
    {
        store = std::make_unique<WorkstationStore>(f.api.get());
        QSignalSpy applied(store.get(), &WorkstationStore::estateApplied);
        store->reload();
        if (!applied.wait(10000))
            return false;
        // Capabilities are built only after the estate has arrived. The tests wait on loaded()
        // separately, because the set answers later.
        capabilities = std::make_unique<CapabilitySet>(f.api.get());
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/KorvaneTeam/DnsFilter/KorvaneDnsSection.qml")));
        // Initial properties are set before the component completes, so its bindings see api,
        // store, context and capabilities from the start instead of null.
        QObject *created = component.createWithInitialProperties({{"api", QVariant::fromValue(f.api.get())},
                                                                  {"store", QVariant::fromValue(store.get())},
                                                                  {"context", QVariant::fromValue(&context)},
                                                                  {"capabilities", QVariant::fromValue(capabilities.get())},
                                                                  {"width", 1400},
                                                                  {"height", 900}});
        if (!created) {
            // Each QML error is printed so the failing QVERIFY in the test has its reason in the
            // log.
            for (const QQmlError &error : component.errors())
                qWarning().noquote() << error.toString();
            return false;
        }
        // root takes ownership of the created item. Parenting it to the window's content item puts
        // it in the scene that is shown.
        root.reset(qobject_cast<QQuickItem *>(created));
        root->setParentItem(window.contentItem());
        window.resize(1400, 900);
        window.show();
        return true;
    }
    // These helpers look an object up by objectName anywhere under root and return null when
    // nothing matches.
    dnsfilter::DnsNavigation *navigation() { return root->findChild<dnsfilter::DnsNavigation *>(QStringLiteral("navigation")); }
    QQuickItem *content() { return root->findChild<QQuickItem *>(QStringLiteral("content")); }
    QQuickItem *find(const QString &name) { return root->findChild<QQuickItem *>(name); }
};

} // namespace

class TstDnsFilterViews : public QObject {
    Q_OBJECT

private slots:
    // An older key that names only a section ("github") restores that section under the data tab.
    // The restored state is written back to NavKey at once as "tab|section".
    void olderSectionOpensUnderItsTabAndChoicesAreStored()
    {
        Page page;
        page.settings.setValue(dnsfilter::DnsNavigation::OlderKey, QStringLiteral("github"));
        QVERIFY(page.open());
        QCOMPARE(page.navigation()->tab(), QStringLiteral("data"));
        QCOMPARE(page.navigation()->section(), QStringLiteral("github"));
        QCOMPARE(page.settings.value(dnsfilter::DnsNavigation::NavKey), QStringLiteral("data|github"));
        // Choosing a tab clears the section, which is stored as "access|" with nothing after the
        // bar.
        page.navigation()->chooseTab(QStringLiteral("access"));
        QCOMPARE(page.navigation()->section(), QString());
        QCOMPARE(page.settings.value(dnsfilter::DnsNavigation::NavKey), QStringLiteral("access|"));
        QVERIFY(QTest::qWaitFor([&] { return page.capabilities->loaded(); }, 10000));
        // Four tabs are expected with this fixture once its capabilities have loaded.
        QCOMPARE(page.navigation()->tabs().size(), 4);
    }

    void withoutEitherCapabilityThePermissionMessageShows()
    {
        Page page;
        // The test starts on governance|settings, a section that the returned capability set does
        // not permit.
        page.settings.setValue(dnsfilter::DnsNavigation::NavKey, QStringLiteral("governance|settings"));
        RouteFault fault;
        fault.status = 200;
        fault.body = RouteFault::Body::Raw;
        // The demo route answers 200 with a set holding only DeleteRecordings, which is neither
        // DNS capability. Once that set arrives, the section must switch to the denied state.
        fault.text = R"({"capabilities":["DeleteRecordings"]})";
        page.f.demo.server->router().injectFault("GET", QStringLiteral("/api/administrators/me/capabilities"), fault);
        QVERIFY(page.open());
        // Before the set arrives everything is offered.
        QCOMPARE(page.navigation()->section(), QStringLiteral("settings"));
        QVERIFY(!page.navigation()->denied());
        // denied turns true only after the set arrives. At that point the message must be shown
        // and the tab bar hidden.
        QVERIFY(QTest::qWaitFor([&] { return page.navigation()->denied(); }, 10000));
        QVERIFY(page.find(QStringLiteral("deniedMessage"))->isVisible());
        QVERIFY(!page.find(QStringLiteral("tabBar"))->isVisible());
    }

    void everySectionOpens()
    {
        Page page;
        QVERIFY(page.open());
        QVERIFY(QTest::qWaitFor([&] { return page.capabilities->loaded(); }, 10000));
        for (const QVariant &card : page.navigation()->allCards()) {
            const QString id = card.toMap().value("id").toString();
            // Each card id is mapped to a QML file through the root's views map. Compiling that
            // file on its own first reports its errors by name, rather than leaving a blank
            // content item.
            const QString file = page.root->property("views").toMap().value(id).toString();
            QQmlComponent check(&page.engine, QUrl(QStringLiteral("qrc:/KorvaneTeam/DnsFilter/") + file));
            QVERIFY2(check.isReady(), qPrintable(check.errorString()));
            page.navigation()->openSection(id);
            // After opening, the content's item property must be non-null; the card id is printed
            // on failure.
            QVERIFY2(page.content()->property("item").value<QQuickItem *>(), qPrintable(id));
            // Let its loads answer and its bindings settle; a QML warning would end the test here.
            QTest::qWait(400);
        }
        // The test ends on the overview tab, so leaving the last section also runs under the
        // warning check.
        page.navigation()->chooseTab(QStringLiteral("overview"));
        QTest::qWait(300);
    }

    void administratorSeesSettingsReadOnly()
    {
        // Fixture flag false: this administrator can see the settings but must not get a save
        // control.
        Page page(false);
        page.settings.setValue(dnsfilter::DnsNavigation::NavKey, QStringLiteral("governance|settings"));
        QVERIFY(page.open());
        QVERIFY(QTest::qWaitFor([&] { return page.capabilities->loaded(); }, 10000));
        QQuickItem *tag = nullptr;
        // The tag may exist only after the settings view has loaded, so the lookup is repeated
        // inside the wait.
        QVERIFY(QTest::qWaitFor([&] { tag = page.find(QStringLiteral("readOnlyTag")); return tag && tag->isVisible(); }, 10000));
        QQuickItem *save = page.find(QStringLiteral("saveSeverity"));
        // This passes only if the save control exists and is hidden, not when it is missing.
        QVERIFY(save && !save->isVisible());
    }
};

QTEST_MAIN(TstDnsFilterViews)
#include "tst_dnsfilter_views.moc"
