// Live media figures on loopback: CPU per decoded 720p30 stream through the peer connection against a
// bare decode pipeline of the same stream, time to the first decoded frame, capture-to-display latency
// and a page of five thumbnail streams. Run it inside a private network namespace:
//   tests/media-rtc/run-in-netns.sh <build>/bench/media-rtc/rtc_bench [--quick] [--cpu-only] [--rounds N] [--verbose]

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "agenthost.h"
#include "bench/benchreport.h"
#include "timestampstrip.h"

#include "console/media-rtc/peerconnection.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QSize>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace korvane;

namespace {

// Returns the CPU time used by all threads of this process, in milliseconds. The difference
// between two readings is the CPU spent in between.
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Sleeps in the event loop (processEvents in a loop would spin and count as CPU time).
void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The predicate is checked before each 10 ms sleep, so one that already holds returns at once. The
// timeout is only checked after a sleep, so the wait can run about 10 ms past it.
template<typename Predicate>
bool waitUntil(Predicate predicate, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        waitMs(10);
    }
    return true;
}

// Picks the upper of the two middle values on even counts: {1,2,3,4} gives index 2, the value 3.
// Returns -1 when empty, which the reports print as such.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    // The index is p times the count, truncated and capped at the last element. For 0.95, 20
    // values give index 19 and 10 values give 9.
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// One console-side stream: a peer connection negotiated with an agent in the child process.
class ConsoleStream : public QObject
{
public:
    // The clock starts before the peer connection exists, so firstFrameMs covers creation, offer,
    // signalling and decoding. Every stream hears every host event and keeps only those with its
    // own id.
    ConsoleStream(bench::AgentHostClient &host, int id, int width, int height, int fps, bool readTimestamps = false)
        : m_host(host)
        , m_id(id)
        , m_readTimestamps(readTimestamps)
    {
        m_clock.start();
        // Built with a default configuration and a single receive-only video transceiver.
        m_pc = rtc::createPeerConnection({});
        m_pc->addTransceiver(rtc::MediaKind::Video, rtc::TransceiverDirection::RecvOnly);
        connect(m_pc.get(), &rtc::PeerConnection::remoteStream, this,
                [this](rtc::MediaStream *stream) { stream->setVideoSink(&m_sink); });
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) { onFrame(frame); });
        // Each candidate is sent as a compact JSON string, because the host passes the candidate
        // text on to addRemoteCandidate. Empty candidates are not sent.
        connect(m_pc.get(), &rtc::PeerConnection::iceCandidate, this, [this](const QJsonObject &init) {
            if (!init.isEmpty())
                m_host.send({{QStringLiteral("op"), QStringLiteral("candidate")},
                             {QStringLiteral("id"), m_id},
                             {QStringLiteral("candidate"),
                              QString::fromUtf8(QJsonDocument(init).toJson(QJsonDocument::Compact))}});
        });
        connect(&m_host, &bench::AgentHostClient::event, this, [this](const QJsonObject &event) { onEvent(event); });
        // Starts the offer coroutine without keeping its task. It runs up to its first await here,
        // and the rest continues in the event loop.
        offer(width, height, fps);
    }

    // The console side is closed first, then the child is told to drop the agent for this id.
    ~ConsoleStream() override
    {
        m_pc.reset();
        m_host.send({{QStringLiteral("op"), QStringLiteral("stop")}, {QStringLiteral("id"), m_id}});
    }

    int frames() const { return m_frames; }
    // Frames out of the decoder (more than frames() when the UI thread fell behind and skipped some).
    qulonglong framesDecoded()
    {
        // Blocks in QCoro::waitFor until the stats arrive, then returns framesDecoded from the
        // first inbound video entry. Returns 0 if there is no such entry yet.
        const rtc::StatsReport report = QCoro::waitFor(m_pc->getStats());
        for (const QVariantMap &entry : report.ofType(QStringLiteral("inbound-rtp"))) {
            if (entry.value(QStringLiteral("kind")) == QLatin1String("video"))
                return entry.value(QStringLiteral("framesDecoded")).toULongLong();
        }
        return 0;
    }
    int agentFramesSent() const { return m_agentFramesSent; }
    int agentKeyFrames() const { return m_agentKeyFrames; }
    void askAgentFramesSent()
    {
        // Reset to -1 so callers can wait until onEvent fills in the reply. Until it does,
        // agentFramesSent() reads -1.
        m_agentFramesSent = -1;
        m_host.send({{QStringLiteral("op"), QStringLiteral("framesSent")}, {QStringLiteral("id"), m_id}});
    }
    qint64 firstFrameMs() const { return m_firstFrameMs; }
    std::vector<double> &latencies() { return m_latencies; }
    int unreadable() const { return m_unreadable; }

