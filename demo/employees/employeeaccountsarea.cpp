/*
 * Serves the administrator endpoints for employee accounts: list, create, new temporary password,
 * approve, reject, disable, reset link and delete. Every handler follows the same path: manager
 * checks the signed-in administrator's role, account finds the employee, a status check guards the
 * change, then the change is made, recorded through audit and answered with accountJson. An
 * employee is tied to a machine through that workstation's employeeAccountId, which workstationOf
 * finds by scanning the estate; create sets the link and remove clears it. Temporary passwords are
 * returned once in the response, and only their hash is stored.
 */
#include "demo/employees/employeeaccountsarea.h"

#include "demo/apiguard.h"
#include "demo/audittrail.h"
#include "demo/demosettings.h"
#include "demo/logging.h"
#include "demo/portal/employeesessions.h"
#include "demo/workstations.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace korvane::demo {

namespace {

// Needs an '@' that is neither first nor last and no space: "a@b" passes, "@b" and "a@" fail; only
// the first '@' is checked.
bool plausibleEmail(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at < email.size() - 1 && !email.contains(QLatin1Char(' '));
}

// Linear scan of the estate; returns the first workstation linked to the employee, or nullptr when
// none is.
Workstation *workstationOf(Estate &estate, const QString &employeeId)
{
    for (qsizetype i = 0; i < estate.size(); ++i) {
        if (estate.at(i).employeeAccountId == employeeId)
            return &estate.at(i);
    }
    return nullptr;
}

} // namespace

EmployeeAccountsArea::EmployeeAccountsArea(DemoContext &context, EmployeeSessions &sessions)
    : m_context(context), m_sessions(sessions)
{
    // Seeding runs at construction, so the sample accounts exist before any route is answered.
    seed();
}

QString EmployeeAccountsArea::makeTemporaryPassword()
{
    // No look-alike characters (0/O, 1/l/I): the password is read out or typed from a card.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789#%+=");
    // The system generator draws from the operating system's secure source; bounded picks each
    // character uniformly from the alphabet.
    QRandomGenerator *secure = QRandomGenerator::system();
    QString password;
    password.reserve(TemporaryPasswordLength);
    for (int i = 0; i < TemporaryPasswordLength; ++i)
        password.append(alphabet.at(int(secure->bounded(quint32(alphabet.size())))));
    return password;
}

void EmployeeAccountsArea::seed()
{
    // Every state at once: the portal's accounts (active, a new starter, one without a name, one waiting
    // for approval) plus a disabled and a rejected one, each on a hand-made workstation.
    Organisation &organisation = m_context.organisation;
    auto add = [&](const char *id, const char *name, const char *email, const char *status) {
        // Ids already present are skipped, so seeding never duplicates an account.
        if (organisation.employeeById(QLatin1String(id)))
            return;
        Employee e;
        e.id = QLatin1String(id);
        e.displayName = QString::fromUtf8(name);
        e.email = QLatin1String(email);
        e.status = QLatin1String(status);
        // The plaintext is not kept or returned, so nobody learns a seeded account's password.
        e.password = PasswordHash::make(makeTemporaryPassword());
        organisation.employees().append(e);
    };
    add("emp-5", "Marco Rossi", "marco.rossi@korvaneteam.example", "Disabled");
    add("emp-6", "Ines Duarte", "ines.duarte@korvaneteam.example", "Rejected");
    // Pairs of estate index and employee id to link.
    const std::pair<int, const char *> links[] = {{1, "emp-2"}, {3, "emp-3"}, {11, "emp-4"}, {5, "emp-5"}, {9, "emp-6"}};
    for (const auto &[index, id] : links) {
        // A link is made only when the index is in range, the machine has no account, the employee
        // exists and is not already on another machine; if emp-2 already sits on some workstation,
        // index 1 stays unlinked.
        if (index < m_context.estate.size() && m_context.estate.at(index).employeeAccountId.isEmpty() &&
            organisation.employeeById(QLatin1String(id)) && !workstationOf(m_context.estate, QLatin1String(id)))
            m_context.estate.at(index).employeeAccountId = QLatin1String(id);
    }
    // Gives emp-1 a last login three hours before now.
    if (Employee *lena = organisation.employeeById(QStringLiteral("emp-1")))
        lena->lastLoginUtc = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
}

