// The monitor hub over WebSockets, Server-Sent Events and long polling, spoken by hand.

#include "democlient.h"

#include "demo/hubserver.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

using namespace korvane::demo;
using namespace korvane::demo::test;

namespace {
// Every hub record, handshake included, ends with the 0x1e record separator. The server answers
// this JSON-protocol handshake with an empty object.
const QByteArray Handshake = "{\"protocol\":\"json\",\"version\":1}\x1e";

// Splits on 0x1e and skips empty parts, so the trailing separator adds nothing: "{}\x1e" gives one
// empty object. A part that is not a JSON object also becomes an empty object.
QList<QJsonObject> records(const QByteArray &bytes)
{
    QList<QJsonObject> out;
    const QList<QByteArray> parts = bytes.split('\x1e');
    for (const QByteArray &part : parts) {
        if (!part.isEmpty())
            out.append(QJsonDocument::fromJson(part).object());
    }
    return out;
}

// Builds a type 1 invocation. An empty id leaves out invocationId, and the server then sends no
// completion, only the event, as webSocketInvocationsAndEvents checks.
QByteArray invocation(const QString &id, const QString &target, const QJsonArray &arguments)
{
    QJsonObject message{{QStringLiteral("type"), 1},
                        {QStringLiteral("target"), target},
                        {QStringLiteral("arguments"), arguments}};
    if (!id.isEmpty())
        message.insert(QStringLiteral("invocationId"), id);
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\x1e';
}

// Returns the first message with the given type whose key holds the value as a string, or null.
// The pointer points into the list, so it stays valid only while that list is unchanged.
const QJsonObject *find(const QList<QJsonObject> &messages, int type, const QString &key,
                        const QString &value)
{
    for (const QJsonObject &m : messages) {
        if (m.value(QStringLiteral("type")).toInt() == type && m.value(key).toString() == value)
            return &m;
    }
    return nullptr;
}

// A hub client over a WebSocket that records every message it gets.
class SocketProbe {
public:
    // Each text frame is added to raw and messages is parsed again from the whole of raw. A record
    // split over frames shows up as an empty object until its rest arrives, and pointers from find
    // go stale after each frame.
    SocketProbe()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            raw += text.toUtf8();
            messages = records(raw);
        });
    }
    bool open(const QUrl &url)
    {
        socket.open(url);
        // Waits up to 5 s for the socket to connect and returns false on a timeout instead of
        // failing the test.
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    // One frame may hold several records, which lets tests send a handshake and an invocation
    // together.
    void send(const QByteArray &frame) { socket.sendTextMessage(QString::fromUtf8(frame)); }
    QWebSocket socket;
    QByteArray raw;
    QList<QJsonObject> messages;
};
} // namespace

class DemoHubTest : public QObject {
    Q_OBJECT
private:
    // Holds the seeded administrator, employee and monitor logins that the tests sign in with;
    // init applies these settings to every new server.
    DemoSettings m_settings;
    std::unique_ptr<DemoServer> m_server;
    QByteArray m_token;

