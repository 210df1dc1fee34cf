// The console's real peer connection and statistics reader against a browser-grade agent: Debian's
// Chromium, headless, answering from a page with its fake camera (picture and sound) through a small
// signalling relay on loopback. Runs inside a private network namespace; one browser for all codecs.

#include "console/live/streamhealth.h"
#include "console/media-rtc/peerconnection.h"
#include "tests/media-rtc/browseragent.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWebSocket>
#include <QWebSocketServer>

#include <QCoro/QCoroTask>

using namespace korvane;

namespace {

// Timeout in milliseconds for each media step: the answer, connecting, first frames, the data
// channel opening and the round-trip reading.
constexpr int mediaTimeout = 20000;

// One session: the console's side, wired to the page through the relay.
struct Session
{
    std::unique_ptr<rtc::PeerConnection> console;
    QVideoSink sink;
    rtc::DataChannel *input = nullptr;
    rtc::RtpSender *talk = nullptr;
    // Texts the page sent back on the data channel, e.g. "echo:key:A" after "key:A" was sent.
    QStringList echoes;
    QSize lastFrameSize;
    int frames = 0;
    // The page's latest stats message, replaced wholesale; agentReport clears it before each
    // request.
    QJsonObject agentStats;
    // Set once setRemoteDescription has finished, even when it failed; answerError holds the
    // error.
    bool answered = false;
    QString answerError;
    // Page candidates that arrived before the answer was applied.
    QList<QJsonObject> queued;

    explicit Session(test::BrowserRelay &relay)
    {
        rtc::PeerConnectionConfig config;
        // Received audio goes to a GStreamer fakesink rather than a sound device.
        config.audioOutput = QStringLiteral("fakesink sync=false");
        config.loopbackOnly = true;
        console = rtc::createPeerConnection(config);
        console->addTransceiver(rtc::MediaKind::Video, rtc::TransceiverDirection::RecvOnly);
        // SendRecv audio: startSessionInto attaches the microphone to this sender, and the test
        // checks the page's count of received packets.
        talk = console->addTransceiver(rtc::MediaKind::Audio, rtc::TransceiverDirection::SendRecv);
        input = console->createDataChannel(QStringLiteral("input"));
        QObject::connect(input, &rtc::DataChannel::message, &sink,
                         [this](const QByteArray &data, bool) { echoes << QString::fromUtf8(data); });
        QObject::connect(console.get(), &rtc::PeerConnection::remoteStream, &sink,
                         [this](rtc::MediaStream *stream) { stream->setVideoSink(&sink); });
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [this](const QVideoFrame &frame) {
            ++frames;
            lastFrameSize = frame.size();
        });
        // The relay is captured by reference, so it must outlive the session. The empty
        // end-of-candidates object is not forwarded.
        QObject::connect(console.get(), &rtc::PeerConnection::iceCandidate, &sink, [&relay](const QJsonObject &init) {
            if (!init.isEmpty())
                relay.send({{"type", "candidate"}, {"candidate", init}});
        });
        // Every session connects to the same relay; because sink is the context, this handler is
        // disconnected when the session is destroyed, so only the live session handles page
        // messages.
        QObject::connect(&relay, &test::BrowserRelay::received, &sink, [this](const QString &type, const QJsonObject &message) {
            if (type == QLatin1String("answer") && qEnvironmentVariableIsSet("KORVANE_BROWSER_LOG"))
                qInfo().noquote() << message.value(QStringLiteral("sdp")).toString();
            if (type == QLatin1String("answer"))
                applyAnswer(message.value(QStringLiteral("sdp")).toString());
            else if (type == QLatin1String("candidate"))
                addCandidate(message.value(QStringLiteral("candidate")).toObject());
            else if (type == QLatin1String("stats"))
                agentStats = message;
        });
    }

    void applyAnswer(QString sdp)
    {
        // A detached coroutine that captures this, so the session must outlive
        // setRemoteDescription. answered is set even on error, which ends the test's wait and lets
        // it compare answerError.
        [](Session *self, QString text) -> QCoro::Task<> {
            const rtc::SessionDescription answer{QStringLiteral("answer"), text};
            self->answerError = co_await self->console->setRemoteDescription(answer);
            self->answered = true;
            // Queued candidates are applied one after another, each awaited; their errors are
            // discarded.
            for (const QJsonObject &candidate : std::exchange(self->queued, {}))
                co_await self->console->addIceCandidate(candidate);
        }(this, std::move(sdp));
    }
    void addCandidate(const QJsonObject &candidate)
    {
        // Before the answer is applied, candidates wait in queued; applyAnswer drains them.
        if (!answered) {
            queued << candidate;
            return;
        }
        [](rtc::PeerConnection *pc, QJsonObject init) -> QCoro::Task<> { co_await pc->addIceCandidate(init); }(
            console.get(), candidate);
    }

