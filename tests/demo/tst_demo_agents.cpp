// Simulated agents and what they push on the hub: framing, payloads, who receives them, and the hooks
// that let a client's reconnect path be tried (dropped connections, a hub that refuses for a while).

#include "democlient.h"

#include "demo/hubserver.h"
#include "demo/simulation.h"

#include <QTest>
#include <QWebSocket>

using namespace korvane::demo;
using namespace korvane::demo::test;

namespace {
// The first message a client sends: a JSON record ended by the 0x1e separator. The hub must answer
// with an empty-object record, which open checks for.
const QByteArray Handshake = "{\"protocol\":\"json\",\"version\":1}\x1e";

// A status subscription as a console holds it: a WebSocket past its handshake, recording every frame.
class Subscriber {
public:
    Subscriber()
    {
        // Each text frame is kept whole in frames and also split on the separator into parsed
        // messages, because one frame may carry several records.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            frames.append(text.toUtf8());
            const QList<QByteArray> parts = text.toUtf8().split('\x1e');
            for (const QByteArray &part : parts) {
                if (!part.isEmpty())
                    messages.append(QJsonDocument::fromJson(part).object());
            }
        });
        // disconnected and failed are only ever set, never reset, so a Subscriber serves one
        // connection.
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
        QObject::connect(&socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
                         [this] { failed = true; });
    }
    // Returns false if the socket errors, does not connect within 5 s, or the first frame is not
    // exactly the empty handshake answer. The token travels in the access_token query parameter.
    bool open(quint16 port, const QByteArray &token)
    {
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/hubs/monitor?access_token=%2")
                             .arg(port)
                             .arg(QString::fromLatin1(token))));
        // The wait ends early on an error, and that still returns true, so the state is checked
        // again afterwards.
        if (!QTest::qWaitFor([this] { return failed || socket.state() == QAbstractSocket::ConnectedState; },
                             5000) ||
            socket.state() != QAbstractSocket::ConnectedState)
            return false;
        socket.sendTextMessage(QString::fromLatin1(Handshake));
        // The handshake answer must be the first frame received; event frames come after it.
        return QTest::qWaitFor([this] { return !frames.isEmpty(); }, 5000) && frames.first() == "{}\x1e";
    }
    // The invocations of one event, in arrival order.
    QList<QJsonObject> events(const QString &target) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &m : messages) {
            if (m.value("type").toInt() == 1 && m.value("target").toString() == target)
                out.append(m);
        }
        return out;
    }
    QJsonObject lastArgument(const QString &target) const
    {
        const QList<QJsonObject> list = events(target);
        // With no matching event the result is an empty object, so a QTRY condition on its fields
        // stays false until one arrives.
        return list.isEmpty() ? QJsonObject() : list.last().value("arguments").toArray().first().toObject();
    }
    QWebSocket socket;
    QList<QByteArray> frames;
    QList<QJsonObject> messages;
    bool disconnected = false;
    bool failed = false;
};
} // namespace

class DemoAgentsTest : public QObject {
    Q_OBJECT
private:
    DemoSettings m_settings;
    std::unique_ptr<DemoServer> m_server;

    // Each call signs in again through a new client and gets a fresh access token.
    QByteArray token(const SeededLogin &login) { return accessToken(m_server->baseUrl(), login); }
    // Linear search of the estate by display name; an unknown name gives an empty id.
    QString idOf(const QString &name)
    {
        const Estate &estate = m_server->estate();
        for (qsizetype i = 0; i < estate.size(); ++i) {
            if (estate.at(i).name == name)
                return estate.at(i).id;
        }
        return {};
    }

private Q_SLOTS:
    // Interval 0 keeps the simulation timer from ticking, so events come only from the explicit
    // simulation calls in each test. theTimerDrivesTheAgents starts its own ticking server.
    void initTestCase() { m_settings.simulateIntervalMs = 0; }
    // A new server per test keeps estate changes and hub state from leaking between tests.
    void init() { m_server = startServer(m_settings); }
    void cleanup() { m_server.reset(); }

