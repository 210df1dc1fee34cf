#include "console/media-rtc/icecandidate.h"
#include "console/media-rtc/sdpretransmission.h"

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
};

QTEST_GUILESS_MAIN(TestSdp)
#include "tst_sdp.moc"
