#include "console/media-rtc/icecandidate.h"
#include "mediapair.h"

#include <QNetworkInterface>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>

#include <QCoro/QCoroTask>

using namespace korvane;

namespace {

demo::AgentPeerOptions agentOptions(const QString &codec = QStringLiteral("VP8"))
{
    demo::AgentPeerOptions options;
    options.workstationName = QStringLiteral("WS-TEST-01");
    options.display = {QStringLiteral("display-0"), 0, QStringLiteral("Main display"), 1920, 1080};
    options.codec = codec;
    options.maxWidth = 1280;
    options.maxHeight = 720;
    options.fps = 30;
    return options;
}

rtc::PeerConnectionConfig quietConfig()
{
    rtc::PeerConnectionConfig config;
    config.audioOutput = QStringLiteral("fakesink sync=false");
    return config;
}

QVariantMap inboundVideo(const rtc::StatsReport &report)
{
    const QList<QVariantMap> inbound = report.ofType(QStringLiteral("inbound-rtp"));
    for (const QVariantMap &entry : inbound) {
        if (entry.value(QStringLiteral("kind")) == QLatin1String("video"))
            return entry;
    }
    return {};
}

rtc::StatsReport statsOf(rtc::PeerConnection *pc)
{
    return QCoro::waitFor(pc->getStats());
}

constexpr int mediaTimeout = 15000;

} // namespace

class TestPeerConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The test must not run where packets could leave the machine.
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &iface : interfaces) {
            if (!iface.flags().testFlag(QNetworkInterface::IsLoopBack)
                && iface.flags().testFlag(QNetworkInterface::IsUp))
                QFAIL(qPrintable(QStringLiteral("not in a private network namespace: %1 is up").arg(iface.name())));
        }
    }

    void decodesTheAgentsDesktop_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::newRow("VP8") << QStringLiteral("VP8");
        QTest::newRow("H264") << QStringLiteral("H264");
        QTest::newRow("VP9") << QStringLiteral("VP9");
    }

    void decodesTheAgentsDesktop()
    {
        QFETCH(QString, codec);
        // The agent's sound shares the bundle with its picture, as a real agent's does.
        demo::AgentPeerOptions options = agentOptions(codec);
        options.sendAudio = true;
        MediaPair pair(options, quietConfig());
        QSignalSpy firstFrame(pair.console.get(), &rtc::PeerConnection::firstVideoFrame);
        QCOMPARE(QCoro::waitFor(pair.negotiate()), QString());

        QTRY_VERIFY_WITH_TIMEOUT(pair.framesShown > 5, mediaTimeout);
        QCOMPARE(firstFrame.count(), 1);
        QCOMPARE(pair.lastFrameSize, QSize(1280, 720));
        QCOMPARE(pair.sink.videoFrame().pixelFormat(), QVideoFrameFormat::Format_YUV420P);
        QVERIFY(pair.stream && pair.stream->hasVideo());
        // Both ends agreed on retransmissions for the video.
        QVERIFY2(pair.answerSdp.contains(QRegularExpression(QStringLiteral("a=rtcp-fb:\\d+ nack\\r?\\n"))),
                 qPrintable(pair.answerSdp));
        QVERIFY2(pair.answerSdp.contains(QStringLiteral(" rtx/90000")), qPrintable(pair.offerSdp + pair.answerSdp));
        QCOMPARE(pair.console->connectionState(), QStringLiteral("connected"));
        QVERIFY(pair.states.contains(QStringLiteral("connecting")));

        // Trickle went both ways, and the console's candidates carry the mid and fragment of its offer.
        QVERIFY(pair.agentCandidates > 0);
        QVERIFY(pair.candidateErrors.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!pair.consoleCandidates.isEmpty() && pair.consoleCandidates.last().isEmpty(),
                                 mediaTimeout);
        const QList<rtc::MediaSection> sections = rtc::mediaSections(pair.offerSdp);
        for (const QJsonObject &init : std::as_const(pair.consoleCandidates)) {
            if (init.isEmpty())
                continue;
            const int mline = init.value(QStringLiteral("sdpMLineIndex")).toInt();
            QVERIFY(init.value(QStringLiteral("candidate")).toString().startsWith(QStringLiteral("candidate:")));
            QCOMPARE(init.value(QStringLiteral("sdpMid")).toString(), sections.at(mline).mid);
            QCOMPARE(init.value(QStringLiteral("usernameFragment")).toString(), sections.at(mline).iceUfrag);
        }

        // The statistics use the standard names, and their counters grow.
        const rtc::StatsReport first = statsOf(pair.console.get());
        const QVariantMap video = inboundVideo(first);
        if (qEnvironmentVariableIsSet("KORVANE_DUMP_STATS")) {
            for (const QVariantMap &entry : first.entries)
                qInfo() << entry;
        }
        QVERIFY2(!video.isEmpty(), "no inbound video entry");
        for (const char *member : {"id", "timestamp", "framesDecoded", "frameWidth", "frameHeight", "bytesReceived",
                                   "packetsReceived", "packetsLost", "jitter", "codecId"})
            QVERIFY2(video.contains(QLatin1String(member)), member);
        QCOMPARE(video.value(QStringLiteral("frameWidth")).toInt(), 1280);
        QCOMPARE(video.value(QStringLiteral("frameHeight")).toInt(), 720);
        bool pairNominated = false;
        for (const QVariantMap &pairEntry : first.ofType(QStringLiteral("candidate-pair")))
            pairNominated |= pairEntry.value(QStringLiteral("nominated")).toBool()
                             && pairEntry.value(QStringLiteral("state")) == QLatin1String("succeeded");
        QVERIFY(pairNominated);
        for (const QVariantMap &local : first.ofType(QStringLiteral("local-candidate")))
            QVERIFY(local.value(QStringLiteral("id")).toString().contains(QStringLiteral("local")));
        bool codecNamed = false;
        for (const QVariantMap &entry : first.ofType(QStringLiteral("codec"))) {
            if (entry.value(QStringLiteral("id")) == video.value(QStringLiteral("codecId")))
                codecNamed = entry.value(QStringLiteral("mimeType")).toString().compare(
                                 QStringLiteral("video/") + codec, Qt::CaseInsensitive)
                             == 0;
        }
        QVERIFY2(codecNamed, "the inbound video's codec entry does not name the codec");
        // Exactly one video and one audio entry, each with its own codec; the audio is not "video".
        QTRY_VERIFY_WITH_TIMEOUT(pair.stream && pair.stream->hasAudio(), mediaTimeout);
        const auto kinds = [&pair] {
            QStringList kinds;
            const rtc::StatsReport report = statsOf(pair.console.get());
            for (const QVariantMap &entry : report.ofType(QStringLiteral("inbound-rtp"))) {
                QString mime;
                for (const QVariantMap &codecEntry : report.ofType(QStringLiteral("codec"))) {
                    if (codecEntry.value(QStringLiteral("id")) == entry.value(QStringLiteral("codecId")))
                        mime = codecEntry.value(QStringLiteral("mimeType")).toString().toLower();
                }
                kinds << entry.value(QStringLiteral("kind")).toString() + QLatin1Char(' ') + mime;
            }
            kinds.sort();
            return kinds;
        };
        QTRY_COMPARE_WITH_TIMEOUT(kinds(), (QStringList{QStringLiteral("audio audio/opus"),
                                                        QStringLiteral("video video/") + codec.toLower()}),
                                  mediaTimeout);

        const qulonglong frames = video.value(QStringLiteral("framesDecoded")).toULongLong();
        const qulonglong bytes = video.value(QStringLiteral("bytesReceived")).toULongLong();
        QTRY_VERIFY_WITH_TIMEOUT(pair.framesShown > 20, mediaTimeout);
        const QVariantMap later = inboundVideo(statsOf(pair.console.get()));
        QVERIFY(later.value(QStringLiteral("framesDecoded")).toULongLong() > frames);
        QVERIFY(later.value(QStringLiteral("bytesReceived")).toULongLong() > bytes);
        QVERIFY(later.value(QStringLiteral("timestamp")).toDouble()
                >= video.value(QStringLiteral("timestamp")).toDouble());
        QVERIFY(later.contains(QStringLiteral("framesPerSecond")));
    }

    void followsTheAgentsQualityAndKeyFrames()
    {
        MediaPair pair(agentOptions(), quietConfig());
        QCOMPARE(QCoro::waitFor(pair.negotiate()), QString());
        QTRY_COMPARE_WITH_TIMEOUT(pair.lastFrameSize, QSize(1280, 720), mediaTimeout);

        pair.agent->setQuality(320, 180, 15);
        QTRY_COMPARE_WITH_TIMEOUT(pair.lastFrameSize, QSize(320, 180), mediaTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(inboundVideo(statsOf(pair.console.get())).value(QStringLiteral("frameWidth")).toInt(),
                                  320, mediaTimeout);

        const int keyFrames = pair.agent->keyFramesEncoded();
        pair.agent->requestKeyFrame();
        QCOMPARE(pair.agent->keyFramesRequested(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(pair.agent->keyFramesEncoded() > keyFrames, mediaTimeout);
    }

    void aFrozenAgentStopsFrameProgress()
    {
        MediaPair pair(agentOptions(), quietConfig());
        QCOMPARE(QCoro::waitFor(pair.negotiate()), QString());
        QTRY_VERIFY_WITH_TIMEOUT(pair.framesShown > 5, mediaTimeout);

        const int keyFrames = pair.agent->keyFramesEncoded();
        pair.agent->setFrozen(true);
        // Let what is already in flight drain (late on a busy machine), then nothing more may arrive.
        const auto decoded = [&pair] {
            return inboundVideo(statsOf(pair.console.get())).value(QStringLiteral("framesDecoded")).toULongLong();
        };
        QTest::qWait(600);
        for (qulonglong seen = 0, rounds = 0; seen != decoded() && rounds < 20; ++rounds) {
            seen = decoded();
            QTest::qWait(400);
        }
        const qulonglong frozenAt = inboundVideo(statsOf(pair.console.get())).value(QStringLiteral("framesDecoded")).toULongLong();
        const int sentAt = pair.agent->framesSent();
        QTest::qWait(800);
        QCOMPARE(pair.agent->framesSent(), sentAt);
        QCOMPARE(inboundVideo(statsOf(pair.console.get())).value(QStringLiteral("framesDecoded")).toULongLong(), frozenAt);

        pair.agent->setFrozen(false);
        QTRY_VERIFY_WITH_TIMEOUT(
            inboundVideo(statsOf(pair.console.get())).value(QStringLiteral("framesDecoded")).toULongLong() > frozenAt + 10,
            mediaTimeout);
        // A sender that merely paused lost nothing: no packet counts as lost and the picture went on
        // from where it stopped, without dropping frames until a fresh key frame.
        QCOMPARE(inboundVideo(statsOf(pair.console.get())).value(QStringLiteral("packetsLost")).toLongLong(), 0);
        QCOMPARE(pair.agent->keyFramesEncoded(), keyFrames);
    }

    void inputChannelCarriesMessages()
    {
        MediaPair pair(agentOptions(), quietConfig());
        QVERIFY(pair.input);
        QCOMPARE(pair.input->label(), QStringLiteral("input"));
        QCOMPARE(pair.input->readyState(), QStringLiteral("connecting"));
        QVERIFY(!pair.input->sendText(QStringLiteral("too early")));
        QSignalSpy opened(pair.input, &rtc::DataChannel::opened);
        QCOMPARE(QCoro::waitFor(pair.negotiate()), QString());
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, mediaTimeout);
        QCOMPARE(pair.input->readyState(), QStringLiteral("open"));

        const QString move = QStringLiteral(R"({"type":"pointer","x":0.25,"y":0.5})");
        QVERIFY(pair.input->sendText(move));
        QVERIFY(pair.input->send(QByteArrayLiteral("key:A")));
        QTRY_COMPARE_WITH_TIMEOUT(pair.agent->inputMessagesReceived(), 2, mediaTimeout);
        QCOMPARE(pair.agent->lastInputMessage(), QStringLiteral("key:A"));
    }

    void talksAndListensWithAMicrophone()
    {
        rtc::setMicrophoneSource(QStringLiteral("audiotestsrc is-live=true wave=sine freq=440"));
        QString error;
        std::shared_ptr<rtc::MicrophoneTrack> microphone = QCoro::waitFor(rtc::openMicrophone(&error));
        QVERIFY2(microphone, qPrintable(error));
        QVERIFY(microphone->isLive());

        demo::AgentPeerOptions options = agentOptions();
        options.sendAudio = true;
        MediaPair pair(options, quietConfig(), rtc::TransceiverDirection::SendRecv);
        QVERIFY(pair.audioSender);
        QCOMPARE(QCoro::waitFor(pair.audioSender->replaceTrack(microphone)), QString());
        QCOMPARE(pair.audioSender->track(), microphone);
        QVERIFY(pair.offerSdp.isEmpty());
        QCOMPARE(QCoro::waitFor(pair.negotiate()), QString());
        QVERIFY(pair.offerSdp.contains(QStringLiteral("a=sendrecv")));

        // The administrator's voice reaches the agent; the agent's sound arrives as an audio track.
        QTRY_VERIFY_WITH_TIMEOUT(pair.agent->audioBuffersReceived() > 10, mediaTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(pair.stream && pair.stream->hasAudio(), mediaTimeout);
        QVERIFY(!pair.stream->audioPlaybackBlocked());
        pair.stream->setAudioMuted(true);
        QVERIFY(pair.stream->audioMuted());

        // Taking the track off stops the voice; a stopped microphone cannot be put back.
        QCOMPARE(QCoro::waitFor(pair.audioSender->replaceTrack(nullptr)), QString());
        QTest::qWait(300);
        const int received = pair.agent->audioBuffersReceived();
        QTest::qWait(500);
        QCOMPARE(pair.agent->audioBuffersReceived(), received);
        microphone->stop();
        QVERIFY(!QCoro::waitFor(pair.audioSender->replaceTrack(microphone)).isEmpty());
    }

    void aMicrophoneThatCannotOpenSaysWhy_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("unknown element") << QStringLiteral("korvanenosuchsource");
        QTest::newRow("source that cannot open") << QStringLiteral("filesrc location=/nonexistent/korvane-microphone");
    }

    void aMicrophoneThatCannotOpenSaysWhy()
    {
        QFETCH(QString, source);
        rtc::setMicrophoneSource(source);
        QString error;
        QVERIFY(!QCoro::waitFor(rtc::openMicrophone(&error)));
        QVERIFY(!error.isEmpty());
    }

    void anOutputThatCannotOpenLeavesVideoPlaying()
    {
        rtc::PeerConnectionConfig config;
        config.audioOutput = QStringLiteral("filesink location=/nonexistent/korvane-audio-output");
        demo::AgentPeerOptions options = agentOptions();
        options.sendAudio = true;
        MediaPair pair(options, config);
        QCOMPARE(QCoro::waitFor(pair.negotiate()), QString());
        QTRY_VERIFY_WITH_TIMEOUT(pair.stream && pair.stream->hasAudio(), mediaTimeout);
        QVERIFY(pair.stream->audioPlaybackBlocked());
        const int shown = pair.framesShown;
        QTRY_VERIFY_WITH_TIMEOUT(pair.framesShown > shown + 10, mediaTimeout);
    }

    void closingMidNegotiationIsClean()
    {
        // Deleted while the offer is being made: the awaiting caller gets an error, nothing crashes.
        {
            auto pc = rtc::createPeerConnection(quietConfig());
            pc->addTransceiver(rtc::MediaKind::Video, rtc::TransceiverDirection::RecvOnly);
            pc->createDataChannel(QStringLiteral("input"));
            QString error;
            auto offer = pc->createOffer(&error);
            pc.reset();
            QVERIFY(!QCoro::waitFor(std::move(offer)));
            QVERIFY(!error.isEmpty());
        }
        // Closed the moment the agent's answer arrives: the negotiation reports it, no signal follows.
        {
            MediaPair pair(agentOptions(), quietConfig());
            int signalsAfterClose = 0;
            QObject::connect(pair.agent.get(), &demo::AgentPeer::answerReady, pair.console.get(), [&] {
                pair.console->close();
                QObject::connect(pair.console.get(), &rtc::PeerConnection::iceCandidate, [&] { ++signalsAfterClose; });
                QObject::connect(pair.console.get(), &rtc::PeerConnection::connectionStateChanged,
                                 [&] { ++signalsAfterClose; });
                QObject::connect(pair.console.get(), &rtc::PeerConnection::remoteStream, [&] { ++signalsAfterClose; });
            });
            QCOMPARE(QCoro::waitFor(pair.negotiate()), QStringLiteral("remote: The connection is closed"));
            QCOMPARE(pair.console->connectionState(), QStringLiteral("closed"));
            QCOMPARE(QCoro::waitFor(pair.console->addIceCandidate({})), QStringLiteral("The connection is closed"));
            QTest::qWait(500);
            QCOMPARE(signalsAfterClose, 0);
            QSignalSpy ended(pair.agent.get(), &demo::AgentPeer::ended);
            pair.agent->stop();
            QCOMPARE(ended.count(), 1);
        }
        // Deleted while media flows.
        {
            MediaPair pair(agentOptions(), quietConfig());
            QCOMPARE(QCoro::waitFor(pair.negotiate()), QString());
            QTRY_VERIFY_WITH_TIMEOUT(pair.framesShown > 0, mediaTimeout);
            pair.console.reset();
            const int shown = pair.framesShown;
            QTest::qWait(300);
            QCOMPARE(pair.framesShown, shown);
        }
    }

    // An agent that goes away is noticed within about ten seconds, whether it closed its side or
    // simply vanished: the connection reads "failed" or "closed".
    void aVanishedAgentEndsTheConnection()
    {
        MediaPair pair(agentOptions(), quietConfig());
        QCOMPARE(QCoro::waitFor(pair.negotiate()), QString());
        QTRY_VERIFY_WITH_TIMEOUT(pair.framesShown > 5, mediaTimeout);
        QCOMPARE(pair.console->connectionState(), QStringLiteral("connected"));
        pair.agent->stop();
        QTRY_VERIFY_WITH_TIMEOUT(pair.console->connectionState() == QLatin1String("failed")
                                     || pair.console->connectionState() == QLatin1String("closed"),
                                 12000);
        // Nothing flips it back.
        QTest::qWait(1500);
        QVERIFY(pair.console->connectionState() != QLatin1String("connected"));
    }

    void aWithheldAnswerNeverComes()
    {
        MediaPair pair(agentOptions(), quietConfig());
        pair.agent->setAnswerWithheld(true);
        QSignalSpy answers(pair.agent.get(), &demo::AgentPeer::answerReady);
        auto task = pair.negotiate();
        QTRY_VERIFY_WITH_TIMEOUT(!pair.offerSdp.isEmpty(), mediaTimeout);
        QTest::qWait(1000);
        QCOMPARE(answers.count(), 0);
        QCOMPARE(pair.agent->framesSent(), 0);
        pair.console->close();
    }
};

QTEST_MAIN(TestPeerConnection)
#include "tst_peerconnection.moc"
