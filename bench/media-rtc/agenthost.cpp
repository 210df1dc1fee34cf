/*
 * Runs the benchmark's simulated agents in a child process and gives the parent a handle on that
 * process. The child reads JSON commands from stdin, one per line. It dispatches each command by
 * its "op" field to an AgentHost, which keeps agent peers and plain RTP senders keyed by the
 * command's id. Answers, candidates and frame counts go back as JSON lines on stdout.
 * AgentHostClient starts the same executable with --agent-host, writes commands to the child's
 * stdin and splits its stdout into lines, emitting one event per line. A peer exists only after an
 * "offer" for its id, so "candidate" and "framesSent" for an id not yet offered do nothing.
 */
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "agenthost.h"

#include "demo/rtc/agentpeer.h"
#include "demo/rtc/desktopcanvas.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace korvane::bench {

namespace {

// Compact JSON keeps the whole object on one line, which the newline framing on the reading side
// depends on.
void emitEvent(const QJsonObject &event)
{
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    // Flushing at once lets the parent's line splitter see each event as soon as it is written,
    // instead of when stdio's buffer fills.
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// The same desktop and encoder settings as the demo agent, sent as plain RTP over UDP: the stream a
// bare decode pipeline receives as the baseline.
class PlainRtpSender
{
public:
    // Takes width, height and fps as given, with no checks. The interval 1000 / fps truncates: at
    // 30 fps it is 33 ms, so frames are pushed slightly faster than 30 per second.
    PlainRtpSender(int port, int width, int height, int fps)
        : m_width(width)
        , m_height(height)
    {
        // The leaky queue holds at most two raw frames and drops the older ones when the encoder
        // falls behind, so delay does not pile up ahead of the encoder.
        const QString description =
            QStringLiteral("appsrc name=src is-live=true format=time do-timestamp=true "
                           "caps=video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1 ! "
                           "queue leaky=downstream max-size-buffers=2 max-size-time=0 max-size-bytes=0 ! "
                           "vp8enc deadline=1 cpu-used=8 lag-in-frames=0 threads=2 end-usage=cbr "
                           "target-bitrate=%4 keyframe-max-dist=600 ! rtpvp8pay pt=96 ! "
                           "udpsink host=127.0.0.1 port=%5 sync=false async=false")
                .arg(width)
                .arg(height)
                .arg(fps)
                .arg(std::max(200, width * height * fps / 10000) * 1000)
                .arg(port);
        m_pipeline = gst_parse_launch(description.toUtf8().constData(), nullptr);
        // gst_bin_get_by_name returns a new reference, released in the destructor alongside the
        // pipeline's own.
        m_source = gst_bin_get_by_name(GST_BIN(m_pipeline), "src");
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1000 / fps);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { push(); });
        m_timer.start();
    }

    ~PlainRtpSender()
    {
        // The timer is stopped before the pipeline goes to NULL, so no push() runs against a
        // pipeline that is being torn down.
        m_timer.stop();
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_source);
        gst_object_unref(m_pipeline);
    }

private:
    void push()
    {
        // Allocates one I420 frame's bytes, maps the buffer writable and draws the desktop scene
        // straight into it. The buffer is handed to appsrc on push, and appsrc's do-timestamp
        // stamps it.
        GstBuffer *buffer =
            gst_buffer_new_allocate(nullptr, gsize(demo::I420Canvas::byteSize(m_width, m_height)), nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        demo::I420Canvas canvas(map.data, m_width, m_height);
        demo::DesktopScene scene;
        scene.workstationName = QStringLiteral("BASELINE");
        scene.frameNumber = m_frame++;
        // The wall-clock time of drawing is passed into the scene along with a frame number that
        // rises by one per push.
        scene.captureMs = QDateTime::currentMSecsSinceEpoch();
        demo::drawDesktop(canvas, m_width, m_height, scene);
        gst_buffer_unmap(buffer, &map);
        gst_app_src_push_buffer(GST_APP_SRC(m_source), buffer);
    }

    int m_width;
    int m_height;
    quint64 m_frame = 0;
    GstElement *m_pipeline = nullptr;
    GstElement *m_source = nullptr;
    QTimer m_timer;
};