private:
    QCoro::Task<> offer(int width, int height, int fps)
    {
        QString error;
        const auto description = co_await m_pc->createOffer(&error);
        if (!description) {
            std::fprintf(stderr, "offer failed: %s\n", qPrintable(error));
            co_return;
        }
        const rtc::SessionDescription local = *description;
        error = co_await m_pc->setLocalDescription(local);
        // The size and rate go with the offer, and the host uses them as the agent's maxWidth,
        // maxHeight and fps.
        m_host.send({{QStringLiteral("op"), QStringLiteral("offer")},
                     {QStringLiteral("id"), m_id},
                     {QStringLiteral("sdp"), local.sdp},
                     {QStringLiteral("width"), width},
                     {QStringLiteral("height"), height},
                     {QStringLiteral("fps"), fps}});
    }

    QCoro::Task<> answer(QString sdp)
    {
        const rtc::SessionDescription remote{QStringLiteral("answer"), sdp};
        const QString error = co_await m_pc->setRemoteDescription(remote);
        if (!error.isEmpty())
            std::fprintf(stderr, "answer failed: %s\n", qPrintable(error));
        // Set even when applying the answer failed, then the queued candidates are drained.
        // std::exchange empties the member first, so candidates arriving during the awaits are
        // added directly rather than appended to the list being iterated.
        m_remoteSet = true;
        for (const QJsonObject &candidate : std::exchange(m_queued, {}))
            co_await m_pc->addIceCandidate(candidate);
    }

    void onEvent(const QJsonObject &event)
    {
        if (event.value(QStringLiteral("id")).toInt() != m_id)
            return;
        if (event.contains(QStringLiteral("framesSent"))) {
            m_agentFramesSent = event.value(QStringLiteral("framesSent")).toInt();
            m_agentKeyFrames = event.value(QStringLiteral("keyFrames")).toInt();
        } else if (event.contains(QStringLiteral("answer"))) {
            answer(event.value(QStringLiteral("answer")).toString());
        } else if (event.contains(QStringLiteral("candidate"))) {
            const QJsonObject init =
                QJsonDocument::fromJson(event.value(QStringLiteral("candidate")).toString().toUtf8()).object();
            // Candidates that arrive before the answer is applied are queued, because they cannot
            // be added without a remote description.
            if (m_remoteSet)
                m_pc->addIceCandidate(init);
            else
                m_queued.append(init);
        }
    }

    void onFrame(const QVideoFrame &frame)
    {
        // Only the first frame sets firstFrameMs. Every frame is counted, whether or not its
        // timestamp is read.
        if (m_frames++ == 0)
            m_firstFrameMs = m_clock.elapsed();
        if (!m_readTimestamps)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Latency is the current wall-clock time minus the capture time read from the picture.
        // Frames whose stamp cannot be read are counted as unreadable instead.
        if (const auto captured = bench::captureTimestamp(frame, now))
            m_latencies.push_back(double(now - *captured));
        else
            ++m_unreadable;
    }

    bench::AgentHostClient &m_host;
    int m_id;
    bool m_readTimestamps;
    std::unique_ptr<rtc::PeerConnection> m_pc;
    QVideoSink m_sink;
    QElapsedTimer m_clock;
    bool m_remoteSet = false;
    QList<QJsonObject> m_queued;
    // Frames delivered to the sink, which can be fewer than framesDecoded().
    int m_frames = 0;
    qint64 m_firstFrameMs = -1;
    std::vector<double> m_latencies;
    int m_unreadable = 0;
    // -1 while a framesSent reply is pending or none has been asked for.
    int m_agentFramesSent = -1;
    int m_agentKeyFrames = 0;
};