void EmployeeAccountsArea::addRoutes(Router &router)
{
    // Each "{}" segment is captured into the argument list; a.value(0) yields an empty string if
    // it is absent, which account then turns into a 404.
    router.answer("GET", QStringLiteral("/api/employee-accounts"),
                  [this](const HttpRequest &r, const QStringList &) { return list(r); });
    router.answer("POST", QStringLiteral("/api/employee-accounts"),
                  [this](const HttpRequest &r, const QStringList &) { return create(r); });
    router.answer("POST", QStringLiteral("/api/employee-accounts/{}/generate-password"),
                  [this](const HttpRequest &r, const QStringList &a) { return generatePassword(r, a.value(0)); });
    // Approve, reject and disable differ only in the from and to statuses and the refusal text
    // given to changeStatus.
    router.answer("POST", QStringLiteral("/api/employee-accounts/{}/approve"),
                  [this](const HttpRequest &r, const QStringList &a) {
                      return changeStatus(r, a.value(0), QStringLiteral("PendingApproval"), QStringLiteral("Active"),
                                          QStringLiteral("Only a registration waiting for approval can be approved."));
                  });
    router.answer("POST", QStringLiteral("/api/employee-accounts/{}/reject"),
                  [this](const HttpRequest &r, const QStringList &a) {
                      return changeStatus(r, a.value(0), QStringLiteral("PendingApproval"), QStringLiteral("Rejected"),
                                          QStringLiteral("Only a registration waiting for approval can be rejected."));
                  });
    router.answer("POST", QStringLiteral("/api/employee-accounts/{}/disable"),
                  [this](const HttpRequest &r, const QStringList &a) {
                      return changeStatus(r, a.value(0), QStringLiteral("Active"), QStringLiteral("Disabled"),
                                          QStringLiteral("Only an active account can be disabled."));
                  });
    router.answer("POST", QStringLiteral("/api/employee-accounts/{}/reset-password"),
                  [this](const HttpRequest &r, const QStringList &a) { return resetPassword(r, a.value(0)); });
    router.answer("DELETE", QStringLiteral("/api/employee-accounts/{}"),
                  [this](const HttpRequest &r, const QStringList &a) { return remove(r, a.value(0)); });
}

// Read-only monitors are refused outright; with superOnly set, only a Super Administrator passes.
// On those refusals the reason is written to refusal and nullptr returned.
Administrator *EmployeeAccountsArea::manager(const HttpRequest &request, bool superOnly, HttpResponse *refusal)
{
    Administrator *who = signedInAdministrator(m_context.auth, request, refusal);
    if (!who)
        return nullptr;
    if (who->role == QStringLiteral("ReadOnlyMonitor")) {
        *refusal = forbidden(QStringLiteral("You do not have access to employee accounts."));
        return nullptr;
    }
    if (superOnly && !who->isSuperAdministrator()) {
        *refusal = forbidden(QStringLiteral("Only a Super Administrator can do this."));
        return nullptr;
    }
    return who;
}

Employee *EmployeeAccountsArea::account(const QString &id, HttpResponse *refusal)
{
    // A missing id fills refusal with a 404 and returns nullptr.
    Employee *employee = m_context.organisation.employeeById(id);
    if (!employee)
        *refusal = HttpResponse::message(404, QStringLiteral("Employee account not found."));
    return employee;
}

QJsonObject EmployeeAccountsArea::accountJson(const Employee &employee) const
{
    // virtualMachineId is JSON null when no workstation is linked.
    const Workstation *w = workstationOf(m_context.estate, employee.id);
    return {
        {QStringLiteral("id"), employee.id},
        {QStringLiteral("displayName"), employee.displayName},
        {QStringLiteral("email"), employee.email},
        {QStringLiteral("status"), employee.status},
        {QStringLiteral("mustChangePassword"), employee.mustChangePassword},
        {QStringLiteral("virtualMachineId"), w ? QJsonValue(w->id) : QJsonValue()},
        {QStringLiteral("lastLoginUtc"), timeOrNull(employee.lastLoginUtc)},
        {QStringLiteral("avatarUrl"), textOrNull(employee.avatarUrl)},
    };
}