    live::StatsReading read(const std::optional<live::StatsSample> &previous)
    {
        // QCoro::waitFor blocks until the stats are ready, running an event loop meanwhile.
        // previous gives readStats an earlier sample to compare against, and now is the current
        // time in milliseconds.
        const rtc::StatsReport report = QCoro::waitFor(console->getStats());
        return live::readStats(report.entries, previous, QDateTime::currentMSecsSinceEpoch());
    }
};

} // namespace

// One browser and one relay serve every test function and data row; initTestCase starts them and
// cleanupTestCase stops the browser.
class TestBrowserAgent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &iface : interfaces) {
            // Fails if any interface other than loopback is up, so the browser and the peer
            // connections can reach only loopback.
            if (!iface.flags().testFlag(QNetworkInterface::IsLoopBack)
                && iface.flags().testFlag(QNetworkInterface::IsUp))
                QFAIL(qPrintable(QStringLiteral("not in a private network namespace: %1 is up").arg(iface.name())));
        }
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        QVERIFY2(!chromium.isEmpty(), "Debian's chromium is missing (scripts/setup-deps installs it)");
        // The console's microphone becomes a live 440 Hz sine test source, so openMicrophone needs
        // no audio device.
        rtc::setMicrophoneSource(QStringLiteral("audiotestsrc is-live=true wave=sine freq=440"));
        QVERIFY(m_relay.server.isListening());

        // The page gets the relay's port as its ws query parameter, and the profile is a fresh
        // temporary directory.
        QVERIFY2(test::startBrowserAgent(m_browser, chromium, m_profile.path(), QStringLiteral(KORVANE_BROWSER_AGENT_PAGE),
                                   m_relay.server.serverPort()),
                 qPrintable(m_browser.errorString()));
        // The page's "ready" message sets this flag rather than being emitted as received.
        QTRY_VERIFY_WITH_TIMEOUT(m_relay.ready, 30000);
    }

    void cleanupTestCase()
    {
        test::stopBrowserAgent(m_browser);
    }

    // For each codec the agent answers with that codec alone and sends it.
    void interoperates_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::newRow("VP8") << QStringLiteral("VP8");
        QTest::newRow("H264") << QStringLiteral("H264");
        QTest::newRow("VP9") << QStringLiteral("VP9");
    }

    void interoperates()
    {
        QFETCH(QString, codec);
        // Each row builds a new Session but reuses the browser and relay from initTestCase.
        Session session(m_relay);
        // The same codec is passed as both the answer codec and the send codec.
        std::shared_ptr<rtc::MicrophoneTrack> microphone = startSession(session, codec, codec);
        QVERIFY(microphone);
        QTRY_VERIFY_WITH_TIMEOUT(session.frames > 5, mediaTimeout);
        QElapsedTimer sinceFirstFrame;
        sinceFirstFrame.start();

        // The resolution ramps to the agent's full size with congestion feedback.
        QTRY_COMPARE_WITH_TIMEOUT(session.lastFrameSize, QSize(1280, 720), 45000); // VP8 takes longest: 20-30 s
        qInfo().noquote() << codec << "reached 1280x720" << sinceFirstFrame.elapsed() << "ms after the first frame";
        QCOMPARE(agentReport(session).value(QStringLiteral("videoCodec")).toString().toUpper(), codec);

        // The real statistics reader reads the video as video, at the agent's size, with its codec.
        std::optional<live::StatsSample> previous = session.read(std::nullopt).sample;
        QVERIFY(previous);
        QTest::qWait(1000);
        const live::StatsReading reading = session.read(previous);
        QCOMPARE(reading.stats.codec.toUpper(), codec);
        // The expected string uses the multiplication sign ×, not the letter x.
        QCOMPARE(reading.stats.renderedResolution, QStringLiteral("1280×720"));
        const rtc::StatsReport report = QCoro::waitFor(session.console->getStats());
        // Stays -1 if there is no video inbound-rtp entry, which fails the check below. The raw
        // report is read later, so its video byte count must be at least the sample's.
        qint64 videoBytes = -1;
        for (const QVariantMap &entry : report.ofType(QStringLiteral("inbound-rtp"))) {
            if (entry.value(QStringLiteral("kind")) == QLatin1String("video"))
                videoBytes = entry.value(QStringLiteral("bytesReceived")).toLongLong();
        }
        QVERIFY(videoBytes >= reading.sample->bytesReceived);
        // Accepts any Mbps value, or a first word above 100: "350 kbps" passes, "48 kbps" does
        // not.
        QVERIFY2(reading.stats.bitrate.endsWith(QStringLiteral("Mbps"))
                     || reading.stats.bitrate.section(QLatin1Char(' '), 0, 0).toInt() > 100,
                 qPrintable(reading.stats.bitrate)); // a 720p picture, not the sound's few dozen kbps
        // Talking: RTCP on the sent audio measures the round trip.
        QTRY_VERIFY_WITH_TIMEOUT(session.read(std::nullopt).stats.roundTripTime != live::Unknown, mediaTimeout);

        // The administrator's voice reaches the agent.
        const auto agentAudio = [&] {
            return agentReport(session).value(QStringLiteral("audioPacketsReceived")).toInt();
        };
        // Two readings half a second apart: the count must be positive and then rise, so the audio
        // is still flowing.
        const int heard = agentAudio();
        QVERIFY2(heard > 0, "the agent received no talk audio");
        QTest::qWait(500);
        QVERIFY(agentAudio() > heard);

        // The data channel, both ways.
        QTRY_COMPARE_WITH_TIMEOUT(session.input->readyState(), QStringLiteral("open"), mediaTimeout);
        QVERIFY(session.input->sendText(QStringLiteral("key:A")));
        QTRY_COMPARE_WITH_TIMEOUT(session.echoes, QStringList{QStringLiteral("echo:key:A")}, mediaTimeout);

        // The agent closes its side: the console notices within about ten seconds.
        m_relay.send({{"type", "close"}});
        QTRY_VERIFY_WITH_TIMEOUT(session.console->connectionState() == QLatin1String("failed")
                                     || session.console->connectionState() == QLatin1String("closed"),
                                 12000);
        // The microphone is stopped and the console closed before the session goes out of scope.
        microphone->stop();
        session.console->close();
    }

    // An agent that narrows its answer to H.264 still sends the offer's first codec, VP8 (libwebrtc
    // picks what it sends from the offer): the console shows that picture rather than none.
    void decodesWhatItOfferedThoughTheAnswerLeftItOut()
    {
        Session session(m_relay);
        // An empty sendCodec gives the page only an answer codec.
        std::shared_ptr<rtc::MicrophoneTrack> microphone = startSession(session, QStringLiteral("H264"), QString());
        QVERIFY(microphone);
        QTRY_VERIFY_WITH_TIMEOUT(session.frames > 5, mediaTimeout);
        // Both the page's report and the console's own statistics must name VP8.
        QCOMPARE(agentReport(session).value(QStringLiteral("videoCodec")).toString().toUpper(), QStringLiteral("VP8"));
        QCOMPARE(session.read(std::nullopt).stats.codec.toUpper(), QStringLiteral("VP8"));
        m_relay.send({{"type", "close"}});
        microphone->stop();
        session.console->close();
    }