// The baseline: plain RTP over UDP into depayloader, decoder and an I420 appsink.
class BareReceiver
{
public:
    // port=0 lets the system choose a free port, which is read back once the pipeline is set to
    // PLAYING. The jitter buffer holds 60 ms, and the appsink keeps one buffer and drops the rest.
    BareReceiver()
    {
        m_pipeline = gst_parse_launch(
            "udpsrc name=src port=0 address=127.0.0.1 "
            "caps=application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000 ! "
            "rtpjitterbuffer latency=60 ! rtpvp8depay ! vp8dec ! videoconvert ! video/x-raw,format=I420 ! "
            "appsink name=sink sync=false max-buffers=1 drop=true",
            nullptr);
        GstElement *sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "sink");
        GstAppSinkCallbacks callbacks{};
        // A lambda without captures so that it converts to the C callback. It runs on a streaming
        // thread, which is why the counter it increments is atomic.
        callbacks.new_sample = [](GstAppSink *appsink, gpointer data) {
            GstSample *sample = gst_app_sink_pull_sample(appsink);
            if (sample) {
                ++*static_cast<std::atomic<int> *>(data);
                gst_sample_unref(sample);
            }
            return GST_FLOW_OK;
        };
        // The frame counter's address is the callback's user data, so it must outlive the
        // pipeline. The destructor stops the pipeline before the member goes away.
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &m_frames, nullptr);
        gst_object_unref(sink);
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
        GstElement *source = gst_bin_get_by_name(GST_BIN(m_pipeline), "src");
        g_object_get(source, "port", &m_port, nullptr);
        gst_object_unref(source);
    }

    ~BareReceiver()
    {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }

    int port() const { return m_port; }
    int frames() const { return m_frames; }

private:
    GstElement *m_pipeline = nullptr;
    std::atomic<int> m_frames = 0;
    int m_port = 0;
};

// CPU time per thread name (threads of one name summed), read from /proc: with --verbose the bench
// shows where the peer connection's extra time goes.
QMap<QString, double> threadCpuMs()
{
    // Digits are stripped from thread names so numbered worker threads merge into one entry. Tasks
    // that end between listing and opening fail to open and are skipped.
    QMap<QString, double> byName;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly))
            continue;
        QString name = QString::fromUtf8(comm.readAll().trimmed());
        name.remove(QRegularExpression(QStringLiteral("[0-9]+")));
        // The first figure is the time spent on a CPU, in nanoseconds.
        byName[name] += double(schedstat.readAll().split(' ').value(0).toLongLong()) / 1e6;
    }
    return byName;
}

// Set once by main from --verbose and read by measureCpu.
bool verboseOutput = false;

struct CpuFigure
{
    double cpuMsPerSecond = 0;
    double framesPerSecond = 0;
    // For example, 60 ms of CPU per second at 30 frames/s is 2 ms per frame. Returns -1 when no
    // frames were counted.
    double cpuMsPerFrame() const { return framesPerSecond > 0 ? cpuMsPerSecond / framesPerSecond : -1; }
};

template<typename Frames>
CpuFigure measureCpu(Frames frames, int seconds)
{
    // Waits 2 s first so start-up and the first key frame fall outside the window.
    waitMs(2000); // past start-up and the first key frame
    const QMap<QString, double> threadsBefore = verboseOutput ? threadCpuMs() : QMap<QString, double>();
    const double cpu = processCpuMs();
    const int before = frames();
    QElapsedTimer wall;
    wall.start();
    waitMs(seconds * 1000);
    // Both CPU and frames are divided by the measured wall time, not by the requested seconds, so
    // a late wake-up does not inflate the rate.
    const double elapsedSeconds = double(wall.elapsed()) / 1000.0;
    if (verboseOutput) {
        const QMap<QString, double> threadsAfter = threadCpuMs();
        for (auto it = threadsAfter.begin(); it != threadsAfter.end(); ++it) {
            // A thread first seen after the window began reads 0 as its earlier value, so all its
            // time counts toward the window.
            const double perSecond = (it.value() - threadsBefore.value(it.key())) / elapsedSeconds;
            if (perSecond >= 0.5)
                std::printf("    thread %-18s %6.1f ms CPU/s\n", qPrintable(it.key()), perSecond);
        }
    }
    // CPU is for this whole process. The agents run in the child process, so only the console side
    // is counted.
    return {(processCpuMs() - cpu) / elapsedSeconds, double(frames() - before) / elapsedSeconds};
}

