#pragma once

#include "demo/authservice.h"
#include "demo/httpmessage.h"
#include "demo/organisation.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace korvane::demo {

// Who an employee call speaks for: the bearer token of an active employee account that has not signed
// out. Shared by the portal's endpoints and the employee side of support messaging.
class EmployeeSessions {
public:
    EmployeeSessions(Organisation &organisation, AuthService &auth) : m_organisation(organisation), m_auth(auth) {}

    // The signed-in employee, or the 401 that goes back instead.
    Employee *employeeOf(const HttpRequest &request, HttpResponse *refusal) const
    {
        const QByteArray token = request.bearerToken();
        const auto principal = m_auth.verify(token);
        Employee *employee = nullptr;
        if (principal && principal->role == QStringLiteral("Employee") && !m_signedOut.contains(token))
            employee = m_organisation.employeeById(principal->subject);
        if (!employee || employee->status != QStringLiteral("Active")) {
            *refusal = HttpResponse::message(401, QStringLiteral("Your session has ended. Please sign in again."));
            return nullptr;
        }
        return employee;
    }

    void signOut(const QByteArray &token)
    {
        if (!token.isEmpty())
            m_signedOut.insert(token);
    }

    // Reset links: one token per request, used once, for a limited time.
    QString issueResetToken(const QString &employeeId, int lifetimeSeconds)
    {
        const QString token = QString::fromLatin1(randomBytes(24).toHex());
        m_resetTokens.insert(token, {employeeId, QDateTime::currentDateTimeUtc().addSecs(lifetimeSeconds)});
        return token;
    }
    // The employee the token was issued for, consuming it; empty when unknown, used or expired.
    QString redeemResetToken(const QString &token)
    {
        const auto it = m_resetTokens.constFind(token);
        if (it == m_resetTokens.constEnd())
            return {};
        const ResetToken found = *it;
        m_resetTokens.remove(token);
        return found.expiresUtc > QDateTime::currentDateTimeUtc() ? found.employeeId : QString();
    }
    bool resetTokenKnown(const QString &token) const { return m_resetTokens.contains(token); }

private:
    struct ResetToken {
        QString employeeId;
        QDateTime expiresUtc;
    };
    Organisation &m_organisation;
    AuthService &m_auth;
    QSet<QByteArray> m_signedOut;
    QHash<QString, ResetToken> m_resetTokens;
};

} // namespace korvane::demo
