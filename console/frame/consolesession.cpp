/*
 * Tracks the console's sign-in state against one ApiClient. restore() runs once at start and
 * either signs in from saved cookies or ends restoring while signed out; adminSignedIn() and the
 * client's sign-out callback move the state in and out, and signOut() asks the server first. The
 * administrator record from /api/administrators/me is kept as JSON and read by displayName,
 * initials and avatarSource. The coroutines hold QPointer guards and check them again after every
 * await, because the session or the client can go away while a request is pending.
 */
#include "console/frame/consolesession.h"

#include "console/auth/signinservice.h"
#include "console/net/apiclient.h"
#include "console/net/jsonreader.h"

namespace korvane {

ConsoleSession::ConsoleSession(QObject *parent) : QObject(parent) {}

ConsoleSession::~ConsoleSession()
{
    if (m_api)
        m_api->setSignOutCallback({});
}

void ConsoleSession::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    // The previous client loses the callback before the new one gets it, so only the current
    // client can sign this session out.
    if (m_api)
        m_api->setSignOutCallback({});
    m_api = api;
    if (m_api) {
        // The request wrapper calls this when a refresh fails: the sign-in has ended.
        QPointer<ConsoleSession> self = this;
        // The callback holds a guarded pointer, so a call that arrives after the session is gone
        // does nothing; true marks the sign-out as an expiry.
        m_api->setSignOutCallback([self] {
            if (self)
                self->becomeSignedOut(true);
        });
    }
    Q_EMIT apiChanged();
}

QString ConsoleSession::displayName() const
{
    return boundedText(m_administrator.value(QStringLiteral("displayName")).toString(), 200);
}

QUrl ConsoleSession::avatarSource() const
{
    const QString text = m_administrator.value(QStringLiteral("avatarUrl")).toString().trimmed();
    // An empty value, or one longer than 8192 characters, gives an empty URL, so views fall back
    // to the initials.
    if (text.isEmpty() || text.size() > 8192)
        return {};
    const QUrl url(text);
    // A server path is the server's; anything absolute is left to the engine's network rule, which
    // refuses every origin but the server's (and `data:`).
    if (url.isRelative() && m_api)
        return m_api->server().resolve(text);
    return url.isValid() ? url : QUrl();
}

void ConsoleSession::setAdministrator(const ApiResponse &response)
{
    // An unreadable record is not an administrator without a name: keep what was shown.
    const JsonRead<QJsonObject> read = readObject(response, QStringLiteral("Failed to load your profile."));
    if (!read.ok())
        return;
    m_administrator = *read.value;
    Q_EMIT administratorChanged();
}

QString ConsoleSession::initials() const
{
    return initialsOf(displayName());
}

QString ConsoleSession::role() const
{
    return m_api ? m_api->currentRole().value_or(QString()) : QString();
}

QString ConsoleSession::initialsOf(const QString &displayName)
{
    QString letters;
    // Empty parts are skipped, so each word has a first letter: "ada  lovelace byron" gives "AL",
    // and "" or "   " gives "?".
    const QStringList words = displayName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        letters += word.at(0).toUpper();
        if (letters.size() == 2)
            break;
    }
    return letters.isEmpty() ? QStringLiteral("?") : letters;
}

void ConsoleSession::restore()
{
    runRestore();
}

QCoro::Task<> ConsoleSession::runRestore()
{
    QPointer<ConsoleSession> self = this;
    QPointer<ApiClient> api = m_api;
    // Without a client or the session hint there is nothing to restore: restoring ends at once and
    // the state stays signed out.
    if (!api || !api->hadSession()) {
        m_restoring = false;
        Q_EMIT stateChanged();
        co_return;
    }
    co_await api->restoreCookies();
    // Either object may be destroyed during the wait, and after that this coroutine must not touch
    // members.
    if (!self || !api)
        co_return;
    const ApiResponse response = co_await api->apiRequest(QStringLiteral("/api/administrators/me"));
    if (!self || !api)
        co_return;
    m_restoring = false;
    if (response.ok()) {
        setAdministrator(response);
        becomeSignedIn();
    } else {
        // A failed restore is silent: the next start shows the sign-in screen without a call.
        api->clearHadSession();
        m_sessionExpired = false;
        Q_EMIT stateChanged();
    }
}

void ConsoleSession::adminSignedIn()
{
    m_sessionExpired = false;
    // The console opens at once; the name and picture follow when the profile read below returns.
    becomeSignedIn();
    loadAdministrator();
}

QCoro::Task<> ConsoleSession::loadAdministrator()
{
    QPointer<ConsoleSession> self = this;
    QPointer<ApiClient> api = m_api;
    if (!api)
        co_return;
    const ApiResponse response = co_await api->apiRequest(QStringLiteral("/api/administrators/me"));
    // An answer that arrives after a sign-out is dropped, so it cannot refill the profile of a
    // signed-out console.
    if (!self || !response.ok() || !m_signedIn)
        co_return;
    setAdministrator(response);
}

void ConsoleSession::becomeSignedIn()
{
    m_signedIn = true;
    Q_EMIT stateChanged();
}

void ConsoleSession::becomeSignedOut(bool expired)
{
    // expired is true only when called from the client's callback; clearing the session hint stops
    // the next start from trying a restore.
    m_sessionExpired = expired;
    m_signedIn = false;
    m_signingOut = false;
    m_signOutError.clear();
    m_administrator = {};
    if (m_api)
        m_api->clearHadSession();
    Q_EMIT administratorChanged();
    Q_EMIT stateChanged();
}

void ConsoleSession::signOut()
{
    if (m_signingOut || !m_signedIn)
        return;
    runSignOut();
}

QCoro::Task<> ConsoleSession::runSignOut()
{
    QPointer<ConsoleSession> self = this;
    m_signingOut = true;
    m_signOutError.clear();
    Q_EMIT stateChanged();
    auth::SignInService service(m_api, nullptr);
    const bool ended = co_await service.signOut();
    if (!self)
        co_return;
    if (ended) {
        becomeSignedOut(false);
    } else {
        // The server could not be reached: still signed in, and the profile block says so.
        m_signingOut = false;
        m_signOutError = SignOutUnreachable;
        Q_EMIT stateChanged();
    }
}

} // namespace korvane
