/*
 * Serves the hub protocol on a ScriptedServer so tests can watch a client negotiate, connect and
 * invoke. A request to the negotiate path creates a Peer under a token "t<n>", and every later
 * request or WebSocket upgrade finds its Peer by the `id` query item. Whatever the transport,
 * incoming bytes go through receive, which waits for the handshake record, then logs invocations
 * in `calls` and answers them through onInvoke. Outgoing records go through send, which picks the
 * WebSocket, the event stream or the long-poll outbox by what the Peer holds. The public fields
 * are settings and logs that tests set or read directly between turns of the event loop.
 */
#pragma once

#include "console/net/hubprotocol.h"
#include "scriptedserver.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <functional>
#include <memory>

namespace korvane::test {

/// A scripted monitor hub on loopback that speaks the JSON hub protocol over WebSockets, Server-Sent
/// Events and long polling, so the client's every transport meets a real socket.
class FakeHub {
public:
    // Result of one invocation: when error holds a value, a failed completion carrying that text
    // is sent instead of result.
    struct Reply {
        QJsonValue result;
        std::optional<QString> error;
    };
    // One invocation as the hub saw it; transport is the Peer's transport name at that moment, so
    // a test can tell which transport carried it.
    struct Call {
        QString target;
        QJsonArray arguments;
        QString transport;
    };

    ScriptedServer http;
    QStringList offered{"WebSockets", "ServerSentEvents", "LongPolling"};
    bool answerHandshake = true;
    bool refuseWebSockets = false; // accept the upgrade, then hang up at once
    // Any value other than 200, or a non-empty negotiateBody, makes negotiate answer with just
    // that status and body and create no Peer.
    int negotiateStatus = 200;
    QByteArray negotiateBody; // replaces the normal answer when set
    // One entry per negotiation in order, empty when the request carried no Authorization header.
    QList<QByteArray> negotiateAuthorization;
    QList<QUrl> transportUrls; // WebSocket and event-stream addresses, with their query
    QList<Call> calls;
    // Counts Ping messages received from clients over any transport.
    int pings = 0;
    // Default answer: a target named Fail fails with "Not allowed", and any other target gets its
    // first argument echoed back, e.g. arguments [5, 6] complete with 5 and no arguments complete
    // with null.
    std::function<Reply(const Call &)> onInvoke = [](const Call &call) -> Reply {
        if (call.target == QLatin1String("Fail"))
            return {{}, QStringLiteral("Not allowed")};
        return {call.arguments.isEmpty() ? QJsonValue() : call.arguments.first(), std::nullopt};
    };

    FakeHub()
    {
        http.setHandler(
            [this](const QHttpServerRequest &request, QTcpSocket *socket) { handle(request, socket); });
        QObject::connect(&http, &QAbstractHttpServer::newWebSocketConnection, &http,
                         [this] { acceptWebSocket(); });
        // The timer is not started here, so nothing pings until setServerPings starts it with its
        // own interval.
        m_pinger.setInterval(100);
        QObject::connect(&m_pinger, &QTimer::timeout, &http,
                         [this] { sendToAll(hub::encode(hub::Message::ping())); });
    }

    QUrl base() const { return http.base(); }
    int negotiations() const { return m_negotiations; }
    // Counts Peers both alive and past the handshake; a dropped or deleted Peer keeps its entry in
    // m_peers but no longer counts.
    int liveConnections() const
    {
        int n = 0;
        for (const auto &peer : m_peers)
            n += peer->alive && peer->handshaken ? 1 : 0;
        return n;
    }

    /// Pings every `ms` like a real hub's keep-alive; 0 stops it.
    void setServerPings(int ms)
    {
        if (ms <= 0) {
            m_pinger.stop();
            return;
        }
        m_pinger.start(ms);
    }

    // Peers not yet handshaken are skipped, so no event or ping reaches a client before its
    // handshake answer.
    void sendToAll(const QByteArray &records)
    {
        for (const auto &peer : m_peers) {
            if (peer->alive && peer->handshaken)
                send(*peer, records);
        }
    }
    void event(const QString &target, const QJsonArray &arguments)
    {
        sendToAll(hub::encode(hub::Message::invocation(target, arguments)));
    }