// Sections 1 to 3: one 720p30 stream at a time.
bool singleStreamFigures(bench::AgentHostClient &host, int &nextId, int seconds, int repeats, int cpuRounds,
                         bool cpuOnly)
{
    bool ok = true;
    // 1. CPU per decoded 720p30 stream: bare and peer in alternating rounds, so that a passing load on
    // the machine weighs on both; the ratio is the median of the rounds' ratios.
    std::vector<double> ratios;
    std::vector<double> peerMsPerFrame;
    std::vector<double> bareMsPerFrame;
    for (int round = 0; round < cpuRounds; ++round) {
        // Each side sits in its own block, so the bare receiver and its sender are gone before the
        // peer round starts, and the reverse.
        CpuFigure bare;
        {
            BareReceiver receiver;
            const int id = nextId++;
            // Asks the child for a plain VP8 RTP stream at 720p30 sent to the receiver's chosen
            // port.
            host.send({{"op", "rtp"}, {"id", id}, {"port", receiver.port()}, {"width", 1280}, {"height", 720},
                       {"fps", 30}});
            ok &= waitUntil([&] { return receiver.frames() > 0; }, 10000);
            bare = measureCpu([&] { return receiver.frames(); }, seconds);
            host.send({{"op", "stop"}, {"id", id}});
        }
        CpuFigure peer;
        {
            // A fresh id per stream keeps the child's maps from mixing this stream with earlier
            // ones.
            ConsoleStream stream(host, nextId++, 1280, 720, 30);
            ok &= waitUntil([&] { return stream.frames() > 0; }, 10000);
            peer = measureCpu([&] { return stream.frames(); }, seconds);
            if (verboseOutput) {
                stream.askAgentFramesSent();
                waitUntil([&] { return stream.agentFramesSent() >= 0; }, 5000);
                std::printf("    agent sent %d frames, %d of them key frames\n", stream.agentFramesSent(),
                            stream.agentKeyFrames());
            }
        }
        std::printf("720p30 VP8 decode, bare pipeline:   %6.1f ms CPU/s at %5.1f frames/s (%.2f ms per frame)\n",
                    bare.cpuMsPerSecond, bare.framesPerSecond, bare.cpuMsPerFrame());
        std::printf("720p30 VP8 decode, PeerConnection:  %6.1f ms CPU/s at %5.1f frames/s (%.2f ms per frame)\n",
                    peer.cpuMsPerSecond, peer.framesPerSecond, peer.cpuMsPerFrame());
        // Per-frame ratio, for example 2.4 ms against 2.0 ms gives 1.20. The median over rounds is
        // reported.
        ratios.push_back(peer.cpuMsPerFrame() / bare.cpuMsPerFrame());
        peerMsPerFrame.push_back(peer.cpuMsPerFrame());
        bareMsPerFrame.push_back(bare.cpuMsPerFrame());
        std::fflush(stdout);
    }
    std::printf("  ratio per decoded frame: median %.2f over %zu rounds (min %.2f, max %.2f) (goal <= 1.3)\n",
                median(ratios), ratios.size(), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    // The row passes when the median ratio is at most 1.3.
    bench::reportRow("rtc_bench: CPU per decoded 720p30 VP8 frame, peer connection against a bare decode",
                     bench::formatNumber(median(peerMsPerFrame), 2) + " ms per frame",
                     bench::formatNumber(median(bareMsPerFrame), 2) + " ms (bare pipeline; median ratio of " +
                         std::to_string(ratios.size()) + " rounds)",
                     bench::formatNumber(median(ratios), 2),
                     "<= 1.3x", median(ratios) <= 1.3);
    if (cpuOnly)
        return ok;

    // 2. Time from creating the peer connection to the first decoded frame.
    std::vector<double> firstFrames;
    for (int i = 0; i < repeats; ++i) {
        // Each run builds a new stream and destroys it at the end of the iteration, which stops
        // its agent before the next run.
        ConsoleStream stream(host, nextId++, 1280, 720, 30);
        if (waitUntil([&] { return stream.frames() > 0; }, 10000))
            firstFrames.push_back(double(stream.firstFrameMs()));
        else
            ok = false;
    }
    std::printf("first decoded frame after peer creation: median %.0f ms over %zu runs (min %.0f, max %.0f)\n",
                median(firstFrames), firstFrames.size(),
                firstFrames.empty() ? -1.0 : *std::min_element(firstFrames.begin(), firstFrames.end()),
                firstFrames.empty() ? -1.0 : *std::max_element(firstFrames.begin(), firstFrames.end()));
    bench::reportFigure("rtc_bench: peer connection made to first decoded 720p frame (median)",
                        bench::formatNumber(median(firstFrames), 0) + " ms",
                        std::to_string(firstFrames.size()) + " of " + std::to_string(repeats) + " runs", "-");

    // 3. Capture-to-display latency, read from the timestamp the agent draws into each picture.
    {
        // This stream reads the stamp drawn into each picture.
        ConsoleStream stream(host, nextId++, 1280, 720, 30, true);
        ok &= waitUntil([&] { return stream.frames() > 0; }, 10000);
        waitMs(1000);
        // Latencies from start-up and the first second are dropped before the measured window.
        stream.latencies().clear();
        waitMs(seconds * 1000);
        std::printf("capture-to-display latency, 720p30: median %.0f ms, 95th percentile %.0f ms over %zu frames "
                    "(%d unreadable) (goal: median <= 100 ms)\n",
                    median(stream.latencies()), percentile(stream.latencies(), 0.95), stream.latencies().size(),
                    stream.unreadable());
        // The section fails if no frame in the window had a readable stamp.
        ok &= !stream.latencies().empty();
        bench::reportRow("rtc_bench: capture-to-display latency, 720p30 (median)",
                         bench::formatNumber(median(stream.latencies()), 0) + " ms",
                         "95th percentile " + bench::formatNumber(percentile(stream.latencies(), 0.95), 0) + " ms", "-",
                         "<= 100 ms", !stream.latencies().empty() && median(stream.latencies()) <= 100);
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Arguments are read from argv before any application object exists, because --agent-host
    // decides which application type to create.
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (arguments.contains(QStringLiteral("--agent-host"))) {
        QCoreApplication app(argc, argv);
        // The child runs only the agent host, under a QCoreApplication, with none of the
        // measurements.
        return bench::runAgentHost();
    }
    // Without a display, QGuiApplication uses the offscreen platform unless one is already set.
    // The setting must come before the application is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    gst_init(nullptr, nullptr);

    const bool quick = arguments.contains(QStringLiteral("--quick"));
    const bool verbose = arguments.contains(QStringLiteral("--verbose"));
    verboseOutput = verbose;
    const bool thumbnailsOnly = arguments.contains(QStringLiteral("--thumbnails-only"));
    // --quick shortens windows to 2 s and runs to 2, with one CPU round. The defaults are 10 s, 7
    // runs and 3 rounds.
    const int seconds = quick ? 2 : 10;
    const int repeats = quick ? 2 : 7;
    const bool cpuOnly = arguments.contains(QStringLiteral("--cpu-only"));
    int cpuRounds = quick ? 1 : 3;
    // --rounds with a missing or non-numeric value reads as 0 and becomes 1.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--rounds")); at >= 0)
        cpuRounds = std::max(1, arguments.value(at + 1).toInt());
    // The demo agents' "Thumbnail" quality.
    const QSize thumbSize(480, 270);
    const int thumbFps = 10;

    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        // Any non-loopback interface that is up stops the run with exit code 2.
        if (!iface.flags().testFlag(QNetworkInterface::IsLoopBack) && iface.flags().testFlag(QNetworkInterface::IsUp)) {
            std::fprintf(stderr, "not in a private network namespace (%s is up); use run-in-netns.sh\n",
                         qPrintable(iface.name()));
            return 2;
        }
    }

    bench::AgentHostClient host;
    if (!host.start()) {
        std::fprintf(stderr, "the agent host did not start\n");
        return 1;
    }
    // Ids are unique across all sections, since the child keys its streams by id.
    int nextId = 1;
    bool ok = true;

    if (!thumbnailsOnly)
        ok &= singleStreamFigures(host, nextId, seconds, repeats, cpuRounds, cpuOnly);

    // 4. A page of five thumbnail streams.
    if (!cpuOnly) {
        std::vector<std::unique_ptr<ConsoleStream>> page;
        // All five streams negotiate at the same time, as a page of tiles would.
        for (int i = 0; i < 5; ++i)
            page.push_back(std::make_unique<ConsoleStream>(host, nextId++, thumbSize.width(), thumbSize.height(), thumbFps));
        ok &= waitUntil([&] {
            return std::all_of(page.begin(), page.end(), [](const auto &s) { return s->frames() > 0; });
        }, 15000);
        // A further 2 s passes before the counts are taken, past start-up.
        waitMs(2000);
        // Held = frames shown over frames the agents encoded and sent in the same window.
        const auto askAll = [&] {
            for (const auto &stream : page)
                stream->askAgentFramesSent();
            // True only if every stream's agent answered within 5 s.
            return waitUntil([&] {
                return std::all_of(page.begin(), page.end(), [](const auto &s) { return s->agentFramesSent() >= 0; });
            }, 5000);
        };
        std::vector<int> before;
        std::vector<int> sentBefore;
        std::vector<qulonglong> decodedBefore;
        ok &= askAll();
        for (const auto &stream : page) {
            before.push_back(stream->frames());
            sentBefore.push_back(stream->agentFramesSent());
            // Each call blocks on the stream's stats.
            decodedBefore.push_back(stream->framesDecoded());
        }
        const double cpu = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        waitMs(seconds * 1000);
        const double elapsed = double(wall.elapsed()) / 1000.0;
        const double cpuPerSecond = (processCpuMs() - cpu) / elapsed;
        ok &= askAll();
        // Starting at 1e9 lets the first stream set each minimum.
        double slowest = 1e9;
        double worstShown = 1e9;
        double worstDecoded = 1e9;
        for (size_t i = 0; i < page.size(); ++i) {
            // Counts over the window, for example sent 100 and shown 92 gives 0.92 for that
            // stream.
            const double shown = double(page[i]->frames() - before[i]);
            const double decoded = double(page[i]->framesDecoded() - decodedBefore[i]);
            const double sent = double(page[i]->agentFramesSent() - sentBefore[i]);
            if (verbose)
                std::printf("  stream %zu: sent %.0f (%d key frames since it started), decoded %.0f, shown %.0f\n", i + 1,
                            sent, page[i]->agentKeyFrames(), decoded, shown);
            slowest = std::min(slowest, shown / elapsed);
            // A stream whose agent sent nothing in the window scores 0.
            worstShown = std::min(worstShown, sent > 0 ? shown / sent : 0.0);
            worstDecoded = std::min(worstDecoded, sent > 0 ? decoded / sent : 0.0);
        }
        std::printf("five %dx%d thumbnails at %d frames/s: slowest shows %.1f frames/s; of the frames its agent "
                    "sent, the worst stream decodes %.0f%% and shows %.0f%%; console %.0f ms CPU/s\n",
                    thumbSize.width(), thumbSize.height(), thumbFps, slowest, 100.0 * worstDecoded, 100.0 * worstShown, cpuPerSecond);
        // Held at the agents' rate: the worst stream shows nine in ten of the frames its agent sent.
        bench::reportRow("rtc_bench: five 480x270 thumbnails at 10 frames/s, frames shown of frames sent (worst stream)",
                         bench::formatNumber(100.0 * worstShown, 0) + " %",
                         bench::formatNumber(slowest, 1) + " frames/s shown by the slowest; console " +
                             bench::formatNumber(cpuPerSecond, 0) + " ms CPU/s",
                         bench::formatNumber(worstShown, 2), ">= 0.9", worstShown >= 0.9);
    }

    // Any stream that failed to start in any section makes the exit code 1.
    if (!ok)
        std::fprintf(stderr, "some streams did not start\n");
    return ok ? 0 : 1;
}
