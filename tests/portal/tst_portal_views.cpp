// The portal's views against the demo server with every QML warning fatal: the screens before the
// portal, every section, the search and the administrators' Messages section.

#include "console/access/capabilityset.h"
#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/ui/theme.h"
#include "portal/portalframemodel.h"
#include "portal/portalviewmodel.h"
#include "portal/messaging/supportinbox.h"
#include "tests/integration/demofixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

// Brings in the statically linked QML plugins, so the engine can resolve the KorvaneTeam modules
// that the wrapper and AdminMessagesSection.qml import.
Q_IMPORT_QML_PLUGIN(KorvaneTeam_CorePlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_PortalPlugin)

using namespace korvane;

// Each slot builds its own demo server, settings file, theme and window context, so the two runs
// share nothing except the theme instance each one installs.
class PortalViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyScreenAndSection()
    {
        // Declared before the engine and root, so they are destroyed after them, in reverse order,
        // and the QML tree never outlives the objects it was given.
        test::DemoFixture demo;
        QTemporaryDir dir;
        LocalSettings settings(dir.filePath(QStringLiteral("s.ini")));
        Theme theme(&settings, false);
        // Installed before any QML is created, so every component built below sees this slot's
        // theme.
        Theme::setInstance(&theme);
        WindowLocation location(QUrl(QStringLiteral("korvaneteam://app/employee")));
        WindowStore store;
        WindowContext context(&location, &store, &settings, nullptr);
        auto api = demo.client();

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The inline wrapper fixes the window size; the qrc URL only names the document, because
        // its text is passed in directly.
        component.setData("import QtQuick\nimport KorvaneTeam.Portal\nPortalRoot { width: 1300; height: 900 }",
                          QUrl(QStringLiteral("qrc:/test/Wrapper.qml")));
        // Context and api are set as initial properties, so they are in place before the root
        // completes; the unique_ptr deletes the root before the engine.
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("context"), QVariant::fromValue(&context)}, {QStringLiteral("api"), QVariant::fromValue(api.get())}}));
        QVERIFY2(root, qPrintable(component.errorString()));

        auto *portal = root->findChild<portal::PortalViewModel *>();
        QVERIFY(portal);
        QCOMPARE(int(portal->state()), int(portal::PortalViewModel::SignedOut));
        // Steps through the signed-out forms and ends on signIn, so the sign-in form is current
        // for the call below; each short wait gives the new mode's QML time to build.
        for (const QString &mode : {QStringLiteral("register"), QStringLiteral("forgot"), QStringLiteral("signIn")}) {
            portal->setMode(mode);
            QTest::qWait(50);
        }
        portal->signIn(demo.settings.employee.email, demo.settings.employee.password);
        // Sign-in completes asynchronously, so the state is polled until it reaches Portal.
        QTRY_COMPARE(int(portal->state()), int(portal::PortalViewModel::Portal));

        portal::PortalFrameModel *frame = nullptr;
        // The frame model exists only once the portal is shown, so it is polled rather than looked
        // up once.
        QTRY_VERIFY((frame = root->findChild<portal::PortalFrameModel *>()) != nullptr);
        for (const QString &section : {QStringLiteral("activity"), QStringLiteral("messages"), QStringLiteral("schedule"),
                                       QStringLiteral("consent"), QStringLiteral("profile"), QStringLiteral("overview")}) {
            // Only the profile section is opened at a named spot; every other section gets an
            // empty second argument.
            frame->go(section, section == QLatin1String("profile") ? QStringLiteral("name") : QString());
            QTest::qWait(600);
            QCOMPARE(frame->currentSection(), section);
        }
        QCOMPARE(frame->search(QStringLiteral("pass")).size(), 1);
        portal->signOut();
        QTRY_COMPARE(int(portal->state()), int(portal::PortalViewModel::SignedOut));
    }

    // Loads the Messages section on its own, signed in as the super administrator, and checks the
    // delete dialog's confirmation text for a named and for an unnamed conversation.
    void administratorsMessagesSection()
    {
        test::DemoFixture demo;
        QTemporaryDir dir;
        LocalSettings settings(dir.filePath(QStringLiteral("s.ini")));
        Theme theme(&settings, false);
        Theme::setInstance(&theme);
        WindowLocation location(QUrl(QStringLiteral("korvaneteam://app/messages")));
        WindowStore store;
        WindowContext context(&location, &store, &settings, nullptr);
        auto api = demo.client();
        QVERIFY(test::DemoFixture::signIn(*api, demo.settings.superAdministrator));
        CapabilitySet capabilities(api.get());
        // Blocks until the capabilities have arrived, so canDelete already holds its final value
        // when it is read right after creation.
        QCoro::waitFor(capabilities.capabilities());

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/KorvaneTeam/Portal/messaging/AdminMessagesSection.qml")));
        std::unique_ptr<QObject> section(component.createWithInitialProperties(
            {{QStringLiteral("api"), QVariant::fromValue(api.get())},
             {QStringLiteral("context"), QVariant::fromValue(&context)},
             {QStringLiteral("capabilities"), QVariant::fromValue(&capabilities)},
             {QStringLiteral("width"), 1200},
             {QStringLiteral("height"), 800}}));
        QVERIFY2(section, qPrintable(component.errorString()));
        QVERIFY(section->property("canDelete").toBool());
        auto *inbox = section->findChild<messaging::SupportInbox *>();
        QVERIFY(inbox);
        QTRY_VERIFY(inbox->loaded());
        // The inbox loads first and then selects a conversation, so both steps are polled.
        QTRY_VERIFY(!inbox->currentId().isEmpty());
        QObject *dialog = section->findChild<QObject *>(QStringLiteral("deleteConversationDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->property("confirmValue").toString(), inbox->currentName());
        inbox->open(QStringLiteral("emp-3")); // the account without a name
        // With no name to type, the dialog falls back to DELETE as the text to confirm.
        QTRY_COMPARE(dialog->property("confirmValue").toString(), QStringLiteral("DELETE"));
        // Lets pending QML updates run before the objects are torn down.
        QTest::qWait(300);
    }
};

QTEST_MAIN(PortalViews)
#include "tst_portal_views.moc"