void EmployeeAccountsArea::audit(const Administrator &who, const Employee &employee, const QString &summary)
{
    // Every account change is logged under the same type; the summary ends with the email, as in
    // "Employee account created: a@b".
    AuditEvent event;
    event.type = QStringLiteral("ConfigurationChanged");
    event.actorId = who.id;
    event.actorEmail = who.email;
    event.actorName = who.displayName;
    // The workstation is looked up now, so callers must audit before they clear the link for the
    // event to carry the machine id.
    if (const Workstation *w = workstationOf(m_context.estate, employee.id))
        event.virtualMachineId = w->id;
    event.summary = summary + QStringLiteral(": ") + employee.email;
    m_context.audit.append(event);
}

HttpResponse EmployeeAccountsArea::list(const HttpRequest &request)
{
    HttpResponse refusal;
    const Administrator *who = manager(request, false, &refusal);
    if (!who)
        return refusal;
    QJsonArray accounts;
    // std::as_const keeps the range-for from detaching the shared list.
    for (const Employee &e : std::as_const(m_context.organisation.employees())) {
        const Workstation *w = workstationOf(m_context.estate, e.id);
        // Accounts on workstations of another organisation stay out of an administrator's list.
        if (w && !Estate::isVisibleTo(*who, *w))
            continue;
        accounts.append(accountJson(e));
    }
    return HttpResponse::json(200, accounts);
}

HttpResponse EmployeeAccountsArea::create(const HttpRequest &request)
{
    HttpResponse refusal;
    // Creating an account is limited to a Super Administrator.
    const Administrator *who = manager(request, true, &refusal);
    if (!who)
        return refusal;
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    const QString email = body.value(QStringLiteral("email")).toString().trimmed();
    const QString name = body.value(QStringLiteral("displayName")).toString().trimmed();
    const QString vmId = body.value(QStringLiteral("virtualMachineId")).toString();
    const QJsonValue jobTitle = body.value(QStringLiteral("jobTitle"));
    // The trimmed name must be 1 to 200 characters, and the email at most 254.
    if (name.isEmpty() || name.size() > 200)
        return HttpResponse::message(400, QStringLiteral("Enter the employee's full name."));
    if (!plausibleEmail(email) || email.size() > 254)
        return HttpResponse::message(400, QStringLiteral("Enter a valid email address."));
    // The job title is optional; when absent, toString gives an empty string and the stored title
    // is empty.
    if (!jobTitle.isUndefined() && !jobTitle.isString())
        return HttpResponse::message(400, QStringLiteral("The job title must be text."));
    Workstation *workstation = m_context.estate.find(vmId);
    // An unknown machine and one the administrator cannot see get the same 400.
    if (!workstation || !Estate::isVisibleTo(*who, *workstation))
        return HttpResponse::message(400, QStringLiteral("Choose a machine for the employee."));
    // The email must be free among both employees and administrators, else 409.
    if (m_context.organisation.employeeByEmail(email) || m_context.organisation.administratorByEmail(email))
        return HttpResponse::message(409, QStringLiteral("An account with this email already exists."));
    if (!workstation->employeeAccountId.isEmpty())
        return HttpResponse::message(409, QStringLiteral("This machine already has an employee account."));

    const QString password = makeTemporaryPassword();
    Employee e;
    // Ids are tried upward from the count plus one until free: with five employees left and emp-6
    // still taken, n starts at 6 and the new id becomes emp-7.
    quint64 n = quint64(m_context.organisation.employees().size()) + 1;
    do {
        e.id = QStringLiteral("emp-%1").arg(n++);
    } while (m_context.organisation.employeeById(e.id));
    e.displayName = name;
    e.email = email;
    e.jobTitle = jobTitle.toString().trimmed();
    e.status = QStringLiteral("Active");
    e.mustChangePassword = true;
    e.password = PasswordHash::make(password); // only the digest is kept
    m_context.organisation.employees().append(e);
    // Links the machine to the new id only after every check has passed and the employee is
    // stored.
    workstation->employeeAccountId = e.id;
    audit(*who, e, QStringLiteral("Employee account created"));
    qCInfo(lcDemo) << "employee account" << e.id << "created by" << who->id;
    // The plaintext password appears only in this 201 response.
    return HttpResponse::json(201, QJsonObject{{QStringLiteral("employee"), accountJson(e)},
                                               {QStringLiteral("temporaryPassword"), password}});
}

