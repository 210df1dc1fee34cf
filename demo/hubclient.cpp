/*
 * Serves one hub connection over one of three transports: a WebSocket, a server-sent event stream
 * or long polling. Incoming bytes are split into records, and the first record must be an accepted
 * handshake before any message is parsed. Invocations are passed on through the invoked signal.
 * Outgoing frames leave through deliver, which writes to the socket or stream or queues them for a
 * poll. Every close path sets m_closed and ends in endTransport, which stops the timers and emits
 * finished.
 */
#include "demo/hubclient.h"

#include "demo/hubprotocol.h"
#include "demo/logging.h"

#include <QWebSocket>

namespace korvane::demo {

namespace {
constexpr int PingIntervalMs = 15000;
constexpr int ClientTimeoutMs = 30000;
constexpr int PollHoldMs = 90000;
// A closed long-polling connection stays known a little while, so that its last poll learns of the end
// (204) instead of being told the connection never existed (404).
constexpr int ClosedGraceMs = 5000;
constexpr qsizetype MaxPendingInbound = 1024 * 1024;

QByteArray eventStreamFrame(const QByteArray &frame)
{
    QByteArray out;
    // Each line gets its own "data:" prefix, and the client rejoins them with newlines; for
    // example "a\nb" becomes "data: a\r\ndata: b\r\n\r\n".
    const QList<QByteArray> lines = frame.split('\n');
    for (const QByteArray &line : lines)
        out += "data: " + line + "\r\n";
    return out + "\r\n";
}
} // namespace

HubClient::HubClient(QString connectionId, QByteArray connectionToken, Principal owner, QObject *parent)
    : QObject(parent), m_connectionId(std::move(connectionId)), m_connectionToken(std::move(connectionToken)),
      m_owner(std::move(owner))
{
    // Pings start only once the handshake is accepted.
    m_pingTimer.setInterval(PingIntervalMs);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] { send(hubprotocol::ping()); });
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(ClientTimeoutMs);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        qCInfo(lcDemo) << "hub connection timed out:" << m_connectionId;
        close(QStringLiteral("Server timeout elapsed without receiving a message from the client."));
    });
    // The idle timer runs from construction, so a client that shows no activity at all is closed
    // after 30 s.
    m_idleTimer.start();
    m_pollTimer.setSingleShot(true);
    m_pollTimer.setInterval(PollHoldMs);
    // A held poll is answered empty after 90 s, and the client then polls again.
    connect(&m_pollTimer, &QTimer::timeout, this,
            [this] { m_heldPoll.respond(HttpResponse::text(200, "text/plain", QByteArray())); });
}

HubClient::~HubClient() = default;

void HubClient::noteActivity()
{
    // Not restarted once closed, since endTransport has stopped it.
    if (!m_closed)
        m_idleTimer.start();
}

