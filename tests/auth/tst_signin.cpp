// Sign-in against the demo server over real loopback HTTP: the combined administrator/employee
// decision, the second factor, rate limiting, single sign-on's return and the remembered e-mail.
#include "console/auth/signinservice.h"
#include "console/auth/signinviewmodel.h"
#include "console/core/localsettings.h"
#include "console/core/windowcontext.h"
#include "console/net/apiclient.h"
#include "demo/demoserver.h"
#include "demo/totp.h"
#include "tests/net/scriptedserver.h"

#include <QCoroTask>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace korvane;
using namespace korvane::auth;

namespace {

// Starts the demo server on loopback and points an ApiClient at its base URL, with settings kept
// in a temporary ini file. A WindowContext is built over the fixture's own location and store, so
// each test starts from empty settings and its own server.
struct Fixture {
    demo::DemoSettings demoSettings;
    std::unique_ptr<demo::DemoServer> server;
    QTemporaryDir dir;
    std::unique_ptr<LocalSettings> settings;
    std::unique_ptr<ApiClient> api;
    WindowLocation location;
    WindowStore store;
    // Members are destroyed in reverse order, so the context goes before the location, store and
    // settings it points at, and api goes before settings; reordering these fields would leave
    // dangling pointers during teardown.
    std::unique_ptr<WindowContext> context;
    QStringList paths; // every path the client asked for, in order

    Fixture()
    {
        demoSettings.quiet = true;
        server = std::make_unique<demo::DemoServer>(demoSettings);
        QString error;
        // If the server cannot start, the whole run stops, since none of the later checks could
        // mean anything.
        if (!server->start(&error))
            qFatal("demo server: %s", qPrintable(error));
        settings = std::make_unique<LocalSettings>(dir.filePath(QStringLiteral("settings.ini")));
        // The settings parsed from the base URL are dereferenced with no check, so this depends on
        // the demo server's URL being accepted.
        api = std::make_unique<ApiClient>(*ServerSettings::fromUrl(QUrl(server->baseUrl())).settings, settings.get(),
                                          nullptr);
        // The hook sits on the client's own network manager, so only requests it carries are
        // recorded, each one when its reply finishes.
        QObject::connect(api->network(), &QNetworkAccessManager::finished,
                         [this](QNetworkReply *reply) { paths << reply->url().path(); });
        context = std::make_unique<WindowContext>(&location, &store, settings.get(), nullptr);
    }

    // A fresh SignInService is made for each call and its coroutine is awaited with
    // QCoro::waitFor, which runs an event loop until it finishes; the client and store are the
    // fixture's, so a token from one call is seen by the next.
    SignInService::Result signIn(const QString &email, const QString &password, std::optional<QString> code = {})
    {
        SignInService service(api.get(), &store);
        return QCoro::waitFor(service.signIn(email, password, std::move(code)));
    }
};

QString currentCode(const demo::DemoSettings &settings)
{
    // The decoded secret is dereferenced with no check, so the demo settings must hold valid
    // base32; the code is computed for the current second, which is the same clock the server
    // checks against.
    return demo::totp::code(*demo::totp::decodeBase32(settings.totpSecret), QDateTime::currentSecsSinceEpoch());
}

} // namespace

class TestSignIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What the combined decision shows for each pair of answers: the two sign-in calls scripted down to
    // their bodies. An empty employee answer means the employee call must not be made.
    void failureTexts_data()
    {
        QTest::addColumn<int>("adminStatus");
        QTest::addColumn<QByteArray>("adminBody");
        QTest::addColumn<int>("employeeStatus");
        QTest::addColumn<QByteArray>("employeeBody");
        // The outcome is stored as an int so that SignInService::Outcome can be a table column.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        using O = SignInService::Outcome;
        const QByteArray wrong = R"({"message":"Invalid email or password."})";
        // A 429 from the administrator call ends the sign-in; an employee status of 0 makes the
        // handler answer 404 if that call were made, and the test checks that it was not.
        QTest::newRow("admin rate limited: no employee call")
            << 429 << QByteArray(R"({"message":"slow"})") << 0 << QByteArray() << int(O::Failed)
            << SignInService::TooManyAttempts;
        QTest::newRow("employee rate limited")
            << 401 << wrong << 429 << QByteArray(R"({"message":"Rate limit exceeded"})") << int(O::Failed)
            << SignInService::TooManyAttempts;
        // When both calls refuse the credentials, the message comes from the body of the employee
        // call.
        QTest::newRow("wrong password: the employee call's message")
            << 401 << wrong << 401 << QByteArray(R"({"message":"No such employee."})") << int(O::Failed)
            << QStringLiteral("No such employee.");
        // Bodies without a message give a fixed fallback text instead.
        QTest::newRow("wrong password, bare answers: the employee fallback")
            << 401 << QByteArray() << 401 << QByteArray() << int(O::Failed) << QStringLiteral("Sign in failed.");
        // A 5xx from the administrator call is not taken as wrong credentials: its JSON message is
        // shown if it has one, otherwise the generic server text, even though the employee call is
        // still made and refused.
        QTest::newRow("admin server error is not a wrong password")
            << 503 << QByteArray("<html>down</html>") << 401 << wrong << int(O::Failed) << SignInService::ServerFailed;
        QTest::newRow("admin server error with its message")
            << 500 << QByteArray(R"({"message":"Database unavailable."})") << 401 << wrong << int(O::Failed)
            << QStringLiteral("Database unavailable.");
        // A 200 answer still fails unless its body is a JSON object with a string accessToken;
        // each of these four rows breaks one of those conditions.
        QTest::newRow("admin answer not JSON") << 200 << QByteArray("<html>ok</html>") << 401 << wrong << int(O::Failed)
                                               << SignInService::AnswerUnreadable;
        QTest::newRow("admin answer cut short") << 200 << QByteArray("{\"accessTo") << 401 << wrong << int(O::Failed)
                                                << SignInService::AnswerUnreadable;
        QTest::newRow("admin answer without a token") << 200 << QByteArray(R"({"ok":true})") << 401 << wrong
                                                      << int(O::Failed) << SignInService::AnswerUnreadable;
        QTest::newRow("admin token of the wrong type") << 200 << QByteArray(R"({"accessToken":42})") << 401 << wrong
                                                       << int(O::Failed) << SignInService::AnswerUnreadable;
        // A working employee call still wins over an administrator server error, and the message
        // is then empty.
        QTest::newRow("admin server error, but an employee after all")
            << 502 << QByteArray() << 200 << QByteArray(R"({"accessToken":"e1","employee":{"id":"e"}})")
            << int(O::Employee) << QString();
        QTest::newRow("employee answer unreadable")
            << 401 << wrong << 200 << QByteArray("[]") << int(O::Failed) << SignInService::AnswerUnreadable;
        // A second-factor answer ends the sign-in without trying the employee call.
        QTest::newRow("second factor") << 200 << QByteArray(R"({"mfaRequired":true})") << 0 << QByteArray()
                                       << int(O::MfaRequired) << QString();
        // A 5 MiB message is cut to 999 characters followed by an ellipsis, so the shown text is
        // 1000 characters long.
        QTest::newRow("a huge message is cut")
            << 401 << wrong << 401 << QByteArray("{\"message\":\"") + QByteArray(5 * 1024 * 1024, 'm') + "\"}"
            << int(O::Failed) << QString(999, QLatin1Char('m')) + QChar(0x2026);
    }
    void failureTexts()
    {
        QFETCH(int, adminStatus);
        QFETCH(QByteArray, adminBody);
        QFETCH(int, employeeStatus);
        QFETCH(QByteArray, employeeBody);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        test::ScriptedServer server;
        QStringList calls;
        // The handler answers by path: the administrator login gets its row's answer, and any
        // other path gets the employee answer, or 404 when that status is 0.
        server.setHandler([&](const QHttpServerRequest &request, QTcpSocket *socket) {
            const QString path = request.url().path();
            calls << path;
            if (path == QLatin1String("/api/auth/login"))
                test::ScriptedServer::respond(socket, adminStatus, adminBody);
            else
                test::ScriptedServer::respond(socket, employeeStatus ? employeeStatus : 404, employeeBody);
        });
        ApiClient api(*ServerSettings::fromUrl(server.base()).settings, nullptr, nullptr);
        WindowStore store;
        SignInService service(&api, &store);
        const auto result = QCoro::waitFor(service.signIn(QStringLiteral("a@b.example"), QStringLiteral("pw"), {}));
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.error.message, message);
        // Whether the employee call was made must match whether the row gives it an answer.
        QCOMPARE(calls.contains(QStringLiteral("/api/employee/auth/login")), employeeStatus != 0);
        // Even the employee success leaves the client with no access token; in the portal test the
        // employee token goes to the window store instead.
        QVERIFY(!api.accessToken());
    }

    void anUnreachableServerSaysSo()
    {
        // The scripted server is destroyed at the end of the inner block, so nothing listens on
        // its port when the sign-in runs.
        quint16 port;
        {
            test::ScriptedServer closed;
            port = closed.port();
        }
        ApiClient api(*ServerSettings::fromUrl(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port))).settings, nullptr,
                      nullptr);
        SignInService service(&api, nullptr);
        const auto result = QCoro::waitFor(service.signIn(QStringLiteral("a@b.example"), QStringLiteral("pw"), {}));
        QCOMPARE(result.outcome, SignInService::Outcome::Failed);
        // A refused connection gets its own message, distinct from any server error.
        QCOMPARE(result.error.message, SignInService::ServerUnreachable);
    }

    void administratorSignsIn()
    {
        Fixture f;
        const auto result = f.signIn(f.demoSettings.superAdministrator.email, f.demoSettings.superAdministrator.password);
        QCOMPARE(result.outcome, SignInService::Outcome::Admin);
        QVERIFY(f.api->accessToken());
        QCOMPARE(f.api->currentRole(), std::optional(QStringLiteral("SuperAdministrator")));
        QVERIFY(f.api->hadSession());
        // An administrator success makes exactly one call; the employee login is not tried.
        QCOMPARE(f.paths, QStringList{QStringLiteral("/api/auth/login")});
    }

    void secondFactorThenCode()
    {
        Fixture f;
        const auto &secured = f.demoSettings.secured;
        const auto first = f.signIn(secured.email, secured.password);
        QCOMPARE(first.outcome, SignInService::Outcome::MfaRequired);
        QVERIFY(!f.api->accessToken());
        // A request for a second factor stores no token and records no session.
        QVERIFY(!f.api->hadSession());

        // The same credentials plus the current code complete the administrator sign-in.
        const auto second = f.signIn(secured.email, secured.password, currentCode(f.demoSettings));
        QCOMPARE(second.outcome, SignInService::Outcome::Admin);
        QVERIFY(f.api->accessToken());
    }

    void aWrongCodeFallsBackToTheEmployeeCall()
    {
        Fixture f;
        const auto &secured = f.demoSettings.secured;
        const auto result = f.signIn(secured.email, secured.password, QStringLiteral("000000"));
        QCOMPARE(result.outcome, SignInService::Outcome::Failed);
        // A refused code on the administrator call is handled like wrong credentials, so the
        // employee call follows it.
        QCOMPARE(f.paths, (QStringList{QStringLiteral("/api/auth/login"), QStringLiteral("/api/employee/auth/login")}));
        // The employee call's error is shown, not the administrator call's "Invalid authentication code."
        QCOMPARE(result.error.message, QStringLiteral("Invalid email or password."));
    }

    void rateLimitingMakesNoEmployeeCall()
    {
        Fixture f;
        SignInService::Result result;
        // The demo server's limit is not assumed: the wrong password is retried up to ten times
        // until one answer is 429.
        for (int attempt = 0; attempt < 10 && result.error.status != 429; ++attempt) {
            // The list is cleared each round, so the final check sees only the calls made by the
            // rate-limited attempt.
            f.paths.clear();
            result = f.signIn(f.demoSettings.administrator.email, QStringLiteral("wrong"));
        }
        QCOMPARE(result.error.status, 429);
        QCOMPARE(result.error.message, SignInService::TooManyAttempts);
        QCOMPARE(f.paths, QStringList{QStringLiteral("/api/auth/login")});
    }

    void employeeMovesTheWindowToThePortal()
    {
        Fixture f;
        SignInViewModel model;
        model.setContext(f.context.get());
        model.setApi(f.api.get());
        model.start();
        model.setProperty("email", f.demoSettings.employee.email);
        model.setProperty("password", f.demoSettings.employee.password);
        QSignalSpy admins(&model, &SignInViewModel::adminSignedIn);
        model.submit();
        // An employee sign-in ends with navigation to /employee, not with adminSignedIn;
        // QTRY_COMPARE spins the event loop until the asynchronous sign-in has landed.
        QTRY_COMPARE(f.location.path(), QStringLiteral("/employee"));
        // The employee token is kept in the window store under its own key, and the client records
        // no administrator session.
        QVERIFY(!f.store.value(WindowStore::EmployeeTokenKey).isEmpty());
        QCOMPARE(admins.count(), 0);
        QVERIFY(!f.api->hadSession());
    }

    void viewModelStatesAndRememberedEmail()
    {
        Fixture f;
        // An e-mail stored before start is loaded into the form, with remember ticked.
        f.settings->setValue(LocalSettings::RememberedEmail, QStringLiteral("old@korvaneteam.example"));
        {
            SignInViewModel model;
            model.setContext(f.context.get());
            model.setApi(f.api.get());
            // sessionExpired is set before start, which then shows the expiry notice as info text.
            model.setProperty("sessionExpired", true);
            model.start();
            QCOMPARE(model.property("email").toString(), QStringLiteral("old@korvaneteam.example"));
            QVERIFY(model.property("remember").toBool());
            QCOMPARE(model.infoText(), SignInViewModel::ExpiredNotice);
            QCOMPARE(model.title(), QStringLiteral("Welcome back"));
            QCOMPARE(model.submitText(), QStringLiteral("Sign In"));

            // Second factor: the code step shows without an error, the remembered e-mail untouched.
            model.setProperty("email", f.demoSettings.secured.email);
            model.setProperty("password", f.demoSettings.secured.password);
            // With remember off, the stored e-mail stays through the code step and is removed only
            // once the administrator sign-in succeeds.
            model.setProperty("remember", false);
            QSignalSpy codeShown(&model, &SignInViewModel::codeStepShown);
            model.submit();
            QTRY_COMPARE(codeShown.count(), 1);
            QVERIFY(model.codeStep());
            QCOMPARE(model.errorText(), QString());
            QCOMPARE(model.infoText(), QString()); // the expiry notice went with the first submit
            QCOMPARE(model.title(), QStringLiteral("Verify it's you"));
            QCOMPARE(f.settings->value(LocalSettings::RememberedEmail), QStringLiteral("old@korvaneteam.example"));

            model.setProperty("code", currentCode(f.demoSettings));
            QSignalSpy admins(&model, &SignInViewModel::adminSignedIn);
            model.submit();
            QTRY_COMPARE(admins.count(), 1);
            QVERIFY(!f.settings->contains(LocalSettings::RememberedEmail));
        }
        // A new model finds no stored e-mail, so the form starts empty and unticked.
        SignInViewModel next;
        next.setContext(f.context.get());
        next.setApi(f.api.get());
        next.start();
        QCOMPARE(next.property("email").toString(), QString());
        QVERIFY(!next.property("remember").toBool());

        // The forgot-password view reuses submit; the padded address must still produce an info
        // text and no error.
        next.showView(QStringLiteral("forgot"));
        QCOMPARE(next.title(), QStringLiteral("Reset your password"));
        next.setProperty("email", QStringLiteral("  someone@korvaneteam.example "));
        next.submit();
        QTRY_VERIFY(!next.infoText().isEmpty());
        QCOMPARE(next.errorText(), QString());
    }

    void singleSignOnReturns_data()
    {
        // Covers both ways back from the provider: a completed administrator sign-in and a
        // cancelled one.
        QTest::addColumn<bool>("completeAtProvider");
        QTest::newRow("success") << true;
        QTest::newRow("error") << false;
    }

    void singleSignOnReturns()
    {
        QFETCH(bool, completeAtProvider);
        Fixture f;
        SignInService service(f.api.get(), &f.store);
        // The demo server must offer at least one connection; the first one is used.
        const QList<SsoConnection> connections = QCoro::waitFor(service.ssoConnections());
        QVERIFY(!connections.isEmpty());
        const auto start = QCoro::waitFor(service.startSso(connections.first().id));
        // authorizeUrl is optional; when it is empty, error says why and is printed by the failed
        // check.
        QVERIFY2(start.authorizeUrl, qPrintable(start.error));

        // Play the browser: the provider's form answer sets the server's cookie in the console's jar.
        const QString state = QUrlQuery(*start.authorizeUrl).queryItemValue(QStringLiteral("state"));
        // The form goes to the authorize URL without its query, with the state carried in the
        // body; redirects stay manual so that the Location header can be read instead of followed.
        QNetworkRequest request(start.authorizeUrl->adjusted(QUrl::RemoveQuery));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Both forms carry the state taken from the authorize URL; completing adds an
        // administrator choice, cancelling adds action=cancel.
        const QByteArray form = "state=" + state.toLatin1() +
                                (completeAtProvider ? QByteArray("&administrator=adm-super") : QByteArray("&action=cancel"));
        QNetworkReply *reply = f.api->network()->post(request, form);
        QTRY_VERIFY(reply->isFinished());
        const QUrl back(QString::fromUtf8(reply->rawHeader("Location")));
        reply->deleteLater();
        // The provider sends the browser back to the console's own korvaneteam address, which the
        // test then hands to the window location.
        QCOMPARE(back.scheme(), QStringLiteral("korvaneteam"));

        // The extra keep parameter lets the checks below see that only the sso parameter is
        // removed.
        f.location.navigate(back.toString() + QStringLiteral("&keep=1"));
        SignInViewModel model;
        model.setContext(f.context.get());
        model.setApi(f.api.get());
        QSignalSpy admins(&model, &SignInViewModel::adminSignedIn);
        model.start();
        // In the error case the message is checked right after start without waiting, so start
        // must set it synchronously; the success case waits for the sign-in.
        if (completeAtProvider) {
            QTRY_COMPARE(admins.count(), 1);
            QVERIFY(f.api->hadSession());
        } else {
            QCOMPARE(model.errorText(), QStringLiteral("Single sign-on did not complete. Please try again or use your password."));
            QCOMPARE(admins.count(), 0);
        }
        // The parameter is gone from the address (a reload would not repeat it); others stay.
        QCOMPARE(f.location.queryValue(QStringLiteral("sso")), QString());
        QCOMPARE(f.location.queryValue(QStringLiteral("keep")), QStringLiteral("1"));
        // The connection list loads asynchronously after start in both cases.
        QTRY_VERIFY(!model.connections().isEmpty());
    }
};

QTEST_MAIN(TestSignIn)
#include "tst_signin.moc"