HttpResponse EmployeeAccountsArea::generatePassword(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *who = manager(request, false, &refusal);
    if (!who)
        return refusal;
    Employee *e = account(id, &refusal);
    if (!e)
        return refusal;
    // Only Active accounts can get a new temporary password; others get 409.
    if (e->status != QStringLiteral("Active"))
        return HttpResponse::message(409, QStringLiteral("Only an active account can get a new password."));
    const QString password = makeTemporaryPassword();
    e->password = PasswordHash::make(password);
    // Forces the employee to change the new temporary password.
    e->mustChangePassword = true;
    audit(*who, *e, QStringLiteral("Temporary password generated"));
    qCInfo(lcDemo) << "employee account" << e->id << "got a new temporary password from" << who->id;
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("employee"), accountJson(*e)},
                                               {QStringLiteral("temporaryPassword"), password}});
}

HttpResponse EmployeeAccountsArea::changeStatus(const HttpRequest &request, const QString &id, const QString &from,
                                                const QString &to, const QString &refusalText)
{
    HttpResponse refusal;
    const Administrator *who = manager(request, false, &refusal);
    if (!who)
        return refusal;
    Employee *e = account(id, &refusal);
    if (!e)
        return refusal;
    // The current status must equal from, otherwise 409 with the caller's text and no change.
    if (e->status != from)
        return HttpResponse::message(409, refusalText);
    e->status = to;
    // The summary uses the lowered new status, as in "Employee account disabled".
    audit(*who, *e, QStringLiteral("Employee account ") + to.toLower());
    qCInfo(lcDemo) << "employee account" << e->id << "now" << to << "by" << who->id;
    return HttpResponse::json(200, accountJson(*e));
}

HttpResponse EmployeeAccountsArea::resetPassword(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *who = manager(request, false, &refusal);
    if (!who)
        return refusal;
    Employee *e = account(id, &refusal);
    if (!e)
        return refusal;
    if (e->status != QStringLiteral("Active"))
        return HttpResponse::message(409, QStringLiteral("Only an active account can reset its password."));
    // The token is issued for 3600 seconds, matching the hour promised in the message below.
    const QString token = m_sessions.issueResetToken(e->id, 3600);
    // The reset message is queued in m_outbox with the address, subject, link text and the current
    // time.
    m_outbox.append({e->email, QStringLiteral("Reset your KorvaneTeam password"),
                     QStringLiteral("Open korvaneteam://app/employee?reset=%1 within an hour to choose a new password.")
                         .arg(token),
                     QDateTime::currentDateTimeUtc()});
    audit(*who, *e, QStringLiteral("Password reset link sent"));
    // Unlike generatePassword, no password is returned; the employee sets it through the link.
    return HttpResponse::json(200, accountJson(*e));
}

HttpResponse EmployeeAccountsArea::remove(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    // Deleting an account is limited to a Super Administrator.
    const Administrator *who = manager(request, true, &refusal);
    if (!who)
        return refusal;
    Employee *e = account(id, &refusal);
    if (!e)
        return refusal;
    // Audit comes first, while the employee and its workstation link still exist, so the event
    // keeps the machine id and email.
    audit(*who, *e, QStringLiteral("Employee account deleted"));
    if (Workstation *w = workstationOf(m_context.estate, id))
        w->employeeAccountId.clear(); // the machine can be deleted now
    // After removeIf the pointer e no longer refers to a stored employee and must not be used.
    m_context.organisation.employees().removeIf([&id](const Employee &x) { return x.id == id; });
    qCInfo(lcDemo) << "employee account" << id << "deleted by" << who->id;
    return HttpResponse::empty(204);
}

} // namespace korvane::demo
