// Live viewing end to end: the console's real peer connections against the demo server's agents over
// loopback, inside a private network namespace (see the CTest wrapper).

#include "console/live/streamwindowmodel.h"
#include "console/live/tilestreamdriver.h"
#include "demo/viewing/agentviewingpeer.h"
#include "demo/viewing/viewingservice.h"
#include "tests/integration/demofixture.h"
#include "tests/live/manualtime.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

using namespace korvane;
using namespace korvane::live;
using korvane::test::DemoFixture;

namespace {

struct LiveDemo {
    DemoFixture demo;
    std::unique_ptr<ApiClient> api = demo.client();
    std::unique_ptr<MonitorHub> hub = std::make_unique<MonitorHub>(api.get());
    /// The connection timeouts' time: it moves only when a test advances it.
    test::ManualTime time;

    LiveDemo()
    {
        if (!DemoFixture::signIn(*api, demo.settings.administrator))
            qFatal("sign-in failed");
    }
    demo::ViewingService &viewing() { return demo.server->viewing(); }
    QString vmId(const QString &name)
    {
        for (qsizetype i = 0; i < demo.server->estate().size(); ++i) {
            if (demo.server->estate().at(i).name == name)
                return demo.server->estate().at(i).id;
        }
        qFatal("no workstation %s", qPrintable(name));
    }
    MediaEnvironment environment()
    {
        MediaEnvironment environment = MediaEnvironment::forHub(hub.get());
        environment.createPeer = [](const rtc::PeerConnectionConfig &config) {
            rtc::PeerConnectionConfig silent = config;
            silent.audioOutput = QStringLiteral("fakesink sync=false"); // no sound card in tests
            return rtc::createPeerConnection(silent);
        };
        environment.makeTimerClock = time.factory();
        return environment;
    }
    QStringList stopReasons() const
    {
        QStringList reasons;
        for (const demo::ViewingStop &stop : demo.server->viewing().stops())
            reasons << stop.reason;
        return reasons;
    }
    demo::AgentPeer *agentOf(const QString &sessionId)
    {
        const demo::ViewingSession *session = viewing().session(sessionId);
        auto *peer = session ? qobject_cast<demo::AgentViewingPeer *>(session->peer.data()) : nullptr;
        return peer ? peer->agent() : nullptr;
    }
};

struct FrameCounter {
    QVideoSink sink;
    int frames = 0;
    FrameCounter()
    {
        QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [this](const QVideoFrame &frame) {
            if (frame.isValid())
                ++frames;
        });
    }
};

void expectIceWarning()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("carried no ICE servers")));
}

} // namespace

class LiveDemoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The demo's agent peers and the console's connections log through their own categories.
        QLoggingCategory::setFilterRules(QStringLiteral("korvane.*.debug=false\nkorvane.*.info=false"));
    }

    void tileDecodesFramesWithinThreeSeconds()
    {
        LiveDemo f;
        FrameCounter counter;
        TileStreamDriver driver;
        driver.setEnvironment(f.environment());
        driver.setApi(f.api.get());
        driver.setVmId(f.vmId(QStringLiteral("KT-ENG-02")));
        driver.setVideoSink(&counter.sink);
        expectIceWarning();
        QElapsedTimer started;
        started.start();
        driver.setActive(true);
        // The stated promise of a tile: a picture within three seconds of "Start viewing".
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames > 0, 3000);
        qInfo("first frame after %lld ms", started.elapsed());
        QTRY_COMPARE(driver.mediaState(), QStringLiteral("connected"));
        QTRY_VERIFY(driver.statsVariant().value(QStringLiteral("renderedResolution")).toString() != Unknown);
        QCOMPARE(driver.statsVariant().value(QStringLiteral("codec")).toString(), QStringLiteral("VP8"));
        QCOMPARE(driver.banner(), QString());
        driver.setActive(false);
        QTRY_COMPARE(f.stopReasons(), QStringList{stopreason::TileClosed});
    }

    // The agent sends its sound too: the tile's figures are still the picture's. Then the agent's side
    // vanishes without a word: within about ten seconds the tile reads "Connection failed" and the
    // session is stopped as failed.
    void vanishedAgentFailsTheTile()
    {
        LiveDemo f;
        FrameCounter counter;
        TileStreamDriver driver;
        driver.setEnvironment(f.environment());
        driver.setApi(f.api.get());
        driver.setVmId(f.vmId(QStringLiteral("KT-ENG-01"))); // consents to audio: the agent sends sound
        driver.setVideoSink(&counter.sink);
        expectIceWarning();
        driver.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames > 0, 10000);
        QTRY_COMPARE(driver.mediaState(), QStringLiteral("connected"));
        QVERIFY(f.agentOf(driver.sessionId())->options().sendAudio);
        // A 1280x720 picture needs hundreds of kilobits even on a starved encoder; the sound is a few
        // dozen (it used to be read as the video's).
        const auto kbps = [&driver] {
            const QString text = driver.statsVariant().value(QStringLiteral("bitrate")).toString();
            const double value = text.section(QLatin1Char(' '), 0, 0).toDouble();
            return text.endsWith(QStringLiteral("Mbps")) ? value * 1000 : value;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(kbps() > 150,
                                  qPrintable(driver.statsVariant().value(QStringLiteral("bitrate")).toString()), 10000);
        QCOMPARE(driver.statsVariant().value(QStringLiteral("renderedResolution")).toString(), QStringLiteral("1280×720"));

        f.agentOf(driver.sessionId())->stop();
        QTRY_COMPARE_WITH_TIMEOUT(driver.mediaState(), QStringLiteral("failed"), 12000);
        QTRY_COMPARE(f.stopReasons(), QStringList{stopreason::StreamFailed});
    }

    // A frozen agent: the banner, a recovery request that reaches the agent, reconnects with
    // "AutoReconnect" on fresh capture readings, and finally giving up. The statistics clock is the
    // test's own, so minutes of policy run in seconds.
    void frozenAgentRecoversThenGivesUp()
    {
        LiveDemo f;
        const QString vm = f.vmId(QStringLiteral("KT-ENG-02"));
        qint64 now = 1000000;
        FrameCounter counter;
        TileStreamDriver driver;
        driver.setEnvironment(f.environment());
        driver.setApi(f.api.get());
        driver.setVmId(vm);
        WorkstationStore store(f.api.get()); // only its single-record read is used
        driver.setStore(&store);
        driver.setVideoSink(&counter.sink);
        driver.setCapturePollIntervalMs(20);
        driver.sampler().setIntervalMs(0);
        driver.sampler().setClock([&now] { return now; });
        expectIceWarning();
        driver.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames > 0 && driver.sampler().running(), 10000);
        const QString first = driver.sessionId();
        QCoro::waitFor(driver.sampler().tick()); // the count before the freeze
        // Frames already on their way arrive, late ones too on a busy machine: wait until none comes.
        const auto drain = [&counter] {
            for (int seen = -1, rounds = 0; seen != counter.frames && rounds < 50; ++rounds) {
                seen = counter.frames;
                QTest::qWait(300);
            }
        };
        f.viewing().setVideoFrozen(vm, true);
        drain();

        QStringList banners;
        int ticks = 0;
        while (!driver.sampler().recovery().gaveUp && ticks < 400) {
            if (!driver.sampler().running()) {
                // The reconnect brings a picture for a moment, then the agent freezes again.
                f.viewing().setVideoFrozen(vm, false);
                const int before = counter.frames;
                expectIceWarning();
                QTRY_VERIFY_WITH_TIMEOUT(driver.sampler().running() && counter.frames > before, 10000);
                QCoro::waitFor(driver.sampler().tick());
                f.viewing().setVideoFrozen(vm, true);
                drain();
            }
            now += 1000;
            ++ticks;
            QTest::qWait(5); // let the capture poll answer with the new time
            QCoro::waitFor(driver.sampler().tick());
            if (banners.isEmpty() || banners.last() != driver.banner())
                banners << driver.banner();
        }
        QVERIFY2(driver.sampler().recovery().gaveUp,
                 qPrintable(QStringLiteral("%1 ticks, %2 reconnects, %3 requests, stops %4; banners %5")
                                .arg(ticks)
                                .arg(driver.sampler().recovery().reconnects)
                                .arg(driver.sampler().recovery().requests)
                                .arg(f.stopReasons().join(','), banners.join('|'))));
        QVERIFY2(banners.contains(QStringLiteral("No new frames — feed may be frozen")), qPrintable(banners.join('|')));
        QVERIFY(banners.contains(QStringLiteral("Recovering stream…")));
        QCOMPARE(driver.banner(), QStringLiteral("Stream could not recover automatically"));
        QCOMPARE(f.viewing().session(first)->recoveryRequests, 2);
        QTRY_COMPARE(f.stopReasons(), (QStringList{stopreason::AutoReconnect, stopreason::AutoReconnect}));
        QCOMPARE(f.viewing().sessionsOf(vm).size(), 3);
    }

    void unansweredOfferFailsAndStops()
    {
        LiveDemo f;
        const QString vm = f.vmId(QStringLiteral("KT-OPS-01"));
        f.viewing().setAnswerWithheld(vm, true);
        TileStreamDriver driver;
        driver.setEnvironment(f.environment());
        driver.setApi(f.api.get());
        driver.setVmId(vm);
        expectIceWarning();
        driver.setActive(true);
        QTRY_VERIFY_WITH_TIMEOUT(driver.connection(), 10000);
        QCOMPARE(f.time.armed(), QList<int>{30000});
        f.time.advance(29999);
        QTest::qWait(100);
        QCOMPARE(driver.mediaState(), QStringLiteral("connecting"));
        QVERIFY(f.stopReasons().isEmpty());
        f.time.advance(1); // 30 s without an answer
        QCOMPARE(driver.mediaState(), QStringLiteral("failed"));
        QTRY_COMPARE(f.stopReasons(), QStringList{stopreason::StreamFailed});
    }

    void refusedTicketIsNotAuthorized()
    {
        LiveDemo f;
        const QString vm = f.vmId(QStringLiteral("KT-ENG-01"));
        f.viewing().setTicketsRefused(vm, true);
        StreamWindowModel window;
        window.setEnvironment(f.environment());
        window.setApi(f.api.get());
        window.setVmId(vm);
        window.start();
        QTRY_COMPARE(window.controller()->state(), QStringLiteral("denied"));
        QCOMPARE(window.controller()->error(), QStringLiteral("The agent on this VM refused the viewing session."));
        QCOMPARE(window.mediaState(), QStringLiteral("idle"));
    }

    void tileClosedWhileTicketInFlight()
    {
        LiveDemo f;
        auto driver = std::make_unique<TileStreamDriver>();
        driver->setEnvironment(f.environment());
        driver->setApi(f.api.get());
        driver->setVmId(f.vmId(QStringLiteral("KT-ENG-02")));
        driver->setActive(true);
        driver.reset();
        QTRY_COMPARE(f.stopReasons(), QStringList{stopreason::TileClosed});
    }

    // The stream window on a three-display workstation: a picture with the workstation's audio, a display
    // change logged against the session that showed, then Exit with "Explicit"; closing a second window
    // sends the keep-alive stop.
    void streamWindowDisplayChangeAndExit()
    {
        LiveDemo f;
        const QString vm = f.vmId(QStringLiteral("KT-ENG-01"));
        FrameCounter counter;
        StreamWindowModel window;
        window.setEnvironment(f.environment());
        window.setApi(f.api.get());
        window.setVmId(vm);
        window.setVideoSink(&counter.sink);
        expectIceWarning();
        window.start();
        QTRY_VERIFY_WITH_TIMEOUT(counter.frames > 0, 10000);
        QTRY_COMPARE(window.mediaState(), QStringLiteral("connected"));
        QVERIFY(window.talkAvailable());
        QTRY_COMPARE(window.displaysVariant().size(), 3);
        const QString first = window.controller()->sessionId();
        const QString third = window.displaysVariant().at(2).toMap().value(QStringLiteral("id")).toString();

        expectIceWarning();
        window.chooseDisplay(third);
        QTRY_VERIFY_WITH_TIMEOUT(window.controller()->sessionId() != first && window.mediaState() == "connected",
                                 10000);
        QTRY_COMPARE(f.viewing().events().size(), 1);
        QCOMPARE(f.viewing().events().first().sessionId, first);
        QCOMPARE(f.viewing().events().first().eventType, QStringLiteral("DisplayChanged"));
        QCOMPARE(f.agentOf(window.controller()->sessionId())->options().display.index, 2);

        window.exitStream();
        QTRY_COMPARE(f.stopReasons(), QStringList{stopreason::Explicit});

        auto second = std::make_unique<StreamWindowModel>();
        second->setEnvironment(f.environment());
        second->setApi(f.api.get());
        second->setVmId(f.vmId(QStringLiteral("KT-ENG-02")));
        expectIceWarning();
        second->start();
        QTRY_VERIFY_WITH_TIMEOUT(second->mediaState() == QLatin1String("connected"), 10000);
        second.reset();
        flushKeepAliveStops(5000);
        QCOMPARE(f.stopReasons(), (QStringList{stopreason::Explicit, stopreason::Closed}));
    }
};

QTEST_GUILESS_MAIN(LiveDemoTest)
#include "tst_live_demo.moc"
