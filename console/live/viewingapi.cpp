/*
 * Wraps the viewing-session server calls as coroutines over ApiClient. Each call checks a QPointer
 * to the client first, returning its fallback error when the client is gone, then sends a compact
 * JSON POST through apiRequest. The response becomes a CallResult holding either a parsed value or
 * the error text that readErrorMessage gives with that fallback. The keep-alive stop skips
 * apiRequest and posts straight on the client's network manager. Its replies are kept in a
 * process-wide list, which a handler installed on aboutToQuit waits on until it is empty or a
 * deadline passes.
 */
#include "console/live/viewingapi.h"

#include "console/live/logging.h"
#include "console/net/errorbody.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace korvane::live {

namespace {

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Every call in this file is a POST whose body is the given object as compact JSON.
RequestOptions post(const QJsonObject &body)
{
    RequestOptions options;
    options.method = QByteArrayLiteral("POST");
    options.body = jsonBody(body);
    return options;
}

// A missing optional becomes JSON null, so the key is still sent: no displayId gives
// {"displayId":null} rather than leaving the field out.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

// The session id is percent-encoded so a slash or space in it cannot change the path: session
// "a/b" with "stop" gives /api/viewing-sessions/a%2Fb/stop.
QString sessionPath(const QString &sessionId, const char *action)
{
    return QStringLiteral("/api/viewing-sessions/%1/%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(sessionId)), QLatin1String(action));
}

// A function-local static, so the list exists on first use. Its QPointer entries turn null once a
// reply is deleted, and pendingKeepAliveStops prunes those.
QList<QPointer<QNetworkReply>> &keepAliveReplies()
{
    static QList<QPointer<QNetworkReply>> replies;
    return replies;
}

// Connects the flush to aboutToQuit at most once per process. Before an application object exists
// it does nothing and leaves the flag unset, so a later send installs the handler then.
void installQuitFlush()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { flushKeepAliveStops(); });
}

} // namespace

// Built once and returned by reference, ordered from the smallest mode to the source's own size.
const QStringList &qualityModes()
{
    static const QStringList modes{QStringLiteral("Thumbnail"), QStringLiteral("Low"), QStringLiteral("Balanced"),
                                   QStringLiteral("High"), QStringLiteral("Native")};
    return modes;
}

// A non-object value, such as an absent or null appliedQuality, yields no value rather than a
// zeroed quality. Fields missing inside an object read as empty text and 0.
std::optional<AppliedQuality> AppliedQuality::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    return AppliedQuality{o.value(QStringLiteral("profile")).toString(), o.value(QStringLiteral("maxWidth")).toInt(),
                          o.value(QStringLiteral("maxHeight")).toInt(), o.value(QStringLiteral("targetFps")).toInt()};
}

QVariantMap AppliedQuality::toVariant() const
{
    return {{QStringLiteral("profile"), profile},
            {QStringLiteral("maxWidth"), maxWidth},
            {QStringLiteral("maxHeight"), maxHeight},
            {QStringLiteral("targetFps"), targetFps}};
}

// A lenient parse: absent fields default to empty strings, false and no applied quality, so an
// unexpected body still yields a ticket, possibly with an empty session id.
StreamTicket StreamTicket::fromJson(const QJsonObject &o)
{
    StreamTicket ticket;
    ticket.viewingSessionId = o.value(QStringLiteral("viewingSessionId")).toString();
    ticket.token = o.value(QStringLiteral("token")).toString();
    const QJsonArray servers = o.value(QStringLiteral("iceServers")).toArray();
    for (const QJsonValue &value : servers) {
        const QJsonObject server = value.toObject();
        IceServerEntry entry;
        // The standard dictionary allows a list of URLs as well as one; every one of them is used.
        const QJsonValue urls = server.value(QStringLiteral("urls"));
        // An array of URLs becomes one space-separated string, skipping non-strings and blank
        // entries: ["stun:a", " ", "turn:b"] gives "stun:a turn:b".
        if (urls.isArray()) {
            QStringList list;
            for (const QJsonValue &url : urls.toArray()) {
                if (url.isString() && !url.toString().trimmed().isEmpty())
                    list << url.toString().trimmed();
            }
            entry.urls = list.join(QLatin1Char(' '));
        } else {
            entry.urls = urls.toString().trimmed();
        }
        // Credentials stay unset unless the field is a string, so a null or numeric value is not
        // turned into empty text.
        if (server.value(QStringLiteral("username")).isString())
            entry.username = server.value(QStringLiteral("username")).toString();
        if (server.value(QStringLiteral("credential")).isString())
            entry.credential = server.value(QStringLiteral("credential")).toString();
        ticket.iceServers.append(entry);
    }
    ticket.audioPermitted = o.value(QStringLiteral("audioPermitted")).toBool();
    ticket.remoteControlPermitted = o.value(QStringLiteral("remoteControlPermitted")).toBool();
    ticket.microphonePermitted = o.value(QStringLiteral("microphonePermitted")).toBool();
    ticket.twoWayChat = o.value(QStringLiteral("twoWayChat")).toBool();
    ticket.appliedQuality = AppliedQuality::fromJson(o.value(QStringLiteral("appliedQuality")));
    return ticket;
}