    void statusChangeArrivesAsAFramedInvocation()
    {
        Subscriber admin;
        QVERIFY(admin.open(m_server->port(), token(m_settings.administrator)));
        const QString id = idOf(QStringLiteral("KT-QA-01"));
        QVERIFY(m_server->simulation().changeStatus(id, QStringLiteral("Online"),
                                                    QStringLiteral("PausedLocked")));
        // Two frames: the handshake answer, then the status change.
        QTRY_COMPARE(admin.frames.size(), 2);

        // One record per frame, ended by the separator, an invocation without an id (no answer wanted).
        const QByteArray frame = admin.frames.last();
        QVERIFY(frame.endsWith('\x1e'));
        QCOMPARE(frame.count('\x1e'), 1);
        // chopped(1) strips the trailing separator before parsing.
        const QJsonObject message = QJsonDocument::fromJson(frame.chopped(1)).object();
        QCOMPARE(message.value("type").toInt(), 1);
        QCOMPARE(message.value("target").toString(), QStringLiteral("VmStatusChanged"));
        QVERIFY(!message.contains("invocationId"));
        const QJsonArray arguments = message.value("arguments").toArray();
        QCOMPARE(arguments.size(), 1);
        const QJsonObject event = arguments.first().toObject();
        QCOMPARE(event.value("id").toString(), id);
        QCOMPARE(event.value("status").toString(), QStringLiteral("Online"));
        QCOMPARE(event.value("captureState").toString(), QStringLiteral("PausedLocked"));
        // captureDetail is sent as an explicit null, not left out.
        QVERIFY(event.contains("captureDetail") && event.value("captureDetail").isNull());
        QVERIFY(QDateTime::fromString(event.value("lastSeenUtc").toString(), Qt::ISODateWithMs).isValid());

        // The record changed with the event.
        const QJsonObject record =
            DemoClient(m_server->baseUrl())
                .getWithToken(QStringLiteral("/api/vms/") + id, token(m_settings.administrator))
                .json();
        QCOMPARE(record.value("captureState").toString(), QStringLiteral("PausedLocked"));
        // The stored record and the event carry the same timestamp string.
        QCOMPARE(record.value("lastSeenUtc"), event.value("lastSeenUtc"));

        // Going offline forgets the capture state and the readings.
        QVERIFY(m_server->simulation().changeStatus(id, QStringLiteral("Offline")));
        QTRY_COMPARE(admin.events(QStringLiteral("VmStatusChanged")).size(), 2);
        QVERIFY(admin.lastArgument(QStringLiteral("VmStatusChanged")).value("captureState").isNull());
        // Going offline also clears the stored CPU reading.
        QVERIFY(!m_server->estate().find(id)->cpuPercent);
        // An unknown id is rejected.
        QVERIFY(!m_server->simulation().changeStatus(QStringLiteral("unknown"), QStringLiteral("Online")));
    }

