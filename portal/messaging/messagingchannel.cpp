/*
 * Gives the conversation code one interface over two backends: EmployeeChannel forwards to the
 * employee session, and AdminChannel forwards to the administrators' ApiClient. Each get, post and
 * remove yields an ApiResponse. Without a session or client, the response has status 0 and the
 * text "not signed in". AdminChannel sends plain reads and deletes through apiRequest. Requests
 * that need progress, a streaming sink or a multipart body go through sendOnce, which builds the
 * network request itself and repeats it once after a token refresh on 401.
 */
#include "portal/messaging/messagingchannel.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <QCoro/QCoroNetworkReply>

namespace korvane::messaging {

namespace {
QString encoded(const QString &segment)
{
    // Each id is percent-encoded, so a value containing "/" or "?" stays a single path segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}
} // namespace

void EmployeeChannel::setSession(portal::EmployeeSession *session)
{
    if (m_session == session)
        return;
    m_session = session;
    Q_EMIT sessionChanged();
}

QString EmployeeChannel::attachmentPath(const QString &messageId) const
{
    return QStringLiteral("/api/employee/messages/%1/attachment").arg(encoded(messageId));
}

QCoro::Task<ApiResponse> EmployeeChannel::get(QString path, Progress progress, Sink sink)
{
    if (!m_session)
        co_return ApiResponse{0, {}, {}, QStringLiteral("not signed in")};
    co_return co_await m_session->download(std::move(path), std::move(progress), std::move(sink));
}

QCoro::Task<ApiResponse> EmployeeChannel::post(QString path, PartsFactory makeParts, Progress progress)
{
    if (!m_session)
        co_return ApiResponse{0, {}, {}, QStringLiteral("not signed in")};
    // makeParts is called only after the session check, so no multipart body is built for a
    // request that cannot be sent.
    co_return co_await m_session->postMultipart(std::move(path), makeParts(), std::move(progress));
}

QCoro::Task<ApiResponse> EmployeeChannel::remove(QString path)
{
    if (!m_session)
        co_return ApiResponse{0, {}, {}, QStringLiteral("not signed in")};
    co_return co_await m_session->request(QStringLiteral("DELETE"), std::move(path));
}

void AdminChannel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void AdminChannel::setEmployeeId(const QString &id)
{
    if (m_employeeId == id)
        return;
    m_employeeId = id;
    Q_EMIT conversationChanged();
}

QString AdminChannel::conversationPath() const
{
    return QStringLiteral("/api/support-messages/%1").arg(encoded(m_employeeId));
}

QString AdminChannel::attachmentPath(const QString &messageId) const
{
    return QStringLiteral("/api/support-messages/attachment/%1").arg(encoded(messageId));
}

QCoro::Task<ApiResponse> AdminChannel::get(QString path, Progress progress, Sink sink)
{
    // Without progress or a sink, the whole body can be held by apiRequest; otherwise the request
    // takes the streaming path.
    if (!progress && !sink) {
        if (!m_api)
            co_return ApiResponse{0, {}, {}, QStringLiteral("not signed in")};
        co_return co_await m_api->apiRequest(std::move(path));
    }
    co_return co_await sendOnce(QStringLiteral("GET"), std::move(path), {}, {}, std::move(progress), std::move(sink));
}

QCoro::Task<ApiResponse> AdminChannel::post(QString path, PartsFactory makeParts, Progress progress)
{
    co_return co_await sendOnce(QStringLiteral("POST"), std::move(path), std::move(makeParts), std::move(progress), {}, {});
}

QCoro::Task<ApiResponse> AdminChannel::remove(QString path)
{
    if (!m_api)
        co_return ApiResponse{0, {}, {}, QStringLiteral("not signed in")};
    RequestOptions options;
    options.method = QByteArrayLiteral("DELETE");
    co_return co_await m_api->apiRequest(std::move(path), options);
}

QCoro::Task<ApiResponse> AdminChannel::sendOnce(QString method, QString path, PartsFactory makeParts,
                                                Progress upload, Progress download, Sink sink)
{
    // Guarded pointers let the loop notice that the channel or the client was destroyed while it
    // awaited a reply or a refresh.
    QPointer<AdminChannel> self(this);
    QPointer<ApiClient> api = m_api;
    // At most two attempts: the first one, and one repeat after a successful refresh on 401.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!api)
            co_return ApiResponse{0, {}, {}, QStringLiteral("not signed in")};
        // Streams travel outside apiRequest (which holds whole bodies); the token rules are the same:
        // bearer token and cookies, one refresh on 401, then one repeat.
        QNetworkRequest request(api->server().resolve(path));
        request.setRawHeader(ApiClient::ClientHeader, ApiClient::ClientName);
        if (const auto token = api->accessToken())
            request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8());
        QNetworkReply *reply = nullptr;
        if (makeParts) {
            QHttpMultiPart *parts = makeParts();
            reply = api->network()->post(request, parts);
            // Parenting the multipart body to the reply ties its lifetime to the reply, which is
            // deleted later.
            parts->setParent(reply);
        } else {
            reply = api->network()->sendCustomRequest(request, method.toLatin1());
        }
        if (upload)
            connect(reply, &QNetworkReply::uploadProgress, this, [upload](qint64 d, qint64 t) { upload(d, t); });
        if (download)
            connect(reply, &QNetworkReply::downloadProgress, this, [download](qint64 d, qint64 t) { download(d, t); });
        if (sink) {
            // Only bytes of a 2xx reply reach the sink, and a sink that returns false aborts the
            // transfer.
            connect(reply, &QNetworkReply::readyRead, this, [reply, sink] {
                const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (code >= 200 && code <= 299 && !sink(reply->readAll()))
                    reply->abort();
            });
        }
        co_await reply;
        reply->deleteLater();
        ApiResponse response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response.status = status.isValid() ? status.toInt() : 0;
        response.headers = reply->rawHeaderPairs();
        response.body = reply->readAll();
        // Bytes still buffered when the reply finishes also go to the sink. The body is then
        // cleared, so streamed data is not returned in memory as well.
        if (sink && response.status >= 200 && response.status <= 299 && !response.body.isEmpty()) {
            sink(response.body);
            response.body.clear();
        }
        const auto error = reply->error();
        // networkError is set when no HTTP status arrived, or when the error lies between NoError
        // and ProxyConnectionRefusedError in QNetworkReply's enum, which are the connection-level
        // failures. An HTTP error status alone leaves it empty.
        if (!status.isValid() || (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError))
            response.networkError = reply->errorString();
        if (!self || !api)
            co_return response;
        // Any status other than a first-attempt 401 is final.
        if (response.status != 401 || attempt > 0)
            co_return response;
        // After a refresh, the loop repeats with the new token and calls makeParts again for a
        // fresh body, because the first body was given to the first reply.
        const bool refreshed = co_await api->refreshAccessToken();
        if (!self || !api || !refreshed)
            co_return response;
    }
    co_return ApiResponse{0, {}, {}, QStringLiteral("not signed in")};
}

} // namespace korvane::messaging