// Absent display or quality is sent as null. A success body is parsed even if it is not JSON; an
// empty object then gives a ticket with empty fields.
QCoro::Task<CallResult<StreamTicket>> requestStreamTicket(ApiClient *api, QString vmId,
                                                         std::optional<QString> displayId,
                                                         std::optional<QString> qualityMode)
{
    QPointer<ApiClient> guard(api);
    if (!guard)
        co_return CallResult<StreamTicket>{std::nullopt, TicketFallback};
    QJsonObject body;
    body.insert(QStringLiteral("displayId"), orNull(displayId));
    body.insert(QStringLiteral("qualityMode"), orNull(qualityMode));
    const QString path =
        QStringLiteral("/api/vms/%1/stream-ticket").arg(QString::fromLatin1(QUrl::toPercentEncoding(vmId)));
    const ApiResponse response = co_await guard->apiRequest(path, post(body));
    if (!response.ok())
        co_return CallResult<StreamTicket>{std::nullopt, readErrorMessage(response, TicketFallback)};
    co_return CallResult<StreamTicket>{StreamTicket::fromJson(QJsonDocument::fromJson(response.body).object()), {}};
}

// Any ok response counts as success; the body is not read, so an empty 204 works like a 200.
QCoro::Task<CallResult<bool>> stopViewingSession(ApiClient *api, QString sessionId, std::optional<QString> reason)
{
    QPointer<ApiClient> guard(api);
    if (!guard)
        co_return CallResult<bool>{std::nullopt, StopFallback};
    QJsonObject body;
    body.insert(QStringLiteral("reason"), orNull(reason));
    const ApiResponse response = co_await guard->apiRequest(sessionPath(sessionId, "stop"), post(body));
    if (!response.ok())
        co_return CallResult<bool>{std::nullopt, readErrorMessage(response, StopFallback)};
    co_return CallResult<bool>{true, {}};
}

// Returns nothing to the caller. A failure is only written to the live log with the event type.
QCoro::Task<> logViewingSessionEvent(ApiClient *api, QString sessionId, QString eventType,
                                     std::optional<QJsonObject> metadata)
{
    QPointer<ApiClient> guard(api);
    if (!guard)
        co_return;
    QJsonObject body;
    body.insert(QStringLiteral("eventType"), eventType);
    body.insert(QStringLiteral("metadata"), metadata ? QJsonValue(*metadata) : QJsonValue());
    const ApiResponse response = co_await guard->apiRequest(sessionPath(sessionId, "events"), post(body));
    if (!response.ok()) {
        qCWarning(lcLive).noquote() << "Failed to log viewing session event" << eventType
                                    << readErrorMessage(response, QString());
    }
}

// The whole reply object is read as the applied quality, so fields missing from it read as empty
// text and 0.
QCoro::Task<CallResult<AppliedQuality>> changeStreamQuality(ApiClient *api, QString sessionId, QString mode)
{
    QPointer<ApiClient> guard(api);
    if (!guard)
        co_return CallResult<AppliedQuality>{std::nullopt, QualityFallback};
    QJsonObject body;
    body.insert(QStringLiteral("qualityMode"), mode);
    const ApiResponse response = co_await guard->apiRequest(sessionPath(sessionId, "quality"), post(body));
    if (!response.ok())
        co_return CallResult<AppliedQuality>{std::nullopt, readErrorMessage(response, QualityFallback)};
    const auto applied = AppliedQuality::fromJson(QJsonDocument::fromJson(response.body).object());
    if (!applied)
        co_return CallResult<AppliedQuality>{std::nullopt, QualityFallback};
    co_return CallResult<AppliedQuality>{applied, {}};
}

// Builds the request by hand with the client header and, when one is held, the bearer token, so it
// goes out at once with no refresh or retry. It does nothing without a client or a session id.
void sendKeepAliveStop(ApiClient *api, const QString &sessionId, const QString &reason)
{
    if (!api || sessionId.isEmpty())
        return;
    QNetworkRequest request(api->server().resolve(sessionPath(sessionId, "stop")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(ApiClient::ClientHeader, ApiClient::ClientName);
    if (const auto token = api->accessToken())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    QNetworkReply *reply =
        api->network()->post(request, jsonBody({{QStringLiteral("reason"), reason}}));
    // Tracked before it can finish, so a flush sees it. The finished handler removes and deletes
    // the reply whatever the outcome.
    keepAliveReplies().append(reply);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        keepAliveReplies().removeAll(reply);
        reply->deleteLater();
    });
    // Attempted on every send, because the first send may come before the application object
    // exists.
    installQuitFlush();
}

// Drops entries whose reply is already deleted before counting, so the count covers only replies
// still alive.
int pendingKeepAliveStops()
{
    auto &replies = keepAliveReplies();
    replies.removeAll(nullptr);
    return int(replies.size());
}

// Runs short nested event loops of 20 ms so the replies can make progress, stopping when none is
// left or timeoutMs has passed. With the default 2000 that is about a hundred rounds at most.
void flushKeepAliveStops(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (pendingKeepAliveStops() > 0 && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace korvane::live
