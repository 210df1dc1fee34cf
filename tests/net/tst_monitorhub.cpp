/*
 * Checks MonitorHub, which opens hub connections through an ApiClient: a status subscription that
 * hands hub events to typed handlers, and a signalling channel for one viewing session. Each test
 * configures a FakeHub, then builds a Console whose ApiClient points at the fake and whose
 * MonitorHub gets fast timings and a set of allowed transports before anything is opened. The
 * tests check which hub methods a channel invokes and with what arguments, which events reach
 * which handler, and that the ApiClient's current access token is read again at each connect. They
 * also cover re-joining the viewing session after a reconnect, and failing the open when
 * negotiation or the join is refused.
 */
#include "console/net/apiclient.h"
#include "console/net/monitorhub.h"
#include "fakehub.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace korvane;
using korvane::test::FakeHub;

Q_DECLARE_METATYPE(korvane::HubTransportKind)

namespace {

// api is declared before hub, so it is built first and destroyed last, and it outlives the
// MonitorHub that was handed its address.
struct Console {
    ApiClient api;
    MonitorHub hub;

    Console(const FakeHub &fake, HubTransportKinds transports)
        : api(*ServerSettings::fromUrl(fake.base()).settings, nullptr, nullptr), hub(&api)
    {
        HubTimings timings;
        timings.timeScale = 0.01; // retries after 0, 20, 100 and 300 ms
        timings.handshakeTimeoutMs = 50000;
        timings.serverTimeoutMs = 50000;
        // Timings and transports are set here, before any open call, so they apply to every
        // connection this hub creates.
        hub.setTimings(timings);
        hub.setTransports(transports);
    }
};

} // namespace

class MonitorHubTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theStatusSubscriptionHearsOnlyWhatItAskedFor()
    {
        FakeHub fake;
        fake.setServerPings(100);
        Console console(fake, HubTransportKind::WebSockets);
        // Set after the hub is built but before opening, so the value the negotiation sees must be
        // read at connect time.
        console.api.setAccessToken(QStringLiteral("admin-token"));

        QList<QJsonObject> statuses, warnings;
        StatusHandlers handlers;
        handlers.status = [&](const QJsonObject &o) { statuses.append(o); };
        handlers.identityWarning = [&](const QJsonObject &o) { warnings.append(o); };
        auto opened = QCoro::waitFor(console.hub.openStatusSubscription(handlers));
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        QCOMPARE(fake.negotiateAuthorization, QList<QByteArray>{"Bearer admin-token"});

        // Three events are sent. BreakChanged has no handler set, the second goes to
        // identityWarning, and only VmStatusChanged reaches status.
        fake.event(QStringLiteral("BreakChanged"), {QJsonObject{{"kind", "Started"}}});
        fake.event(QStringLiteral("VmTailscaleMismatch"), {QJsonObject{{"id", 2}}});
        fake.event(QStringLiteral("VmStatusChanged"), {QJsonObject{{"id", 1}, {"status", "Offline"}}});
        QTRY_COMPARE(statuses.size(), 1);
        QCOMPARE(statuses.first().value("status").toString(), QStringLiteral("Offline"));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().value("id").toInt(), 2);

        // A token that calls refreshed meanwhile is what the next connect presents.
        QSignalSpy reconnected(opened.value.get(), &HubConnection::reconnected);
        console.api.setAccessToken(QStringLiteral("refreshed-token"));
        fake.dropAll();
        QVERIFY(reconnected.wait(3000));
        QCOMPARE(fake.negotiateAuthorization.last(), QByteArray("Bearer refreshed-token"));
    }

    void aStatusSubscriptionThatCannotStartFails()
    {
        FakeHub fake;
        fake.negotiateStatus = 401;
        Console console(fake, HubTransportKind::WebSockets);
        // An empty-body handler fills the first of the three members and the other two stay empty;
        // the 401 comes back as the open error.
        auto opened =
            QCoro::waitFor(console.hub.openStatusSubscription({[](const QJsonObject &) {}, {}, {}}));
        QVERIFY(!opened.ok());
        QCOMPARE(opened.error, QStringLiteral("The hub refused the access token (status 401)."));
    }

    void theSignallingChannelSpeaksTheWholeSurface_data()
    {
        QTest::addColumn<HubTransportKind>("kind");
        QTest::newRow("WebSockets") << HubTransportKind::WebSockets;
        QTest::newRow("ServerSentEvents") << HubTransportKind::ServerSentEvents;
        QTest::newRow("LongPolling") << HubTransportKind::LongPolling;
    }
    void theSignallingChannelSpeaksTheWholeSurface()
    {
        QFETCH(HubTransportKind, kind);
        FakeHub fake;
        fake.setServerPings(100);
        Console console(fake, kind);

        QStringList heard;
        SignallingHandlers handlers;
        handlers.answer = [&](const QString &sdp) { heard << "answer " + sdp; };
        handlers.iceCandidate = [&](const QString &c) { heard << "ice " + c; };
        handlers.sessionEnded = [&] { heard << "ended"; };
        handlers.chatMessage = [&](const QString &t) { heard << "chat " + t; };
        handlers.micCallAccepted = [&] { heard << "accepted"; };
        handlers.micCallDeclined = [&] { heard << "declined"; };
        handlers.micCallEnded = [&] { heard << "call ended"; };
        handlers.micCallMuteChanged = [&](bool muted) { heard << QStringLiteral("muted %1").arg(muted); };
        int reconnects = 0;
        QStringList rejoinFailures;
        handlers.reconnected = [&] { ++reconnects; };
        handlers.reconnectFailed = [&](const QString &e) { rejoinFailures << e; };

        // Opening sends JoinViewingSession with the session and second id before returning, so it
        // is the first recorded call.
        auto opened = QCoro::waitFor(
            console.hub.openSignallingChannel(QStringLiteral("vs-1"), QStringLiteral("st-9"), handlers));
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        SignallingChannel &channel = *opened.value;
        QCOMPARE(fake.calls.first().target, QStringLiteral("JoinViewingSession"));
        QCOMPARE(fake.calls.first().arguments, (QJsonArray{"vs-1", "st-9"}));

        QVERIFY(QCoro::waitFor(channel.sendOffer(QStringLiteral("v=0 offer"))).ok);
        QVERIFY(QCoro::waitFor(channel.sendIceCandidateToAgent(QStringLiteral("{\"candidate\":\"c1\"}"))).ok);
        QVERIFY(QCoro::waitFor(channel.sendChat(QStringLiteral("hello"))).ok);
        QVERIFY(QCoro::waitFor(channel.startMicCall()).ok);
        QVERIFY(QCoro::waitFor(channel.endMicCall()).ok);
        QVERIFY(QCoro::waitFor(channel.requestStreamRecovery()).ok);
        QStringList sent;
        // mid(1) skips the join call; every later call must carry the session id as its first
        // argument.
        for (const auto &call : fake.calls.mid(1))
            sent << call.target + " " +
                        QString::fromUtf8(QJsonDocument(call.arguments).toJson(QJsonDocument::Compact));
        QCOMPARE(sent, (QStringList{
                           "SendOffer [\"vs-1\",\"v=0 offer\"]",
                           "SendIceCandidateToAgent [\"vs-1\",\"{\\\"candidate\\\":\\\"c1\\\"}\"]",
                           "SendChatToAgent [\"vs-1\",\"hello\"]",
                           "StartMicCall [\"vs-1\"]",
                           "EndMicCall [\"vs-1\"]",
                           "RequestStreamRecovery [\"vs-1\"]",
                       }));

        fake.event(QStringLiteral("Answer"), {QStringLiteral("v=0 answer")});
        fake.event(QStringLiteral("IceCandidate"), {QStringLiteral("{\"candidate\":\"a1\"}")});
        fake.event(QStringLiteral("ChatMessage"), {QStringLiteral("hi admin")});
        fake.event(QStringLiteral("MicCallAccepted"), {});
        // Only the second argument carries the mute state, and the handler receives true, printed
        // as 1.
        fake.event(QStringLiteral("MicCallMuteChanged"), {QStringLiteral("ignored"), true});
        fake.event(QStringLiteral("MicCallDeclined"), {});
        fake.event(QStringLiteral("MicCallEnded"), {});
        // The expected order below matches the order the events were sent in.
        fake.event(QStringLiteral("SessionEnded"), {QJsonObject{}});
        QTRY_COMPARE(heard.size(), 8);
        QCOMPARE(heard, (QStringList{"answer v=0 answer", "ice {\"candidate\":\"a1\"}", "chat hi admin",
                                     "accepted", "muted 1", "declined", "call ended", "ended"}));

        // After every automatic reconnect the channel re-joins; a refused re-join reaches the caller.
        fake.dropAll();
        // An automatic reconnect must re-join with only the session id, and then call the
        // reconnected handler once.
        QTRY_COMPARE_WITH_TIMEOUT(reconnects, 1, 3000);
        QCOMPARE(fake.calls.last().target, QStringLiteral("RejoinViewingSession"));
        QCOMPARE(fake.calls.last().arguments, QJsonArray{"vs-1"});

        // From now on only the re-join is refused; other calls get an empty reply, which counts as
        // success.
        fake.onInvoke = [](const FakeHub::Call &call) -> FakeHub::Reply {
            if (call.target == QLatin1String("RejoinViewingSession"))
                return {{}, QStringLiteral("Session is over")};
            return {};
        };
        fake.dropAll();
        QTRY_COMPARE_WITH_TIMEOUT(rejoinFailures, QStringList{"Session is over"}, 3000);
        // A refused re-join calls reconnectFailed with the server's text and does not call
        // reconnected, so the count stays at one.
        QCOMPARE(reconnects, 1);

        channel.stop();
        // stop() leaves the connection disconnected before returning, so later sends fail at once.
        QCOMPARE(channel.connection()->state(), HubConnection::State::Disconnected);
        QCOMPARE(QCoro::waitFor(channel.sendChat(QStringLiteral("late"))).error,
                 QStringLiteral("The hub connection is not connected."));
    }

    void aRefusedJoinFailsTheChannel()
    {
        FakeHub fake;
        fake.setServerPings(100);
        // Every invocation is refused, the join included, so the open fails with the server's
        // text.
        fake.onInvoke = [](const FakeHub::Call &) -> FakeHub::Reply {
            return {{}, QStringLiteral("Viewing session expired")};
        };
        Console console(fake, HubTransportKind::WebSockets);
        SignallingHandlers handlers;
        handlers.answer = [](const QString &) {};
        handlers.iceCandidate = [](const QString &) {};
        auto opened = QCoro::waitFor(
            console.hub.openSignallingChannel(QStringLiteral("vs-1"), QStringLiteral("bad"), handlers));
        QVERIFY(!opened.ok());
        QCOMPARE(opened.error, QStringLiteral("Viewing session expired"));
    }
};

QTEST_GUILESS_MAIN(MonitorHubTest)
#include "tst_monitorhub.moc"
