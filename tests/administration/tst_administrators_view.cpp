/*
 * Loads the administrators section QML in a real window, signed in to a started demo server as the
 * seeded super administrator. It checks that the table fills to at least ten rows and the header
 * counts three organisations. It also checks that submitting the empty add dialog shows all three
 * field errors. The KorvaneTeam QML plugins are imported statically and resolved under qrc:/, and
 * any warning during a test fails it.
 */
#include "console/net/apiclient.h"
#include "console/ui/theme.h"
#include "demo/demoserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QRegularExpression>
#include <QTest>

#include <QCoro/QCoroTask>

// Statically linked QML plugins must be imported by name for their modules to load.
Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AdministrationPlugin)

using namespace korvane;

class AdministratorsViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Style and theme instance are set once before any view is built, and m_theme outlives
        // every test.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Theme::setInstance(&m_theme);
    }
    // init runs before each test, and the pattern matches every message, so any warning fails the
    // test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void theSectionListsAccountsAndChecksTheAddForm()
    {
        demo::DemoSettings settings;
        settings.quiet = true;
        settings.simulateIntervalMs = 0;
        demo::DemoServer server(settings);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        ApiClient api(*ServerSettings::fromUrl(server.baseUrl()).settings, nullptr, nullptr);
        RequestOptions signIn;
        signIn.method = "POST";
        signIn.body = QJsonDocument(QJsonObject{{"email", settings.superAdministrator.email},
                                                {"password", settings.superAdministrator.password}})
                          .toJson(QJsonDocument::Compact);
        const ApiResponse answer = QCoro::waitFor(api.send(QStringLiteral("/api/auth/login"), signIn, false));
        // The sign-in answer is not checked, so an empty token would show up only as the table
        // never reaching ten rows.
        api.setAccessToken(QJsonDocument::fromJson(answer.body).object().value("accessToken").toString());

        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        // Initial properties are set before setSource so the root object has api from its
        // creation.
        view.setInitialProperties({{"api", QVariant::fromValue(&api)}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1440, 900);
        view.setSource(QUrl(QStringLiteral("qrc:/KorvaneTeam/Administration/AdministratorsSection.qml")));
        // A QML load error leaves the view short of Ready, and the test stops here.
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QObject *root = view.rootObject();
        QObject *table = root->findChild<QObject *>(QStringLiteral("administratorsTable"));
        QVERIFY(table);
        // The table fills asynchronously, so its count property is polled until it reaches ten.
        QTRY_VERIFY(table->property("count").toInt() >= 10);
        QObject *header = root->findChild<QObject *>(QStringLiteral("headerLine"));
        QTRY_VERIFY(header->property("text").toString().endsWith(QStringLiteral("3 organisations")));

        // The add dialog shows every error at once and sends nothing.
        QObject *add = root->findChild<QObject *>(QStringLiteral("addButton"));
        // clicked is invoked as a signal through the meta-object, so no mouse event or focus is
        // involved.
        QMetaObject::invokeMethod(add, "clicked");
        QObject *submit = nullptr;
        // The submit button exists only once the dialog has been created, so the lookup repeats
        // inside QTRY until it succeeds.
        QTRY_VERIFY((submit = root->findChild<QObject *>(QStringLiteral("submitButton"))));
        QMetaObject::invokeMethod(submit, "clicked");
        // A label that is missing yields an empty string, so the comparison fails instead of
        // dereferencing null.
        const auto errorOf = [root](const char *name) {
            QObject *label = root->findChild<QObject *>(QString::fromLatin1(name));
            return label ? label->property("text").toString() : QString();
        };
        QTRY_COMPARE(errorOf("nameError"), QStringLiteral("Full name is required"));
        QCOMPARE(errorOf("emailError"), QStringLiteral("Valid email is required"));
        QCOMPARE(errorOf("passwordError"), QStringLiteral("Min 8 characters"));
    }

private:
    // Built with null settings and false, and kept alive with the test object because
    // Theme::setInstance points at it.
    Theme m_theme{nullptr, false};
};

QTEST_MAIN(AdministratorsViewTest)
#include "tst_administrators_view.moc"
