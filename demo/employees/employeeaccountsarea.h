#pragma once

#include "demo/demoarea.h"
#include "demo/router.h"

#include <QDateTime>
#include <QList>

namespace korvane::demo {

struct Administrator;
struct Employee;
class EmployeeSessions;

// A mail the server would send; kept in memory for tests and the demo.
struct OutboxMail {
    QString to;
    QString subject;
    QString body;
    QDateTime sentUtc;
};

// The administrators' side of employee accounts, over the same accounts the employee portal signs in
// with: list (403 for a Read-Only Monitor), create with a one-time temporary password, a new temporary
// password, approve, reject, disable, reset links into an outbox, delete (which frees the workstation).
class EmployeeAccountsArea : public DemoArea {
public:
    EmployeeAccountsArea(DemoContext &context, EmployeeSessions &sessions);

    void addRoutes(Router &router) override;

    // Test hooks.
    const QList<OutboxMail> &outbox() const { return m_outbox; }

    // Length of a temporary password, from the system's secure generator.
    static constexpr int TemporaryPasswordLength = 16;
    static QString makeTemporaryPassword();

private:
    HttpResponse list(const HttpRequest &request);
    HttpResponse create(const HttpRequest &request);
    HttpResponse generatePassword(const HttpRequest &request, const QString &id);
    HttpResponse changeStatus(const HttpRequest &request, const QString &id, const QString &from,
                              const QString &to, const QString &refusal);
    HttpResponse resetPassword(const HttpRequest &request, const QString &id);
    HttpResponse remove(const HttpRequest &request, const QString &id);

    // The administrator who may manage accounts (403 for a Read-Only Monitor), and, with
    // `superOnly`, only a Super Administrator.
    Administrator *manager(const HttpRequest &request, bool superOnly, HttpResponse *refusal);
    Employee *account(const QString &id, HttpResponse *refusal);
    QJsonObject accountJson(const Employee &employee) const;
    void seed();
    void audit(const Administrator &who, const Employee &employee, const QString &summary);

    DemoContext &m_context;
    EmployeeSessions &m_sessions;
    QList<OutboxMail> m_outbox;
};

} // namespace korvane::demo
