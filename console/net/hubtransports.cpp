/*
 * Implements the three hub transports and the factory that picks one by kind. The WebSocket
 * transport carries both directions over one QWebSocket. The two HTTP transports receive over GETs
 * (one lasting event stream, or repeated long polls) and send through a HubPostQueue, which keeps
 * one POST in flight and batches whatever queues up meanwhile. Each transport tracks m_opening and
 * m_open so that openFinished fires once and closed fires only after a successful open and not
 * after close(). The HTTP transports route every failure through fail(), which stops the queue,
 * aborts the pending reply and emits whichever signal the state calls for.
 */
#include "console/net/hubtransports.h"

#include "console/net/logging.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <QWebSocket>

namespace korvane {

QString transportName(HubTransportKind kind)
{
    // A value outside the three kinds falls out of the switch and gives an empty string.
    switch (kind) {
    case HubTransportKind::WebSockets:
        return QStringLiteral("WebSockets");
    case HubTransportKind::ServerSentEvents:
        return QStringLiteral("ServerSentEvents");
    case HubTransportKind::LongPolling:
        return QStringLiteral("LongPolling");
    }
    return {};
}

HubTransport *HubTransport::create(HubTransportKind kind, QNetworkAccessManager *network,
                                   qsizetype maxMessageSize, QObject *parent)
{
    // A combined flag value such as WebSockets | LongPolling matches no case and gives nullptr.
    // The WebSocket transport does not use `network`.
    switch (kind) {
    case HubTransportKind::WebSockets:
        return new WebSocketTransport(maxMessageSize, parent);
    case HubTransportKind::ServerSentEvents:
        return new ServerSentEventsTransport(network, maxMessageSize, parent);
    case HubTransportKind::LongPolling:
        return new LongPollingTransport(network, maxMessageSize, parent);
    }
    return nullptr;
}

namespace {

// A long poll is held by the server for up to about 90 s; give it a little more before giving up on it.
constexpr int PollTimeoutMs = 100000;
// Transfer timeout of each POST: a POST with no data moving for 30 s fails with a network error,
// and the queue reports it.
constexpr int SendTimeoutMs = 30000;

// Keeps the existing query items, such as the connection token, and adds the percent-encoded token
// as access_token. An empty token leaves the URL unchanged.
QUrl withToken(QUrl url, const QString &token)
{
    if (token.isEmpty())
        return url;
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("access_token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    url.setQuery(query);
    return url;
}

QNetworkRequest hubRequest(const QUrl &url, const QString &token)
{
    // The Bearer header is added only when there is a token, so a connection without sign-in sends
    // no Authorization header.
    QNetworkRequest request(url);
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    return request;
}

int statusOf(QNetworkReply *reply)
{
    // A reply that ended before any HTTP answer has no status attribute, and toInt of the empty
    // value gives 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString failureText(QNetworkReply *reply)
{
    // Any HTTP status, even a 2xx one, gives the status text. Only a failure with no status at all
    // (status 0) uses the reply's own error text.
    const int status = statusOf(reply);
    if (status != 0)
        return QStringLiteral("the hub answered with status %1").arg(status);
    return reply->errorString();
}

} // namespace

// The transport is the context object of every reply connection, so destroying the transport also
// drops the completion handlers of its POSTs.
HubPostQueue::HubPostQueue(HubTransport *transport) : m_transport(transport) {}

void HubPostQueue::start(QNetworkAccessManager *network, QUrl url, QString token)
{
    // Until start runs, m_network is null and postWaiting leaves sent data in m_waiting without
    // posting it.
    m_network = network;
    m_url = std::move(url);
    m_token = std::move(token);
}

void HubPostQueue::send(const QByteArray &data, std::function<void(QString)> onFailure)
{
    // Each send replaces the failure handler, so only the latest one is kept. The data joins
    // m_waiting and goes out now if no POST is in flight, else with the next POST.
    m_onFailure = std::move(onFailure);
    m_waiting += data;
    if (!m_inFlight)
        postWaiting();
}

// One POST at a time, carrying everything that queued up meanwhile: POSTs on parallel connections
// could overtake each other, and the server must see records in the order they were sent.
void HubPostQueue::postWaiting()
{
    // There is no network when the queue was never started, or when the manager was destroyed,
    // since m_network is a QPointer that then reads null.
    if (m_waiting.isEmpty() || !m_network)
        return;
    QNetworkRequest request = hubRequest(m_url, m_token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
    request.setTransferTimeout(SendTimeoutMs);
    // std::exchange gives the whole buffer to this POST and leaves m_waiting empty for later
    // sends. Example: sending A, then B and C while A is in flight, gives two POSTs, "A" and then
    // "BC".
    QNetworkReply *reply = m_network->post(request, std::exchange(m_waiting, {}));
    m_inFlight = reply;
    // On failure the records queued behind are dropped and the handler reports. On success the
    // next batch goes out, and the chain ends when nothing is waiting.
    QObject::connect(reply, &QNetworkReply::finished, m_transport, [this, reply] {
        reply->deleteLater();
        m_inFlight = nullptr;
        // The status divided by 100 must be 2. Example: 204 gives 2 and passes, 404 gives 4 and
        // fails, and a missing status gives 0 and fails.
        if (reply->error() != QNetworkReply::NoError || statusOf(reply) / 100 != 2) {
            m_waiting.clear();
            if (m_onFailure)
                m_onFailure(QStringLiteral("sending to the hub failed: %1").arg(failureText(reply)));
            return;
        }
        postWaiting();
    });
}

void HubPostQueue::stop()
{
    // Records not yet posted are dropped. A POST already in flight is left to finish.
    m_waiting.clear();
    if (m_inFlight) {
        // Let the last records still reach the server; the reply cleans up after itself.
        QNetworkReply *reply = m_inFlight;
        m_inFlight = nullptr;
        // Cutting the reply's connection to the transport keeps the completion lambda from
        // running, so a stopped queue neither posts again nor calls m_onFailure.
        reply->disconnect(m_transport);
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
}

// --- WebSockets ----------------------------------------------------------------------------------

WebSocketTransport::WebSocketTransport(qsizetype maxMessageSize, QObject *parent)
    : HubTransport(parent), m_maxMessageSize(maxMessageSize)
{}

WebSocketTransport::~WebSocketTransport()
{
    // close() cuts the socket's signals before aborting, so no disconnected handler runs on an
    // object being destroyed.
    close();
}

void WebSocketTransport::open(QUrl url, QString accessToken)
{
    // https becomes wss and every other scheme becomes ws, so a plain http hub address opens an
    // unencrypted socket.
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // An incoming message above this limit makes the socket close with CloseCodeTooMuchData, which
    // the disconnected handler turns into the size error.
    m_socket->setMaxAllowedIncomingMessageSize(quint64(m_maxMessageSize));
    m_opening = true;
    connect(m_socket, &QWebSocket::connected, this, [this] { finishOpen({}); });
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { Q_EMIT received(text.toUtf8()); });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray &data) { Q_EMIT received(data); });
    // Maps the close to an error. Too much data gives the size text, a normal close gives an empty
    // error, and any other code gives the close reason, or the socket's error text when there is
    // no reason. While opening, even a normal close fails the open.
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        QString error;
        if (m_socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            error = QStringLiteral("hub record larger than %1 bytes").arg(m_maxMessageSize);
        else if (m_socket->closeCode() != QWebSocketProtocol::CloseCodeNormal)
            error = QStringLiteral("the hub WebSocket closed: %1")
                        .arg(m_socket->closeReason().isEmpty() ? m_socket->errorString()
                                                               : m_socket->closeReason());
        if (m_opening) {
            finishOpen(error.isEmpty() ? QStringLiteral("the hub WebSocket closed while opening") : error);
        } else if (m_open) {
            m_open = false;
            Q_EMIT closed(error);
        }
    });
    m_socket->open(hubRequest(withToken(url, accessToken), accessToken));
}

void WebSocketTransport::finishOpen(const QString &error)
{
    // This guard makes openFinished fire once: after the first call m_opening is false, and the
    // calls from close() or a late disconnect return here.
    if (!m_opening)
        return;
    m_opening = false;
    // m_open is set before the signal is emitted, so a handler of openFinished can already send.
    m_open = error.isEmpty();
    Q_EMIT openFinished(error);
}

void WebSocketTransport::send(QByteArray data)
{
    // Each record goes out as a UTF-8 text frame. Before a successful open, or after close, the
    // data is dropped without any error.
    if (m_open)
        m_socket->sendTextMessage(QString::fromUtf8(data));
}

void WebSocketTransport::close()
{
    m_open = false;
    if (m_socket) {
        // Without this disconnect, the abort would trigger the disconnected handler and emit
        // closed, which close() must not do.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    finishOpen(QStringLiteral("the hub connection was stopped"));
}

// --- Server-Sent Events --------------------------------------------------------------------------

ServerSentEventsTransport::ServerSentEventsTransport(QNetworkAccessManager *network, qsizetype maxMessageSize,
                                                     QObject *parent)
    : HubTransport(parent), m_network(network), m_parser(maxMessageSize), m_posts(this)
{}

ServerSentEventsTransport::~ServerSentEventsTransport()
{
    close();
}

void ServerSentEventsTransport::open(QUrl url, QString accessToken)
{
    m_url = url;
    m_token = accessToken;
    // The POST queue uses the plain URL and sends the token only as a header. The GET below also
    // carries it in the query.
    m_posts.start(m_network, url, accessToken);
    QNetworkRequest request = hubRequest(withToken(url, accessToken), accessToken);
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("text/event-stream"));
    request.setRawHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache"));
    m_opening = true;
    m_stream = m_network->get(request);
    connect(m_stream, &QNetworkReply::metaDataChanged, this, &ServerSentEventsTransport::onMetaData);
    connect(m_stream, &QNetworkReply::readyRead, this, &ServerSentEventsTransport::onReadyRead);
    connect(m_stream, &QNetworkReply::finished, this, &ServerSentEventsTransport::onFinished);
}

void ServerSentEventsTransport::onMetaData()
{
    // Metadata can change more than once. Only the first change while opening decides whether the
    // open succeeds.
    if (!m_opening)
        return;
    const int status = statusOf(m_stream);
    const QByteArray type = m_stream->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Example: status 200 with "text/event-stream; charset=utf-8" passes the prefix test. A 401,
    // or a 200 serving text/html, fails the open with the status in the message.
    if (status != 200 || !type.startsWith("text/event-stream")) {
        fail(QStringLiteral("the hub refused the event stream (status %1)").arg(status));
        return;
    }
    m_opening = false;
    m_open = true;
    Q_EMIT openFinished({});
}

void ServerSentEventsTransport::onReadyRead()
{
    // Nothing is parsed until the stream is open, and nothing after it has failed or closed.
    if (!m_open || !m_stream)
        return;
    QString error;
    // The parser turns raw chunks into whole event payloads. It may also set error, which fails
    // the transport only after the events it did return have been delivered.
    const QList<QByteArray> events = m_parser.feed(m_stream->readAll(), &error);
    // A received handler may close or even destroy the transport. The QPointer check and the
    // m_open check stop delivery of the remaining events after that.
    QPointer<ServerSentEventsTransport> self(this);
    for (const QByteArray &data : events) {
        Q_EMIT received(data);
        if (!self || !m_open)
            return;
    }
    if (!error.isEmpty())
        fail(error);
}

void ServerSentEventsTransport::onFinished()
{
    if (!m_stream)
        return;
    m_stream->deleteLater();
    // A clean end of the stream gives an empty error, so after a successful open, closed fires
    // with no error text.
    const QString error = m_stream->error() == QNetworkReply::NoError ? QString() : failureText(m_stream);
    // An end while opening always counts as a failed open. An end after close or fail does
    // nothing, because both flags are then false.
    if (m_opening)
        fail(error.isEmpty() ? QStringLiteral("the hub ended the event stream while opening") : error);
    else if (m_open)
        fail(error);
}

void ServerSentEventsTransport::send(QByteArray data)
{
    if (!m_open)
        return;
    // The failure callback holds only a QPointer, so a POST that fails after the transport is
    // destroyed has no effect.
    QPointer<ServerSentEventsTransport> self(this);
    m_posts.send(data, [self](const QString &error) {
        if (self)
            self->fail(error);
    });
}

void ServerSentEventsTransport::fail(const QString &error)
{
    m_posts.stop();
    // Both flags are captured and cleared before any signal, so a handler that calls close or fail
    // again sees neither flag and emits nothing more.
    const bool opening = m_opening;
    const bool open = m_open;
    m_opening = m_open = false;
    if (m_stream) {
        m_stream->disconnect(this);
        m_stream->abort();
        m_stream->deleteLater();
    }
    if (opening)
        Q_EMIT openFinished(error.isEmpty() ? QStringLiteral("the hub event stream failed") : error);
    else if (open)
        Q_EMIT closed(error);
}

void ServerSentEventsTransport::close()
{
    m_posts.stop();
    m_open = false;
    // While opening, the stop goes through fail so that openFinished reports it. Once open, the
    // stream is aborted without a closed signal, because m_open is already false.
    if (m_opening)
        fail(QStringLiteral("the hub connection was stopped"));
    else if (m_stream) {
        m_stream->disconnect(this);
        m_stream->abort();
        m_stream->deleteLater();
    }
}

// --- Long polling --------------------------------------------------------------------------------

LongPollingTransport::LongPollingTransport(QNetworkAccessManager *network, qsizetype maxMessageSize,
                                           QObject *parent)
    : HubTransport(parent), m_network(network), m_maxMessageSize(maxMessageSize), m_posts(this)
{}

LongPollingTransport::~LongPollingTransport()
{
    close();
}

void LongPollingTransport::open(QUrl url, QString accessToken)
{
    // No separate handshake exists: the first poll that answers 200 completes the opening.
    m_url = url;
    m_token = accessToken;
    m_posts.start(m_network, url, accessToken);
    m_opening = true;
    poll();
}

void LongPollingTransport::poll()
{
    // Each poll gets its own reply and a fresh time stamp. m_poll names the current reply, so an
    // answer from an abandoned poll is recognised and ignored.
    QUrl url = m_url;
    QUrlQuery query(url);
    // Defeats caches between client and server, as hub clients do.
    query.addQueryItem(QStringLiteral("_"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    url.setQuery(query);
    QNetworkRequest request = hubRequest(url, m_token);
    request.setTransferTimeout(PollTimeoutMs);
    m_poll = m_network->get(request);
    QNetworkReply *reply = m_poll;
    // downloadProgress gives the bytes received so far, so an oversized answer is cut off before
    // all of it is buffered. Example: with a limit of 1048576, a poll reaching 1048577 bytes fails
    // the transport.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > m_maxMessageSize) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
            fail(QStringLiteral("hub poll answer larger than %1 bytes").arg(m_maxMessageSize));
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onPollFinished(reply); });
}

void LongPollingTransport::onPollFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // A reply that is no longer current, because fail or close replaced or abandoned it, is only
    // freed.
    if (reply != m_poll)
        return;
    m_poll = nullptr;
    const int status = statusOf(reply);
    const QNetworkReply::NetworkError error = reply->error();
    // The repoll on timeout applies only once open. During the opening, a timeout reaches the
    // error branch below and fails the open.
    if ((error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) && m_open) {
        poll(); // our own timeout on an idle poll: ask again
        return;
    }
    // A 204 during the opening skips this branch and fails the open in the status check below,
    // with the status text.
    if (status == 204 && m_open) {
        fail(QString()); // the server ended the connection
        return;
    }
    if (error != QNetworkReply::NoError || status != 200) {
        // A 404 gets its own message because the server has dropped the connection token, so
        // polling again cannot succeed.
        fail(status == 404 ? QStringLiteral("the hub no longer knows this connection") : failureText(reply));
        return;
    }
    const QByteArray data = reply->readAll();
    QPointer<LongPollingTransport> self(this);
    // The open is reported before the first payload, so listeners see openFinished before any
    // received. A handler of openFinished may close or destroy the transport, hence the check.
    if (m_opening) {
        m_opening = false;
        m_open = true;
        Q_EMIT openFinished({});
        if (!self || !m_open)
            return;
    }
    // An empty 200 body delivers nothing, but the transport still polls again.
    if (!data.isEmpty())
        Q_EMIT received(data);
    if (self && m_open)
        poll();
}