    /// Breaks every connection at the socket, as a crashing server or a lost network would.
    void dropAll()
    {
        // Peers stay in m_peers with alive false, so any later request carrying their token gets
        // 404 and sendToAll skips them.
        for (const auto &peer : m_peers) {
            peer->alive = false;
            if (peer->ws)
                peer->ws->abort();
            if (peer->stream)
                peer->stream->abort();
            for (const auto &poll : peer->polls) {
                if (poll)
                    poll->abort();
            }
            // Parked polls are forgotten so no later send tries to answer an aborted socket.
            peer->polls.clear();
        }
    }

private:
    // Per-connection state reached through its token from negotiate, handle and acceptWebSocket;
    // transport records whichever kind of request last used the token.
    struct Peer {
        QString token;
        QString transport;
        std::unique_ptr<QWebSocket> ws;
        QPointer<QTcpSocket> stream;
        QList<QPointer<QTcpSocket>> polls;
        QByteArray outbox; // long polling: records waiting for the next poll
        // Bytes received but not yet decoded; an unfinished handshake or whatever decode left over
        // waits here for the next chunk.
        QByteArray inbox;
        bool handshaken = false;
        bool alive = true;
        // The first long-poll GET is answered at once with an empty body; only later polls may be
        // parked.
        bool firstPoll = true;
    };

    void handle(const QHttpServerRequest &request, QTcpSocket *socket)
    {
        const QString path = request.url().path();
        if (path == QLatin1String("/hubs/monitor/negotiate")) {
            negotiate(request, socket);
            return;
        }
        if (path != QLatin1String("/hubs/monitor")) {
            ScriptedServer::respond(socket, 404);
            return;
        }
        // Transport requests name their connection by the id query item, which must be a token
        // negotiate handed out.
        const QString token = QUrlQuery(request.url()).queryItemValue(QStringLiteral("id"));
        Peer *peer = m_peers.value(token).get();
        if (!peer || !peer->alive) {
            ScriptedServer::respond(socket, 404);
            return;
        }
        switch (request.method()) {
        case QHttpServerRequest::Method::Get:
            // An Accept header asking for an event stream selects Server-Sent Events; any other
            // GET is a long poll.
            if (ScriptedServer::header(request, "Accept").contains("text/event-stream")) {
                transportUrls.append(request.url());
                peer->transport = QStringLiteral("ServerSentEvents");
                peer->stream = socket;
                // The headers carry no Content-Length and the socket is kept, so each later send
                // appends one more event to this open answer.
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                    "Connection: close\r\n\r\n");
            } else {
                peer->transport = QStringLiteral("LongPolling");
                if (peer->firstPoll) {
                    peer->firstPoll = false;
                    ScriptedServer::respond(socket, 200, {}, {{"Content-Type", "application/octet-stream"}});
                } else if (!peer->outbox.isEmpty()) {
                    ScriptedServer::respond(socket, 200, std::exchange(peer->outbox, {}),
                                            {{"Content-Type", "application/octet-stream"}});
                } else {
                    // Parked until send has something; the QPointer lets send skip the socket if
                    // the client closed it first.
                    peer->polls.append(socket);
                }
            }
            return;
        case QHttpServerRequest::Method::Post:
            // The POST is acknowledged before its body is handled, so any completion goes out
            // through send on the Peer's transport, not in this answer.
            ScriptedServer::respond(socket, 200, {}, {});
            receive(*peer, request.body());
            return;
        case QHttpServerRequest::Method::Delete:
            // Deleting ends the connection: later requests with this token get 404 and sendToAll
            // skips the Peer.
            peer->alive = false;
            ScriptedServer::respond(socket, 202);
            return;
        default:
            ScriptedServer::respond(socket, 405);
        }
    }

