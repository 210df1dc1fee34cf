// Employee accounts end to end against the demo server, through the view-models: create and hand over
// a temporary password, sign in with it, generate another, approve, reject, disable, e-mail a reset
// link, delete (which frees the workstation), what a Read-Only Monitor sees, the monitoring history,
// the fault switch on every call, and no temporary password in any log line.

#include "console/employees/employeeaccountsmodel.h"
#include "console/employees/employeehistory.h"
#include "console/employees/temporarypassword.h"
#include "demo/employees/employeeaccountsarea.h"
#include "demo/router.h"
#include "tests/demo/democlient.h"
#include "tests/workstations/demosession.h"

#include <QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using namespace korvane::employees;

namespace {

// Guards logLines, because Qt may call the message handler from whichever thread logs. The test
// swaps the pointer under the same lock.
QMutex logMutex;
// Null except while accountsLiveThroughEveryState is collecting. captureLog drops every message
// while it is null, so nothing logged before or after that window is kept.
QStringList *logLines = nullptr;

// Message handler that prefixes each message with its category and a space, using an empty
// category when the context has none, then appends it to logLines under the mutex. It does not
// pass messages on to any other handler, so captured lines are not printed while it is installed.
void captureLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&logMutex);
    if (logLines)
        logLines->append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
}

} // namespace

// init gives each test a fresh demo server, super-administrator client and loaded store, and
// cleanup drops them. Approvals, deletions and injected faults in one test therefore never reach
// the next.
class EmployeesDemoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::DemoSession> m_demo;
    // The super administrator's client. The store and most of the models below talk to the server
    // through it.
    std::unique_ptr<ApiClient> m_super;
    // The estate loaded in init. The models take it through setStore, and the delete step asks it
    // to delete a workstation.
    std::unique_ptr<WorkstationStore> m_store;

    // Signs in as an employee over a separate DemoClient, so the console client's session is
    // untouched. Returns the HTTP status and, when employee is given, fills it with the answer's
    // "employee" object.
    int employeeSignIn(const QString &email, const QString &password, QJsonObject *employee = nullptr)
    {
        demo::test::DemoClient client(m_demo->server->baseUrl());
        const auto answer = client.post(QStringLiteral("/api/employee/auth/login"),
                                        {{"email", email}, {"password", password}});
        if (employee)
            *employee = answer.json().value("employee").toObject();
        return answer.status;
    }
    // Linear search of the model's items by e-mail. An empty result means no account has that
    // address yet, which the QTRY loops use to wait for a reload to bring the account in.
    static QString idByEmail(const EmployeeAccountsModel &accounts, const QString &email)
    {
        for (const QJsonObject &a : accounts.items()) {
            if (a.value("email").toString() == email)
                return a.value("id").toString();
        }
        return {};
    }
    // Returns an empty string when the id has no row, because rowOf gives a negative row. A
    // deleted account therefore reads as no status instead of indexing out of range.
    QString statusOf(EmployeeAccountsModel &accounts, const QString &id)
    {
        const int row = accounts.rowOf(id);
        return row < 0 ? QString() : accounts.itemAt(row).value("status").toString();
    }
    // Sets the api and store before reload, which needs both. The wait ends on either success or
    // an error text, so callers must check loaded() or errorText themselves; the "list" fault row
    // relies on this.
    void open(EmployeeAccountsModel &accounts, ApiClient *api)
    {
        accounts.setApi(api);
        accounts.setStore(m_store.get());
        accounts.reload();
        QTRY_VERIFY(accounts.loaded() || !accounts.errorText().isEmpty());
    }

