/*
 * Sends the employee portal's HTTP calls through the ApiClient's network manager and keeps the
 * employee bearer token in the WindowStore. request, postMultipart, download and anonymous all
 * build on send, varying the body, progress callbacks, sink, token and client header. send awaits
 * the reply and gathers its status, headers, body and transport error into an ApiResponse. A 401
 * for the token the call carried clears that token and emits expired. signedInChanged follows
 * every store or token change.
 */
#include "portal/employeesession.h"

#include "portal/logging.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

namespace korvane::portal {

EmployeeSession::EmployeeSession(QObject *parent) : QObject(parent) {}

void EmployeeSession::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

// signedIn() is read from the store, so replacing the store also emits signedInChanged.
void EmployeeSession::setStore(WindowStore *store)
{
    if (m_store == store)
        return;
    m_store = store;
    Q_EMIT storeChanged();
    Q_EMIT signedInChanged();
}

bool EmployeeSession::signedIn() const
{
    return m_store && !m_store->value(WindowStore::EmployeeTokenKey).isEmpty();
}

// An empty token is ignored, so this cannot sign anyone out; forgetToken() does that.
void EmployeeSession::storeToken(const QString &token)
{
    if (!m_store || token.isEmpty())
        return;
    m_store->setValue(WindowStore::EmployeeTokenKey, token);
    Q_EMIT signedInChanged();
}

// Emits only when a token was actually removed.
void EmployeeSession::forgetToken()
{
    if (!m_store || !m_store->contains(WindowStore::EmployeeTokenKey))
        return;
    m_store->remove(WindowStore::EmployeeTokenKey);
    Q_EMIT signedInChanged();
}

QCoro::Task<ApiResponse> EmployeeSession::request(QString method, QString path, std::optional<QByteArray> jsonBody)
{
    return send(std::move(method), std::move(path), std::move(jsonBody), nullptr, {}, {}, {}, true, true);
}

QCoro::Task<ApiResponse> EmployeeSession::postMultipart(QString path, QHttpMultiPart *parts, Progress progress)
{
    return send(QStringLiteral("POST"), std::move(path), std::nullopt, parts, std::move(progress), {}, {}, true, true);
}

QCoro::Task<ApiResponse> EmployeeSession::download(QString path, Progress progress, Sink sink)
{
    return send(QStringLiteral("GET"), std::move(path), std::nullopt, nullptr, {}, std::move(progress),
                std::move(sink), true, true);
}

// Always a POST without the bearer token. The client header is optional.
QCoro::Task<ApiResponse> EmployeeSession::anonymous(QString path, QByteArray jsonBody, bool clientHeader)
{
    return send(QStringLiteral("POST"), std::move(path), std::move(jsonBody), nullptr, {}, {}, {}, false, clientHeader);
}

QCoro::Task<ApiResponse> EmployeeSession::send(QString method, QString path, std::optional<QByteArray> jsonBody,
                                               QHttpMultiPart *parts, Progress upload, Progress download,
                                               Sink sink, bool withToken, bool clientHeader)
{
    QPointer<EmployeeSession> self(this);
    ApiResponse response;
    if (!m_api) {
        // The caller handed over the multipart body and no reply will take it, so it is deleted
        // here.
        delete parts;
        response.networkError = QStringLiteral("not connected");
        co_return response;
    }
    QNetworkRequest request(m_api->server().resolve(path));
    // The administrators' cookies live in the same manager; none go out with an employee call and none
    // that come back are kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (clientHeader)
        request.setRawHeader(ApiClient::ClientHeader, ApiClient::ClientName);
    const QString token = m_store ? m_store->value(WindowStore::EmployeeTokenKey) : QString();
    if (withToken && !token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    if (jsonBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    QNetworkAccessManager *network = m_api->network();
    QNetworkReply *reply = nullptr;
    if (parts) {
        reply = network->post(request, parts);
        // Parented to the reply, so it lives for the whole upload and is deleted with the reply.
        parts->setParent(reply);
    } else {
        // With no JSON body, an empty body is sent for any method.
        reply = network->sendCustomRequest(request, method.toLatin1(), jsonBody.value_or(QByteArray()));
    }
    if (upload)
        connect(reply, &QNetworkReply::uploadProgress, this, [upload](qint64 done, qint64 total) { upload(done, total); });
    if (download)
        connect(reply, &QNetworkReply::downloadProgress, this,
                [download](qint64 done, qint64 total) { download(done, total); });
    if (sink) {
        // Bytes of a successful answer go to the sink as they arrive; an error body stays in the answer.
        connect(reply, &QNetworkReply::readyRead, this, [reply, sink] {
            const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (code.toInt() < 200 || code.toInt() > 299)
                return;
            if (!sink(reply->readAll()))
                reply->abort();
        });
    }
    co_await reply;
    // Deferred deletion keeps the reply usable for the reads that follow.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : 0;
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    // Bytes not yet drained by readyRead go to the sink, and the body is cleared so the caller
    // does not also receive them.
    if (sink && response.status >= 200 && response.status <= 299 && !response.body.isEmpty()) {
        sink(response.body);
        response.body.clear();
    }
    const QNetworkReply::NetworkError error = reply->error();
    // A transport error is recorded when there is no HTTP status, or when the code falls in the
    // connection-level range below the proxy errors. HTTP errors such as 404 carry only their
    // status.
    if (!status.isValid() || (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError))
        response.networkError = reply->errorString();
    // Only the path before "?" is logged.
    qCDebug(lcPortal).noquote() << method << path.section(QLatin1Char('?'), 0, 0) << response.status;
    if (!self)
        co_return response;
    // Requires that the server really answered and that this call carried a token.
    if (withToken && response.status == 401 && response.reached() && !token.isEmpty()) {
        // Only the token this call carried ends the session; a newer sign-in stays.
        if (m_store && m_store->value(WindowStore::EmployeeTokenKey) == token) {
            forgetToken();
            Q_EMIT expired();
        }
    }
    co_return response;
}

} // namespace korvane::portal
