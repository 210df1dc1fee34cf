/*
 * Sends the admin console's HTTP calls through one QNetworkAccessManager that owns a cookie jar
 * saved per server, adding the client header, the in-memory bearer token and a default JSON
 * content type. apiRequest sends through send, and on a 401 asks afterUnauthorized what to do
 * next. If the token changed while the call was out, the call is repeated at once. Otherwise the
 * call joins the single refresh held in m_refresh: sharedRefresh creates a RefreshFlight,
 * startRefresh runs performRefresh and then finishes the flight for every waiter. A refused
 * refresh drops the token and calls the sign-out callback, and an unreachable one becomes a
 * networkError. Each coroutine keeps a QPointer to the client and returns early if the client is
 * destroyed while it is suspended.
 */
#include "console/net/apiclient.h"

#include "console/core/localsettings.h"
#include "console/net/logging.h"
#include "console/net/persistentcookiejar.h"
#include "console/net/tokenclaims.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

namespace korvane {

/// The one refresh in flight; every caller that meets a 401 meanwhile waits for its `finished`.
class RefreshFlight : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Lets a caller that arrives after finish() read result at once; the finished signal has
    // already been emitted and would never wake it.
    bool done = false;
    TokenRefreshResult result;

    // done and result are set before the signal, so every waiter that resumes from finished finds
    // the outcome already in place.
    void finish(TokenRefreshResult r)
    {
        done = true;
        result = std::move(r);
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();
};

namespace {

// Without activity for this long a call is abandoned; downloads keep it alive as bytes arrive.
constexpr int TransferTimeoutMs = 60000;

// Keys the saved cookies by the server's origin, so each server keeps its own jar.
QString cookieStoreKey(const ServerSettings &server)
{
    return QStringLiteral("server-cookies ") + server.origin();
}

// The match ignores case, so a caller's "content-type" header also stops the JSON default in
// buildRequest.
bool hasHeader(const RequestOptions &options, const QByteArray &name)
{
    return std::any_of(options.headers.begin(), options.headers.end(),
                       [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Status stays 0 and only networkError is set, so both reached() and ok() report false.
ApiResponse unreachable(QString why)
{
    ApiResponse response;
    response.networkError = std::move(why);
    return response;
}

} // namespace

ApiClient::ApiClient(ServerSettings server, LocalSettings *settings, SecretStore *secrets, QObject *parent)
    : QObject(parent), m_server(std::move(server)), m_settings(settings),
      m_cookies(new PersistentCookieJar(secrets, cookieStoreKey(m_server))),
      m_network(new QNetworkAccessManager(this))
{
    m_network->setCookieJar(m_cookies); // the manager now owns the jar
    m_network->setTransferTimeout(TransferTimeoutMs);
    // Follows redirects except those that step down from HTTPS to HTTP.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ApiClient::~ApiClient() = default;

QCoro::Task<> ApiClient::restoreCookies()
{
    co_await m_cookies->restore();
}

// Headers are applied in a fixed order. Caller headers come first; the client header and
// Authorization then replace any caller value of the same name, because setRawHeader overwrites.
// The bearer token is added only when withBearer is set and a token exists. The JSON Content-Type
// is added only when there is a body and the caller gave no Content-Type of its own.
QNetworkRequest ApiClient::buildRequest(const QString &path, const RequestOptions &options, bool withBearer) const
{
    QNetworkRequest request(m_server.resolve(path));
    for (const auto &[name, value] : options.headers)
        request.setRawHeader(name, value);
    if (options.clientHeader)
        request.setRawHeader(ClientHeader, ClientName);
    if (withBearer && m_accessToken)
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + m_accessToken->toUtf8());
    if (options.body && !hasHeader(options, QByteArrayLiteral("Content-Type")))
        request.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    return request;
}

QCoro::Task<ApiResponse> ApiClient::send(QString path, RequestOptions options, bool withBearer)
{
    // After the co_await, `this` may already be destroyed; the QPointer is the only safe way to
    // check that.
    QPointer<ApiClient> self(this);
    const QNetworkRequest request = buildRequest(path, options, withBearer);
    const QUrl url = request.url();

    QNetworkReply *reply =
        m_network->sendCustomRequest(request, options.method, options.body.value_or(QByteArray()));
    co_await reply;
    // deleteLater rather than delete keeps the reply alive for the attribute and body reads below.
    reply->deleteLater();
    if (!self)
        co_return unreachable(QStringLiteral("the client was closed"));

    ApiResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status arrived, for example on a refused connection; 0 is recorded and the error
    // below is set.
    response.status = status.isValid() ? status.toInt() : 0;
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    // Errors below 100 are transport failures (refused, closed mid-answer, timed out); above are HTTP
    // statuses that the caller reads itself.
    if (!status.isValid() ||
        (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError))
        response.networkError = reply->errorString();
    // The URL is logged without query or user info. The error text is logged only when the server
    // was not reached.
    qCDebug(lcNet).noquote() << options.method << url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                             << response.status << (response.reached() ? QString() : response.networkError);
    co_return response;
}

QCoro::Task<ApiResponse> ApiClient::apiRequest(QString path, RequestOptions options, bool retry)
{
    QPointer<ApiClient> self(this);
    // Records the token this call went out with, so afterUnauthorized can tell whether another
    // call has already refreshed it.
    const auto sentWith = m_accessToken;
    ApiResponse response = co_await send(path, options, true);
    if (!self)
        co_return response;
    // Returns as is for any status other than 401. It also returns for the repeat (retry false),
    // for the refresh call itself so that a refresh cannot refresh itself, and for a transport
    // failure.
    if (response.status != 401 || !retry || path == RefreshPath || !response.reached())
        co_return response;

    const AfterUnauthorized next = co_await afterUnauthorized(sentWith);
    if (!self)
        co_return response;
    if (next.repeat)
        co_return co_await apiRequest(std::move(path), std::move(options), false);
    if (!next.unreachable.isEmpty())
        co_return unreachable(next.unreachable);
    // The Refused path: the original 401 goes back to the caller after the sign-out callback has
    // run.
    co_return response;
}

// Example: call A leaves with token T1, and call B's refresh meanwhile stores T2. A sees T2 != T1
// and repeats without a refresh. With no token at all (nullopt), the shortcut is skipped and a
// refresh is joined.
QCoro::Task<ApiClient::AfterUnauthorized> ApiClient::afterUnauthorized(std::optional<QString> sentWith)
{
    QPointer<ApiClient> self(this);
    // Another call may already have refreshed while this one was on the wire; its token is then worth
    // one repeat without presenting the refresh cookie again.
    if (m_accessToken && m_accessToken != sentWith)
        co_return AfterUnauthorized{true, {}};

    const TokenRefreshResult refresh = co_await sharedRefresh();
    // A default AfterUnauthorized means no repeat and no error, so the caller returns the original
    // answer.
    if (!self)
        co_return AfterUnauthorized{};
    switch (refresh.outcome) {
    case TokenRefreshResult::Refreshed:
        co_return AfterUnauthorized{true, {}};
    case TokenRefreshResult::Unreachable:
        // An empty networkError is replaced because apiRequest reads an empty `unreachable` as "no
        // error".
        co_return AfterUnauthorized{false, refresh.networkError.isEmpty() ? QStringLiteral("unreachable")
                                                                          : refresh.networkError};
    case TokenRefreshResult::Refused:
        if (m_signOut)
            m_signOut();
        co_return AfterUnauthorized{};
    }
    // Reached only for an outcome value outside the three cases.
    co_return AfterUnauthorized{};
}

QCoro::Task<bool> ApiClient::refreshAccessToken()
{
    const TokenRefreshResult result = co_await sharedRefresh();
    co_return result.outcome == TokenRefreshResult::Refreshed;
}

QCoro::Task<TokenRefreshResult> ApiClient::sharedRefresh()
{
    // Reuses the flight already in progress. startRefresh clears m_refresh before finishing, so a
    // call that comes after the end starts a new refresh.
    QPointer<RefreshFlight> flight = m_refresh;
    if (!flight) {
        flight = new RefreshFlight(this);
        m_refresh = flight;
        startRefresh(flight);
    }
    // If the flight has already finished, the signal is past, and waiting for it would never
    // resume.
    if (!flight->done)
        co_await qCoro(flight.data(), &RefreshFlight::finished);
    // The flight is a child of the client, so the QPointer is null if it was deleted while this
    // call waited.
    if (!flight)
        co_return TokenRefreshResult{TokenRefreshResult::Unreachable,
                                     QStringLiteral("the client was closed")};
    // A copy: QCoro 0.8 moves from any lvalue given to co_return, members included.
    TokenRefreshResult shared = flight->result;
    co_return shared;
}

QCoro::Task<> ApiClient::startRefresh(QPointer<RefreshFlight> flight)
{
    QPointer<ApiClient> self(this);
    TokenRefreshResult result = co_await performRefresh();
    if (!self || !flight)
        co_return;
    // Clears m_refresh only if it still points at this flight, so a newer flight is never dropped.
    if (m_refresh == flight)
        m_refresh = nullptr;
    flight->finish(std::move(result));
    // Deletion is deferred, so waiters woken by finished can still copy flight->result.
    flight->deleteLater();
}

// Sent without a bearer token: only the refresh cookie in the jar authenticates this POST.
QCoro::Task<TokenRefreshResult> ApiClient::performRefresh()
{
    QPointer<ApiClient> self(this);
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    const ApiResponse response = co_await send(RefreshPath, options, false);
    if (!self)
        co_return TokenRefreshResult{TokenRefreshResult::Unreachable,
                                     QStringLiteral("the client was closed")};
    if (!response.reached()) {
        qCInfo(lcNet) << "token refresh could not reach the server";
        co_return TokenRefreshResult{TokenRefreshResult::Unreachable, response.networkError};
    }
    // A body that is not a JSON object yields an undefined value, which fails the isString check
    // below.
    const QJsonValue token =
        QJsonDocument::fromJson(response.body).object().value(QLatin1String("accessToken"));
    // Any answer that was reached but is not 2xx, or lacks a non-empty accessToken string, counts
    // as Refused. Even a 500 therefore drops the token and leads to sign-out in afterUnauthorized.
    if (!response.ok() || !token.isString() || token.toString().isEmpty()) {
        qCInfo(lcNet) << "token refresh refused with status" << response.status;
        setAccessToken(std::nullopt);
        co_return TokenRefreshResult{TokenRefreshResult::Refused, {}};
    }
    setAccessToken(token.toString());
    co_return TokenRefreshResult{TokenRefreshResult::Refreshed, {}};
}

// An empty string is normalised to nullopt, so "no token" has one form. For example,
// setAccessToken("") while no token is held emits nothing.
void ApiClient::setAccessToken(std::optional<QString> token)
{
    if (token && token->isEmpty())
        token.reset();
    if (token == m_accessToken)
        return;
    m_accessToken = std::move(token);
    Q_EMIT accessTokenChanged();
}

void ApiClient::setSignOutCallback(std::function<void()> callback)
{
    m_signOut = std::move(callback);
}

void ApiClient::markHadSession()
{
    // The hint is stored as the text "1". Without settings it is silently not kept.
    if (m_settings)
        m_settings->setValue(LocalSettings::HadSession, QStringLiteral("1"));
}

void ApiClient::clearHadSession()
{
    if (m_settings)
        m_settings->remove(LocalSettings::HadSession);
}

bool ApiClient::hadSession() const
{
    // False when settings are null or were destroyed (the QPointer is null), or when any other
    // value is stored.
    return m_settings && m_settings->value(LocalSettings::HadSession) == QLatin1String("1");
}

std::optional<QString> ApiClient::currentRole() const
{
    // nullopt when no token is held; otherwise whatever the claims reader gets from the token.
    return m_accessToken ? tokenclaims::role(*m_accessToken) : std::nullopt;
}

std::optional<QString> ApiClient::currentSubject() const
{
    return m_accessToken ? tokenclaims::subject(*m_accessToken) : std::nullopt;
}

} // namespace korvane

#include "apiclient.moc"