    // Returns an empty token when the sign-in answer carries no accessToken.
    QByteArray tokenFor(const SeededLogin &login)
    {
        DemoClient client(m_server->baseUrl());
        return client.signIn(login.email, login.password)
            .json()
            .value(QStringLiteral("accessToken"))
            .toString()
            .toLatin1();
    }
    // With negotiateVersion=1 the connection is addressed by connectionToken, not connectionId.
    // Returns an empty string if negotiation fails.
    QString negotiate(const QByteArray &token)
    {
        DemoClient client(m_server->baseUrl());
        const Answer answer =
            client.send("POST", QStringLiteral("/hubs/monitor/negotiate?negotiateVersion=1"), {},
                        {{"Authorization", "Bearer " + token}});
        return answer.json().value(QStringLiteral("connectionToken")).toString();
    }
    // With an empty id the socket connects without negotiating first. The token always rides in
    // the access_token query item.
    QUrl socketUrl(const QString &id, const QByteArray &token) const
    {
        QUrl url(QStringLiteral("ws://127.0.0.1:%1/hubs/monitor").arg(m_server->port()));
        QUrlQuery query;
        if (!id.isEmpty())
            query.addQueryItem(QStringLiteral("id"), id);
        query.addQueryItem(QStringLiteral("access_token"), QString::fromLatin1(token));
        url.setQuery(query);
        return url;
    }
    // The id goes into the query as it is, unlike the percent-encoded id in
    // webSocketUpgradeIsChecked.
    QString hubPath(const QString &id) const { return QStringLiteral("/hubs/monitor?id=") + id; }
    QList<QPair<QByteArray, QByteArray>> bearer() const { return {{"Authorization", "Bearer " + m_token}}; }

private Q_SLOTS:
    void initTestCase()
    {
        // These tests count the messages on a connection; no simulated agent may add one.
        m_settings.simulateIntervalMs = 0;
    }
    // A new server per test means no connection, token or message count is left over from an
    // earlier test.
    void init()
    {
        m_server = startServer(m_settings);
        m_token = tokenFor(m_settings.administrator);
        QVERIFY(!m_token.isEmpty());
    }
    void cleanup() { m_server.reset(); }

    // Version 1 must list exactly the three transports, in this order, each offering the Text
    // format, and must hand out a token distinct from the connection id.
    void negotiateOffersAllTransports()
    {
        DemoClient client(m_server->baseUrl());
        const Answer answer =
            client.send("POST", QStringLiteral("/hubs/monitor/negotiate?negotiateVersion=1"), {}, bearer());
        QCOMPARE(answer.status, 200);
        const QJsonObject body = answer.json();
        QCOMPARE(body.value(QStringLiteral("negotiateVersion")).toInt(), 1);
        QVERIFY(!body.value(QStringLiteral("connectionId")).toString().isEmpty());
        QVERIFY(!body.value(QStringLiteral("connectionToken")).toString().isEmpty());
        QVERIFY(body.value(QStringLiteral("connectionToken")) != body.value(QStringLiteral("connectionId")));
        QStringList names;
        const QJsonArray transports = body.value(QStringLiteral("availableTransports")).toArray();
        for (const QJsonValue &t : transports) {
            names.append(t.toObject().value(QStringLiteral("transport")).toString());
            QVERIFY(t.toObject()
                        .value(QStringLiteral("transferFormats"))
                        .toArray()
                        .contains(QStringLiteral("Text")));
        }
        QCOMPARE(names, (QStringList{QStringLiteral("WebSockets"), QStringLiteral("ServerSentEvents"),
                                     QStringLiteral("LongPolling")}));
    }

