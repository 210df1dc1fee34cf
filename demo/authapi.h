#pragma once

#include "demo/authservice.h"
#include "demo/router.h"

namespace korvane::demo {

// The sign-in endpoints of administrators and employees, the refresh cookie and the own account.
class AuditTrail;

class AuthApi {
public:
    AuthApi(Organisation &organisation, AuthService &auth) : m_organisation(organisation), m_auth(auth) {}

    void addRoutes(Router &router);
    // Sign-ins are recorded in the audit trail once one is given.
    void setAuditTrail(AuditTrail *trail) { m_audit = trail; }

private:
    HttpResponse signIn(const HttpRequest &request);
    HttpResponse refresh(const HttpRequest &request);
    HttpResponse signOut(const HttpRequest &request);
    HttpResponse employeeSignIn(const HttpRequest &request);
    HttpResponse forgotPassword(const HttpRequest &request);
    HttpResponse me(const HttpRequest &request);
    bool secondFactorAccepted(Administrator &administrator, const QString &code);

    Organisation &m_organisation;
    AuthService &m_auth;
    AuditTrail *m_audit = nullptr;
};

} // namespace korvane::demo
