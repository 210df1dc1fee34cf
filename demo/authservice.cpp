/*
 * Issues and checks signed access tokens and builds the refresh cookie for administrators and
 * employees. Tokens are signed with the configured key, or with 32 random bytes chosen when the
 * service is built if none is configured. Verification checks the signature and expiry, then
 * requires a subject, and administratorOf also requires an administrator role and a current Active
 * account. The sign-in limiter is built with 5 failures over a 60,000 ms window.
 */
#include "demo/authservice.h"

#include <QDateTime>
#include <QNetworkCookie>

namespace korvane::demo {

namespace {
constexpr int MaxFailedSignIns = 5;
constexpr qint64 SignInWindowMs = 60 * 1000;
} // namespace

bool Principal::isAdministrator() const
{
    // Employee is not among these roles, so an employee token never passes administratorOf.
    return role == QStringLiteral("SuperAdministrator") || role == QStringLiteral("Administrator") ||
           role == QStringLiteral("ReadOnlyMonitor");
}

AuthService::AuthService(Organisation &organisation, const DemoSettings &settings)
    : m_organisation(organisation), m_signer(settings.jwtKey.isEmpty() ? randomBytes(32) : settings.jwtKey),
      m_tokenLifetimeSeconds(settings.tokenLifetimeSeconds),
      m_refreshTokens(qint64(settings.refreshLifetimeDays) * 24 * 3600 * 1000),
      m_limiter(MaxFailedSignIns, SignInWindowMs)
{}

qint64 AuthService::nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QByteArray AuthService::sign(QJsonObject claims) const
{
    const qint64 now = nowMs();
    claims.insert(QStringLiteral("iss"), QStringLiteral("korvaneteam-demo"));
    claims.insert(QStringLiteral("iat"), now / 1000);
    // Rounded up so that a token lives at least the whole lifetime, even a one-second one.
    claims.insert(QStringLiteral("exp"), (now + qint64(m_tokenLifetimeSeconds) * 1000 + 999) / 1000);
    // 12 random bytes become 24 hex characters, so two tokens issued in the same second still
    // differ.
    claims.insert(QStringLiteral("jti"), QString::fromLatin1(randomBytes(12).toHex()));
    return m_signer.sign(claims);
}

QByteArray AuthService::accessTokenFor(const Administrator &administrator) const
{
    return sign({{QStringLiteral("sub"), administrator.id},
                 {QStringLiteral("role"), administrator.role},
                 {QStringLiteral("email"), administrator.email},
                 {QStringLiteral("name"), administrator.displayName}});
}

QByteArray AuthService::accessTokenFor(const Employee &employee) const
{
    return sign({{QStringLiteral("sub"), employee.id},
                 {QStringLiteral("role"), QStringLiteral("Employee")},
                 {QStringLiteral("email"), employee.email},
                 {QStringLiteral("name"), employee.displayName}});
}

std::optional<Principal> AuthService::verify(const QByteArray &token) const
{
    if (token.isEmpty())
        return std::nullopt;
    const auto claims = m_signer.verify(token, nowMs() / 1000);
    if (!claims)
        return std::nullopt;
    Principal p{claims->value(QStringLiteral("sub")).toString(),
                claims->value(QStringLiteral("role")).toString()};
    // A token that verifies but has no subject is refused.
    if (p.subject.isEmpty())
        return std::nullopt;
    return p;
}

Administrator *AuthService::administratorOf(const HttpRequest &request) const
{
    const auto principal = verify(request.bearerToken());
    if (!principal || !principal->isAdministrator())
        return nullptr;
    // The account is looked up again on every request, so an unexpired token stops working once
    // its administrator is removed or no longer Active.
    Administrator *administrator = m_organisation.administratorById(principal->subject);
    if (!administrator || administrator->status != QStringLiteral("Active"))
        return nullptr;
    return administrator;
}

QByteArray AuthService::refreshCookieName()
{
    return QByteArrayLiteral("korvaneteam_refresh");
}

QByteArray AuthService::startRefreshSession(const Administrator &administrator)
{
    const qint64 now = nowMs();
    QNetworkCookie cookie(refreshCookieName(), m_refreshTokens.issue(administrator.id, now));
    // Scoped to /api/auth, so the browser sends the cookie only to the sign-in endpoints, not to
    // every API call.
    cookie.setPath(QStringLiteral("/api/auth"));
    cookie.setHttpOnly(true);
    cookie.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
    // Persistent, so that the console can keep the sign-in across restarts. Not marked Secure: the
    // demo server speaks plain HTTP on loopback, and a Secure cookie would never be sent back.
    cookie.setExpirationDate(QDateTime::fromMSecsSinceEpoch(now + m_refreshTokens.lifetimeMs(), Qt::UTC));
    return cookie.toRawForm(QNetworkCookie::Full);
}

QByteArray AuthService::clearedRefreshCookie() const
{
    QNetworkCookie cookie(refreshCookieName(), QByteArray());
    cookie.setPath(QStringLiteral("/api/auth"));
    cookie.setHttpOnly(true);
    cookie.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
    // An expiry at the epoch, with the same name and path, tells the browser to drop the stored
    // cookie.
    cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    return cookie.toRawForm(QNetworkCookie::Full);
}

} // namespace korvane::demo
