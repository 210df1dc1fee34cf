#include "console/media-rtc/icecandidate.h"
#include "console/media-rtc/iceservers.h"
#include "console/media-rtc/inboundstats.h"
#include "console/media-rtc/sdpreceivecodecs.h"
#include "console/media-rtc/sdpretransmission.h"
#include "console/media-rtc/sdpsenttrack.h"

#include <QRegularExpression>

#include <QTest>

using namespace korvane::rtc;

namespace {

// Two bundled sections with their own fragments, a data section inheriting the session's fragment.
const QString sdp = QStringLiteral(
    "v=0\r\n"
    "o=- 1 0 IN IP4 0.0.0.0\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=ice-ufrag:sessionFrag\r\n"
    "a=group:BUNDLE video0 audio1 application2\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
    "a=ice-ufrag:videoFrag\r\n"
    "a=mid:video0\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
    "a=mid:audio1\r\n"
    "a=ice-ufrag:audioFrag\r\n"
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
    "a=mid:application2\r\n");

// What a browser-grade agent answers: video (VP8 with RTX) and audio on one bundle, SSRCs announced.
const QString bundledAnswer = QStringLiteral(
    "v=0\r\n"
    "a=group:BUNDLE 0 1\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\n"
    "a=rtpmap:96 VP8/90000\r\n"
    "a=rtpmap:97 rtx/90000\r\n"
    "a=mid:0\r\n"
    "a=ssrc-group:FID 1111 2222\r\n"
    "a=ssrc:1111 cname:agent\r\n"
    "a=ssrc:2222 cname:agent\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
    "a=mid:1\r\n"
    "a=rtpmap:111 opus/48000/2\r\n"
    "a=ssrc:3333 cname:agent\r\n");

QVariantMap inbound(quint32 ssrc, qlonglong bytes)
{
    // As webrtcbin labels them: every SSRC "video", with the first section's codec.
    return {{"type", "inbound-rtp"}, {"id", QStringLiteral("in-%1").arg(ssrc)}, {"ssrc", ssrc},
            {"kind", "video"}, {"codecId", "codec-stats-src_0"}, {"bytesReceived", bytes}};
}

const QString hostCandidate = QStringLiteral("candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host");

} // namespace

