// Resolution ramp against a browser-grade agent (headless Chromium sending 1280x720 from its fake
// camera): the time from the first decoded frame to the agent's full size, with the console's
// transport-wide congestion feedback and without it, in the same run. Inside a private network
// namespace (tests/media-rtc/run-in-netns.sh).
//
//   ramp_bench [--codecs VP8,H264,VP9] [--limit-seconds 60]

#include "bench/benchreport.h"
#include "console/media-rtc/peerconnection.h"
#include "tests/media-rtc/browseragent.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <QCoro/QCoroTask>

#include <cstdio>

using namespace korvane;

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Both times are -1 until measured. firstFrameMs stays -1 when negotiation fails or no frame
// arrives within 30 s.
struct Ramp
{
    qint64 firstFrameMs = -1; // from the offer
    qint64 fullSizeMs = -1;   // from the first frame; -1: not reached within the limit
    QSize firstSize;
};

// Creates a receive-only, loopback-only peer connection for video and audio, with congestion
// feedback on or off as asked. It sends the offer through the relay, naming the codec the agent
// should answer and send with. The function times the first frame from just before createOffer,
// then times from that frame until a 1280x720 frame arrives. Early failures return the Ramp with
// its -1 fields.
Ramp measure(test::BrowserRelay &relay, const QString &codec, bool feedback, int limitMs)
{
    rtc::PeerConnectionConfig config;
    config.audioOutput = QStringLiteral("fakesink sync=false");
    config.loopbackOnly = true;
    config.congestionFeedback = feedback;
    std::unique_ptr<rtc::PeerConnection> pc = rtc::createPeerConnection(config);
    pc->addTransceiver(rtc::MediaKind::Video, rtc::TransceiverDirection::RecvOnly);
    pc->addTransceiver(rtc::MediaKind::Audio, rtc::TransceiverDirection::RecvOnly);
    QVideoSink sink;
    QSize size;
    int frames = 0;
    bool answered = false;
    QList<QJsonObject> queued;
    QObject::connect(pc.get(), &rtc::PeerConnection::remoteStream, &sink,
                     [&sink](rtc::MediaStream *stream) { stream->setVideoSink(&sink); });
    // Records the size of the latest frame, so the full-size check sees whatever the sink last
    // showed.
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink, [&](const QVideoFrame &frame) {
        ++frames;
        size = frame.size();
    });
    // Empty candidate objects are not relayed.
    QObject::connect(pc.get(), &rtc::PeerConnection::iceCandidate, &sink, [&relay](const QJsonObject &init) {
        if (!init.isEmpty())
            relay.send({{"type", "candidate"}, {"candidate", init}});
    });
    // The raw pointer is captured so the relay handler can pass the peer connection into the
    // coroutines it starts.
    rtc::PeerConnection *peer = pc.get();
    QObject::connect(&relay, &test::BrowserRelay::received, &sink, [&, peer](const QString &type, const QJsonObject &m) {
        if (type == QLatin1String("answer")) {
            // The answer is applied, then answered is set, then the queue is drained. Candidates
            // that arrive during the drain's awaits go straight to the peer connection instead of
            // into a queue that is no longer read.
            [](rtc::PeerConnection *p, QString sdp, bool *done, QList<QJsonObject> *pending) -> QCoro::Task<> {
                const rtc::SessionDescription answer{QStringLiteral("answer"), sdp};
                co_await p->setRemoteDescription(answer);
                *done = true;
                for (const QJsonObject &c : std::exchange(*pending, {}))
                    co_await p->addIceCandidate(c);
            }(peer, m.value(QStringLiteral("sdp")).toString(), &answered, &queued);
        } else if (type == QLatin1String("candidate")) {
            const QJsonObject candidate = m.value(QStringLiteral("candidate")).toObject();
            // Candidates cannot be added before the remote description is set, so any that arrive
            // before the answer is applied are held in queued.
            if (!answered)
                queued << candidate;
            else
                [](rtc::PeerConnection *p, QJsonObject c) -> QCoro::Task<> { co_await p->addIceCandidate(c); }(peer, candidate);
        }
    });

    Ramp ramp;
    QElapsedTimer clock;
    clock.start();
    const auto offer = QCoro::waitFor(pc->createOffer());
    // setLocalDescription yields an error string, and a non-empty string ends the measurement with
    // no first frame.
    if (!offer || !QCoro::waitFor(pc->setLocalDescription(*offer)).isEmpty())
        return ramp;
    relay.send({{"type", "offer"}, {"sdp", offer->sdp}, {"answerCodec", codec}, {"sendCodec", codec}});
    if (!waitFor([&] { return frames > 0; }, 30000))
        return ramp;
    // Taken from the same clock started before the offer, so this includes offer creation,
    // signalling through the browser and decoding.
    ramp.firstFrameMs = clock.elapsed();
    ramp.firstSize = size;
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    // Only exactly 1280x720 counts as full size. The wait is up to limitMs from the first frame.
    if (waitFor([&] { return size == QSize(1280, 720); }, limitMs))
        ramp.fullSizeMs = sinceFirst.elapsed();
    // Both sides are closed so the next measurement starts a fresh session on the same relay and
    // browser.
    relay.send({{"type", "close"}});
    pc->close();
    return ramp;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("codecs"), QStringLiteral("Video codecs the agent sends, one run each."),
                      QStringLiteral("codecs"), QStringLiteral("VP8")});
    parser.addOption({QStringLiteral("limit-seconds"), QStringLiteral("Longest wait for the full size."),
                      QStringLiteral("seconds"), QStringLiteral("60")});
    parser.process(app);
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        std::fprintf(stderr, "ramp_bench: Debian's chromium is missing (scripts/setup-deps installs it)\n");
        return 1;
    }
    test::BrowserRelay relay;
    QTemporaryDir profile;
    QProcess browser;
    // Startup succeeds only if the browser launches and reports through the relay within 30 s.
    if (!test::startBrowserAgent(browser, chromium, profile.path(), QStringLiteral(KORVANE_BROWSER_AGENT_PAGE),
                                 relay.server.serverPort())
        || !waitFor([&relay] { return relay.ready; }, 30000)) {
        std::fprintf(stderr, "ramp_bench: the browser did not come up\n");
        return 1;
    }
    // Seconds from the option are turned into milliseconds: the default 60 gives 60000.
    const int limitMs = parser.value(QStringLiteral("limit-seconds")).toInt() * 1000;
    const auto show = [](const char *name, const Ramp &ramp) {
        std::printf("%-22s first frame %6lld ms at %dx%d; 1280x720 %s%lld ms after it\n", name,
                    static_cast<long long>(ramp.firstFrameMs), ramp.firstSize.width(), ramp.firstSize.height(),
                    ramp.fullSizeMs < 0 ? "not reached in " : "", static_cast<long long>(ramp.fullSizeMs));
    };
    int failures = 0;
    // Each codec runs with feedback and then without, back to back on the same browser. Empty
    // entries such as in "VP8,,H264" are skipped.
    for (const QString &codec : parser.value(QStringLiteral("codecs")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const Ramp with = measure(relay, codec, true, limitMs);
        const Ramp without = measure(relay, codec, false, limitMs);
        std::printf("ramp_bench (%s, headless Chromium agent)\n", qPrintable(codec));
        show("with feedback", with);
        show("without feedback", without);
        // A codec with no first frame on either side counts as a failure and reports no row.
        if (with.firstFrameMs < 0 || without.firstFrameMs < 0) {
            ++failures;
            continue;
        }
        // Feedback must bring the full size sooner; a run that never gets there counts as the limit.
        const double withMs = with.fullSizeMs < 0 ? limitMs : double(with.fullSizeMs);
        const double withoutMs = without.fullSizeMs < 0 ? limitMs : double(without.fullSizeMs);
        // A run that never reached full size shows as more than the limit, for example "> 60 s".
        const auto figure = [limitMs](const Ramp &ramp) {
            return ramp.fullSizeMs < 0 ? "> " + bench::formatNumber(limitMs / 1000.0) + " s"
                                       : bench::formatNumber(ramp.fullSizeMs / 1000.0) + " s";
        };
        // The ratio is with over without: 4 s against 8 s gives 0.50. The row passes only if the
        // feedback run reached full size and was no slower.
        bench::reportRow("ramp_bench " + codec.toStdString() + ": first frame to 1280x720, with congestion feedback",
                         figure(with), figure(without) + " without", bench::formatNumber(withMs / withoutMs, 2),
                         "<= 1.0x", with.fullSizeMs >= 0 && withMs <= withoutMs);
    }
    test::stopBrowserAgent(browser);
    // Exits with 1 if any codec failed to produce a first frame.
    return failures == 0 ? 0 : 1;
}
