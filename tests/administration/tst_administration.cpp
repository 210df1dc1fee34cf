/*
 * Tests the console's administration rules and view-model against a demo server started in this
 * process and reached over loopback. The first slots check pure functions: add-form validation,
 * role and status labels, plural texts, which row actions a status allows, and the new-password
 * check. The long scenario signs in as the seeded super administrator and loads the administrators
 * list. It then creates, disables, re-enables and resets accounts through the forms and raw API
 * requests, and places accounts in organisations. Failures come from the router's injectFault,
 * which shapes the next matching answer, and a message handler gathers every log line so the typed
 * passwords can be searched for at the end.
 */
#include "console/administration/administratorforms.h"
#include "console/administration/administratorsviewmodel.h"
#include "console/administration/adminrules.h"
#include "demo/demoserver.h"
#include "demo/router.h"

#include <QAbstractItemModelTester>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace korvane;
using namespace korvane::administration;

namespace {

// Starts a demo server with quiet set and simulateIntervalMs at zero. If the server does not
// start, qFatal ends the whole test program with the server's error text, because no scenario can
// run without it.
std::unique_ptr<demo::DemoServer> startDemo()
{
    demo::DemoSettings settings;
    settings.quiet = true;
    settings.simulateIntervalMs = 0;
    auto server = std::make_unique<demo::DemoServer>(settings);
    QString error;
    if (!server->start(&error))
        qFatal("demo server did not start: %s", qPrintable(error));
    return server;
}

// Posts the credentials as compact JSON to the login route and blocks on the coroutine through
// QCoro::waitFor. It returns the raw answer so callers can look at a refusal as well as a success.
ApiResponse signInAnswer(ApiClient &api, const QString &email, const QString &password)
{
    RequestOptions options;
    options.method = "POST";
    options.body =
        QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson(QJsonDocument::Compact);
    return QCoro::waitFor(api.send(QStringLiteral("/api/auth/login"), options, false));
}

// Counts as signed in only when the answer is ok and carries a non-empty accessToken. Only then is
// the token installed, so a refused login leaves whatever token the client already held.
bool signIn(ApiClient &api, const QString &email, const QString &password)
{
    const ApiResponse answer = signInAnswer(api, email, password);
    const QString token = QJsonDocument::fromJson(answer.body).object().value("accessToken").toString();
    if (!answer.ok() || token.isEmpty())
        return false;
    api.setAccessToken(token);
    return true;
}

// Linear search over the rows' EmailRole values, returning the first matching row or -1 when no
// row has that e-mail.
int rowOfEmail(const AdministratorsModel &model, const QString &email)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row), AdministratorsModel::EmailRole).toString() == email)
            return row;
    }
    return -1;
}

// Every message the program logs while it is alive, to show that no typed password reaches a log.
QStringList *capturedLog = nullptr;
// Type and context are ignored and only the text is kept. Nothing is stored while capturedLog is
// null, so the pointer decides whether messages land in the scenario's list.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (capturedLog)
        capturedLog->append(message);
}

} // namespace