void LongPollingTransport::send(QByteArray data)
{
    if (!m_open)
        return;
    QPointer<LongPollingTransport> self(this);
    m_posts.send(data, [self](const QString &error) {
        if (self)
            self->fail(error);
    });
}

void LongPollingTransport::fail(const QString &error)
{
    m_posts.stop();
    // As in the event-stream transport, the flags are captured and cleared first, so re-entrant
    // calls from the emitted signals find nothing left to report.
    const bool opening = m_opening;
    const bool open = m_open;
    m_opening = m_open = false;
    if (m_poll) {
        m_poll->disconnect(this);
        m_poll->abort();
        m_poll->deleteLater();
    }
    if (opening)
        Q_EMIT openFinished(error.isEmpty() ? QStringLiteral("the hub poll failed") : error);
    else if (open)
        Q_EMIT closed(error);
}

void LongPollingTransport::close()
{
    m_posts.stop();
    // wasOpen is read before m_open is cleared, so only an established connection gets the DELETE.
    const bool wasOpen = m_open;
    m_open = false;
    if (m_opening) {
        fail(QStringLiteral("the hub connection was stopped"));
        return;
    }
    if (m_poll) {
        m_poll->disconnect(this);
        m_poll->abort();
        m_poll->deleteLater();
    }
    if (wasOpen && m_network) {
        // Tell the server we are gone; nobody waits for its answer.
        QNetworkReply *bye = m_network->deleteResource(hubRequest(m_url, m_token));
        // No one keeps this reply; it deletes itself when it finishes.
        connect(bye, &QNetworkReply::finished, bye, &QObject::deleteLater);
    }
}

} // namespace korvane