    void eventsReachOnlyThoseWhoMaySeeTheWorkstation()
    {
        // super signs in as the super administrator and admin as the administrator. super must
        // receive both changes, admin only the headquarters one.
        Subscriber super, admin;
        QVERIFY(super.open(m_server->port(), token(m_settings.superAdministrator)));
        QVERIFY(admin.open(m_server->port(), token(m_settings.administrator)));
        const QString lisbon = idOf(QStringLiteral("KT-LIS-01"));
        const QString headquarters = idOf(QStringLiteral("KT-ENG-01"));
        QVERIFY(m_server->simulation().changeStatus(lisbon, QStringLiteral("Reconnecting")));
        QVERIFY(m_server->simulation().changeStatus(headquarters, QStringLiteral("Reconnecting")));
        QTRY_COMPARE(super.events(QStringLiteral("VmStatusChanged")).size(), 2);
        // Frames on one connection keep their order: once the second event is in, the first would be too.
        QTRY_COMPARE(admin.lastArgument(QStringLiteral("VmStatusChanged")).value("id").toString(), headquarters);
        // The Lisbon change was sent first, so it would already be here if admin were allowed to
        // see it.
        const QList<QJsonObject> received = admin.events(QStringLiteral("VmStatusChanged"));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().value("arguments").toArray().first().toObject().value("id").toString(),
                 headquarters);
    }

    void breaksStartOverstayAndEnd()
    {
        Subscriber monitor;
        QVERIFY(monitor.open(m_server->port(), token(m_settings.monitor)));
        const QString id = idOf(QStringLiteral("KT-DES-01"));
        // The start is backdated by 120 s against a 60 s plan, so the break is already past its
        // planned end.
        const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-120);
        QVERIFY(m_server->simulation().startBreak(id, 60, started));
        QVERIFY(!m_server->simulation().startBreak(id, 60)); // one break at a time
        QTRY_COMPARE(monitor.events(QStringLiteral("BreakChanged")).size(), 1);
        QJsonObject event = monitor.lastArgument(QStringLiteral("BreakChanged"));
        QCOMPARE(event.value("kind").toString(), QStringLiteral("Started"));
        QCOMPARE(event.value("virtualMachineId").toString(), id);
        QCOMPARE(event.value("who").toString(), QStringLiteral("Sofia Marquez"));
        QCOMPARE(
            QDateTime::fromString(event.value("startedUtc").toString(), Qt::ISODateWithMs).toSecsSinceEpoch(),
            started.toSecsSinceEpoch());
        QCOMPARE(event.value("plannedDurationSeconds").toInt(), 60);
        // 119 rather than 120 allows for a second boundary between taking `started` and the server
        // computing the elapsed time.
        QVERIFY(event.value("elapsedSeconds").toInt() >= 119);

        // Running over is reported once.
        QCOMPARE(m_server->simulation().reportOverstays(), 1);
        QCOMPARE(m_server->simulation().reportOverstays(), 0);
        QTRY_COMPARE(monitor.events(QStringLiteral("BreakChanged")).size(), 2);
        QCOMPARE(monitor.lastArgument(QStringLiteral("BreakChanged")).value("kind").toString(),
                 QStringLiteral("Overstay"));

        QVERIFY(m_server->simulation().endBreak(id));
        // Ending a break that is no longer running fails.
        QVERIFY(!m_server->simulation().endBreak(id));
        QTRY_COMPARE(monitor.events(QStringLiteral("BreakChanged")).size(), 3);
        event = monitor.lastArgument(QStringLiteral("BreakChanged"));
        QCOMPARE(event.value("kind").toString(), QStringLiteral("Ended"));
        // The break started 120 s back, so its end reports at least that much elapsed time.
        QVERIFY(event.value("elapsedSeconds").toInt() >= 120);
    }

    void identityWarningsComeAndGo()
    {
        Subscriber admin;
        QVERIFY(admin.open(m_server->port(), token(m_settings.administrator)));
        const QString id = idOf(QStringLiteral("KT-HR-01"));
        // The final true comes back as the event's refused flag.
        QVERIFY(m_server->simulation().raiseIdentityWarning(id, QStringLiteral("Mismatch"),
                                                            QStringLiteral("100.80.1.9"), true));
        QTRY_COMPARE(admin.events(QStringLiteral("VmTailscaleMismatch")).size(), 1);
        QJsonObject event = admin.lastArgument(QStringLiteral("VmTailscaleMismatch"));
        QCOMPARE(event.value("id").toString(), id);
        QCOMPARE(event.value("mismatchedTailscaleVerdict").toString(), QStringLiteral("Mismatch"));
        QCOMPARE(event.value("mismatchedTailscaleAddresses").toString(), QStringLiteral("100.80.1.9"));
        QCOMPARE(event.value("mismatchedTailscaleRefused").toBool(), true);
        // A fresh warning carries no dismissal time.
        QVERIFY(event.value("mismatchedTailscaleDismissedUtc").isNull());
        QVERIFY(QDateTime::fromString(event.value("mismatchedTailscaleUtc").toString(), Qt::ISODateWithMs)
                    .isValid());

        QVERIFY(m_server->simulation().clearIdentityWarning(id));
        QVERIFY(!m_server->simulation().clearIdentityWarning(id));
        QTRY_COMPARE(admin.events(QStringLiteral("VmTailscaleMismatch")).size(), 2);
        event = admin.lastArgument(QStringLiteral("VmTailscaleMismatch"));
        // Clearing sends an event whose warning time is an explicit null, while the stored record
        // drops the field altogether.
        QVERIFY(event.contains("mismatchedTailscaleUtc") && event.value("mismatchedTailscaleUtc").isNull());
        const QJsonObject record =
            DemoClient(m_server->baseUrl())
                .getWithToken(QStringLiteral("/api/vms/") + id, token(m_settings.administrator))
                .json();
        QVERIFY(!record.contains("mismatchedTailscaleUtc"));
    }

    void theTimerDrivesTheAgents()
    {
        // Replaces the per-test server with one whose simulation timer ticks every 20 ms.
        m_server.reset();
        DemoSettings busy = m_settings;
        busy.simulateIntervalMs = 20;
        m_server = startServer(busy);
        Subscriber super;
        QVERIFY(super.open(m_server->port(), token(busy.superAdministrator)));
        // At least five status changes within 10 s, with no explicit calls, shows the timer
        // generating events.
        QTRY_VERIFY_WITH_TIMEOUT(super.events(QStringLiteral("VmStatusChanged")).size() >= 5, 10000);
        // Interval 0 stops further ticks.
        m_server->simulation().setInterval(0);
        QTest::qWait(200); // frames already on their way
        // A count taken now, then compared after another 100 ms, shows nothing arrives once the
        // timer is stopped.
        const qsizetype settled = super.messages.size();
        QTest::qWait(100);
        QCOMPARE(super.messages.size(), settled);

        for (const QJsonObject &m : super.messages.mid(1)) { // after the handshake answer
            const QString target = m.value("target").toString();
            // Every later record must be one of the three event targets or a ping.
            QVERIFY2(
                QStringList({"VmStatusChanged", "BreakChanged", "VmTailscaleMismatch"}).contains(target) ||
                    m.value("type").toInt() == 6, // a keep-alive ping
                qPrintable(target));
        }
        // The last word on each workstation is what its record now says.
        QHash<QString, QJsonObject> latest;
        // Later changes overwrite earlier ones for the same id, leaving each workstation's last
        // reported state.
        for (const QJsonObject &m : super.events(QStringLiteral("VmStatusChanged"))) {
            const QJsonObject change = m.value("arguments").toArray().first().toObject();
            latest.insert(change.value("id").toString(), change);
        }
        for (auto it = latest.cbegin(); it != latest.cend(); ++it) {
            const Workstation *w = m_server->estate().find(it.key());
            QVERIFY(w);
            QCOMPARE(w->status, it->value("status").toString());
            QCOMPARE(w->captureState, it->value("captureState").toString());
        }
        // The interval reads back as the 0 just set.
        QCOMPARE(m_server->simulation().interval(), 0);
    }

    void droppedConnectionsEndWithoutAGoodbye()
    {
        Subscriber admin;
        QVERIFY(admin.open(m_server->port(), token(m_settings.administrator)));
        // Exactly one hub connection: this subscriber's.
        QCOMPARE(m_server->hub().connectionCount(), 1);
        // Connections are cut without a close message, so a client sees a plain disconnect.
        m_server->hub().dropAllConnections();
        QTRY_VERIFY(admin.disconnected);
        // A close message would tell a client not to come back; a dropped connection sends none.
        for (const QJsonObject &m : std::as_const(admin.messages))
            QVERIFY(m.value("type").toInt() != 7);
        // The hub forgets the connection once the drop has been processed.
        QTRY_COMPARE(m_server->hub().connectionCount(), 0);

        // Coming back works, and events flow again.
        Subscriber again;
        QVERIFY(again.open(m_server->port(), token(m_settings.administrator)));
        QVERIFY(m_server->simulation().changeStatus(idOf(QStringLiteral("KT-ENG-01")),
                                                    QStringLiteral("Offline")));
        QTRY_COMPARE(again.events(QStringLiteral("VmStatusChanged")).size(), 1);
    }

    void droppedLongPollEndsItsHeldPoll()
    {
        const QByteArray t = token(m_settings.administrator);
        const QList<QPair<QByteArray, QByteArray>> bearer = {{"Authorization", "Bearer " + t}};
        DemoClient client(m_server->baseUrl());
        // Long-polling transport: negotiate returns the connection token used as id. The first GET
        // answers 200 at once, the handshake is then posted, and the next poll returns the empty
        // handshake answer.
        const QString id =
            client.send("POST", QStringLiteral("/hubs/monitor/negotiate?negotiateVersion=1"), {}, bearer)
                .json()
                .value("connectionToken")
                .toString();
        const QString path = QStringLiteral("/hubs/monitor?id=") + id;
        QCOMPARE(client.send("GET", path, {}, bearer).status, 200);
        QCOMPARE(client.send("POST", path, Handshake, bearer).status, 200);
        QCOMPARE(client.send("GET", path, {}, bearer).body, QByteArray("{}\x1e"));

        // A raw get is used here because DemoClient::send would block until the poll ended.
        QNetworkAccessManager network;
        QNetworkRequest held(QUrl(m_server->baseUrl() + path));
        held.setRawHeader("Authorization", "Bearer " + t);
        QNetworkReply *poll = network.get(held);
        // The 100 ms gives the server time to receive the poll and hold it open.
        QTest::qWait(100);
        m_server->hub().dropAllConnections();
        QTRY_VERIFY(poll->isFinished());
        // The dropped poll ends with 204 and an empty body, not with a close message.
        QCOMPARE(poll->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        QVERIFY(poll->readAll().isEmpty());
        delete poll;
    }

    void aRefusingHubTurnsNewConnectionsAway()
    {
        const QByteArray t = token(m_settings.administrator);
        DemoClient client(m_server->baseUrl());
        // Returns the HTTP status of a fresh negotiate request.
        const auto negotiate = [&] {
            return client
                .send("POST", QStringLiteral("/hubs/monitor/negotiate?negotiateVersion=1"), {},
                      {{"Authorization", "Bearer " + t}})
                .status;
        };
        // A 60 s refusal outlasts the test, so only the explicit reset below can end it.
        m_server->hub().refuseNewConnectionsFor(60000);
        QVERIFY(m_server->hub().isRefusingConnections());
        QCOMPARE(negotiate(), 503);
        Subscriber refused;
        // The WebSocket path is refused as well and leaves no connection behind.
        QVERIFY(!refused.open(m_server->port(), t));
        QCOMPARE(m_server->hub().connectionCount(), 0);

        // A duration of 0 ends the refusal at once.
        m_server->hub().refuseNewConnectionsFor(0);
        QCOMPARE(negotiate(), 200);

        // A refusal for a while ends by itself.
        m_server->hub().refuseNewConnectionsFor(300);
        QCOMPARE(negotiate(), 503);
        QTRY_VERIFY(!m_server->hub().isRefusingConnections());
        Subscriber accepted;
        // Once the refusal has lapsed, a full WebSocket connection and handshake succeed again.
        QVERIFY(accepted.open(m_server->port(), t));
    }
};

QTEST_GUILESS_MAIN(DemoAgentsTest)
#include "tst_demo_agents.moc"