private:
    // Talk audio on, the offer sent, the answer applied, connected; nullptr after a failed check.
    std::shared_ptr<rtc::MicrophoneTrack> startSession(Session &session, const QString &answerCodec, const QString &sendCodec)
    {
        std::shared_ptr<rtc::MicrophoneTrack> microphone;
        startSessionInto(session, answerCodec, sendCodec, microphone);
        // QVERIFY and QCOMPARE return only from the function they sit in, so the checks live in
        // startSessionInto, and a failure is read back through QTest::currentTestFailed().
        return QTest::currentTestFailed() ? nullptr : microphone;
    }
    void startSessionInto(Session &session, const QString &answerCodec, const QString &sendCodec,
                     std::shared_ptr<rtc::MicrophoneTrack> &microphone)
    {
        QString error;
        microphone = QCoro::waitFor(rtc::openMicrophone(&error));
        QVERIFY2(microphone, qPrintable(error));
        // The microphone is attached to the SendRecv audio sender before the offer is created.
        QCOMPARE(QCoro::waitFor(session.talk->replaceTrack(microphone)), QString());
        const std::optional<rtc::SessionDescription> offer = QCoro::waitFor(session.console->createOffer(&error));
        QVERIFY2(offer, qPrintable(error));
        if (qEnvironmentVariableIsSet("KORVANE_BROWSER_LOG"))
            qInfo().noquote() << offer->sdp;
        QCOMPARE(QCoro::waitFor(session.console->setLocalDescription(*offer)), QString());
        // The offer is sent only after it has been applied locally; the answer comes back through
        // the relay's received signal into applyAnswer.
        m_relay.send({{"type", "offer"}, {"sdp", offer->sdp}, {"answerCodec", answerCodec}, {"sendCodec", sendCodec}});
        // answered is set only after setRemoteDescription finishes, so answerError is final when
        // it is compared.
        QTRY_VERIFY_WITH_TIMEOUT(session.answered, mediaTimeout);
        QCOMPARE(session.answerError, QString());
        QTRY_COMPARE_WITH_TIMEOUT(session.console->connectionState(), QStringLiteral("connected"), mediaTimeout);
    }

    // The agent's own statistics, fresh.
    QJsonObject agentReport(Session &session)
    {
        // Clearing first means an empty result signals no reply within five seconds; the wait's
        // result is ignored and the empty object is returned.
        session.agentStats = {};
        m_relay.send({{"type", "stats"}});
        (void)QTest::qWaitFor([&] { return !session.agentStats.isEmpty(); }, 5000);
        return session.agentStats;
    }

    // Members are destroyed in reverse order: m_browser first, then the profile directory, then
    // the relay.
    test::BrowserRelay m_relay;
    QTemporaryDir m_profile;
    QProcess m_browser;
};

QTEST_MAIN(TestBrowserAgent)
#include "tst_browser_agent.moc"