// Owns every stream the child serves. Destroying a map entry tears down that peer or sender, which
// is how "stop" and "quit" end streams.
class AgentHost
{
public:
    void handle(const QJsonObject &command)
    {
        // A line that fails to parse arrives as an empty object: its op is empty, so it matches no
        // branch and is ignored. A missing id reads as 0.
        const QString op = command.value(QStringLiteral("op")).toString();
        const int id = command.value(QStringLiteral("id")).toInt();
        if (op == QLatin1String("offer")) {
            demo::AgentPeerOptions options;
            options.workstationName = QStringLiteral("BENCH-%1").arg(id);
            options.display = {QStringLiteral("display-0"), 0, QStringLiteral("Main display"), 1920, 1080};
            options.codec = command.value(QStringLiteral("codec")).toString(QStringLiteral("VP8"));
            options.maxWidth = command.value(QStringLiteral("width")).toInt(1280);
            options.maxHeight = command.value(QStringLiteral("height")).toInt(720);
            options.fps = command.value(QStringLiteral("fps")).toInt(30);
            auto peer = std::make_unique<demo::AgentPeer>(options);
            QObject::connect(peer.get(), &demo::AgentPeer::answerReady, [id](const QString &sdp) {
                emitEvent({{QStringLiteral("id"), id}, {QStringLiteral("answer"), sdp}});
            });
            QObject::connect(peer.get(), &demo::AgentPeer::localCandidate, [id](const QString &json) {
                emitEvent({{QStringLiteral("id"), id}, {QStringLiteral("candidate"), json}});
            });
            peer->handleOffer(command.value(QStringLiteral("sdp")).toString());
            // Assigning into the map destroys any earlier peer under the same id, so a repeated
            // offer replaces the old stream.
            m_peers[id] = std::move(peer);
        } else if (op == QLatin1String("candidate")) {
            // Candidates for an id with no peer are dropped.
            if (auto it = m_peers.find(id); it != m_peers.end())
                it->second->addRemoteCandidate(command.value(QStringLiteral("candidate")).toString());
        } else if (op == QLatin1String("rtp")) {
            m_senders[id] = std::make_unique<PlainRtpSender>(
                command.value(QStringLiteral("port")).toInt(), command.value(QStringLiteral("width")).toInt(1280),
                command.value(QStringLiteral("height")).toInt(720), command.value(QStringLiteral("fps")).toInt(30));
        } else if (op == QLatin1String("framesSent")) {
            if (auto it = m_peers.find(id); it != m_peers.end())
                emitEvent({{QStringLiteral("id"), id}, {QStringLiteral("framesSent"), it->second->framesEncoded()}});
        } else if (op == QLatin1String("stop")) {
            // Stop clears the id from both maps, since one id may name a peer or a sender. Erasing
            // an absent id does nothing.
            m_peers.erase(id);
            m_senders.erase(id);
        } else if (op == QLatin1String("quit")) {
            // Streams are destroyed before the event loop is told to quit, so their pipelines stop
            // while the process is still running normally.
            m_peers.clear();
            m_senders.clear();
            QCoreApplication::quit();
        }
    }

private:
    std::map<int, std::unique_ptr<demo::AgentPeer>> m_peers;
    std::map<int, std::unique_ptr<PlainRtpSender>> m_senders;
};

} // namespace

int runAgentHost()
{
    gst_init(nullptr, nullptr);
    AgentHost host;
    QByteArray buffer;
    // Read only when stdin has data, so the blocking read below returns without waiting.
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char chunk[65536];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // End of stdin (the parent closed it or exited) or a read error ends the child.
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        // One read may hold part of a line or several lines. Each complete line is handled and cut
        // off, and any tail waits for the next read. For example, reading "A\nB" handles A and
        // keeps B.
        buffer.append(chunk, qsizetype(got));
        qsizetype end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            host.handle(QJsonDocument::fromJson(line).object());
        }
    });
    return QCoreApplication::exec();
}

AgentHostClient::AgentHostClient(QObject *parent)
    : QObject(parent)
{
    // The child's stderr passes through to the parent's stderr, so stdout carries only events.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
        m_buffer.append(m_process.readAllStandardOutput());
        qsizetype end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            Q_EMIT event(QJsonDocument::fromJson(line).object());
        }
    });
}

AgentHostClient::~AgentHostClient()
{
    // Asks a running child to quit, which clears its streams, then gives it five seconds to exit
    // before killing it.
    if (m_process.state() != QProcess::NotRunning) {
        send({{QStringLiteral("op"), QStringLiteral("quit")}});
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
}

bool AgentHostClient::start()
{
    // Starts this same executable with --agent-host, which main turns into runAgentHost. Returns
    // whether the process launched.
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--agent-host")});
    return m_process.waitForStarted();
}

void AgentHostClient::send(const QJsonObject &command)
{
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace korvane::bench
