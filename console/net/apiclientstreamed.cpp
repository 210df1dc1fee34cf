// The streamed form of the request wrapper: large downloads pass through to a sink as they arrive, so a
// file of any size costs the console no more memory than one network buffer.

#include "console/net/apiclient.h"

#include "console/net/logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace korvane {

namespace {

// Keeps the status, headers and body of the response and only adds the error, so reached() becomes
// false while the 401 details remain readable.
ApiResponse stopped(ApiResponse response, QString why)
{
    response.networkError = std::move(why);
    return response;
}

// What the reply's handlers share with the coroutine that waits for its end.
struct StreamState {
    // Set once the status attribute exists. Later metaDataChanged calls then leave the decision
    // unchanged.
    bool decided = false;   // the status is known
    bool streaming = false; // a 2xx body, going to the sink
    qint64 received = 0;
    // Stays -1 when Content-Length is missing or not a number; the short-download check then does
    // not run.
    qint64 total = -1;
    // Holds a non-2xx body in full, and it becomes the response body. A 2xx body is never kept
    // here.
    QByteArray errorBody;
    // The first reason wins: the cancel handler writes only when the field is still empty.
    QString stopReason; // set when the sink refused or the caller cancelled
};

} // namespace

// Works like apiRequest, but never refreshes after a cancel, because the repeat would restart a
// download the user stopped.
QCoro::Task<ApiResponse> ApiClient::apiRequestStreamed(QString path, RequestOptions options, StreamSink sink,
                                                       QPointer<StreamCancel> cancel, bool retry)
{
    QPointer<ApiClient> self(this);
    const auto sentWith = m_accessToken;
    ApiResponse response = co_await sendStreamed(path, options, sink, cancel);
    if (!self)
        co_return response;
    if (response.status != 401 || !retry || path == RefreshPath || !response.reached() ||
        (cancel && cancel->isCancelled()))
        co_return response;

    const AfterUnauthorized next = co_await afterUnauthorized(sentWith);
    if (!self)
        co_return response;
    if (next.repeat)
        co_return co_await apiRequestStreamed(std::move(path), std::move(options), std::move(sink), cancel, false);
    if (!next.unreachable.isEmpty())
        co_return stopped(response, next.unreachable);
    co_return response;
}

QCoro::Task<ApiResponse> ApiClient::sendStreamed(QString path, RequestOptions options, StreamSink sink,
                                                 QPointer<StreamCancel> cancel)
{
    QPointer<ApiClient> self(this);
    const QNetworkRequest request = buildRequest(path, options, true);
    QNetworkReply *reply =
        m_network->sendCustomRequest(request, options.method, options.body.value_or(QByteArray()));
    // Shared so that the coroutine and the lambdas connected to the reply, which each hold a copy,
    // see the same counters.
    auto state = std::make_shared<StreamState>();

    // Runs from metaDataChanged and from drain, whichever comes first. Until a status exists it
    // does nothing. Example: 200 or 206 sets streaming; 404 sends the body to errorBody.
    const auto decide = [reply, state] {
        if (state->decided)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        state->decided = true;
        state->streaming = status.toInt() >= 200 && status.toInt() < 300;
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        state->total = known ? length : -1;
    };
    // Calls decide first, so each chunk is routed by the status whenever the status is already
    // known.
    const auto drain = [reply, state, sink, decide] {
        decide();
        // After a stop, later bytes are left unread.
        if (!state->stopReason.isEmpty())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (!state->streaming) {
            state->errorBody += chunk;
            return;
        }
        state->received += chunk.size();
        // With no write function, bytes are still counted for progress and the length check, then
        // thrown away.
        if (sink.write && !sink.write(chunk)) {
            state->stopReason = QStringLiteral("the download was stopped");
            // stopReason is set before abort, so the end reports the stop instead of the generic
            // abort error.
            reply->abort();
            return;
        }
        if (sink.progress)
            sink.progress(state->received, state->total);
    };
    // The reply is the context object, so these connections end when the reply is deleted.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, decide);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    if (cancel) {
        QObject::connect(cancel.data(), &StreamCancel::cancelled, reply, [reply, state] {
            if (state->stopReason.isEmpty())
                state->stopReason = QStringLiteral("the download was cancelled");
            reply->abort();
        });
        // A cancel made before the connection above would never fire the signal, so the flag is
        // checked once after connecting.
        if (cancel->isCancelled()) {
            state->stopReason = QStringLiteral("the download was cancelled");
            reply->abort();
        }
    }

    // An aborted reply may already be finished, and awaiting it then would wait for a signal that
    // has passed.
    if (!reply->isFinished())
        co_await reply;
    drain(); // whatever arrived with the end
    reply->deleteLater();
    if (!self)
        co_return stopped({}, QStringLiteral("the client was closed"));

    ApiResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response.status = status.isValid() ? status.toInt() : 0;
    response.headers = reply->rawHeaderPairs();
    // Empty for a 2xx answer, whose bytes went to the sink.
    response.body = state->errorBody;
    const QNetworkReply::NetworkError error = reply->error();
    // The stop reason is checked first, then a transport failure, then a short body. Example: with
    // total 1000 and received 600, the call ends with "the download ended after 600 of 1000
    // bytes".
    if (!state->stopReason.isEmpty())
        response.networkError = state->stopReason;
    else if (!status.isValid() ||
             (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError))
        response.networkError = reply->errorString();
    else if (state->streaming && state->total >= 0 && state->received != state->total)
        response.networkError = QStringLiteral("the download ended after %1 of %2 bytes")
                                    .arg(state->received)
                                    .arg(state->total);
    qCDebug(lcNet).noquote() << options.method << "(streamed)"
                             << request.url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) << response.status
                             << state->received << (response.reached() ? QString() : response.networkError);
    co_return response;
}

} // namespace korvane