void HubClient::attachWebSocket(QWebSocket *socket)
{
    m_transport = Transport::WebSockets;
    m_socket = socket;
    socket->setParent(this);
    // A single WebSocket message is capped at the same 1 MiB as the inbound buffer.
    socket->setMaxAllowedIncomingMessageSize(MaxPendingInbound);
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { receive(text.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, &HubClient::receive);
    connect(socket, &QWebSocket::disconnected, this, [this] {
        // Cleared first so endTransport does not close a socket that has already disconnected.
        m_socket.clear();
        close();
    });
    noteActivity();
}

void HubClient::attachEventStream(HttpResponder responder)
{
    m_transport = Transport::ServerSentEvents;
    m_stream = responder;
    m_stream.beginStream(200, {{"Content-Type", "text/event-stream"}});
    // An empty comment line makes the headers and the stream's start reach the client at once.
    m_stream.write(":\r\n\r\n");
    // The client leaving the event stream closes the hub connection.
    responder.onClosed(this, [this] { close(); });
    noteActivity();
}

void HubClient::poll(HttpResponder responder)
{
    if (m_closed) {
        // After closing, queued frames such as the close message go out once, and later polls get
        // 204 until finished removes the connection.
        if (m_outbound.isEmpty())
            responder.respond(HttpResponse::empty(204));
        else
            responder.respond(HttpResponse::text(200, "text/plain", std::exchange(m_outbound, {})));
        return;
    }
    noteActivity();
    // The first poll, with no socket or stream attached, decides on long polling.
    if (m_transport == Transport::None) {
        // The first poll only confirms the connection; the client sends its handshake after it.
        m_transport = Transport::LongPolling;
        responder.respond(HttpResponse::text(200, "text/plain", QByteArray()));
        return;
    }
    // A newer poll replaces an older one that is still held.
    m_heldPoll.respond(HttpResponse::text(200, "text/plain", QByteArray()));
    if (!m_outbound.isEmpty()) {
        responder.respond(HttpResponse::text(200, "text/plain", std::exchange(m_outbound, {})));
        return;
    }
    // The poll is held until a frame arrives, a newer poll replaces it, or PollHoldMs passes.
    // Answering a poll that is no longer held does nothing.
    m_heldPoll = responder;
    m_pollTimer.start();
}

void HubClient::receive(const QByteArray &bytes)
{
    if (m_closed)
        return;
    noteActivity();
    m_inbound += bytes;
    // takeRecords removes the complete records from m_inbound. Only the unfinished remainder is
    // measured against the 1 MiB limit.
    const QList<QByteArray> records = hubprotocol::takeRecords(m_inbound);
    if (m_inbound.size() > MaxPendingInbound) {
        close(QStringLiteral("Connection closed with an error. The message is too large."));
        return;
    }
    for (const QByteArray &record : records) {
        // A record can close the connection, through a close message or a refused handshake, so
        // the rest of the batch is dropped.
        if (m_closed)
            return;
        handleRecord(record);
    }
}

void HubClient::handleRecord(const QByteArray &record)
{
    if (!m_handshakeDone) {
        // A refused handshake gets an error record and closes without a close message.
        const QString refusal = hubprotocol::checkHandshake(record);
        if (!refusal.isEmpty()) {
            deliver(hubprotocol::encode(QJsonObject{{QStringLiteral("error"), refusal}}));
            m_closed = true;
            endTransport();
            return;
        }
        m_handshakeDone = true;
        // An empty object acknowledges the handshake.
        deliver(hubprotocol::encode(QJsonObject{}));
        m_pingTimer.start();
        return;
    }
    const hubprotocol::Incoming incoming = hubprotocol::parseMessage(record);
    if (!incoming.message) {
        qCInfo(lcDemo) << "closing a hub connection after a malformed message:" << incoming.error;
        close(QStringLiteral("Connection closed with an error. InvalidDataException: ") + incoming.error);
        return;
    }
    handleMessage(*incoming.message);
}

void HubClient::handleMessage(const QJsonObject &message)
{
    const QString invocationId = message.value(QStringLiteral("invocationId")).toString();
    switch (message.value(QStringLiteral("type")).toInt()) {
    case hubprotocol::Invocation:
        // A missing invocation id is passed on as an empty string.
        Q_EMIT invoked(this, invocationId, message.value(QStringLiteral("target")).toString(),
                       message.value(QStringLiteral("arguments")).toArray());
        break;
    case hubprotocol::StreamInvocation:
        // Without an id there is no invocation to complete, so nothing is sent.
        if (!invocationId.isEmpty())
            send(hubprotocol::completionError(invocationId,
                                              QStringLiteral("Streaming methods are not supported.")));
        break;
    case hubprotocol::Close:
        close();
        break;
    default:
        // Pings only keep the connection alive; completions, stream items and cancellations have
        // nothing to act on here, and later message types are ignored as the protocol asks.
        break;
    }
}

void HubClient::send(const QJsonObject &message)
{
    if (!m_closed)
        deliver(hubprotocol::encode(message));
}

void HubClient::sendEvent(const QString &target, const QJsonArray &arguments)
{
    send(hubprotocol::invocation(target, arguments));
}

void HubClient::deliver(const QByteArray &frame)
{
    switch (m_transport) {
    case Transport::WebSockets:
        // Frames are dropped once the socket has gone.
        if (m_socket)
            m_socket->sendTextMessage(QString::fromUtf8(frame));
        break;
    case Transport::ServerSentEvents:
        m_stream.write(eventStreamFrame(frame));
        break;
    case Transport::LongPolling:
    case Transport::None:
        // A frame completes a held poll at once, together with anything queued before it;
        // otherwise it waits in m_outbound. None shares this path, so frames queue until a
        // transport is known.
        if (m_heldPoll.isOpen()) {
            m_pollTimer.stop();
            m_heldPoll.respond(HttpResponse::text(200, "text/plain", std::exchange(m_outbound, {}) + frame));
        } else {
            m_outbound += frame;
        }
        break;
    }
}

void HubClient::close(const QString &error)
{
    if (m_closed)
        return;
    // Without a completed handshake no close message is sent.
    if (m_handshakeDone)
        deliver(hubprotocol::encode(hubprotocol::close(error)));
    m_closed = true;
    endTransport();
}

void HubClient::closeByClient()
{
    if (m_closed)
        return;
    // Queued frames are discarded, and no close message is sent.
    m_closed = true;
    m_outbound.clear();
    endTransport();
}

void HubClient::drop()
{
    if (m_closed)
        return;
    m_closed = true;
    m_outbound.clear();
    // abort drops the socket at once instead of closing it gracefully.
    if (m_socket)
        m_socket->abort();
    endTransport();
}

void HubClient::endTransport()
{
    m_pingTimer.stop();
    m_idleTimer.stop();
    m_pollTimer.stop();
    if (m_socket)
        m_socket->close();
    m_stream.close();
    // A held poll is answered now: with 204 if nothing is queued, or else with the queued frames.
    // Long polling keeps this object for ClosedGraceMs before finished.
    if (m_transport == Transport::LongPolling) {
        // Whatever is left (the close message) goes out with the next poll, which comes back at once.
        if (m_heldPoll.isOpen() && m_outbound.isEmpty())
            m_heldPoll.respond(HttpResponse::empty(204));
        else if (m_heldPoll.isOpen())
            m_heldPoll.respond(HttpResponse::text(200, "text/plain", std::exchange(m_outbound, {})));
        QTimer::singleShot(ClosedGraceMs, this, [this] { Q_EMIT finished(this); });
        return;
    }
    // Queued, so finished is emitted only after the current call, which may still be inside this
    // object, has returned.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT finished(this); }, Qt::QueuedConnection);
}

} // namespace korvane::demo