    void negotiate(const QHttpServerRequest &request, QTcpSocket *socket)
    {
        ++m_negotiations;
        negotiateAuthorization.append(ScriptedServer::header(request, "Authorization"));
        // A scripted failure is still counted and its Authorization logged, so it uses up a
        // number: after one failed negotiation the next Peer is t2.
        if (negotiateStatus != 200 || !negotiateBody.isEmpty()) {
            ScriptedServer::respond(socket, negotiateStatus, negotiateBody);
            return;
        }
        // Token and connection id follow the negotiation count, e.g. the third negotiation yields
        // t3 and c3.
        const QString token = QStringLiteral("t%1").arg(m_negotiations);
        auto peer = std::make_shared<Peer>();
        peer->token = token;
        m_peers.insert(token, peer);
        QJsonArray transports;
        // Each offered name is announced with both transfer formats; shrinking `offered` limits
        // what clients are told they may use.
        for (const QString &name : offered)
            transports.append(
                QJsonObject{{"transport", name}, {"transferFormats", QJsonArray{"Text", "Binary"}}});
        const QJsonObject answer{{"negotiateVersion", 1},
                                 {"connectionId", QStringLiteral("c%1").arg(m_negotiations)},
                                 {"connectionToken", token},
                                 {"availableTransports", transports}};
        ScriptedServer::respond(socket, 200, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    }

    void acceptWebSocket()
    {
        // The upgrade itself was done by Qt's server; this only takes the next queued socket and
        // returns when the queue is empty.
        auto ws = http.nextPendingWebSocketConnection();
        if (!ws)
            return;
        // Logged before the token is checked, so refused upgrades also show up in transportUrls.
        transportUrls.append(ws->requestUrl());
        const QString token = QUrlQuery(ws->requestUrl()).queryItemValue(QStringLiteral("id"));
        auto peer = m_peers.value(token);
        // An unknown token or refuseWebSockets closes with a policy-violation code; m_closing
        // keeps the socket owned so it outlives the close.
        if (!peer || refuseWebSockets) {
            ws->close(QWebSocketProtocol::CloseCodePolicyViolated);
            m_closing.push_back(std::move(ws));
            return;
        }
        peer->transport = QStringLiteral("WebSockets");
        // A raw pointer is enough because m_peers never removes an entry, so the Peer lives as
        // long as the hub.
        Peer *raw = peer.get();
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived, &http,
                         [this, raw](const QString &text) { receive(*raw, text.toUtf8()); });
        peer->ws = std::move(ws);
    }

    void send(Peer &peer, const QByteArray &records)
    {
        if (peer.ws) {
            peer.ws->sendTextMessage(QString::fromUtf8(records));
        } else if (peer.stream) {
            peer.stream->write("data: " + records + "\r\n\r\n");
        } else {
            peer.outbox += records;
            // The whole outbox goes to the first parked poll still open; closed ones are
            // discarded, and with none open the records wait for the next GET.
            while (!peer.polls.isEmpty()) {
                QPointer<QTcpSocket> poll = peer.polls.takeFirst();
                if (!poll)
                    continue;
                ScriptedServer::respond(poll, 200, std::exchange(peer.outbox, {}),
                                        {{"Content-Type", "application/octet-stream"}});
                break;
            }
        }
    }

    void receive(Peer &peer, const QByteArray &data)
    {
        peer.inbox += data;
        // The handshake is whatever precedes the first 0x1e byte; only its end is looked for, its
        // content is not checked.
        if (!peer.handshaken) {
            const qsizetype end = peer.inbox.indexOf('\x1e');
            if (end < 0)
                return;
            peer.inbox.remove(0, end + 1);
            // With answerHandshake off the Peer stays unhandshaken, so every later chunk is
            // treated as another handshake and nothing is decoded or answered.
            if (!answerHandshake)
                return;
            peer.handshaken = true;
            // The handshake answer goes out before any completion for records that arrived in the
            // same chunk.
            send(peer, "{}\x1e");
        }
        // Whatever decode did not consume stays in the inbox for the next chunk.
        const auto decoded = hub::decode(peer.inbox);
        peer.inbox.remove(0, decoded.consumed);
        for (const auto &message : decoded.messages) {
            if (message.type == hub::MessageType::Ping) {
                ++pings;
            } else if (message.type == hub::MessageType::Invocation) {
                // Logged before onInvoke runs, so a test's onInvoke already finds this call in
                // `calls`.
                const Call call{message.target, message.arguments, peer.transport};
                calls.append(call);
                const Reply reply = onInvoke(call);
                // The completion carries the invocation's id; message types other than Ping and
                // Invocation are ignored.
                send(peer,
                     hub::encode(reply.error
                                     ? hub::Message::failedCompletion(message.invocationId, *reply.error)
                                     : hub::Message::completion(message.invocationId, reply.result)));
            }
        }
    }

    QHash<QString, std::shared_ptr<Peer>> m_peers;
    std::vector<std::unique_ptr<QWebSocket>> m_closing;
    QTimer m_pinger;
    int m_negotiations = 0;
};

} // namespace korvane::test
