/*
 * Serves single sign-on with a small identity provider of its own. start picks a random state
 * token, stores it with a ten-minute lapse time in m_states, and returns the address of the
 * /demo-idp authorize page. The GET page checks that the state is still live and offers a Continue
 * as button for each Active administrator, posting back with the state. The POST spends the state,
 * then either redirects to the console with sso=error or records the login, redirects with
 * sso=success and sets the refresh-session cookie from AuthService.
 */
#include "demo/ssoapi.h"

#include "demo/logging.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace korvane::demo {

namespace {
// Ten minutes in milliseconds, the time a started sign-in has before its state lapses.
constexpr qint64 StateLifetimeMs = 10 * 60 * 1000;

// The title is HTML-escaped here but content goes in as given, so callers escape any text they put
// into it themselves.
HttpResponse htmlPage(int status, const QString &title, const QString &content)
{
    const QString page =
        QStringLiteral(
            "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>%1</title>"
            "<style>body{font-family:sans-serif;background:#f4f5f7;color:#1d2330;display:flex;justify-"
            "content:center;"
            "padding-top:10vh}main{background:#fff;border-radius:12px;padding:32px 40px;min-width:320px;"
            "box-shadow:0 4px 24px #0002}button{display:block;width:100%;margin:8px "
            "0;padding:10px;font-size:15px;"
            "border-radius:8px;border:1px solid #c9ced8;background:#fff;cursor:pointer}"
            "button.primary{background:#2957d9;color:#fff;border:none}</style></head>"
            "<body><main><h1>%1</h1>%2</main></body></html>")
            .arg(title.toHtmlEscaped(), content);
    // The policy lets the page load nothing and keep only its inline styles, and DENY refuses to
    // show the page inside any frame.
    return HttpResponse::text(status, "text/html; charset=utf-8", page.toUtf8())
        .withHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'")
        .withHeader("X-Frame-Options", "DENY");
}
} // namespace

void SsoApi::addRoutes(Router &router)
{
    router.answer("GET", QStringLiteral("/api/auth/sso/connections"),
                  [this](const HttpRequest &, const QStringList &) { return connections(); });
    router.answer("GET", QStringLiteral("/api/auth/sso/{}/start"),
                  [this](const HttpRequest &, const QStringList &p) { return start(p.first()); });
    router.answer("GET", QStringLiteral("/demo-idp/authorize"),
                  [this](const HttpRequest &r, const QStringList &) { return authorizePage(r); });
    router.answer("POST", QStringLiteral("/demo-idp/authorize"),
                  [this](const HttpRequest &r, const QStringList &) { return authorizeAnswer(r); });
}

HttpResponse SsoApi::connections() const
{
    QJsonArray list;
    for (const SsoConnection &c : m_organisation.ssoConnections()) {
        // Disabled connections are left out, and start answers 404 for them too, so the list and
        // start agree.
        if (c.enabled)
            list.append(
                QJsonObject{{QStringLiteral("id"), c.id}, {QStringLiteral("displayName"), c.displayName}});
    }
    return HttpResponse::json(200, list);
}

HttpResponse SsoApi::start(const QString &connectionId)
{
    const SsoConnection *connection = m_organisation.ssoConnection(connectionId);
    if (!connection || !connection->enabled)
        return HttpResponse::message(404, QStringLiteral("That single sign-on connection does not exist."));
    // Eighteen random bytes encode to exactly 24 base64url characters, which need no escaping in
    // the query string below.
    const QByteArray state =
        randomBytes(18).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    m_states.insert(state, AuthService::nowMs() + StateLifetimeMs);
    QUrl url(m_baseUrl() + QStringLiteral("/demo-idp/authorize"));
    url.setQuery(QStringLiteral("client_id=%1&state=%2").arg(connection->id, QString::fromLatin1(state)));
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("authorizeUrl"), url.toString()}});
}

bool SsoApi::stateIsLive(const QByteArray &state)
{
    const qint64 now = AuthService::nowMs();
    // Expired states are purged on every check, so the table shrinks without a timer; one whose
    // lapse time equals now already counts as gone.
    m_states.removeIf([now](const auto &it) { return it.value() <= now; });
    return !state.isEmpty() && m_states.contains(state);
}

HttpResponse SsoApi::authorizePage(const HttpRequest &request)
{
    const QByteArray state =
        request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8();
    // The GET page only checks the state and does not spend it, so reloading the page keeps
    // working until the form is posted.
    if (!stateIsLive(state)) {
        return htmlPage(
            400, QStringLiteral("Sign-in request expired"),
            QStringLiteral("<p>This sign-in request is no longer valid. Start again from the console.</p>"));
    }
    QString buttons;
    for (const Administrator &a : m_organisation.administrators()) {
        if (a.status != QStringLiteral("Active"))
            continue;
        buttons += QStringLiteral("<button class=\"primary\" type=\"submit\" name=\"administrator\" "
                                  "value=\"%1\">Continue as %2</button>")
                       .arg(a.id.toHtmlEscaped(), a.displayName.toHtmlEscaped());
    }
    const QString form =
        QStringLiteral("<p>Korvane Demo Identity asks who you are.</p>"
                       "<form method=\"post\" action=\"/demo-idp/authorize\">"
                       "<input type=\"hidden\" name=\"state\" value=\"%1\">%2"
                       "<button type=\"submit\" name=\"action\" value=\"cancel\">Cancel</button></form>")
            .arg(QString::fromLatin1(state).toHtmlEscaped(), buttons);
    return htmlPage(200, QStringLiteral("Sign in to KorvaneTeam"), form);
}

HttpResponse SsoApi::authorizeAnswer(const HttpRequest &request)
{
    const QUrlQuery form = request.formBody();
    const QByteArray state = form.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8();
    if (!stateIsLive(state)) {
        return htmlPage(
            400, QStringLiteral("Sign-in request expired"),
            QStringLiteral("<p>This sign-in request is no longer valid. Start again from the console.</p>"));
    }
    // The state is removed before the answer is looked at, so a cancel or an unknown administrator
    // also uses it up and a repeated post gets the expired page.
    m_states.remove(state);
    const QString chosen = form.queryItemValue(QStringLiteral("administrator"), QUrl::FullyDecoded);
    Administrator *administrator = m_organisation.administratorById(chosen);
    if (form.queryItemValue(QStringLiteral("action")) == QStringLiteral("cancel") || !administrator ||
        administrator->status != QStringLiteral("Active")) {
        return HttpResponse::redirect(returnAddress(QStringLiteral("error")));
    }
    // The last login time changes only on a successful choice, never on cancel or an error.
    administrator->lastLoginUtc = QDateTime::currentDateTimeUtc();
    qCInfo(lcDemo) << "single sign-on completed for" << administrator->id;
    return HttpResponse::redirect(returnAddress(QStringLiteral("success")))
        .withHeader("Set-Cookie", m_auth.startRefreshSession(*administrator));
}

QByteArray SsoApi::returnAddress(const QString &outcome) const
{
    // Other query items of the return address are kept and any earlier sso value is dropped, so a
    // query of tab=users&sso=error becomes tab=users&sso=success.
    QUrl url(m_returnUrl);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("sso"));
    query.addQueryItem(QStringLiteral("sso"), outcome);
    url.setQuery(query);
    return url.toEncoded();
}

} // namespace korvane::demo