    // Without negotiateVersion the answer is version 0 and has no connectionToken. The socket then
    // addresses the connection by connectionId and still completes the handshake.
    void negotiateVersionZeroUsesTheConnectionId()
    {
        DemoClient client(m_server->baseUrl());
        const Answer answer = client.send("POST", QStringLiteral("/hubs/monitor/negotiate"), {}, bearer());
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.json().value(QStringLiteral("negotiateVersion")).toInt(), 0);
        QVERIFY(!answer.json().contains(QStringLiteral("connectionToken")));
        const QString id = answer.json().value(QStringLiteral("connectionId")).toString();
        SocketProbe probe;
        QVERIFY(probe.open(socketUrl(id, m_token)));
        probe.send(Handshake);
        QTRY_COMPARE(probe.raw, QByteArray("{}\x1e"));
    }

    // The rows cover no token, an invalid bearer header, a malformed query token and a valid token
    // held by a non-administrator.
    void negotiateRefusesWithoutAnAdministratorToken_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("no token") << "/hubs/monitor/negotiate?negotiateVersion=1" << QByteArray();
        QTest::newRow("garbage header")
            << "/hubs/monitor/negotiate?negotiateVersion=1" << QByteArray("Bearer xyz");
        QTest::newRow("garbage query token")
            << "/hubs/monitor/negotiate?negotiateVersion=1&access_token=a.b.c" << QByteArray();
        QTest::newRow("employee token")
            << "/hubs/monitor/negotiate?negotiateVersion=1" << QByteArray("employee");
    }
    void negotiateRefusesWithoutAnAdministratorToken()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, authorization);
        DemoClient client(m_server->baseUrl());
        // "employee" is a marker in the data table; it is replaced by a real employee token from a
        // live sign-in, which the hub must still refuse.
        if (authorization == "employee") {
            const Answer employee = client.post(QStringLiteral("/api/employee/auth/login"),
                                                {{QStringLiteral("email"), m_settings.employee.email},
                                                 {QStringLiteral("password"), m_settings.employee.password}});
            authorization =
                "Bearer " + employee.json().value(QStringLiteral("accessToken")).toString().toLatin1();
        }
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        QCOMPARE(client.send("POST", path, {}, headers).status, 401);
        // A refused negotiation must leave no connection registered on the hub.
        QCOMPARE(m_server->hub().connectionCount(), 0);
    }

    void webSocketInvocationsAndEvents()
    {
        SocketProbe probe;
        QVERIFY(probe.open(socketUrl(negotiate(m_token), m_token)));
        probe.send(Handshake);
        QTRY_COMPARE(probe.raw, QByteArray("{}\x1e"));

        // Echo is expected both to send an EchoReceived event with the same arguments and to
        // complete invocation "1" with the first argument as its result.
        probe.send(invocation(QStringLiteral("1"), QStringLiteral("Echo"), {QStringLiteral("hello")}));
        QTRY_VERIFY(find(probe.messages, 3, QStringLiteral("invocationId"), QStringLiteral("1")));
        const QJsonObject *event =
            find(probe.messages, 1, QStringLiteral("target"), QStringLiteral("EchoReceived"));
        QVERIFY(event);
        QCOMPARE(event->value(QStringLiteral("arguments")).toArray(), QJsonArray{QStringLiteral("hello")});
        QCOMPARE(find(probe.messages, 3, QStringLiteral("invocationId"), QStringLiteral("1"))
                     ->value(QStringLiteral("result"))
                     .toString(),
                 QStringLiteral("hello"));

        struct Case {
            QString id;
            QString target;
            QJsonArray arguments;
            QString error;
        };
        // Each case must end in a completion that carries this exact error text and no result:
        // unknown sessions, an unknown method, and Echo called with too few arguments.
        const QList<Case> cases = {
            {QStringLiteral("2"),
             QStringLiteral("JoinViewingSession"),
             {QStringLiteral("vs-1"), QStringLiteral("t")},
             QStringLiteral("unknown viewing session")},
            {QStringLiteral("3"),
             QStringLiteral("RejoinViewingSession"),
             {QStringLiteral("vs-1")},
             QStringLiteral("unknown viewing session")},
            {QStringLiteral("4"),
             QStringLiteral("NoSuchMethod"),
             {},
             QStringLiteral("Unknown hub method 'NoSuchMethod'")},
            {QStringLiteral("5"),
             QStringLiteral("Echo"),
             {},
             QStringLiteral("Failed to invoke 'Echo' due to an error on the server. InvalidDataException: "
                            "Invocation provides 0 argument(s) but target expects 1.")},
        };
        // All four are sent before any answer is awaited; completions are then matched by id, so
        // their order does not matter.
        for (const Case &c : cases)
            probe.send(invocation(c.id, c.target, c.arguments));
        for (const Case &c : cases) {
            QTRY_VERIFY(find(probe.messages, 3, QStringLiteral("invocationId"), c.id));
            const QJsonObject *completion = find(probe.messages, 3, QStringLiteral("invocationId"), c.id);
            QCOMPARE(completion->value(QStringLiteral("error")).toString(), c.error);
            QVERIFY(!completion->contains(QStringLiteral("result")));
        }

        // Without an invocation id there is no completion, only the event; a ping is just a ping.
        const qsizetype before = probe.messages.size();
        // The ping must get no reply, and the invocation without an id must bring only its event.
        // The lowercase target "echo" is still expected to reach Echo.
        probe.send("{\"type\":6}\x1e" + invocation(QString(), QStringLiteral("echo"), {42}));
        QTRY_COMPARE(probe.messages.size(), before + 1);
        QCOMPARE(probe.messages.last().value(QStringLiteral("target")).toString(),
                 QStringLiteral("EchoReceived"));
        // The extra 100 ms wait shows that no late completion or ping reply follows the single
        // event.
        QTest::qWait(100);
        QCOMPARE(probe.messages.size(), before + 1);

        // A close message from the client ends the connection.
        probe.send("{\"type\":7}\x1e");
        QTRY_COMPARE(probe.socket.state(), QAbstractSocket::UnconnectedState);
        QTRY_COMPARE(m_server->hub().connectionCount(), 0);
    }

    void webSocketWithoutNegotiation_data()
    {
        QTest::addColumn<bool>("tokenInHeader");
        QTest::newRow("token in the query") << false;
        QTest::newRow("token in the Authorization header") << true;
    }
    // Without a negotiated id the server is expected to create the connection itself, whether the
    // token comes in the query or in the Authorization header.
    void webSocketWithoutNegotiation()
    {
        QFETCH(bool, tokenInHeader);
        SocketProbe probe;
        if (tokenInHeader) {
            QNetworkRequest request(
                QUrl(QStringLiteral("ws://127.0.0.1:%1/hubs/monitor").arg(m_server->port())));
            request.setRawHeader("Authorization", "Bearer " + m_token);
            // SocketProbe::open takes only a URL, so the socket is opened directly with a request
            // that carries the header.
            probe.socket.open(request);
            QTRY_COMPARE(probe.socket.state(), QAbstractSocket::ConnectedState);
        } else {
            QVERIFY(probe.open(socketUrl(QString(), m_token)));
        }
        probe.send(Handshake + invocation(QStringLiteral("a"), QStringLiteral("Echo"),
                                          {QJsonObject{{QStringLiteral("x"), 1}}}));
        QTRY_VERIFY(find(probe.messages, 3, QStringLiteral("invocationId"), QStringLiteral("a")));
        QCOMPARE(m_server->hub().connectionCount(), 1);
    }

    // The probe sends nothing after the handshake. The 17 s limit covers the first ping at about
    // 15 s, and the 20 s limit covers the close at about 30 s, so this test runs for over half a
    // minute.
    void keepAliveAndClientTimeout()
    {
        // The server pings every 15 s, and gives up on a client that has been silent for 30 s.
        SocketProbe probe;
        QVERIFY(probe.open(socketUrl(negotiate(m_token), m_token)));
        probe.send(Handshake);
        // The handshake reply is the first message, so index 1 below is the first thing the server
        // sends unprompted.
        QTRY_COMPARE(probe.messages.size(), 1);
        QElapsedTimer silence;
        silence.start();
        QTRY_VERIFY_WITH_TIMEOUT(probe.messages.size() > 1, 17000);
        QCOMPARE(probe.messages.at(1).value(QStringLiteral("type")).toInt(), 6);
        QVERIFY(silence.elapsed() > 14000);
        QTRY_COMPARE_WITH_TIMEOUT(probe.socket.state(), QAbstractSocket::UnconnectedState, 20000);
        QVERIFY(silence.elapsed() > 29000);
        QCOMPARE(probe.messages.last().value(QStringLiteral("type")).toInt(), 7);
        QVERIFY(probe.messages.last()
                    .value(QStringLiteral("error"))
                    .toString()
                    .contains(QStringLiteral("timeout")));
    }

    // "none" drops the token (401), "unknown" uses an id the hub never issued (404), "other"
    // presents the monitor's token on the administrator's connection (403), and "broken" leaves
    // out Sec-WebSocket-Key (400).
    void webSocketUpgradeIsChecked_data()
    {
        QTest::addColumn<QString>("who"); // whose token and whose connection
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("no token") << "none" << QByteArray("401");
        QTest::newRow("unknown connection") << "unknown" << QByteArray("404");
        QTest::newRow("someone else's connection") << "other" << QByteArray("403");
        QTest::newRow("own connection") << "own" << QByteArray("101");
        QTest::newRow("own connection, broken handshake") << "broken" << QByteArray("400");
    }
    void webSocketUpgradeIsChecked()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, status);
        QString id = negotiate(m_token);
        QByteArray token = m_token;
        if (who == QStringLiteral("none"))
            token.clear();
        else if (who == QStringLiteral("unknown"))
            id = QStringLiteral("not-a-connection");
        else if (who == QStringLiteral("other"))
            token = tokenFor(m_settings.monitor);

        // A plain TCP socket lets the test write a hand-made upgrade request, including one
        // without a key, and read the raw status line.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(socket.waitForConnected(5000));
        QByteArray target = "/hubs/monitor?id=" + QUrl::toPercentEncoding(id);
        if (!token.isEmpty())
            target += "&access_token=" + token;
        const QByteArray key = who == QStringLiteral("broken")
                                   ? QByteArray()
                                   : QByteArray("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
        socket.write("GET " + target +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + key +
                     "Sec-WebSocket-Version: 13\r\n\r\n");
        QByteArray reply;
        // Reads are added up until the blank line that ends the response headers, or 5 s pass.
        QTRY_VERIFY_WITH_TIMEOUT((reply += socket.readAll()).contains("\r\n\r\n"), 5000);
        // Comparing a prefix such as "HTTP/1.1 101" checks only the status code; on failure the
        // whole reply is printed.
        QVERIFY2(reply.startsWith("HTTP/1.1 " + status), reply.constData());
        // The server is still there.
        QVERIFY(!negotiate(m_token).isEmpty());
    }

    // Each row breaks one rule: not JSON, not an object, no type, a type given as text, a non-text
    // target, arguments that are not an array, or a numeric invocation id.
    void malformedFramesCloseWithAnError_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("not json") << QByteArray("not json\x1e");
        QTest::newRow("array") << QByteArray("[1,2]\x1e");
        QTest::newRow("type missing") << QByteArray("{\"target\":\"Echo\"}\x1e");
        QTest::newRow("type a text") << QByteArray("{\"type\":\"1\"}\x1e");
        QTest::newRow("target a number") << QByteArray("{\"type\":1,\"target\":5,\"arguments\":[]}\x1e");
        QTest::newRow("arguments an object")
            << QByteArray("{\"type\":1,\"target\":\"Echo\",\"arguments\":{}}\x1e");
        QTest::newRow("invocation id a number")
            << QByteArray("{\"type\":1,\"invocationId\":7,\"target\":\"Echo\",\"arguments\":[1]}\x1e");
    }
    void malformedFramesCloseWithAnError()
    {
        QFETCH(QByteArray, frame);
        SocketProbe probe;
        QVERIFY(probe.open(socketUrl(negotiate(m_token), m_token)));
        probe.send(Handshake);
        QTRY_COMPARE(probe.messages.size(), 1);
        probe.send(frame);
        QTRY_COMPARE(probe.socket.state(), QAbstractSocket::UnconnectedState);
        // Exactly two messages are expected, the handshake reply and the close with its error, and
        // no completion for the bad frame.
        QCOMPARE(probe.messages.size(), 2);
        QCOMPARE(probe.messages.last().value(QStringLiteral("type")).toInt(), 7);
        QVERIFY(probe.messages.last()
                    .value(QStringLiteral("error"))
                    .toString()
                    .startsWith(QStringLiteral("Connection closed with an error.")));
        // The server carries on.
        QVERIFY(!negotiate(m_token).isEmpty());
    }

    // A handshake that is refused gets one error answer, after which the server closes the socket.
    void badHandshakeIsAnswered_data()
    {
        QTest::addColumn<QByteArray>("handshake");
        QTest::addColumn<QString>("error");
        QTest::newRow("other protocol") << QByteArray("{\"protocol\":\"messagepack\",\"version\":1}\x1e")
                                        << "The protocol 'messagepack' is not supported.";
        QTest::newRow("not json") << QByteArray("hello\x1e") << "Handshake request is not a JSON object.";
    }
    void badHandshakeIsAnswered()
    {
        QFETCH(QByteArray, handshake);
        QFETCH(QString, error);
        SocketProbe probe;
        QVERIFY(probe.open(socketUrl(negotiate(m_token), m_token)));
        probe.send(handshake);
        QTRY_COMPARE(probe.socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(probe.messages.size(), 1);
        QCOMPARE(probe.messages.first().value(QStringLiteral("error")).toString(), error);
    }

    // The first GET on a long-polling connection returns 200 with an empty body at once. The POST
    // then carries the handshake and the next GET brings back its "{}" reply.
    void longPolling()
    {
        const QString id = negotiate(m_token);
        DemoClient poller(m_server->baseUrl());
        DemoClient sender(m_server->baseUrl());
        const Answer first = poller.send("GET", hubPath(id), {}, bearer());
        QCOMPARE(first.status, 200); // confirms the connection at once
        QVERIFY(first.body.isEmpty());

        QCOMPARE(sender.send("POST", hubPath(id), Handshake, bearer()).status, 200);
        QCOMPARE(poller.send("GET", hubPath(id), {}, bearer()).body, QByteArray("{}\x1e"));

        // A poll is held until there is something to say.
        QNetworkAccessManager network;
        // DemoClient::send returns only once the answer is in, so a QNetworkAccessManager request
        // is used to watch a poll while it is still open.
        QNetworkRequest held(QUrl(m_server->baseUrl() + hubPath(id)));
        held.setRawHeader("Authorization", "Bearer " + m_token);
        QNetworkReply *pending = network.get(held);
        // Nothing is queued yet, so after 200 ms the poll must still be open; the POST below is
        // what releases it.
        QTest::qWait(200);
        QVERIFY(!pending->isFinished());
        QCOMPARE(sender
                     .send("POST", hubPath(id),
                           invocation(QStringLiteral("9"), QStringLiteral("Echo"), {QStringLiteral("lp")}),
                           bearer())
                     .status,
                 200);
        QTRY_VERIFY(pending->isFinished());
        QList<QJsonObject> got = records(pending->readAll());
        pending->deleteLater();
        // The released poll may carry only the event, so polling goes on until the completion for
        // "9" arrives.
        while (!find(got, 3, QStringLiteral("invocationId"), QStringLiteral("9")))
            got += records(poller.send("GET", hubPath(id), {}, bearer()).body);
        QVERIFY(find(got, 1, QStringLiteral("target"), QStringLiteral("EchoReceived")));
        QCOMPARE(find(got, 3, QStringLiteral("invocationId"), QStringLiteral("9"))
                     ->value(QStringLiteral("result"))
                     .toString(),
                 QStringLiteral("lp"));

        // Another user cannot speak on this connection; a missing token is refused.
        const QByteArray otherToken = tokenFor(m_settings.monitor);
        // Another user's token gets 403, no token 401, an unknown id 404, and a request with no id
        // 400.
        QCOMPARE(sender
                     .send("POST", hubPath(id), invocation(QStringLiteral("x"), QStringLiteral("Echo"), {1}),
                           {{"Authorization", "Bearer " + otherToken}})
                     .status,
                 403);
        QCOMPARE(sender.send("GET", hubPath(id)).status, 401);
        QCOMPARE(sender.send("GET", hubPath(QStringLiteral("nope")), {}, bearer()).status, 404);
        QCOMPARE(sender.send("GET", QStringLiteral("/hubs/monitor"), {}, bearer()).status, 400);

        // The client ends it; the next poll learns so.
        QCOMPARE(sender.send("DELETE", hubPath(id), {}, bearer()).status, 202);
        QCOMPARE(poller.send("GET", hubPath(id), {}, bearer()).status, 204);
    }

    void longPollingServerCloseReachesTheHeldPoll()
    {
        const QString id = negotiate(m_token);
        DemoClient poller(m_server->baseUrl());
        QCOMPARE(poller.send("GET", hubPath(id), {}, bearer()).status, 200);
        QCOMPARE(poller.send("POST", hubPath(id), Handshake, bearer()).status, 200);
        QCOMPARE(poller.send("GET", hubPath(id), {}, bearer()).body, QByteArray("{}\x1e"));
        // An array as target is a malformed invocation. The POST itself is still accepted with
        // 200, and the close it causes reaches the client on the next poll.
        QCOMPARE(poller.send("POST", hubPath(id), "{\"type\":1,\"target\":[]}\x1e", bearer()).status, 200);
        const Answer closing = poller.send("GET", hubPath(id), {}, bearer());
        QCOMPARE(closing.status, 200);
        // The last record in that poll is a type 7 close; the poll after it gets 204, as after a
        // client DELETE.
        QCOMPARE(records(closing.body).last().value(QStringLiteral("type")).toInt(), 7);
        QCOMPARE(poller.send("GET", hubPath(id), {}, bearer()).status, 204);
    }

    // With Accept set to text/event-stream, a GET opens one long response, and each record arrives
    // framed as "data: <record>" followed by a blank line.
    void serverSentEvents()
    {
        const QString id = negotiate(m_token);
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_server->baseUrl() + hubPath(id)));
        request.setRawHeader("Accept", "text/event-stream");
        request.setRawHeader("Authorization", "Bearer " + m_token);
        QNetworkReply *stream = network.get(request);
        QByteArray received;
        // The lambda holds references to locals; this is fine only because the stream is aborted
        // before the function returns.
        connect(stream, &QNetworkReply::readyRead, this, [&] { received += stream->readAll(); });
        // The test waits until the status code attribute is set, meaning the response headers have
        // arrived.
        QTRY_VERIFY(stream->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200);
        QVERIFY(stream->header(QNetworkRequest::ContentTypeHeader)
                    .toString()
                    .startsWith(QStringLiteral("text/event-stream")));

        DemoClient sender(m_server->baseUrl());
        QCOMPARE(sender.send("POST", hubPath(id), Handshake, bearer()).status, 200);
        QTRY_VERIFY(received.contains("data: {}\x1e\r\n\r\n"));
        QCOMPARE(sender
                     .send("POST", hubPath(id),
                           invocation(QStringLiteral("s1"), QStringLiteral("Echo"), {QStringLiteral("sse")}),
                           bearer())
                     .status,
                 200);
        QTRY_VERIFY(received.contains("\"invocationId\":\"s1\""));
        // Removing the "data: " prefix and the trailing CR from each line rebuilds the record
        // stream. trimmed leaves 0x1e in place, so records can still split the result.
        QByteArray payload;
        const QList<QByteArray> lines = received.split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("data: "))
                payload += line.mid(6).trimmed();
        }
        const QList<QJsonObject> messages = records(payload);
        QVERIFY(find(messages, 1, QStringLiteral("target"), QStringLiteral("EchoReceived")));
        QCOMPARE(find(messages, 3, QStringLiteral("invocationId"), QStringLiteral("s1"))
                     ->value(QStringLiteral("result"))
                     .toString(),
                 QStringLiteral("sse"));

        // A second stream on the same connection is refused.
        QCOMPARE(sender
                     .send("GET", hubPath(id), {},
                           {{"Accept", "text/event-stream"}, {"Authorization", "Bearer " + m_token}})
                     .status,
                 409);

        // The client goes away: the connection ends with it.
        QCOMPARE(m_server->hub().connectionCount(), 1);
        // Aborting the stream is the client going away. The hub must then drop the connection
        // without any close message from the client.
        stream->abort();
        stream->deleteLater();
        QTRY_COMPARE(m_server->hub().connectionCount(), 0);
    }
};

// QTEST_GUILESS_MAIN provides the event loop that the socket, network and QTRY waits rely on,
// without a GUI.
QTEST_GUILESS_MAIN(DemoHubTest)
#include "tst_demo_hub.moc"