// QtTest runs the private slots in declaration order, and each slot ending in _data supplies the
// rows for the slot of the same name.
class AdministrationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addFormRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("errors"); // name, email, password

        // A name of only spaces, an e-mail with no @ and a seven-character password fail all three
        // checks in one call.
        QTest::newRow("all three at once") << "  " << "ada.example.com" << "1234567"
                                           << QStringList{"Full name is required", "Valid email is required",
                                                          "Min 8 characters"};
        QTest::newRow("blank e-mail") << "Ada" << "   " << "12345678"
                                      << QStringList{"", "Valid email is required", ""};
        // Spaces around a valid name and e-mail are accepted, so those two fields are judged after
        // trimming.
        QTest::newRow("fine") << " Ada " << " ada@example.com " << "12345678" << QStringList{"", "", ""};
        // Seven spaces plus x make eight characters, so the password length is taken untrimmed,
        // and a@b already passes the e-mail check.
        QTest::newRow("spaces count in a password") << "Ada" << "a@b" << "       x" << QStringList{"", "", ""};
    }

    void addFormRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QStringList, errors);
        // The three error strings are compared as one list in the column's order, where an empty
        // string means the field passed.
        const NewAdministratorErrors found = checkNewAdministrator(name, email, password);
        QCOMPARE((QStringList{found.name, found.email, found.password}), errors);
    }

    void labelsPluralsAndRowActions()
    {
        // Role and status values outside the known set fall back to Unknown, as Owner and
        // Suspended show.
        QCOMPARE(roleLabel("ReadOnlyMonitor"), QStringLiteral("Read-Only Monitor"));
        QCOMPARE(roleLabel("Owner"), QStringLiteral("Unknown"));
        QCOMPARE(statusLabel("Suspended"), QStringLiteral("Unknown"));
        QCOMPARE(statusTone("Locked"), QStringLiteral("warning"));
        // roleCode gives SuperAdministrator 0 and ReadOnlyMonitor 2.
        QCOMPARE(roleCode("SuperAdministrator"), 0);
        QCOMPARE(roleCode("ReadOnlyMonitor"), 2);
        // headerLine takes active, disabled and organisation counts in that order. Only the
        // organisation word follows its count: 1 gives organisation, 2 gives organisations.
        QCOMPARE(headerLine(3, 1, 1), QStringLiteral("3 active · 1 disabled · 1 organisation"));
        QCOMPARE(headerLine(0, 0, 2), QStringLiteral("0 active · 0 disabled · 2 organisations"));
        // footerText uses the singular only for a count of exactly 1, so 12 reads administrators.
        QCOMPARE(footerText(1), QStringLiteral("1 administrator total"));
        QCOMPARE(footerText(12), QStringLiteral("12 administrators total"));
        // A locked account offers neither Disable nor Re-enable.
        QVERIFY(canDisable("Active") && !canReenable("Active"));
        QVERIFY(!canDisable("Disabled") && canReenable("Disabled"));
        QVERIFY(!canDisable("Locked") && !canReenable("Locked"));
        // Length is checked before the match: two identical seven-character entries still report
        // the minimum, and an empty string means accepted.
        QCOMPARE(checkNewPassword("1234567", "1234567"), QStringLiteral("Min 8 characters"));
        QCOMPARE(checkNewPassword("12345678", "12345679"), QStringLiteral("Passwords don't match"));
        QCOMPARE(checkNewPassword("12345678", "12345678"), QString());
    }

    void aSuperAdministratorManagesTheAccounts()
    {
        // The handler goes in before the server starts, so messages from the demo server and the
        // client during the scenario are captured too. The previous handler is kept to restore
        // later.
        QStringList log;
        capturedLog = &log;
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const auto demo = startDemo();
        // A default DemoSettings holds the same seeded super administrator credentials that
        // startDemo's server was built with.
        const demo::DemoSettings defaults;
        ApiClient api(*ServerSettings::fromUrl(demo->baseUrl()).settings, nullptr, nullptr);
        QVERIFY(signIn(api, defaults.superAdministrator.email, defaults.superAdministrator.password));

        AdministratorsViewModel vm;
        // The tester is attached before load, so it checks every insertion and reset the load
        // causes and reports breaches as QtTest failures.
        QAbstractItemModelTester tester(vm.administrators(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        vm.setApi(&api);
        vm.load();
        // load works asynchronously, so QTRY_ keeps the event loop running until the list and the
        // organisations have arrived.
        QTRY_VERIFY(vm.administrators()->loaded());
        QTRY_COMPARE(vm.organisationCount(), 3);
        // before is kept so the later reload can be checked to add exactly one row.
        const int before = vm.administrators()->count();
        QVERIFY(before >= 10);
        QVERIFY(vm.headerLine().endsWith(QStringLiteral(" · 3 organisations")));
        // The seeded locked account must be present, and its row must not offer Disable, which
        // matches canDisable for Locked.
        const int locked = rowOfEmail(*vm.administrators(), QStringLiteral("helena.brandt@korvane.example"));
        QVERIFY(locked >= 0);
        QCOMPARE(vm.administrators()->data(vm.administrators()->index(locked), AdministratorsModel::CanDisableRole), false);

        // A new Administrator placed in an organisation signs in with the temporary password.
        const QString password = QStringLiteral("Temporary-Pass-42");
        AddAdministratorForm form;
        form.setApi(&api);
        QSignalSpy created(&form, &AddAdministratorForm::created);
        // The display name carries leading and trailing spaces, and the success text below shows
        // it trimmed.
        form.setProperty("displayName", QStringLiteral("  Grace Hopper "));
        form.setProperty("email", QStringLiteral("grace@korvane.example"));
        form.setProperty("password", password);
        form.setRole(QStringLiteral("Administrator"));
        form.setOrganizationId(QStringLiteral("org-lisbon"));
        form.setProperty("organizationName", QStringLiteral("Lisbon Office"));
        // The account is created and, because an organisation was chosen, then placed. done turns
        // true only after that, and the created signal fires exactly once.
        form.submit();
        QTRY_VERIFY(form.done());
        QCOMPARE(created.size(), 1);
        QCOMPARE(form.successText(), QStringLiteral("Grace Hopper now has Administrator access. They must change "
                                                    "their password on first login."));
        QCOMPARE(form.placementFailure(), QString());
        // After success the form no longer keeps the typed password.
        QVERIFY(!form.holdsPassword());
        // The list is re-read explicitly, and the count must grow by one, with the new row placed
        // in org-lisbon.
        vm.administrators()->reload();
        QTRY_COMPARE(vm.administrators()->count(), before + 1);
        const int grace = rowOfEmail(*vm.administrators(), QStringLiteral("grace@korvane.example"));
        QCOMPARE(vm.administrators()->itemAt(grace).value("organizationId").toString(), QStringLiteral("org-lisbon"));
        const QString graceId = vm.administrators()->itemAt(grace).value("id").toString();
        // A second client signs in as the new account to show the temporary password works. Its
        // session is kept for the disable check further down.
        ApiClient graceApi(*ServerSettings::fromUrl(demo->baseUrl()).settings, nullptr, nullptr);
        QVERIFY(signIn(graceApi, QStringLiteral("grace@korvane.example"), password));

        // The same e-mail again: the server's message under the fields, the dialog stays.
        form.clear();
        form.setProperty("displayName", QStringLiteral("Grace Again"));
        form.setProperty("email", QStringLiteral("grace@korvane.example"));
        form.setProperty("password", password);
        // The server refuses the duplicate e-mail: busy drops, done stays false, and the server's
        // message becomes errorText.
        form.submit();
        QTRY_VERIFY(!form.busy());
        QVERIFY(!form.done());
        QCOMPARE(form.errorText(), QStringLiteral("An administrator with this e-mail already exists."));
        // clear also drops the password the form held after the failed submit.
        form.clear();
        QVERIFY(!form.holdsPassword());

        // A Super Administrator is never placed, even when an organisation was chosen first.
        form.setOrganizationId(QStringLiteral("org-lisbon"));
        form.setRole(QStringLiteral("SuperAdministrator"));
        QCOMPARE(form.organizationId(), QString());

        // A failed placement after the account was made says so on the success screen.
        demo->router().injectFault("PUT", QStringLiteral("/api/organizations/administrators/{}"),
                                   demo::RouteFault{500, demo::RouteFault::Body::Message, "Tenant store offline"});
        form.clear();
        form.setProperty("displayName", QStringLiteral("Alan Turing"));
        form.setProperty("email", QStringLiteral("alan@korvane.example"));
        form.setProperty("password", password);
        form.setRole(QStringLiteral("ReadOnlyMonitor"));
        form.setOrganizationId(QStringLiteral("org-remote"));
        form.setProperty("organizationName", QStringLiteral("Remote Team"));
        form.submit();
        QTRY_VERIFY(form.done());
        QCOMPARE(form.placementFailure(), QStringLiteral("Not placed in Remote Team: Tenant store offline"));

        // Disabling ends the running session of that administrator; re-enabling lets them in again.
        RequestOptions remove;
        remove.method = "DELETE";
        // DELETE on an administrator answers 204. After it, the second client's existing token
        // gets 401 on an ordinary request, and a fresh sign-in with the same password is refused.
        QCOMPARE(QCoro::waitFor(api.apiRequest(QStringLiteral("/api/administrators/") + graceId, remove)).status, 204);
        QCOMPARE(QCoro::waitFor(graceApi.apiRequest(QStringLiteral("/api/vms?page=1&pageSize=10"), {}, false)).status, 401);
        QVERIFY(!signIn(graceApi, QStringLiteral("grace@korvane.example"), password));
        RequestOptions reactivate;
        reactivate.method = "POST";
        // POST to the reactivate route answers 204, and the same password signs in again.
        QCOMPARE(QCoro::waitFor(api.apiRequest(QStringLiteral("/api/administrators/%1/reactivate").arg(graceId), reactivate)).status, 204);
        QVERIFY(signIn(graceApi, QStringLiteral("grace@korvane.example"), password));

        // Nobody may disable their own account.
        const ApiResponse self = QCoro::waitFor(api.apiRequest(QStringLiteral("/api/administrators/adm-super"), remove));
        // Deleting adm-super through the super administrator's own client answers 400.
        QCOMPARE(self.status, 400);

        // Reset: the checks, then the new password works and the old one does not.
        const QString fresh = QStringLiteral("Brand-New-Pass-7");
        ResetPasswordForm reset;
        reset.setApi(&api);
        reset.setProperty("administratorId", graceId);
        reset.setProperty("newPassword", fresh);
        reset.setProperty("confirmPassword", QStringLiteral("Brand-New-Pass-8"));
        reset.submit();
        // The mismatch is reported right after submit without waiting, so this check runs in the
        // form before any request.
        QCOMPARE(reset.errorText(), QStringLiteral("Passwords don't match"));
        reset.setProperty("confirmPassword", fresh);
        reset.submit();
        // With matching entries the reset completes, and the form then drops the password it held.
        QTRY_VERIFY(reset.done());
        QVERIFY(!reset.holdsPassword());
        QVERIFY(signIn(graceApi, QStringLiteral("grace@korvane.example"), fresh));
        // The older temporary password no longer signs in once the reset has gone through.
        QVERIFY(!signIn(graceApi, QStringLiteral("grace@korvane.example"), password));

        // A placement from the table that fails says why and shows the stored value again.
        demo->router().injectFault("PUT", QStringLiteral("/api/organizations/administrators/{}"),
                                   demo::RouteFault{409, demo::RouteFault::Body::ErrorOnly, "Locked by policy"});
        // The spy is attached before place so the list re-read after the refusal is counted, even
        // if it ends while the message is being awaited.
        QSignalSpy refreshed(vm.administrators(), &ServerListModel::refreshed);
        vm.place(graceId, QStringLiteral("org-headquarters"));
        QTRY_COMPARE(vm.placementError(), QStringLiteral("Locked by policy"));
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0, 5000); // the re-read may end while the message is awaited
        const int graceAgain = rowOfEmail(*vm.administrators(), QStringLiteral("grace@korvane.example"));
        // After the refused move the row shows org-lisbon again, the value stored before.
        QCOMPARE(vm.administrators()->itemAt(graceAgain).value("organizationId").toString(), QStringLiteral("org-lisbon"));
        // An empty organisation id removes the placement. The row's organizationId then reads as
        // null, and placementError is empty again.
        vm.place(graceId, QString());
        QTRY_VERIFY(vm.administrators()->itemAt(rowOfEmail(*vm.administrators(), QStringLiteral("grace@korvane.example")))
                        .value("organizationId").isNull());
        QCOMPARE(vm.placementError(), QString());

        // The old handler is restored and the pointer cleared before the checks, so capture never
        // writes to the local list after this slot returns. Every captured line is then searched
        // for both the temporary and the reset password.
        qInstallMessageHandler(previous);
        capturedLog = nullptr;
        for (const QString &line : std::as_const(log)) {
            QVERIFY2(!line.contains(password) && !line.contains(fresh), qPrintable(line));
        }
    }

    // Each row makes the list GET fail another way. Message and ErrorOnly bodies pass the server
    // text through; a bare answer, malformed JSON or HTML falls back to the generic text, even
    // with status 200.
    void aListThatCannotBeReadShowsOnlyTheError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("message") << 500 << int(demo::RouteFault::Body::Message) << "Broken";
        QTest::newRow("error only") << 503 << int(demo::RouteFault::Body::ErrorOnly) << "Broken";
        QTest::newRow("bare") << 502 << int(demo::RouteFault::Body::Bare) << "Failed to load administrators.";
        QTest::newRow("malformed 200") << 200 << int(demo::RouteFault::Body::MalformedJson)
                                       << "Failed to load administrators.";
        QTest::newRow("html 200") << 200 << int(demo::RouteFault::Body::NonJson) << "Failed to load administrators.";
    }

    void aListThatCannotBeReadShowsOnlyTheError()
    {
        QFETCH(int, status);
        QFETCH(int, body);
        QFETCH(QString, error);
        const auto demo = startDemo();
        const demo::DemoSettings defaults;
        ApiClient api(*ServerSettings::fromUrl(demo->baseUrl()).settings, nullptr, nullptr);
        QVERIFY(signIn(api, defaults.superAdministrator.email, defaults.superAdministrator.password));
        // The fault is injected after sign-in, so only the list request sees it.
        demo->router().injectFault("GET", QStringLiteral("/api/administrators"),
                                   demo::RouteFault{status, demo::RouteFault::Body(body), "Broken"});
        AdministratorsViewModel vm;
        vm.setApi(&api);
        vm.load();
        // After a failed read the model holds no rows and is not loaded, so the error text is all
        // it offers.
        QTRY_COMPARE(vm.administrators()->errorText(), error);
        QCOMPARE(vm.administrators()->count(), 0);
        QVERIFY(!vm.administrators()->loaded());
    }
};

// The guiless main is enough because this file opens no window.
QTEST_GUILESS_MAIN(AdministrationTest)
#include "tst_administration.moc"
