/*
 * Checks how ModeSelection picks a page mode from a window address, and how a ModeRoot QML item
 * swaps the page it shows. The data-driven pair runs modeFor over address rows. An "employee" path
 * segment at any depth selects the portal, a view=stream query selects Stream and outranks the
 * path, and anything else stays Console. The second test builds the settings, theme, window
 * context and API client that the QML item needs, then drives WindowLocation to show that
 * pushState keeps the current page while navigate rebuilds it.
 */
#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/frame/modeselection.h"
#include "console/net/apiclient.h"
#include "console/ui/theme.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AuthPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_FramePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_LivePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_PortalPlugin)

using namespace korvane;

class TestModeSelection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modeFromAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("mode");
        // The mode column holds ints taken from the enum, so modeFromAddress compares them through
        // an int cast of modeFor's result.
        const int console = ModeSelection::Console;
        const int stream = ModeSelection::Stream;
        const int portal = ModeSelection::EmployeePortal;
        QTest::newRow("root") << "korvaneteam://app/" << console;
        QTest::newRow("section") << "korvaneteam://app/vms" << console;
        QTest::newRow("employee") << "korvaneteam://app/employee" << portal;
        QTest::newRow("employee trailing slash") << "korvaneteam://app/employee/" << portal;
        QTest::newRow("employee many slashes") << "korvaneteam://app/employee///" << portal;
        QTest::newRow("nested employee") << "korvaneteam://app/x/employee" << portal;
        // These two rows expect a whole-segment match: "employees" and "myemployee" contain the
        // word but still give Console.
        QTest::newRow("employees section") << "korvaneteam://app/employees" << console;
        QTest::newRow("word ending in employee") << "korvaneteam://app/myemployee" << console;
        QTest::newRow("view=employee") << "korvaneteam://app/live?view=employee" << portal;
        QTest::newRow("view=stream") << "korvaneteam://app/?view=stream&vmId=3" << stream;
        // A stream view outranks the path, even when the path alone would select the portal.
        QTest::newRow("stream wins over employee path") << "korvaneteam://app/employee?view=stream" << stream;
        QTest::newRow("other view") << "korvaneteam://app/?view=streams" << console;
        // The query value is percent-encoded, and the row expects it to be matched after decoding.
        QTest::newRow("encoded view") << "korvaneteam://app/?view=%73tream" << stream;
    }

    void modeFromAddress()
    {
        QFETCH(QString, address);
        QFETCH(int, mode);
        QCOMPARE(int(ModeSelection::modeFor(QUrl(address))), mode);
    }

    void theRootIsRebuiltAtEveryPageLoad()
    {
        // The settings file sits in a fresh temporary directory, so each run starts without stored
        // settings and leaves nothing behind.
        QTemporaryDir dir;
        LocalSettings settings(dir.filePath(QStringLiteral("s.ini")));
        Theme theme(&settings, false);
        // The theme is declared before the engine, so as a local it is destroyed after the engine
        // and outlives every QML object that can reach the shared instance.
        Theme::setInstance(&theme);
        // Starting at an employee address makes the first page the portal, which the first mode
        // check relies on.
        WindowLocation location(QUrl(QStringLiteral("korvaneteam://app/employee/")));
        WindowStore store;
        WindowContext context(&location, &store, &settings, nullptr);
        ApiClient api(*ServerSettings::fromUrl(QUrl(QStringLiteral("http://127.0.0.1:9"))).settings, &settings, nullptr);

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The wrapper is inline source under a qrc URL, and KorvaneTeam.Frame resolves through the
        // statically imported plugins and the qrc:/ import path.
        component.setData("import QtQuick\nimport KorvaneTeam.Frame\nModeRoot { width: 800; height: 600 }",
                          QUrl(QStringLiteral("qrc:/test/Wrapper.qml")));
        // Context and API are given as initial properties, so they are set before the component
        // finishes creating.
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties(
                {{QStringLiteral("context"), QVariant::fromValue(&context)}, {QStringLiteral("api"), QVariant::fromValue(&api)}}));
        QVERIFY2(root, qPrintable(component.errorString()));

        // The shown page is the first child item of the root's first direct QQuickItem child. The
        // lambda returns null when either is missing, so the checks below fail instead of
        // crashing.
        const auto shownRoot = [&root]() -> QObject * {
            auto *loader = root->findChild<QQuickItem *>(QString(), Qt::FindDirectChildrenOnly);
            return loader ? loader->childItems().value(0) : nullptr;
        };

        QCOMPARE(root->property("mode").toInt(), int(ModeSelection::EmployeePortal));
        // QPointer clears itself when the portal page is destroyed, which is how the test detects
        // the rebuild after navigate.
        QPointer<QObject> portal = shownRoot();
        QVERIFY(portal);

        // A section change is not a load: the same root stays.
        location.pushState(QStringLiteral("/employee/x"));
        QCOMPARE(shownRoot(), portal.data());

        // The mode changes at once, but the old page may be deleted later, so its disappearance is
        // polled with QTRY_VERIFY.
        location.navigate(QStringLiteral("/?view=stream&vmId=4&vmName=Front%20desk"));
        QCOMPARE(root->property("mode").toInt(), int(ModeSelection::Stream));
        QTRY_VERIFY(!portal); // the previous page is gone

        location.navigate(QStringLiteral("/live"));
        // Returning to a console section must again produce a non-null page.
        QCOMPARE(root->property("mode").toInt(), int(ModeSelection::Console));
        QVERIFY(shownRoot());
    }
};

QTEST_MAIN(TestModeSelection)
#include "tst_modeselection.moc"
