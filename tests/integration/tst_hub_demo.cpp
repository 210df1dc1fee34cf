// The console's hub client against the demo server's hub, on each transport: the status
// subscription receives pushed events, invocations complete, and a dropped connection reconnects
// (and, when the hub refuses, closes after the last retry).
#include "console/net/monitorhub.h"
#include "demofixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvane;
using namespace korvane::test;

Q_DECLARE_METATYPE(HubTransportKind)

class TestHubDemo : public QObject {
    Q_OBJECT

    static HubTimings fastTimings()
    {
        HubTimings timings;
        timings.timeScale = 0.02; // retries after 0, 40, 200 and 600 ms
        return timings;
    }

private Q_SLOTS:
    // Each row runs the whole transports test over one transport only.
    void transports_data()
    {
        QTest::addColumn<HubTransportKind>("transport");
        QTest::newRow("WebSockets") << HubTransportKind::WebSockets;
        QTest::newRow("Server-Sent Events") << HubTransportKind::ServerSentEvents;
        QTest::newRow("long polling") << HubTransportKind::LongPolling;
    }

    void transports()
    {
        QFETCH(HubTransportKind, transport);
        // A fresh demo server per row keeps dropped and refused hub state from leaking between
        // transports.
        DemoFixture demo;
        auto api = demo.client();
        QVERIFY(DemoFixture::signIn(*api, demo.settings.superAdministrator));

        MonitorHub hub(api.get());
        hub.setTransports(transport);
        hub.setTimings(fastTimings());
        QList<QJsonObject> statuses;
        QList<QJsonObject> breaks;
        // The subscription takes three handlers: status events, break events and a third one left
        // empty here. The call blocks until the open attempt succeeds or fails.
        auto opened = QCoro::waitFor(hub.openStatusSubscription(
            {[&](const QJsonObject &o) { statuses << o; }, [&](const QJsonObject &o) { breaks << o; }, {}}));
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        HubConnection &connection = *opened.value;
        // Only one transport was allowed, so the negotiated transport must be exactly that one.
        QCOMPARE(connection.transport(), std::optional(transport));

        // An invocation with its completion.
        const HubResult echo = QCoro::waitFor(connection.invoke(QStringLiteral("Echo"), QJsonArray{QStringLiteral("hello")}));
        QVERIFY2(echo.ok, qPrintable(echo.error));
        QCOMPARE(echo.value.toString(), QStringLiteral("hello"));
        // The server is expected to refuse this invocation, and the refusal must come back as a
        // failed result with a message.
        const HubResult refused = QCoro::waitFor(connection.invoke(QStringLiteral("JoinViewingSession"),
                                                                   QJsonArray{QStringLiteral("x"), QStringLiteral("y")}));
        QVERIFY(!refused.ok);
        QVERIFY(!refused.error.isEmpty());

        // A simulated agent's change reaches the handler.
        const QString id = demo.server->estate().at(0).id;
        QVERIFY(demo.server->simulation().changeStatus(id, QStringLiteral("Offline")));
        QTRY_VERIFY(!statuses.isEmpty());
        QCOMPARE(statuses.last().value(QStringLiteral("id")).toString(), id);
        QCOMPARE(statuses.last().value(QStringLiteral("status")).toString(), QStringLiteral("Offline"));
        // A started break must reach the break handler, not the status handler, with kind
        // "Started".
        QVERIFY(demo.server->simulation().startBreak(id, 600));
        QTRY_VERIFY(!breaks.isEmpty());
        QCOMPARE(breaks.last().value(QStringLiteral("kind")).toString(), QStringLiteral("Started"));

        // The server drops everyone: the client reconnects by itself and events flow again.
        QSignalSpy reconnecting(&connection, &HubConnection::reconnecting);
        QSignalSpy reconnected(&connection, &HubConnection::reconnected);
        demo.server->hub().dropAllConnections();
        QTRY_COMPARE(reconnecting.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(reconnected.count(), 1, 10000);
        // Cleared so the next check sees only an event delivered after the reconnect.
        statuses.clear();
        QVERIFY(demo.server->simulation().changeStatus(id, QStringLiteral("Online")));
        QTRY_VERIFY(!statuses.isEmpty());

        // Dropped while the hub refuses new connections: every retry fails, then it closes.
        QSignalSpy scheduled(&connection, &HubConnection::reconnectScheduled);
        QSignalSpy closed(&connection, &HubConnection::closed);
        // The refusal is set before the drop, so every reconnect attempt meets it.
        demo.server->hub().refuseNewConnectionsFor(60000);
        demo.server->hub().dropAllConnections();
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 15000);
        QVERIFY(!closed.first().first().toString().isEmpty());
        QList<int> delays;
        // The delay is the second argument of each reconnectScheduled emission. The values are
        // unscaled, while timeScale 0.02 makes the real waits short: 2000 × 0.02 = 40 ms, 10000 ×
        // 0.02 = 200 ms.
        for (const QList<QVariant> &attempt : scheduled)
            delays << attempt.at(1).toInt();
        // Four scheduled attempts, all refused, and then a single closed signal with a non-empty
        // reason.
        QCOMPARE(delays, (QList<int>{0, 2000, 10000, 30000}));
        QCOMPARE(connection.state(), HubConnection::State::Disconnected);
    }

    void withoutATokenTheHubRefuses()
    {
        // This client never signs in, so the hub is opened without an access token and the open is
        // expected to fail with a message.
        DemoFixture demo;
        auto api = demo.client();
        MonitorHub hub(api.get());
        hub.setTimings(fastTimings());
        auto opened = QCoro::waitFor(hub.openStatusSubscription({[](const QJsonObject &) {}, {}, {}}));
        QVERIFY(!opened.ok());
        QVERIFY(!opened.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHubDemo)
#include "tst_hub_demo.moc"
