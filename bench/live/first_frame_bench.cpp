// Time from "Start viewing" on a tile to its first decoded frame, against the demo server's agents on
// loopback, as a median over several rounds. The baseline, measured in the same run, is a bare peer
// connection wired straight to an agent peer (no ticket, no hub): the ratio is what the session's
// server calls and signalling add.
//
//   first_frame_bench [--rounds N] [--cold]     (run it inside a private network namespace: see run-in-netns.sh)
#include "bench/benchreport.h"
#include "console/live/tilestreamdriver.h"
#include "demo/rtc/agentpeer.h"
#include "demo/viewing/viewingservice.h"
#include "tests/integration/demofixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTimer>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cstdio>

using namespace korvane;

namespace {

// Runs the event loop until `done` holds, looking every millisecond. (QTest::qWaitFor sleeps 10 ms
// between its rounds, which would add to every step a viewing session takes through the loop.)
template<typename Predicate>
bool waitUntil(Predicate done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

rtc::PeerConnectionConfig silentConfig()
{
    rtc::PeerConnectionConfig config;
    config.audioOutput = QStringLiteral("fakesink sync=false");
    return config;
}

// A console peer connection and an agent peer passing offer, answer and candidates by direct calls.
double bareFirstFrameMs()
{
    QVideoSink sink;
    bool shown = false;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&shown](const QVideoFrame &f) { shown |= f.isValid(); });
    QElapsedTimer clock;
    clock.start();
    auto console = rtc::createPeerConnection(silentConfig());
    demo::AgentPeerOptions options;
    options.workstationName = QStringLiteral("KT-BENCH-01");
    options.expectInputChannel = false;
    auto agent = std::make_unique<demo::AgentPeer>(options);
    console->addTransceiver(rtc::MediaKind::Video, rtc::TransceiverDirection::RecvOnly);
    QObject::connect(console.get(), &rtc::PeerConnection::remoteStream, &sink,
                     [&sink](rtc::MediaStream *stream) { stream->setVideoSink(&sink); });
    QObject::connect(console.get(), &rtc::PeerConnection::iceCandidate, &sink, [&agent](const QJsonObject &c) {
        if (!c.isEmpty())
            agent->addRemoteCandidate(QString::fromUtf8(QJsonDocument(c).toJson(QJsonDocument::Compact)));
    });
    QList<QJsonObject> early;
    bool answered = false;
    QObject::connect(agent.get(), &demo::AgentPeer::localCandidate, &sink, [&](const QString &json) {
        const QJsonObject c = QJsonDocument::fromJson(json.toUtf8()).object();
        if (answered)
            console->addIceCandidate(c);
        else
            early << c;
    });
    QObject::connect(agent.get(), &demo::AgentPeer::answerReady, &sink, [&](const QString &sdp) {
        [](rtc::PeerConnection *pc, QString sdp, QList<QJsonObject> queued, bool *done) -> QCoro::Task<> {
            const rtc::SessionDescription answer{QStringLiteral("answer"), sdp};
            co_await pc->setRemoteDescription(answer);
            *done = true;
            for (const QJsonObject &c : queued)
                co_await pc->addIceCandidate(c);
        }(console.get(), sdp, std::exchange(early, {}), &answered);
    });
    const auto offer = QCoro::waitFor(console->createOffer());
    if (!offer)
        return -1;
    QCoro::waitFor(console->setLocalDescription(*offer));
    agent->handleOffer(offer->sdp);
    if (!waitUntil([&shown] { return shown; }, 20000))
        return -1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    console->close();
    agent->stop();
    return ms;
}

double tileFirstFrameMs(test::DemoFixture &demo, ApiClient &api, const QString &vmId)
{
    QVideoSink sink;
    bool shown = false;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&shown](const QVideoFrame &f) { shown |= f.isValid(); });
    MonitorHub hub(&api);
    live::MediaEnvironment environment = live::MediaEnvironment::forHub(&hub);
    environment.createPeer = [](const rtc::PeerConnectionConfig &config) {
        rtc::PeerConnectionConfig silent = config;
        silent.audioOutput = silentConfig().audioOutput;
        return rtc::createPeerConnection(silent);
    };
    live::TileStreamDriver driver;
    driver.setEnvironment(environment);
    driver.setApi(&api);
    driver.setVmId(vmId);
    driver.setVideoSink(&sink);
    QElapsedTimer clock;
    clock.start();
    driver.setActive(true); // "Start viewing"
    if (!waitUntil([&shown] { return shown; }, 20000))
        return -1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    // The session is stopped before the next round starts.
    const qsizetype stops = demo.server->viewing().stops().size();
    driver.setActive(false);
    if (!waitUntil([&] { return demo.server->viewing().stops().size() > stops; }, 5000))
        return -1;
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("korvane.*.debug=false\nkorvane.*.info=false\n*.warning=false"));
    int rounds = 7;
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--rounds")); at >= 0)
        rounds = qMax(1, arguments.value(at + 1).toInt());

    test::DemoFixture demo;
    auto api = demo.client();
    if (!test::DemoFixture::signIn(*api, demo.settings.administrator)) {
        std::fprintf(stderr, "cannot sign in to the demo server\n");
        return 1;
    }
    QString vmId;
    for (qsizetype i = 0; i < demo.server->estate().size(); ++i) {
        if (demo.server->estate().at(i).name == QLatin1String("KT-ENG-02"))
            vmId = demo.server->estate().at(i).id;
    }

    // The console readies the media set-up when an administrator signs in; the first view follows a
    // moment later (here half a second). With --cold the first view pays for it.
    const bool cold = arguments.contains(QStringLiteral("--cold"));
    if (!cold) {
        rtc::prepareMediaInBackground();
        QTest::qWait(500);
    }
    double firstView = -1;
    QList<double> bare;
    QList<double> tile;
    for (int round = 0; round < rounds; ++round) {
        // Alternated, so a slow moment of the machine weighs on both sides alike; the first round
        // starts with the tile, the first view of this process.
        const double t0 = round == 0 ? tileFirstFrameMs(demo, *api, vmId) : 0;
        const double b = bareFirstFrameMs();
        const double t = round == 0 ? t0 : tileFirstFrameMs(demo, *api, vmId);
        if (round == 0)
            firstView = t;
        if (b < 0 || t < 0) {
            std::fprintf(stderr, "round %d: no frame arrived\n", round + 1);
            return 1;
        }
        bare << b;
        tile << t;
    }
    const double bareMs = median(bare);
    const double tileMs = median(tile);
    std::printf("rounds: %d (VP8, the demo agent's default quality)\n", rounds);
    std::printf("Start viewing to first decoded frame: median %.0f ms\n", tileMs);
    std::printf("the process's first view: %.0f ms (%s)\n", firstView,
                cold ? "nothing readied" : "media readied at sign-in");
    std::printf("bare peer connection to first decoded frame: median %.0f ms\n", bareMs);
    std::printf("ratio (tile / bare): %.2f\n", bareMs > 0 ? tileMs / bareMs : 0.0);
    bench::reportFigure("first_frame_bench: Start viewing to first decoded frame (median of " + std::to_string(rounds) +
                            ")",
                        bench::formatNumber(tileMs, 0) + " ms",
                        bench::formatNumber(bareMs, 0) + " ms (bare peer connection)",
                        bench::formatNumber(bareMs > 0 ? tileMs / bareMs : 0.0, 2));
    bench::reportFigure("first_frame_bench: the process's first view", bench::formatNumber(firstView, 0) + " ms",
                        cold ? "nothing readied" : "media readied at sign-in", "-");
    return 0;
}