class TestSdp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillsFromTheSdp_data()
    {
        QTest::addColumn<int>("mline");
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("sdp");
        QTest::addColumn<QString>("mid");       // "" = left out
        QTest::addColumn<QString>("fragment");  // "" = left out

        QTest::newRow("section's own fragment") << 0 << hostCandidate << sdp << "video0" << "videoFrag";
        QTest::newRow("fragment after the mid") << 1 << hostCandidate << sdp << "audio1" << "audioFrag";
        QTest::newRow("session fragment inherited") << 2 << hostCandidate << sdp << "application2"
                                                    << "sessionFrag";
        QTest::newRow("a= prefix dropped") << 0 << QString(QStringLiteral("a=") + hostCandidate) << sdp << "video0"
                                           << "videoFrag";
        QTest::newRow("m-line beyond the SDP") << 3 << hostCandidate << sdp << "" << "";
        QTest::newRow("no SDP yet") << 0 << hostCandidate << QString() << "" << "";
        QTest::newRow("bare line endings") << 1 << hostCandidate << QString(sdp).remove(QLatin1Char('\r'))
                                           << "audio1" << "audioFrag";
    }

    void fillsFromTheSdp()
    {
        QFETCH(int, mline);
        QFETCH(QString, candidate);
        QFETCH(QString, sdp);
        QFETCH(QString, mid);
        QFETCH(QString, fragment);

        const QJsonObject init = candidateInit(mline, candidate, sdp);
        QCOMPARE(init.value(QStringLiteral("candidate")).toString(), hostCandidate);
        QCOMPARE(init.value(QStringLiteral("sdpMLineIndex")).toInt(-1), mline);
        QCOMPARE(init.contains(QStringLiteral("sdpMid")), !mid.isEmpty());
        QCOMPARE(init.value(QStringLiteral("sdpMid")).toString(), mid);
        QCOMPARE(init.contains(QStringLiteral("usernameFragment")), !fragment.isEmpty());
        QCOMPARE(init.value(QStringLiteral("usernameFragment")).toString(), fragment);
    }

    void findsTheMLineOfARemoteCandidate_data()
    {
        QTest::addColumn<QJsonObject>("init");
        QTest::addColumn<int>("mline");

        QTest::newRow("index wins") << QJsonObject{{"sdpMLineIndex", 1}, {"sdpMid", "video0"}} << 1;
        QTest::newRow("mid only") << QJsonObject{{"sdpMid", "application2"}} << 2;
        QTest::newRow("null index falls back to mid")
            << QJsonObject{{"sdpMLineIndex", QJsonValue::Null}, {"sdpMid", "audio1"}} << 1;
        QTest::newRow("unknown mid") << QJsonObject{{"sdpMid", "nope"}} << -1;
        QTest::newRow("index out of range") << QJsonObject{{"sdpMLineIndex", 7}} << -1;
        QTest::newRow("negative index") << QJsonObject{{"sdpMLineIndex", -1}} << -1;
        QTest::newRow("neither") << QJsonObject{{"candidate", hostCandidate}} << -1;
    }

    void findsTheMLineOfARemoteCandidate()
    {
        QFETCH(QJsonObject, init);
        QFETCH(int, mline);
        QCOMPARE(candidateMLineIndex(init, sdp), mline);
    }

    void iceServerUrls_data()
    {
        QTest::addColumn<QString>("urls");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("stun");
        QTest::addColumn<QStringList>("turn");
        QTest::addColumn<QStringList>("unused");

        QTest::newRow("stun with port") << "stun:stun.example.org:19302" << "" << "" << "stun://stun.example.org:19302"
                                        << QStringList() << QStringList();
        QTest::newRow("stun default port") << "stun:192.0.2.1" << "" << "" << "stun://192.0.2.1:3478" << QStringList()
                                           << QStringList();
        QTest::newRow("turn over tcp keeps its transport")
            << "turn:relay.example.org:443?transport=tcp" << "u" << "p" << ""
            << QStringList{"turn://u:p@relay.example.org:443?transport=tcp"} << QStringList();
        QTest::newRow("every url of an entry")
            << "stun:a.example.org:3478 turn:relay.example.org:3478?transport=udp turns:relay.example.org:5349?transport=tcp"
            << "u" << "p" << "stun://a.example.org:3478"
            << QStringList{"turn://u:p@relay.example.org:3478?transport=udp",
                           "turns://u:p@relay.example.org:5349?transport=tcp"}
            << QStringList();
        QTest::newRow("turns default port") << "turns:relay.example.org" << "u" << "p" << ""
                                            << QStringList{"turns://u:p@relay.example.org:5349"} << QStringList();
        QTest::newRow("credentials are percent-encoded")
            << "turn:relay.example.org:3478" << "user@org" << "p:a/ss" << ""
            << QStringList{"turn://user%40org:p%3Aa%2Fss@relay.example.org:3478"} << QStringList();
        QTest::newRow("turn without credentials") << "turn:relay.example.org:3478" << "" << "" << ""
                                                  << QStringList{"turn://relay.example.org:3478"} << QStringList();
        QTest::newRow("ipv6") << "stun:[2001:db8::1]:3478" << "" << "" << "stun://[2001:db8::1]:3478" << QStringList()
                              << QStringList();
        QTest::newRow("second stun is left out") << "stun:a.example.org stun:b.example.org" << "" << ""
                                                 << "stun://a.example.org:3478" << QStringList()
                                                 << QStringList{"stun:b.example.org"};
        QTest::newRow("unusable urls")
            << "stuns:a.example.org http://x.example.org turn:relay.example.org:99999 turn:relay.example.org?transport=sctp"
            << "u" << "p" << "" << QStringList()
            << QStringList{"stuns:a.example.org", "http://x.example.org", "turn:relay.example.org:99999",
                           "turn:relay.example.org?transport=sctp"};
    }

    void iceServerUrls()
    {
        QFETCH(QString, urls);
        QFETCH(QString, username);
        QFETCH(QString, credential);
        const IceTransportSettings settings = iceTransportSettings({IceServer{urls, username, credential}});
        QTEST(settings.stunServer, "stun");
        QTEST(settings.turnServers, "turn");
        QTEST(settings.unused, "unused");
    }

    void readsNegotiatedPayloads()
    {
        const QList<NegotiatedPayload> payloads = negotiatedPayloads(bundledAnswer);
        QCOMPARE(payloads.size(), 3);
        QCOMPARE(payloads.at(0).kind, QStringLiteral("video"));
        QCOMPARE(payloads.at(0).mid, QStringLiteral("0"));
        QCOMPARE(payloads.at(0).encodingName, QStringLiteral("VP8"));
        QCOMPARE(payloads.at(0).clockRate, 90000);
        // The audio section's mid comes before its rtpmap, the video's after: both are found.
        QCOMPARE(payloads.at(2).payloadType, 111);
        QCOMPARE(payloads.at(2).kind, QStringLiteral("audio"));
        QCOMPARE(payloads.at(2).mid, QStringLiteral("1"));
        QCOMPARE(payloads.at(2).channels, 2);
        const QHash<quint32, QString> ssrcs = announcedSsrcs(bundledAnswer);
        QCOMPARE(ssrcs.value(1111), QStringLiteral("0"));
        QCOMPARE(ssrcs.value(2222), QStringLiteral("0"));
        QCOMPARE(ssrcs.value(3333), QStringLiteral("1"));
    }

    // Each received stream gets the kind, mid and codec of what it carries, whichever order the report
    // lists them in, from the packets' payload type or, before the first packet, the announced SSRC.
    void labelsInboundStreamsByKind_data()
    {
        QTest::addColumn<QList<quint32>>("order");
        QTest::addColumn<bool>("probed");
        QTest::addColumn<bool>("announced");
        QTest::newRow("audio before video, probed") << QList<quint32>{3333, 1111} << true << false;
        QTest::newRow("audio after video, probed") << QList<quint32>{1111, 3333} << true << false;
        QTest::newRow("audio before video, announced") << QList<quint32>{3333, 1111} << false << true;
        QTest::newRow("audio after video, both") << QList<quint32>{1111, 3333} << true << true;
    }

    void labelsInboundStreamsByKind()
    {
        QFETCH(QList<quint32>, order);
        QFETCH(bool, probed);
        QFETCH(bool, announced);
        ReceivedStreams streams;
        streams.payloads = negotiatedPayloads(bundledAnswer);
        if (probed)
            streams.payloadTypeOfSsrc = {{1111, 96}, {3333, 111}};
        if (announced)
            streams.midOfSsrc = announcedSsrcs(bundledAnswer);
        QList<QVariantMap> entries;
        for (quint32 ssrc : order)
            entries << inbound(ssrc, ssrc == 1111 ? 130000 : 19000);
        labelInboundStreams(entries, streams);

        QHash<QString, QVariantMap> codecs;
        for (const QVariantMap &entry : std::as_const(entries)) {
            if (entry.value("type") == QLatin1String("codec"))
                codecs.insert(entry.value("id").toString(), entry);
        }
        QCOMPARE(codecs.size(), 2);
        for (const QVariantMap &entry : std::as_const(entries)) {
            if (entry.value("type") != QLatin1String("inbound-rtp"))
                continue;
            const bool video = entry.value("ssrc").toUInt() == 1111;
            QCOMPARE(entry.value("kind").toString(), video ? QStringLiteral("video") : QStringLiteral("audio"));
            QCOMPARE(entry.value("mid").toString(), video ? QStringLiteral("0") : QStringLiteral("1"));
            const QVariantMap codec = codecs.value(entry.value("codecId").toString());
            QCOMPARE(codec.value("mimeType").toString(), video ? QStringLiteral("video/VP8") : QStringLiteral("audio/opus"));
            QCOMPARE(codec.value("payloadType").toInt(), video ? 96 : 111);
            QCOMPARE(codec.value("clockRate").toInt(), video ? 90000 : 48000);
        }
    }

    // The retransmission stream (announced in an FID group, or seen carrying the rtx payload type) is
    // no second video entry that could be taken for the picture.
    void retransmissionIsNoStreamOfItsOwn()
    {
        for (const bool announced : {true, false}) {
            ReceivedStreams streams;
            streams.payloads = negotiatedPayloads(bundledAnswer);
            streams.payloadTypeOfSsrc = {{1111, 96}};
            if (announced)
                streams.repairSsrcs = repairSsrcs(bundledAnswer);
            else
                streams.payloadTypeOfSsrc.insert(2222, 97);
            QList<QVariantMap> entries{inbound(1111, 130000), inbound(2222, 500)};
            labelInboundStreams(entries, streams);
            QCOMPARE(entries.size(), 2); // the video entry and its codec
            QCOMPARE(entries.first().value("ssrc").toUInt(), 1111u);
        }
        QCOMPARE(repairSsrcs(bundledAnswer), QSet<quint32>{2222});
    }

    void anUnplacedStreamLosesItsGuessedKind()
    {
        ReceivedStreams streams;
        streams.payloads = negotiatedPayloads(bundledAnswer);
        streams.payloadTypeOfSsrc = {{4444, 45}}; // a payload type nobody negotiated
        QList<QVariantMap> entries{inbound(4444, 1000), inbound(5555, 1000)};
        labelInboundStreams(entries, streams);
        QCOMPARE(entries.size(), 2); // no codec entry
        for (const QVariantMap &entry : std::as_const(entries)) {
            QVERIFY(!entry.contains("kind"));
            QVERIFY(!entry.contains("codecId"));
        }
    }

    // The sent track is announced in the sending audio section only, once, with its SSRC and msid.
    void announcesTheSentTrack()
    {
        const QString offer = QStringLiteral("v=0\r\n"
                                             "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n"
                                             "a=mid:video0\r\n"
                                             "a=recvonly\r\n"
                                             "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
                                             "a=mid:audio1\r\n"
                                             "a=sendrecv\r\n"
                                             "a=rtpmap:111 OPUS/48000/2\r\n"
                                             "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
                                             "a=mid:application2\r\n");
        const SentTrack track{QStringLiteral("audio"), 4242, QStringLiteral("cn"), QStringLiteral("s"),
                              QStringLiteral("t")};
        const QString completed = withSentTrack(offer, track);
        QVERIFY(completed.contains(QStringLiteral("a=rtpmap:111 OPUS/48000/2\r\na=msid:s t\r\n"
                                                  "a=ssrc:4242 cname:cn\r\na=ssrc:4242 msid:s t\r\n"
                                                  "m=application")));
        QCOMPARE(completed.count(QStringLiteral("a=ssrc:")), 2);
        QVERIFY(completed.endsWith(QStringLiteral("a=mid:application2\r\n")));
        QCOMPARE(withSentTrack(completed, track), completed); // already announced: unchanged
        // A receive-only audio section sends nothing to announce.
        QString receiveOnly = offer;
        receiveOnly.replace(QStringLiteral("a=sendrecv"), QStringLiteral("a=recvonly"));
        QCOMPARE(withSentTrack(receiveOnly, track), receiveOnly);
    }

    void everyVideoCodecGetsRetransmission()
    {
        const QString offer = QStringLiteral(
            "v=0\r\n"
            "m=video 9 UDP/TLS/RTP/SAVPF 96 98 102 97\r\n"
            "a=mid:video0\r\n"
            "a=rtpmap:96 VP8/90000\r\n"
            "a=rtcp-fb:96 nack\r\n"
            "a=rtpmap:98 VP9/90000\r\n"
            "a=rtpmap:102 H264/90000\r\n"
            "a=fmtp:102 packetization-mode=1\r\n"
            "a=rtpmap:97 rtx/90000\r\n"
            "a=fmtp:97 apt=96\r\n"
            "a=sendrecv\r\n"
            "m=audio 9 UDP/TLS/RTP/SAVPF 111 99\r\n"
            "a=rtpmap:111 OPUS/48000/2\r\n"
            "a=rtpmap:99 CN/8000\r\n");
        const QString completed = withRetransmissionForEveryVideoCodec(offer);

        // VP9 and H.264 gain an RTX payload each, on numbers nothing else uses (96-99 and 102 are taken).
        QVERIFY(completed.contains(QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 96 98 102 97 100 101\r\n")));
        QVERIFY(completed.contains(QStringLiteral("a=rtpmap:100 rtx/90000\r\na=fmtp:100 apt=98\r\n")));
        QVERIFY(completed.contains(QStringLiteral("a=rtpmap:101 rtx/90000\r\na=fmtp:101 apt=102\r\n")));
        // Inside the video section, before its direction; the audio section and line endings untouched.
        QVERIFY(completed.indexOf(QStringLiteral("apt=102")) < completed.indexOf(QStringLiteral("a=sendrecv")));
        QVERIFY(completed.endsWith(QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111 99\r\na=rtpmap:111 OPUS/48000/2\r\n"
                                                  "a=rtpmap:99 CN/8000\r\n")));
        QCOMPARE(completed.count(QRegularExpression(QStringLiteral("[^\r]\n"))), 0);

        // Already complete: unchanged.
        QCOMPARE(withRetransmissionForEveryVideoCodec(completed), completed);
    }

    // A libwebrtc answerer sends with the offer's codecs even where its answer names fewer: what the
    // console offered to receive stays in the answer webrtcbin reads.
    void answerKeepsWhatWasOfferedToReceive_data()
    {
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected"); // empty: unchanged

        const QString offer = QStringLiteral(
            "v=0\r\n"
            "a=group:BUNDLE video0 audio1\r\n"
            "m=video 9 UDP/TLS/RTP/SAVPF 96 98 102 97 99 100\r\n"
            "a=recvonly\r\n"
            "a=rtpmap:96 VP8/90000\r\n"
            "a=rtcp-fb:96 nack pli\r\n"
            "a=rtpmap:98 VP9/90000\r\n"
            "a=rtpmap:102 H264/90000\r\n"
            "a=fmtp:102 packetization-mode=1;profile-level-id=42e01f\r\n"
            "a=rtpmap:97 rtx/90000\r\n"
            "a=fmtp:97 apt=96\r\n"
            "a=rtpmap:99 rtx/90000\r\n"
            "a=fmtp:99 apt=98\r\n"
            "a=rtpmap:100 rtx/90000\r\n"
            "a=fmtp:100 apt=102\r\n"
            "a=mid:video0\r\n"
            "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\n"
            "a=sendrecv\r\n"
            "a=rtpmap:111 OPUS/48000/2\r\n"
            "a=mid:audio1\r\n");
        // The agent narrowed its answer to H.264 (and its retransmission).
        const QString answer = QStringLiteral(
            "v=0\r\n"
            "a=group:BUNDLE video0 audio1\r\n"
            "m=video 9 UDP/TLS/RTP/SAVPF 102 100\r\n"
            "a=mid:video0\r\n"
            "a=sendonly\r\n"
            "a=rtpmap:102 H264/90000\r\n"
            "a=rtcp-fb:102 nack pli\r\n"
            "a=fmtp:102 packetization-mode=1;profile-level-id=42e01f\r\n"
            "a=rtpmap:100 rtx/90000\r\n"
            "a=fmtp:100 apt=102\r\n"
            "a=ssrc-group:FID 1111 2222\r\n"
            "a=ssrc:1111 cname:agent\r\n"
            "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
            "a=mid:audio1\r\n"
            "a=sendrecv\r\n"
            "a=rtpmap:111 opus/48000/2\r\n");
        const QString completed = QStringLiteral(
            "v=0\r\n"
            "a=group:BUNDLE video0 audio1\r\n"
            "m=video 9 UDP/TLS/RTP/SAVPF 102 100 96 98 97 99\r\n"
            "a=mid:video0\r\n"
            "a=sendonly\r\n"
            "a=rtpmap:102 H264/90000\r\n"
            "a=rtcp-fb:102 nack pli\r\n"
            "a=fmtp:102 packetization-mode=1;profile-level-id=42e01f\r\n"
            "a=rtpmap:100 rtx/90000\r\n"
            "a=fmtp:100 apt=102\r\n"
            "a=rtpmap:96 VP8/90000\r\n"
            "a=rtcp-fb:96 nack pli\r\n"
            "a=rtpmap:98 VP9/90000\r\n"
            "a=rtpmap:97 rtx/90000\r\n"
            "a=fmtp:97 apt=96\r\n"
            "a=rtpmap:99 rtx/90000\r\n"
            "a=fmtp:99 apt=98\r\n"
            "a=ssrc-group:FID 1111 2222\r\n"
            "a=ssrc:1111 cname:agent\r\n"
            "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
            "a=mid:audio1\r\n"
            "a=sendrecv\r\n"
            "a=rtpmap:111 opus/48000/2\r\n");
        QTest::newRow("narrowed answer gains the offered codecs") << offer << answer << completed;
        QString lf = completed;
        QTest::newRow("line feeds only") << QString(offer).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                         << QString(answer).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                         << lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QTest::newRow("complete answer") << offer << completed << QString();
        QTest::newRow("rejected section") << offer << QString(answer).replace(QStringLiteral("m=video 9"), QStringLiteral("m=video 0"))
                                          << QString();
        QTest::newRow("inactive section") << offer << QString(answer).replace(QStringLiteral("a=sendonly"), QStringLiteral("a=inactive"))
                                          << QString();
        // Where the console sends too, the answer's codecs decide what it sends: left alone.
        QTest::newRow("sending section") << QString(offer).replace(QStringLiteral("a=recvonly"), QStringLiteral("a=sendrecv"))
                                         << answer << QString();
        // A retransmission payload whose codec is not offered would repair nothing.
        QString orphan = offer;
        orphan.replace(QStringLiteral("96 98 102 97 99 100"), QStringLiteral("102 97 100"));
        QTest::newRow("retransmission without its codec") << orphan << answer << QString();
        QTest::newRow("sections of other kinds") << QString(offer).replace(QStringLiteral("m=video"), QStringLiteral("m=text"))
                                                 << QString(answer).replace(QStringLiteral("m=video"), QStringLiteral("m=text"))
                                                 << QString();
    }

    void answerKeepsWhatWasOfferedToReceive()
    {
        QFETCH(QString, offer);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        const QString completed = withOfferedReceiveCodecs(answer, offer);
        QCOMPARE(completed, expected.isEmpty() ? answer : expected);
        QCOMPARE(withOfferedReceiveCodecs(completed, offer), completed); // applying twice changes nothing more
    }
};

QTEST_GUILESS_MAIN(TestSdp)
#include "tst_sdp.moc"