private Q_SLOTS:
    // Order matters here. The store needs the signed-in client, and waiting until its count equals
    // the server's estate size means every test starts with the whole estate loaded.
    void init()
    {
        m_demo = std::make_unique<test::DemoSession>();
        m_super = m_demo->signIn(m_demo->settings.superAdministrator);
        QVERIFY(m_super);
        m_store = std::make_unique<WorkstationStore>(m_super.get());
        m_store->reload();
        QTRY_COMPARE(m_store->count(), int(m_demo->server->estate().size()));
    }
    // Released in reverse order of creation: the store holds the client's raw pointer, and the
    // client talks to the demo server.
    void cleanup()
    {
        m_store.reset();
        m_super.reset();
        m_demo.reset();
    }

    void accountsLiveThroughEveryState()
    {
        QStringList lines;
        // Enabling every debug category makes the flows log as much as they can. The final scan
        // then has the most lines in which a password could appear.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        {
            QMutexLocker lock(&logMutex);
            logLines = &lines;
        }
        // Installed only after logLines points at lines, so no message from the flows is missed.
        // The previous handler is put back before the lines are checked.
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        // Every temporary password shown during this test. Each captured line is checked against
        // all of them at the end.
        QStringList passwords;

        EmployeeAccountsModel accounts;
        // The tester checks the model's invariants on every change it signals for the whole test,
        // and reports any breach as a QtTest failure.
        QAbstractItemModelTester tester(&accounts, QAbstractItemModelTester::FailureReportingMode::QtTest);
        open(accounts, m_super.get());
        QVERIFY(accounts.loaded());
        QSet<QString> states;
        for (const QJsonObject &a : accounts.items())
            states << a.value("status").toString();
        // The seeded organisation holds accounts in all four states, so each status path below has
        // a starting point.
        QCOMPARE(states, (QSet<QString>{"Active", "PendingApproval", "Disabled", "Rejected"}));
        const int lena = accounts.rowOf("emp-1");
        QCOMPARE(accounts.index(lena).data(EmployeeAccountsModel::MachineRole).toString(), QStringLiteral("KT-OPS-01"));
        QCOMPARE(accounts.index(lena).data(EmployeeAccountsModel::InitialsRole).toString(), QStringLiteral("LH"));
        // An id the store does not know yields the fixed "Unknown machine" text, not an empty
        // string.
        QCOMPARE(accounts.machineName("no-such-vm"), QStringLiteral("Unknown machine"));

        // Create: a 16-character password from the server, once, on the card; the list reloads.
        const QString freeVm = m_demo->workstation(6);
        TemporaryPassword card;
        // The name has surrounding blanks and the job title is all blanks. The checks below expect
        // the card title to read "Ana Silva" and the stored job title to be empty.
        accounts.create(" Ana Silva ", "ana.silva@example.org", freeVm, "  ", &card);
        // creating() is already true when create returns, before the server answers.
        QVERIFY(accounts.creating());
        QTRY_VERIFY(card.shown());
        QCOMPARE(card.title(), QStringLiteral("Temporary password for Ana Silva"));
        QCOMPARE(card.password().size(), demo::EmployeeAccountsArea::TemporaryPasswordLength);
        passwords << card.password();
        QTRY_VERIFY(!idByEmail(accounts, "ana.silva@example.org").isEmpty());
        const QString anaId = idByEmail(accounts, "ana.silva@example.org");
        QCOMPARE(accounts.index(accounts.rowOf(anaId)).data(EmployeeAccountsModel::TempPasswordRole).toBool(), true);
        QCOMPARE(accounts.itemAt(accounts.rowOf(anaId)).value("virtualMachineId").toString(), freeVm);
        QVERIFY(m_demo->server->organisation().employeeById(anaId)->jobTitle.isEmpty());

        // The employee signs in with it and must change it.
        QJsonObject employee;
        QCOMPARE(employeeSignIn("ana.silva@example.org", card.password(), &employee), 200);
        QVERIFY(employee.value("mustChangePassword").toBool());
        const QString first = card.password();
        // clear() is what "Done" does. The password must no longer be readable from the card, and
        // the card must be hidden.
        card.clear(); // "Done"
        QVERIFY(card.password().isEmpty());
        QVERIFY(!card.shown());

        // A generated password replaces it.
        accounts.setOpenAccountId(anaId);
        TemporaryPassword drawerCard;
        accounts.generatePassword(anaId, &drawerCard);
        // busyAction names the action as soon as the call is made and is empty again once the
        // answer has been handled. The two checks either side of the wait see both states.
        QCOMPARE(accounts.busyAction(), QStringLiteral("generate"));
        QTRY_VERIFY(drawerCard.shown());
        QVERIFY(accounts.busyAction().isEmpty());
        passwords << drawerCard.password();
        QVERIFY(drawerCard.password() != first);
        // The generated password replaces the first one: the old password now gets 401 and the new
        // one 200.
        QCOMPARE(employeeSignIn("ana.silva@example.org", first), 401);
        QCOMPARE(employeeSignIn("ana.silva@example.org", drawerCard.password()), 200);
        drawerCard.clear();

        // Approve the waiting registration; the open drawer follows the list.
        accounts.setOpenAccountId("emp-4");
        QSignalSpy succeeded(&accounts, &EmployeeAccountsModel::actionSucceeded);
        accounts.changeStatus("emp-4", "approve");
        QTRY_COMPARE(succeeded.count(), 1);
        // actionSucceeded carries the user-facing message as its second argument.
        QCOMPARE(succeeded.first().at(1).toString(), QStringLiteral("Account approved."));
        QCOMPARE(statusOf(accounts, "emp-4"), QStringLiteral("Active"));
        QCOMPARE(accounts.openAccount().value("statusLabel").toString(), QStringLiteral("Active"));
        QCOMPARE(accounts.drawerNotice(), QStringLiteral("Account approved."));

        // Reject a new self-registration.
        demo::test::DemoClient portal(m_demo->server->baseUrl());
        // Registers through the employee portal, not the console, so the account arrives as a
        // self-registration. The console list only shows it after the explicit reload below.
        const auto registered = portal.post("/api/employee/auth/register",
                                            {{"email", "new.person@example.org"}, {"displayName", "New Person"},
                                             {"vmCode", m_demo->server->estate().at(7).vmCode},
                                             {"password", "Long-enough#2026"}});
        QCOMPARE(registered.status, 200);
        accounts.reload();
        QTRY_VERIFY(!idByEmail(accounts, "new.person@example.org").isEmpty());
        const QString newcomer = idByEmail(accounts, "new.person@example.org");
        accounts.changeStatus(newcomer, "reject");
        QTRY_COMPARE(statusOf(accounts, newcomer), QStringLiteral("Rejected"));
        QCOMPARE(succeeded.last().at(1).toString(), QStringLiteral("Registration rejected."));

        // Disable: sign-in refused.
        accounts.changeStatus("emp-2", "disable");
        QTRY_COMPARE(statusOf(accounts, "emp-2"), QStringLiteral("Disabled"));
        // emp-2's address with the seeded employee password is now refused with 401.
        QCOMPARE(employeeSignIn("new.starter@korvaneteam.example", m_demo->settings.employee.password), 401);
        // Deciding again is refused with the server's message.
        QSignalSpy failed(&accounts, &EmployeeAccountsModel::actionFailed);
        // A second disable of an account that is already Disabled is refused by the server.
        // actionFailed carries the server's own text rather than the model's fallback.
        accounts.changeStatus("emp-2", "disable");
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("Only an active account can be disabled."));

        // Reset link into the outbox.
        accounts.setOpenAccountId("emp-1");
        // The demo server's employee-accounts area, whose outbox is expected to hold exactly one
        // message, addressed to the seeded employee.
        auto *area = m_demo->server->area<demo::EmployeeAccountsArea>();
        accounts.sendResetLink("emp-1");
        QTRY_COMPARE(accounts.drawerNotice(), QStringLiteral("Reset link emailed to the employee."));
        QCOMPARE(area->outbox().size(), 1);
        QCOMPARE(area->outbox().first().to, m_demo->settings.employee.email);

        // Delete: gone from the list and the drawer; KT-OPS-01 can then be deleted.
        const QString ops = m_demo->workstation(4);
        // While emp-1 is attached to this workstation, deleting the workstation is refused with
        // this text. deleteWorkstation yields the error as an optional string.
        QCOMPARE(*QCoro::waitFor(m_store->deleteWorkstation(ops)),
                 QStringLiteral("An employee account is attached to this machine. Delete it first, from Employees."));
        QSignalSpy deleted(&accounts, &EmployeeAccountsModel::deleteSucceeded);
        accounts.deleteAccount("emp-1");
        QTRY_COMPARE(deleted.count(), 1);
        QCOMPARE(accounts.rowOf("emp-1"), -1);
        // Deleting the open account also clears openAccountId and the drawer's account.
        QCOMPARE(accounts.openAccountId(), QString());
        QVERIFY(accounts.openAccount().isEmpty());
        // An empty optional means the workstation deletion succeeded now that no account holds the
        // machine.
        QCOMPARE(QCoro::waitFor(m_store->deleteWorkstation(ops)), std::optional<QString>());

        // Restores the previous handler and the default filter rules before detaching logLines, so
        // later output goes where it went before.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        {
            QMutexLocker lock(&logMutex);
            logLines = nullptr;
        }
        // An empty log would let the password scan pass without checking anything.
        QVERIFY(!lines.isEmpty()); // the flows did log
        for (const QString &line : std::as_const(lines)) {
            for (const QString &password : std::as_const(passwords))
                QVERIFY2(!line.contains(password), "a temporary password reached the log");
        }
    }

    // A monitor's model hides itself and holds no rows. An administrator sees the accounts, but
    // the server refuses creation and the model validates input before sending.
    void aReadOnlyMonitorSeesNoAccounts()
    {
        auto monitor = m_demo->signIn(m_demo->settings.monitor);
        EmployeeAccountsModel accounts;
        QSignalSpy hidden(&accounts, &EmployeeAccountsModel::hiddenChanged);
        open(accounts, monitor.get());
        // After the load, a monitor's model reports hidden and holds no rows.
        QVERIFY(accounts.hidden());
        QCOMPARE(accounts.count(), 0);
        // An Administrator sees them but may not create.
        auto admin = m_demo->signIn(m_demo->settings.administrator);
        EmployeeAccountsModel adminAccounts;
        open(adminAccounts, admin.get());
        QVERIFY(!adminAccounts.hidden());
        QVERIFY(adminAccounts.count() > 0);
        TemporaryPassword card;
        adminAccounts.create("Ana", "ana@example.org", m_demo->workstation(6), "", &card);
        // The refusal comes back from the server, hence the wait. It leaves the card hidden and no
        // password shown.
        QTRY_COMPARE(adminAccounts.createError(), QStringLiteral("Only a Super Administrator can do this."));
        QVERIFY(!card.shown());
        // A blank e-mail is caught before any request: createError is already set when create
        // returns, with no wait.
        adminAccounts.create("Ana", "  ", m_demo->workstation(6), "", &card);
        QCOMPARE(adminAccounts.createError(), QStringLiteral("Name, email and a machine are all required."));
    }

    // Reads the first page of one workstation's audit events through EmployeeHistory.
    void historyCountsTheFirstPage()
    {
        EmployeeHistory history;
        history.setApi(m_super.get());
        history.setStore(m_store.get());
        history.setVmId(m_demo->workstation(0));
        // Until the answer arrives, the sessions figure reads "…".
        QCOMPARE(history.sessionsText(), QStringLiteral("…"));
        QTRY_VERIFY(!history.loading());
        QCOMPARE(history.errorText(), QString());
        const QVariantList events = history.events();
        QVERIFY(!events.isEmpty());
        // The first page holds at most 25 events.
        QVERIFY(events.size() <= 25);
        int failed = 0;
        for (const QVariant &e : events)
            failed += e.toMap().value("failed").toBool();
        // deniedText parses as a number no smaller than the count of failed events on this page.
        QVERIFY(history.deniedText().toInt() >= failed);
        QVERIFY(!events.first().toMap().value("title").toString().isEmpty());
    }

    // Each row names the HTTP method and route pattern to break, and the exact text the user must
    // then see.
    void eachCallShowsItsTextUnderTheFaultSwitch_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("list") << QByteArray("GET") << "/api/employee-accounts" << EmployeeAccountsModel::LoadFallback;
        QTest::newRow("create") << QByteArray("POST") << "/api/employee-accounts" << EmployeeAccountsModel::CreateFallback;
        QTest::newRow("generate") << QByteArray("POST") << "/api/employee-accounts/{}/generate-password"
                                  << EmployeeAccountsModel::GenerateFallback;
        QTest::newRow("approve") << QByteArray("POST") << "/api/employee-accounts/{}/approve"
                                 << EmployeeAccountsModel::ApproveFallback;
        QTest::newRow("reject") << QByteArray("POST") << "/api/employee-accounts/{}/reject"
                                << EmployeeAccountsModel::RejectFallback;
        QTest::newRow("disable") << QByteArray("POST") << "/api/employee-accounts/{}/disable"
                                 << EmployeeAccountsModel::DisableFallback;
        QTest::newRow("reset") << QByteArray("POST") << "/api/employee-accounts/{}/reset-password"
                               << EmployeeAccountsModel::ResetFallback;
        QTest::newRow("delete") << QByteArray("DELETE") << "/api/employee-accounts/{}"
                                << EmployeeAccountsModel::DeleteFallback;
        // Audit history has no fallback constant on the accounts model, so its text is written out
        // here.
        QTest::newRow("history") << QByteArray("GET") << "/api/audit-events" << QStringLiteral("Failed to load audit events.");
    }
    void eachCallShowsItsTextUnderTheFaultSwitch()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, pattern);
        QFETCH(QString, fallback);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // A 500 with a bare body gives the client no server message. Each view-model must
        // therefore show its own fallback for that call.
        demo::RouteFault fault;
        fault.status = 500;
        fault.body = demo::RouteFault::Body::Bare;
        EmployeeAccountsModel accounts;
        // Every row except "list" loads the list before the fault is injected, so only the call
        // under test meets the fault. "list" opens after injection, so its load is the failing
        // call.
        if (tag != QLatin1String("list")) {
            open(accounts, m_super.get());
            QVERIFY(accounts.loaded());
        }
        m_demo->server->router().injectFault(method, pattern, fault);
        QString shown;
        TemporaryPassword card;
        if (tag == QLatin1String("list")) {
            open(accounts, m_super.get());
            QVERIFY(!accounts.hidden());
            shown = accounts.errorText();
        } else if (tag == QLatin1String("create")) {
            accounts.create("Ana", "ana@example.org", m_demo->workstation(6), "", &card);
            QTRY_VERIFY(!accounts.createError().isEmpty());
            shown = accounts.createError();
        } else if (tag == QLatin1String("generate") || tag == QLatin1String("reset")) {
            accounts.setOpenAccountId("emp-1");
            // Generate and reset both report failures in the drawer, so they share this branch;
            // the conditional picks the call.
            tag == QLatin1String("reset") ? accounts.sendResetLink("emp-1") : accounts.generatePassword("emp-1", &card);
            QTRY_VERIFY(!accounts.drawerError().isEmpty());
            QVERIFY(accounts.busyAction().isEmpty());
            shown = accounts.drawerError();
        } else if (tag == QLatin1String("delete")) {
            QSignalSpy failed(&accounts, &EmployeeAccountsModel::deleteFailed);
            accounts.deleteAccount("emp-3");
            QTRY_COMPARE(failed.count(), 1);
            // A failed delete leaves the account in the list.
            QVERIFY(accounts.rowOf("emp-3") >= 0);
            shown = failed.first().at(1).toString();
        } else if (tag == QLatin1String("history")) {
            // Unlike historyCountsTheFirstPage, no store is set. The history is given only the api
            // and a workstation id before its error is awaited.
            EmployeeHistory history;
            history.setApi(m_super.get());
            history.setVmId(m_demo->workstation(0));
            QTRY_VERIFY(!history.errorText().isEmpty());
            QVERIFY(history.events().isEmpty());
            shown = history.errorText();
        } else {
            QSignalSpy failed(&accounts, &EmployeeAccountsModel::actionFailed);
            // disable targets emp-3, while approve and reject target the waiting registration
            // emp-4. The row tag doubles as the action name passed to changeStatus.
            const QString target = tag == QLatin1String("disable") ? QStringLiteral("emp-3") : QStringLiteral("emp-4");
            const QString before = statusOf(accounts, target);
            accounts.changeStatus(target, tag);
            QTRY_COMPARE(failed.count(), 1);
            // A failed status change leaves the row's status as it was.
            QCOMPARE(statusOf(accounts, target), before);
            shown = failed.first().at(1).toString();
        }
        QCOMPARE(shown, fallback);
        // No failing call may leave a password on the card.
        QVERIFY(!card.shown());
    }
};

QTEST_MAIN(EmployeesDemoTest)
#include "tst_employees_demo.moc"
