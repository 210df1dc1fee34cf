#pragma once

#include "demo/authservice.h"
#include "demo/httpserver.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWebSocket;

namespace korvane::demo {

// One client connection of the monitor hub, whatever transport carries it: WebSocket frames, an event
// stream plus POSTs, or long polls plus POSTs. It owns the handshake, pings and timeouts; invocations
// go to the hub through invoked().
class HubClient : public QObject {
    Q_OBJECT
public:
    enum class Transport { None, WebSockets, ServerSentEvents, LongPolling };

    HubClient(QString connectionId, QByteArray connectionToken, Principal owner, QObject *parent);
    ~HubClient() override;

    const QString &connectionId() const { return m_connectionId; }
    const QByteArray &connectionToken() const { return m_connectionToken; }
    const Principal &owner() const { return m_owner; }
    Transport transport() const { return m_transport; }
    bool isClosed() const { return m_closed; }
    // Handshake done and not closed: events may be sent.
    bool isReady() const { return m_handshakeDone && !m_closed; }
    // Older clients (negotiation version 0) name the connection by its id.
    void useIdAsToken() { m_connectionToken = m_connectionId.toLatin1(); }

    void attachWebSocket(QWebSocket *socket);
    void attachEventStream(HttpResponder responder);
    void poll(HttpResponder responder);
    // Bytes from the client: WebSocket messages and the bodies of POSTs.
    void receive(const QByteArray &bytes);

    void send(const QJsonObject &message);
    void sendEvent(const QString &target, const QJsonArray &arguments);
    // Ends the connection; with an error the client is told why.
    void close(const QString &error = QString());
    // The client asked to end the connection (DELETE of a long-polling connection).
    void closeByClient();
    // Ends the transport without a close message, the way a lost network does, so the client reconnects.
    void drop();

Q_SIGNALS:
    void invoked(HubClient *client, const QString &invocationId, const QString &target,
                 const QJsonArray &arguments);
    void finished(HubClient *client);

private:
    void deliver(const QByteArray &frame);
    void handleRecord(const QByteArray &record);
    void handleMessage(const QJsonObject &message);
    void endTransport();
    void noteActivity();

    QString m_connectionId;
    QByteArray m_connectionToken;
    Principal m_owner;
    Transport m_transport = Transport::None;
    bool m_handshakeDone = false;
    bool m_closed = false;
    QByteArray m_inbound;
    QByteArray m_outbound; // long polling: waits for the next poll
    QPointer<QWebSocket> m_socket;
    HttpResponder m_stream;
    HttpResponder m_heldPoll;
    QTimer m_pingTimer;
    QTimer m_idleTimer;
    QTimer m_pollTimer;
};

} // namespace korvane::demo
