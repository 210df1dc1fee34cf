// A connection that stands but never brings a decodable picture, end to end: the console's real peer
// connection and tile driver against the demo server's agent over loopback, inside a private network
// namespace. The agent either sends sound but no picture, or its picture under a payload type the
// console never offered; either way the tile ends as a lost connection when the 30-second timeout,
// which runs until the first decoded frame, expires. The timeout runs on the test's own clock.

#include "console/live/tilestreamdriver.h"
#include "console/live/viewingapi.h"
#include "console/net/monitorhub.h"
#include "demo/rtc/agentpeer.h"
#include "demo/viewing/viewingservice.h"
#include "tests/integration/demofixture.h"
#include "tests/live/manualtime.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

using namespace korvane;

namespace {

// The demo's agent with its picture sent under a payload type the offer never listed.
class StrayCodecPeer : public demo::ViewingPeer
{
public:
    // The last one made, for the test to watch it send.
    static inline QPointer<demo::AgentPeer> last;

    explicit StrayCodecPeer(const demo::ViewingPeerOptions &options)
    {
        demo::AgentPeerOptions agent;
        agent.workstationName = options.workstationName;
        agent.display = demo::AgentDisplay{options.display.id, options.display.displayIndex,
                                           options.display.friendlyName, 1280, 720};
        agent.sendAudio = options.sendAudio;
        agent.videoOutsideOffer = true;
        m_agent = new demo::AgentPeer(agent, this);
        last = m_agent;
        connect(m_agent, &demo::AgentPeer::answerReady, this, &ViewingPeer::answerReady);
        connect(m_agent, &demo::AgentPeer::localCandidate, this, &ViewingPeer::localCandidate);
        connect(m_agent, &demo::AgentPeer::failed, this, &ViewingPeer::failed);
        connect(m_agent, &demo::AgentPeer::ended, this, &ViewingPeer::ended);
    }
    void handleOffer(const QString &sdp) override { m_agent->handleOffer(sdp); }
    void addRemoteCandidate(const QString &candidate) override { m_agent->addRemoteCandidate(candidate); }
    void setQuality(int maxWidth, int maxHeight, int fps) override { m_agent->setQuality(maxWidth, maxHeight, fps); }
    void requestKeyFrame() override { m_agent->requestKeyFrame(); }
    void setFrozen(bool frozen) override { m_agent->setFrozen(frozen); }
    void setAnswerWithheld(bool withheld) override { m_agent->setAnswerWithheld(withheld); }
    void stop() override { m_agent->stop(); }

private:
    demo::AgentPeer *m_agent = nullptr;
};

struct Frames
{
    QVideoSink sink;
    int count = 0;
    Frames()
    {
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [this](const QVideoFrame &frame) {
            if (frame.isValid())
                ++count;
        });
    }
};

// The bytes of every stream received so far, whatever it was read as.
qlonglong bytesReceived(rtc::PeerConnection *peer)
{
    qlonglong bytes = 0;
    for (const QVariantMap &entry : QCoro::waitFor(peer->getStats()).ofType(QStringLiteral("inbound-rtp")))
        bytes += entry.value(QStringLiteral("bytesReceived")).toLongLong();
    return bytes;
}

} // namespace

class TestNoPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.*.debug=false\nkorvane.*.info=false"));
    }

    void connectedWithoutAPictureIsLostAt30Seconds_data()
    {
        QTest::addColumn<bool>("strayCodec");
        QTest::addColumn<bool>("sound");
        QTest::newRow("sound but no picture") << false << true;
        QTest::newRow("picture in a codec never offered") << true << false;
    }

    void connectedWithoutAPictureIsLostAt30Seconds()
    {
        QFETCH(bool, strayCodec);
        QFETCH(bool, sound);
        test::DemoFixture demo;
        std::unique_ptr<ApiClient> api = demo.client();
        QVERIFY(test::DemoFixture::signIn(*api, demo.settings.administrator));
        MonitorHub hub(api.get());
        test::ManualTime time;
        demo::ViewingService &viewing = demo.server->viewing();
        QString vm;
        for (qsizetype i = 0; i < demo.server->estate().size(); ++i) {
            if (demo.server->estate().at(i).name == QLatin1String("KT-OPS-01"))
                vm = demo.server->estate().at(i).id;
        }
        QVERIFY(!vm.isEmpty());
        demo::ViewingConsents consents;
        consents.audio = sound;
        viewing.setConsents(vm, consents);
        if (strayCodec) {
            viewing.setPeerFactory([](const demo::ViewingPeerOptions &options) -> std::unique_ptr<demo::ViewingPeer> {
                return std::make_unique<StrayCodecPeer>(options);
            });
        } else {
            viewing.setVideoFrozen(vm, true); // the capture never delivers a frame
        }

        live::MediaEnvironment environment = live::MediaEnvironment::forHub(&hub);
        environment.createPeer = [](const rtc::PeerConnectionConfig &config) {
            rtc::PeerConnectionConfig silent = config;
            silent.audioOutput = QStringLiteral("fakesink sync=false"); // no sound card in tests
            return rtc::createPeerConnection(silent);
        };
        environment.makeTimerClock = time.factory();
        Frames frames;
        live::TileStreamDriver driver;
        driver.setEnvironment(environment);
        driver.setApi(api.get());
        driver.setVmId(vm);
        driver.setVideoSink(&frames.sink);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
        driver.setActive(true);

        // The connection stands and the agent keeps sending, yet no frame is decoded.
        QTRY_VERIFY_WITH_TIMEOUT(driver.connection() && driver.connection()->peer()
                                     && driver.connection()->peer()->connectionState() == QLatin1String("connected"),
                                 15000);
        if (strayCodec) {
            // Packets nobody can map make no statistics entry: count what the agent sends instead.
            QVERIFY(StrayCodecPeer::last);
            const int early = StrayCodecPeer::last->framesEncoded();
            QTRY_VERIFY_WITH_TIMEOUT(StrayCodecPeer::last->framesEncoded() > early + 3, 30000);
        } else {
            rtc::PeerConnection *peer = driver.connection()->peer();
            QTRY_VERIFY_WITH_TIMEOUT(bytesReceived(peer) > 0, 30000);
            const qlonglong early = bytesReceived(peer);
            QTRY_VERIFY_WITH_TIMEOUT(bytesReceived(peer) > early, 30000);
        }
        QCOMPARE(driver.connection()->peer()->connectionState(), QStringLiteral("connected"));
        QCOMPARE(frames.count, 0);
        if (!sound)
            QCOMPARE(driver.mediaState(), QStringLiteral("connecting")); // the tile still reads "Connecting…"
        QCOMPARE(time.armed(), QList<int>{30000});

        time.advance(29999);
        QTest::qWait(100);
        QVERIFY(driver.mediaState() != QLatin1String("failed"));
        QVERIFY(viewing.stops().isEmpty());
        time.advance(1); // 30 s without a picture
        QCOMPARE(driver.mediaState(), QStringLiteral("failed"));
        QTRY_COMPARE(viewing.stops().size(), 1);
        QCOMPARE(viewing.stops().first().reason, live::stopreason::StreamFailed);
        QCOMPARE(frames.count, 0);
    }
};

QTEST_MAIN(TestNoPicture)
#include "tst_no_picture.moc"
