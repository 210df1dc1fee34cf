#pragma once

#include "demo/httpmessage.h"
#include "demo/jwt.h"
#include "demo/organisation.h"
#include "demo/ratelimiter.h"
#include "demo/refreshtokens.h"

#include <optional>

namespace korvane::demo {

// Who a verified access token speaks for.
struct Principal {
    QString subject;
    QString role;
    bool isAdministrator() const;
};

// Access tokens, refresh cookies and the sign-in rate limit, shared by the REST endpoints and the hub.
class AuthService {
public:
    AuthService(Organisation &organisation, const DemoSettings &settings);

    static qint64 nowMs();

    QByteArray accessTokenFor(const Administrator &administrator) const;
    QByteArray accessTokenFor(const Employee &employee) const;
    std::optional<Principal> verify(const QByteArray &token) const;
    // The active administrator behind the request's bearer token, or nothing.
    Administrator *administratorOf(const HttpRequest &request) const;

    // Starts a refresh credential for the administrator and returns its Set-Cookie value.
    QByteArray startRefreshSession(const Administrator &administrator);
    QByteArray clearedRefreshCookie() const;
    static QByteArray refreshCookieName();

    RefreshTokens &refreshTokens() { return m_refreshTokens; }
    RateLimiter &signInLimiter() { return m_limiter; }
    int tokenLifetimeSeconds() const { return m_tokenLifetimeSeconds; }

private:
    QByteArray sign(QJsonObject claims) const;

    Organisation &m_organisation;
    JwtSigner m_signer;
    int m_tokenLifetimeSeconds;
    RefreshTokens m_refreshTokens;
    RateLimiter m_limiter;
};

} // namespace korvane::demo
