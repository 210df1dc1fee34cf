/*
 * Handles sign-in, refresh, sign-out, password-reset and own-account requests for administrators
 * and employees. Credentials are shape-checked once, then a per-email limiter, keyed by kind of
 * account, is consulted before any account lookup. Failures are recorded against that key, and a
 * full success resets it. Administrator sign-in can take two calls: with a TOTP secret set and no
 * code sent, it answers 200 with mfaRequired, and the client repeats the call with a code.
 * Administrator sign-in and refresh both return a fresh access token and a new refresh cookie.
 * Audit events are written only once a trail has been set.
 */
#include "demo/authapi.h"

#include "demo/audittrail.h"

#include "demo/logging.h"
#include "demo/totp.h"

#include <QJsonObject>

namespace korvane::demo {

namespace {
// One text for an unknown email, an inactive account and a wrong password, so the answer does not
// tell them apart.
const QString InvalidCredentials = QStringLiteral("Invalid email or password.");
const QString TooManyAttempts = QStringLiteral("Too many attempts. Please wait a minute and try again.");

struct Credentials {
    QString email;
    QString password;
    // Kept as a raw JSON value so that absent, null and string codes can be told apart below.
    QJsonValue code;
};

// Reads email and password (and the optional code) or explains what is wrong with the body.
std::optional<Credentials> readCredentials(const HttpRequest &request, HttpResponse *problem)
{
    QJsonObject body;
    if (!request.jsonBody(&body)) {
        *problem = HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
        return std::nullopt;
    }
    const QJsonValue email = body.value(QStringLiteral("email"));
    const QJsonValue password = body.value(QStringLiteral("password"));
    const QJsonValue code = body.value(QStringLiteral("totpCode"));
    // Only the email must be non-blank; an empty password string passes this shape check and then
    // simply fails to match.
    if (!email.isString() || !password.isString() || email.toString().trimmed().isEmpty()) {
        *problem = HttpResponse::message(400, QStringLiteral("Email and password are required."));
        return std::nullopt;
    }
    // A code sent as a JSON number, such as 123456 without quotes, is refused rather than
    // converted.
    if (!code.isUndefined() && !code.isNull() && !code.isString()) {
        *problem = HttpResponse::message(400, QStringLiteral("The authentication code must be text."));
        return std::nullopt;
    }
    return Credentials{email.toString(), password.toString(), code};
}

QString limiterKey(const char *kind, const QString &email)
{
    // Trimming and lowercasing make an address typed with capitals or spaces share the counter of
    // its plain form. The admin: and employee: prefixes keep the two kinds of sign-in from sharing
    // a counter for the same address.
    return QLatin1String(kind) + QLatin1Char(':') + email.trimmed().toLower();
}
} // namespace

void AuthApi::addRoutes(Router &router)
{
    router.answer("POST", QStringLiteral("/api/auth/login"),
                  [this](const HttpRequest &r, const QStringList &) { return signIn(r); });
    router.answer("POST", QStringLiteral("/api/auth/refresh"),
                  [this](const HttpRequest &r, const QStringList &) { return refresh(r); });
    router.answer("POST", QStringLiteral("/api/auth/logout"),
                  [this](const HttpRequest &r, const QStringList &) { return signOut(r); });
    router.answer("POST", QStringLiteral("/api/employee/auth/login"),
                  [this](const HttpRequest &r, const QStringList &) { return employeeSignIn(r); });
    router.answer("POST", QStringLiteral("/api/employee/auth/forgot-password"),
                  [this](const HttpRequest &r, const QStringList &) { return forgotPassword(r); });
    router.answer("GET", QStringLiteral("/api/administrators/me"),
                  [this](const HttpRequest &r, const QStringList &) { return me(r); });
}

HttpResponse AuthApi::signIn(const HttpRequest &request)
{
    HttpResponse problem;
    const auto credentials = readCredentials(request, &problem);
    if (!credentials)
        return problem;
    const QString key = limiterKey("admin", credentials->email);
    const qint64 now = AuthService::nowMs();
    // This check comes before the lookup, so a blocked key gets 429 even with the right password.
    if (m_auth.signInLimiter().isBlocked(key, now))
        return HttpResponse::message(429, TooManyAttempts);

    Administrator *administrator = m_organisation.administratorByEmail(credentials->email);
    if (!administrator || administrator->status != QStringLiteral("Active") ||
        !administrator->password.matches(credentials->password)) {
        // Failures count for unknown addresses too, but the audit event needs an account to name
        // as actor, so it is written only when one was found.
        m_auth.signInLimiter().recordFailure(key, now);
        if (m_audit && administrator)
            m_audit->append({{}, {}, QStringLiteral("AdminLoginFailed"), administrator->id, administrator->email,
                             administrator->displayName, {}, QStringLiteral("Failed"), QStringLiteral("Wrong password"),
                             QJsonObject{{QStringLiteral("sourceAddress"), QStringLiteral("127.0.0.1")}}});
        return HttpResponse::message(401, InvalidCredentials);
    }
    if (!administrator->totpSecret.isEmpty()) {
        const QString code = credentials->code.toString().trimmed();
        // An absent code returns mfaRequired without recording a failure or resetting the limiter,
        // so asking for the second step costs no attempt.
        if (code.isEmpty())
            return HttpResponse::json(200, QJsonObject{{QStringLiteral("mfaRequired"), true}});
        if (!secondFactorAccepted(*administrator, code)) {
            // A wrong code counts against the same key as a wrong password.
            m_auth.signInLimiter().recordFailure(key, now);
            return HttpResponse::message(401, QStringLiteral("Invalid authentication code."));
        }
    }
    // The counter is reset only after both factors have passed.
    m_auth.signInLimiter().reset(key);
    administrator->lastLoginUtc = QDateTime::currentDateTimeUtc();
    qCInfo(lcDemo) << "administrator signed in:" << administrator->id;
    if (m_audit)
        m_audit->append({{}, {}, QStringLiteral("AdminLoginSucceeded"), administrator->id, administrator->email,
                         administrator->displayName, {}, QStringLiteral("Success"), QStringLiteral("Signed in"),
                         QJsonObject{{QStringLiteral("sourceAddress"), QStringLiteral("127.0.0.1")}}});

    HttpResponse response = HttpResponse::json(
        200, QJsonObject{
                 {QStringLiteral("accessToken"), QString::fromLatin1(m_auth.accessTokenFor(*administrator))},
                 {QStringLiteral("expiresInSeconds"), m_auth.tokenLifetimeSeconds()},
                 {QStringLiteral("administrator"), administrator->toJson()},
             });
    // The refresh session starts only on a full success, never at the mfaRequired step.
    response.withHeader("Set-Cookie", m_auth.startRefreshSession(*administrator));
    return response;
}

bool AuthApi::secondFactorAccepted(Administrator &administrator, const QString &code)
{
    // The TOTP check takes the current time in whole seconds; when it fails, the code is tried as
    // a recovery code.
    if (totp::verify(administrator.totpSecret, code, AuthService::nowMs() / 1000))
        return true;
    // Each recovery code works once.
    const QByteArray digest = Organisation::recoveryDigest(code);
    for (qsizetype i = 0; i < administrator.recoveryCodeDigests.size(); ++i) {
        // Recovery codes are compared by digest through equalSecrets. The matching digest is
        // removed, so a second use of the same code fails.
        if (equalSecrets(administrator.recoveryCodeDigests[i], digest)) {
            administrator.recoveryCodeDigests.removeAt(i);
            qCInfo(lcDemo) << "recovery code used by" << administrator.id;
            return true;
        }
    }
    return false;
}

HttpResponse AuthApi::refresh(const HttpRequest &request)
{
    // The token in the cookie is consumed, and a new session is started below on success, so every
    // successful refresh replaces the cookie.
    const auto owner = m_auth.refreshTokens().consume(request.cookie(AuthService::refreshCookieName()),
                                                      AuthService::nowMs());
    Administrator *administrator = owner ? m_organisation.administratorById(*owner) : nullptr;
    // An administrator who was deleted or is no longer Active loses the session, and the cookie is
    // cleared in the same answer.
    if (!administrator || administrator->status != QStringLiteral("Active")) {
        return HttpResponse::message(401, QStringLiteral("Your session has ended. Please sign in again."))
            .withHeader("Set-Cookie", m_auth.clearedRefreshCookie());
    }
    HttpResponse response = HttpResponse::json(
        200, QJsonObject{
                 {QStringLiteral("accessToken"), QString::fromLatin1(m_auth.accessTokenFor(*administrator))},
                 {QStringLiteral("expiresInSeconds"), m_auth.tokenLifetimeSeconds()},
             });
    response.withHeader("Set-Cookie", m_auth.startRefreshSession(*administrator));
    return response;
}

HttpResponse AuthApi::signOut(const HttpRequest &request)
{
    // The cookie ends the sign-in even when the access token has already expired.
    m_auth.refreshTokens().revoke(request.cookie(AuthService::refreshCookieName()));
    // The answer is always 204 with a cleared cookie, even when no cookie was sent.
    return HttpResponse::empty(204).withHeader("Set-Cookie", m_auth.clearedRefreshCookie());
}

// Employees have no second factor, no refresh cookie, no audit event and no expiresInSeconds in
// the answer, but they share the limiter under the employee: prefix.
HttpResponse AuthApi::employeeSignIn(const HttpRequest &request)
{
    HttpResponse problem;
    const auto credentials = readCredentials(request, &problem);
    if (!credentials)
        return problem;
    const QString key = limiterKey("employee", credentials->email);
    const qint64 now = AuthService::nowMs();
    if (m_auth.signInLimiter().isBlocked(key, now))
        return HttpResponse::message(429, TooManyAttempts);

    Employee *employee = m_organisation.employeeByEmail(credentials->email);
    if (!employee || employee->status != QStringLiteral("Active") ||
        !employee->password.matches(credentials->password)) {
        m_auth.signInLimiter().recordFailure(key, now);
        return HttpResponse::message(401, InvalidCredentials);
    }
    m_auth.signInLimiter().reset(key);
    employee->lastLoginUtc = QDateTime::currentDateTimeUtc();
    return HttpResponse::json(
        200, QJsonObject{
                 {QStringLiteral("accessToken"), QString::fromLatin1(m_auth.accessTokenFor(*employee))},
                 {QStringLiteral("employee"), employee->toJson()},
             });
}

HttpResponse AuthApi::forgotPassword(const HttpRequest &request)
{
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    const QString email = body.value(QStringLiteral("email")).toString().trimmed();
    // The only format check is that an @ is present.
    if (!email.contains(QLatin1Char('@')))
        return HttpResponse::message(400, QStringLiteral("Enter a valid email address."));
    // The same answer whether or not the address exists, so the call cannot probe for accounts. The demo
    // organisation sends no mail.
    return HttpResponse::json(
        200,
        QJsonObject{
            {QStringLiteral("message"),
             QStringLiteral("If that address belongs to an employee account, a reset link is on its way.")}});
}

HttpResponse AuthApi::me(const HttpRequest &request)
{
    // This is the same sign-in check the guarded routes use, without any tab check, so any Active
    // administrator can read their own account.
    const Administrator *administrator = m_auth.administratorOf(request);
    if (!administrator)
        return HttpResponse::message(401, QStringLiteral("You are not signed in."));
    return HttpResponse::json(200, administrator->toJson());
}

} // namespace korvane::demo
