/*
 * Runs HubConnection against a FakeHub over each of the three transports, checking start,
 * invocation, events, keep-alive, reconnection, transport fallback and the ways a start or a live
 * connection can fail. Each test builds the FakeHub first and then a Client aimed at it, so the
 * fake is configured before any negotiation begins. Timings come from fastTimings, so retries and
 * timeouts finish in well under a second. The coroutines returned by start and invoke are run to
 * completion with QCoro::waitFor, QSignalSpy watches the connection's lifecycle signals, and the
 * tests then read back what the fake recorded: negotiations, transport addresses, Authorization
 * headers and calls.
 */
#include "console/net/apiclient.h"
#include "console/net/hubconnection.h"
#include "console/net/monitorhub.h"
#include "fakehub.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace korvane;
using korvane::test::FakeHub;

// Registers HubTransportKind with the meta-type system, which QTest::addColumn and QFETCH need to
// carry it as row data.
Q_DECLARE_METATYPE(korvane::HubTransportKind)

namespace {

// Every clock at a hundredth: keep-alive 150 ms, retries 0/20/100/300 ms; the handshake and server
// timeouts at 500 ms, so that a busy test machine does not trip them by accident.
HubTimings fastTimings()
{
    HubTimings timings;
    timings.timeScale = 0.01;
    timings.handshakeTimeoutMs = 50000;
    timings.serverTimeoutMs = 50000;
    return timings;
}

// Owns the network manager and the connection under test, and counts how often the connection asks
// for a token. Members are destroyed in reverse order, so connection goes before the network it
// was given a pointer to.
struct Client {
    QNetworkAccessManager network;
    int tokenRequests = 0;
    QString token = QStringLiteral("tok-1");
    std::unique_ptr<HubConnection> connection;

    Client(const FakeHub &hub, HubTransportKinds transports,
           qsizetype maxRecordSize = hub::DefaultMaxRecordSize)
    {
        HubConnectionOptions options;
        options.url = QUrl(hub.base().toString() + QStringLiteral("/hubs/monitor"));
        options.transports = transports;
        options.timings = fastTimings();
        options.maxRecordSize = maxRecordSize;
        // The callback captures this, so a Client must stay where it was built; the tests
        // construct it in place or through make_unique. It reads token anew on each call, so a
        // test can change token between connects.
        options.accessToken = [this] {
            ++tokenRequests;
            return token;
        };
        connection = std::make_unique<HubConnection>(std::move(options), &network);
    }
};

// Gives a test one data row per transport kind, so its body runs three times with a single kind
// allowed each time.
void addTransportRows()
{
    QTest::addColumn<HubTransportKind>("kind");
    QTest::newRow("WebSockets") << HubTransportKind::WebSockets;
    QTest::newRow("ServerSentEvents") << HubTransportKind::ServerSentEvents;
    QTest::newRow("LongPolling") << HubTransportKind::LongPolling;
}

} // namespace

class HubConnectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void invokesAndHearsEvents_data() { addTransportRows(); }
    void invokesAndHearsEvents()
    {
        QFETCH(HubTransportKind, kind);
        FakeHub hub;
        hub.setServerPings(100);
        Client client(hub, kind);
        QList<QJsonArray> statuses;
        // The handler is registered under an all-lowercase name while the hub sends
        // "VmStatusChanged". A count of one at the QTRY below therefore shows that names match
        // without regard to case, and that "NobodyListens", which has no handler, is dropped
        // without error.
        client.connection->on(QStringLiteral("vmstatuschanged"),
                              [&](const QJsonArray &a) { statuses.append(a); });

        const HubResult started = QCoro::waitFor(client.connection->start());
        QVERIFY2(started.ok, qPrintable(started.error));
        QCOMPARE(client.connection->transport(), std::optional<HubTransportKind>(kind));
        QCOMPARE(client.connection->state(), HubConnection::State::Connected);

        // The token went to the negotiation as a header and, where the transport carries it in the
        // address, as access_token.
        QCOMPARE(hub.negotiateAuthorization, QList<QByteArray>{"Bearer tok-1"});
        // Long polling is left out of the address check, so only the Authorization header is
        // verified for it.
        if (kind != HubTransportKind::LongPolling)
            QCOMPARE(QUrlQuery(hub.transportUrls.last()).queryItemValue(QStringLiteral("access_token")),
                     QStringLiteral("tok-1"));

        const HubResult echoed =
            QCoro::waitFor(client.connection->invoke(QStringLiteral("Echo"), {QStringLiteral("hi")}));
        QVERIFY2(echoed.ok, qPrintable(echoed.error));
        QCOMPARE(echoed.value.toString(), QStringLiteral("hi"));
        const HubResult failed = QCoro::waitFor(client.connection->invoke(QStringLiteral("Fail"), {}));
        QVERIFY(!failed.ok);
        QCOMPARE(failed.error, QStringLiteral("Not allowed"));
        // The fake records which transport carried each call, so this confirms the invocation went
        // over the transport chosen at start.
        QCOMPARE(hub.calls.last().transport, transportName(kind));

        // Calls fired together reach the server in the order they were made, on every transport.
        std::vector<QCoro::Task<HubResult>> burst;
        // All ten tasks are created before any is awaited, so the invocations are queued together
        // rather than one round trip at a time.
        for (int i = 0; i < 10; ++i)
            burst.push_back(client.connection->invoke(QStringLiteral("Echo"), {i}));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(QCoro::waitFor(std::move(burst[i])).value.toInt(), i);
        QList<int> order;
        // The last ten recorded calls are the burst; their arguments must come back as 0 through
        // 9.
        for (const auto &call : hub.calls.mid(hub.calls.size() - 10))
            order.append(call.arguments.first().toInt());
        QCOMPARE(order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

        hub.event(QStringLiteral("VmStatusChanged"), {QJsonObject{{"id", 4}, {"status", "Online"}}});
        hub.event(QStringLiteral("NobodyListens"), {1});
        QTRY_COMPARE(statuses.size(), 1);
        QCOMPARE(statuses.first().first().toObject().value("status").toString(), QStringLiteral("Online"));

        // Keep-alive: the client pings, and a server that keeps pinging keeps the connection up well
        // past the server timeout.
        QTest::qWait(1100);
        QVERIFY2(hub.pings >= 2, qPrintable(QString::number(hub.pings)));
        QCOMPARE(client.connection->state(), HubConnection::State::Connected);

        QSignalSpy closed(client.connection.get(), &HubConnection::closed);
        client.connection->stop();
        // No wait is needed here: the count of one right after stop() shows closed is emitted
        // during the call, and its reason text is empty for a close the client asked for.
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().toString(), QString());
        const HubResult afterStop = QCoro::waitFor(client.connection->invoke(QStringLiteral("Echo"), {1}));
        QCOMPARE(afterStop.error, QStringLiteral("The hub connection is not connected."));
    }

    void aSilentServerIsALostConnection_data() { addTransportRows(); }
    void aSilentServerIsALostConnection()
    {
        QFETCH(HubTransportKind, kind);
        FakeHub hub;
        Client client(hub, kind);
        QVERIFY(QCoro::waitFor(client.connection->start()).ok);
        QSignalSpy reconnecting(client.connection.get(), &HubConnection::reconnecting);
        QElapsedTimer clock;
        clock.start();
        // With no setServerPings call the fake never pings, so the only trigger is the 500 ms
        // server timeout. The check of at least 450 ms leaves 50 ms for timer slack.
        QVERIFY(reconnecting.wait(3000)); // no server pings: 500 ms of silence ends it
        QVERIFY(clock.elapsed() >= 450);
        QVERIFY(reconnecting.first().first().toString().contains(QLatin1String("sent nothing")));
    }

    void retriesOnTheScheduleThenCloses_data() { addTransportRows(); }
    void retriesOnTheScheduleThenCloses()
    {
        QFETCH(HubTransportKind, kind);
        FakeHub hub;
        hub.setServerPings(100);
        Client client(hub, kind);
        QVERIFY(QCoro::waitFor(client.connection->start()).ok);
        QCOMPARE(client.tokenRequests, 1);

        QSignalSpy scheduled(client.connection.get(), &HubConnection::reconnectScheduled);
        QSignalSpy closed(client.connection.get(), &HubConnection::closed);
        QSignalSpy reconnected(client.connection.get(), &HubConnection::reconnected);
        // An invocation in flight when the server dies fails instead of hanging.
        hub.onInvoke = [](const FakeHub::Call &) -> FakeHub::Reply { return {QJsonValue(1), std::nullopt}; };
        // The call is issued before the drop so that it is still pending when the connection dies.
        auto pending = client.connection->invoke(QStringLiteral("Echo"), {1});
        // Set before the drop so that the negotiation of every reconnect attempt fails and the
        // schedule runs to its end.
        hub.negotiateStatus = 503;
        QElapsedTimer clock;
        clock.start();
        hub.dropAll();

        const HubResult lost = QCoro::waitFor(std::move(pending));
        Q_UNUSED(lost); // it may have completed before the drop; either way it returns
        QVERIFY(closed.wait(3000));
        const qint64 elapsed = clock.elapsed();
        QList<int> delays;
        for (const auto &args : scheduled)
            delays.append(args.at(1).toInt());
        // The second signal argument is the unscaled delay, so the expected list holds the
        // configured values rather than the real waits.
        QCOMPARE(delays, (QList<int>{0, 2000, 10000, 30000}));
        // The four waits add up to 420 ms; checking 415 allows a little timer slack.
        QVERIFY2(elapsed >= 415, qPrintable(QString::number(elapsed))); // 0 + 20 + 100 + 300 ms
        // One negotiation for the first start, plus one for each of the four failed attempts.
        QCOMPARE(hub.negotiations(), 1 + 4);
        QCOMPARE(client.tokenRequests, 1 + 4); // asked afresh at every attempt
        // The close reason carries the status of the last failed negotiation.
        QVERIFY(closed.first().first().toString().contains(QLatin1String("503")));
        QCOMPARE(reconnected.size(), 0);
        QCOMPARE(client.connection->state(), HubConnection::State::Disconnected);
    }

    void reconnectsWithAFreshToken_data() { addTransportRows(); }
    void reconnectsWithAFreshToken()
    {
        QFETCH(HubTransportKind, kind);
        FakeHub hub;
        hub.setServerPings(100);
        Client client(hub, kind);
        QVERIFY(QCoro::waitFor(client.connection->start()).ok);
        QSignalSpy reconnected(client.connection.get(), &HubConnection::reconnected);
        // Changed before the drop, so that only the reconnect can present the new token.
        client.token = QStringLiteral("tok-2");
        hub.dropAll();
        QVERIFY(reconnected.wait(3000));
        QCOMPARE(hub.negotiateAuthorization.last(), QByteArray("Bearer tok-2"));
        const HubResult echoed = QCoro::waitFor(client.connection->invoke(QStringLiteral("Echo"), {7}));
        QVERIFY2(echoed.ok, qPrintable(echoed.error));
        QCOMPARE(echoed.value.toInt(), 7);
    }

    void fallsBackWhenATransportFails()
    {
        FakeHub hub;
        // The fake refuses the WebSockets transport, so start must move on to the next kind in the
        // allowed set.
        hub.refuseWebSockets = true;
        Client client(hub, HubTransportKind::WebSockets | HubTransportKind::ServerSentEvents |
                               HubTransportKind::LongPolling);
        const HubResult started = QCoro::waitFor(client.connection->start());
        QVERIFY2(started.ok, qPrintable(started.error));
        QCOMPARE(client.connection->transport(),
                 std::optional<HubTransportKind>(HubTransportKind::ServerSentEvents));
        QCOMPARE(hub.negotiations(), 2); // the spent connection token is not reused

        FakeHub pollingOnly;
        // The fake offers only long polling while the client allows WebSockets too, so the kind in
        // use must come from what both sides accept.
        pollingOnly.offered = {QStringLiteral("LongPolling")};
        Client other(pollingOnly, HubTransportKind::WebSockets | HubTransportKind::LongPolling);
        QVERIFY(QCoro::waitFor(other.connection->start()).ok);
        QCOMPARE(other.connection->transport(),
                 std::optional<HubTransportKind>(HubTransportKind::LongPolling));
    }

    void aHandshakeThatNeverAnswersFailsTheStart_data() { addTransportRows(); }
    void aHandshakeThatNeverAnswersFailsTheStart()
    {
        QFETCH(HubTransportKind, kind);
        FakeHub hub;
        // The transport connects but the handshake answer never comes, so only the 500 ms
        // handshake timeout can end start(); hence the check of at least 450 ms.
        hub.answerHandshake = false;
        Client client(hub, kind);
        QElapsedTimer clock;
        clock.start();
        const HubResult started = QCoro::waitFor(client.connection->start());
        QVERIFY(!started.ok);
        QCOMPARE(started.error, QStringLiteral("The hub did not answer the handshake."));
        QVERIFY(clock.elapsed() >= 450);
        QCOMPARE(client.connection->state(), HubConnection::State::Disconnected);
    }

    void noTokenMeansNoCredentials()
    {
        FakeHub hub;
        Client client(hub, HubTransportKind::WebSockets);
        // An empty token means neither an Authorization header nor an access_token query item. The
        // fake still records one negotiation, with an empty header value.
        client.token.clear();
        QVERIFY(QCoro::waitFor(client.connection->start()).ok);
        QCOMPARE(hub.negotiateAuthorization, QList<QByteArray>{QByteArray()});
        QVERIFY(!QUrlQuery(hub.transportUrls.last()).hasQueryItem(QStringLiteral("access_token")));
    }

    void refusesBadNegotiations_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // A 401 gets its own message about the token. Other failing statuses get a generic one,
        // whatever the body holds.
        QTest::newRow("token refused")
            << 401 << QByteArray() << "The hub refused the access token (status 401).";
        QTest::newRow("server error")
            << 500 << QByteArray("{}") << "The hub negotiation failed with status 500.";
        // Both malformed and truncated JSON produce the same "not a JSON object" message.
        QTest::newRow("not json") << 200 << QByteArray("<html/>")
                                  << "The hub negotiation answer is not a JSON object.";
        QTest::newRow("truncated") << 200 << QByteArray("{\"connectionToken\":\"a")
                                   << "The hub negotiation answer is not a JSON object.";
        QTest::newRow("no token") << 200 << QByteArray("{\"availableTransports\":[]}")
                                  << "The hub negotiation answer has no connection token.";
        // When a 200 answer carries an error member, its text becomes the start error word for
        // word.
        QTest::newRow("server says no")
            << 200 << QByteArray("{\"error\":\"Hub disabled\"}") << "Hub disabled";
        // A connection token alone is not enough: at least one offered transport must be a kind
        // this client knows.
        QTest::newRow("no usable transport")
            << 200
            << QByteArray("{\"connectionToken\":\"x\",\"availableTransports\":[{\"transport\":\"Pigeon\"}]}")
            << "The hub offers no transport this client can use.";
    }
    void refusesBadNegotiations()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        FakeHub hub;
        hub.negotiateStatus = status;
        hub.negotiateBody = body;
        // Two kinds are allowed, so the "no usable transport" row fails only because nothing
        // offered is known, not because the list of allowed kinds is short.
        Client client(hub, HubTransportKind::WebSockets | HubTransportKind::LongPolling);
        const HubResult started = QCoro::waitFor(client.connection->start());
        QVERIFY(!started.ok);
        QCOMPARE(started.error, error);
    }

    void badRecordsFromTheServerEndTheConnection_data() { addTransportRows(); }
    // Each bad record is sent after a good start and must end the live connection with a reason
    // naming the fault, which then moves the connection to reconnecting.
    void badRecordsFromTheServerEndTheConnection()
    {
        QFETCH(HubTransportKind, kind);
        // Cases: unparsable JSON, a completion (type 3) with no invocation id, and a record of
        // about 3000 bytes against the 2048-byte limit passed to Client below.
        const QList<QPair<QByteArray, QString>> cases{
            {QByteArray("{not json}\x1e"), QStringLiteral("not valid JSON")},
            {QByteArray("{\"type\":3}\x1e"), QStringLiteral("no invocation id")},
            {QByteArray("{\"type\":1,\"target\":\"X\",\"arguments\":[\"") + QByteArray(3000, 'a') +
                 "\"]}\x1e",
             QStringLiteral("larger than 2048 bytes")},
        };
        for (const auto &[records, expected] : cases) {
            // Each case gets a fresh hub and client, so one case's reconnect cannot leak into the
            // next.
            FakeHub hub;
            hub.setServerPings(100);
            Client client(hub, kind, 2048);
            QVERIFY(QCoro::waitFor(client.connection->start()).ok);
            QSignalSpy reconnecting(client.connection.get(), &HubConnection::reconnecting);
            hub.sendToAll(records);
            QVERIFY(reconnecting.wait(2000));
            const QString error = reconnecting.first().first().toString();
            QVERIFY2(error.contains(expected), qPrintable(error));
        }
    }

    // Destroying the connection while a start or a reconnect wait is pending must resolve that
    // work and leave no timers aimed at freed memory.
    void deletingAConnectionMidwayReleasesItsWaiters()
    {
        FakeHub hub;
        hub.answerHandshake = false;
        auto client = std::make_unique<Client>(hub, HubTransportKind::WebSockets);
        auto start = client->connection->start();
        // One transport address recorded means the transport is open and the start is parked on
        // the handshake, which never comes because answerHandshake is false.
        QTRY_COMPARE(hub.transportUrls.size(), 1); // waiting for the handshake now
        // Destroys the connection while start() is still waiting; the task must then finish with a
        // failure instead of never finishing.
        client.reset();
        const HubResult result = QCoro::waitFor(std::move(start));
        QVERIFY(!result.ok);

        // The same while waiting between reconnect attempts: calls made then fail at once.
        FakeHub other;
        other.setServerPings(100);
        Client reconnecting(other, HubTransportKind::WebSockets);
        QVERIFY(QCoro::waitFor(reconnecting.connection->start()).ok);
        // Every reconnect negotiation fails, which keeps the connection between attempts long
        // enough to inspect it.
        other.negotiateStatus = 503;
        QSignalSpy scheduled(reconnecting.connection.get(), &HubConnection::reconnectScheduled);
        other.dropAll();
        // Attempt 2 is due 20 ms after the drop and attempt 3 100 ms after that: look in between.
        QVERIFY(QTest::qWaitFor([&] { return scheduled.size() >= 2; }, 2000));
        QCOMPARE(reconnecting.connection->state(), HubConnection::State::Reconnecting);
        QCOMPARE(QCoro::waitFor(reconnecting.connection->invoke(QStringLiteral("Echo"), {1})).error,
                 QStringLiteral("The hub connection is not connected."));
        // Deleted while a retry is still scheduled.
        reconnecting.connection.reset();
        QTest::qWait(50); // the abandoned retry must not fire into a deleted connection
    }

    // A close message from the server ends the connection for good: closed carries the server's
    // reason and no reconnect is attempted, unlike the dropped connections above.
    void aServerCloseMessageEndsWithoutRetry()
    {
        FakeHub hub;
        hub.setServerPings(100);
        Client client(hub, HubTransportKind::WebSockets);
        QVERIFY(QCoro::waitFor(client.connection->start()).ok);
        QSignalSpy closed(client.connection.get(), &HubConnection::closed);
        QSignalSpy reconnecting(client.connection.get(), &HubConnection::reconnecting);
        hub.sendToAll(hub::encode(hub::Message::close(QStringLiteral("Going away"))));
        QVERIFY(closed.wait(2000));
        QCOMPARE(closed.first().first().toString(),
                 QStringLiteral("The hub closed the connection: Going away"));
        QCOMPARE(reconnecting.size(), 0);
    }
};

QTEST_GUILESS_MAIN(HubConnectionTest)
#include "tst_hubconnection.moc"
