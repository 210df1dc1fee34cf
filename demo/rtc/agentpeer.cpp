// GLib before Qt: GLib headers use "signals" as a name, which Qt defines as a keyword.
#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include "demo/rtc/agentpeer.h"

#include "demo/logging.h"
#include "demo/rtc/agentsdp.h"
#include "demo/rtc/desktopcanvas.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace korvane::demo {

namespace {

// What GStreamer threads may touch: a stop flag and a way back to the peer on the UI thread.
struct Guard
{
    // Set by teardown; change functions and posted work check it so nothing acts on a peer that
    // has stopped.
    std::atomic<bool> stopped = false;
    // Cleared by Qt when the AgentPeer is destroyed; postToPeer checks it before touching d, which
    // is only used on the UI thread after both checks.
    QPointer<AgentPeer> peer;
    AgentPeerPrivate *d = nullptr;
    // These counters are atomic because GStreamer streaming threads increment them from pad probes
    // while the accessors read them on the UI thread.
    std::atomic<int> keyFramesEncoded = 0;
    std::atomic<int> framesEncoded = 0;
    std::atomic<int> audioBuffersReceived = 0;
    GstElement *webrtc = nullptr; // a reference of its own, so late callbacks never see a freed element

    ~Guard()
    {
        if (webrtc)
            gst_object_unref(webrtc);
    }
};
using GuardPtr = std::shared_ptr<Guard>;

// Each GLib registration gets its own heap copy of the shared pointer, so the Guard lives as long
// as any callback that might still fire; freeGuardData and freeGuardNotify release that copy under
// the closure and the plain destroy-notify signatures GLib uses.
gpointer guardData(const GuardPtr &guard)
{
    return new GuardPtr(guard);
}

void freeGuardData(gpointer data, GClosure *)
{
    delete static_cast<GuardPtr *>(data);
}

void freeGuardNotify(gpointer data)
{
    delete static_cast<GuardPtr *>(data);
}

const GuardPtr &guardOf(gpointer data)
{
    return *static_cast<GuardPtr *>(data);
}

void ensureGstInitialised()
{
    // call_once keeps gst_init to a single call however many peers are created, and from whatever
    // thread.
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// The demo server lives on 127.0.0.1 only, and so do its agents' media: ICE gathers on loopback alone
// (which also makes it work inside a private network namespace, where loopback is all there is).
void configureIce(GstElement *webrtc)
{
    // g_object_get hands back references for object properties, which is why both the ICE object
    // and the agent are unreffed after use.
    GObject *ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return;
    // Each property is looked up first, since setting one the class lacks would only log a GLib
    // warning; missing ones are simply skipped.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "ice-tcp"))
        g_object_set(ice, "ice-tcp", FALSE, nullptr);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
        NiceAgent *agent = nullptr;
        g_object_get(ice, "agent", &agent, nullptr);
        if (agent) {
            g_object_set(agent, "upnp", FALSE, "ice-tcp", FALSE, nullptr);
            NiceAddress address;
            nice_address_init(&address);
            nice_address_set_from_string(&address, "127.0.0.1");
            nice_agent_add_local_address(agent, &address);
            g_object_unref(agent);
        }
    }
    g_object_unref(ice);
}

QSize fittedSize(const AgentDisplay &display, int maxWidth, int maxHeight)
{
    // Scale only shrinks, never grows, and a limit of zero or less means no limit. E.g. a 1366x768
    // display with maxWidth 683 scales by 0.5: width 683 rounds down to the even 682, height is
    // 384.
    double scale = 1.0;
    if (maxWidth > 0)
        scale = std::min(scale, double(maxWidth) / display.width);
    if (maxHeight > 0)
        scale = std::min(scale, double(maxHeight) / display.height);
    // Encoders want even sizes; never smaller than a tiny frame.
    const int width = std::max(16, int(display.width * scale) & ~1);
    const int height = std::max(16, int(display.height * scale) & ~1);
    return {width, height};
}

} // namespace

struct AgentPeerPrivate
{
    AgentPeer *q = nullptr;
    AgentPeerOptions options;
    // Shared with every GStreamer callback, so it may outlive this struct; only its flag, counters
    // and element are used off the UI thread.
    GuardPtr guard = std::make_shared<Guard>();

    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    GstElement *videoSource = nullptr;
    GstElement *encoder = nullptr;

    QTimer frameTimer;
    QSize frameSize;
    int fps = 30;
    quint64 frameNumber = 0;
    // frozen stops new frames from being pushed, answerWithheld drops incoming offers, and stopped
    // is the UI-thread twin of guard->stopped.
    bool frozen = false;
    bool answerWithheld = false;
    bool stopped = false;
    // Until the remote description is applied, remote candidates wait in pendingCandidates.
    bool remoteDescriptionSet = false;
    // offerSdp supplies m-line lookups by mid and the unused payload type; answerSdp supplies mid
    // and ufrag for local candidates.
    QString offerSdp;
    QString answerSdp;
    QStringList pendingCandidates;

    int framesSent = 0;
    int keyFramesRequested = 0;
    int inputMessages = 0;
    QString lastInput;

    void fail(const QString &error);
    bool buildPipeline(const OfferedCodecs &codecs);
    void applyVideoCaps();
    void pushFrame();
    void applyRemoteCandidate(const QString &candidateJson);
    void teardown();
};

// Runs `work` on the UI thread unless the peer stopped or went away meanwhile.
static void postToPeer(const GuardPtr &guard, std::function<void(AgentPeerPrivate *)> work)
{
    // Queued on the application object, so work runs on its thread in posting order, and only if
    // the peer is neither stopped nor destroyed by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, work = std::move(work)] {
            if (guard->stopped || !guard->peer)
                return;
            work(guard->d);
        },
        Qt::QueuedConnection);
}

AgentPeer::AgentPeer(AgentPeerOptions options, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<AgentPeerPrivate>())
{
    ensureGstInitialised();
    d->q = this;
    d->options = std::move(options);
    d->guard->peer = this;
    d->guard->d = d.get();
    // frameSize comes from the display and limits here and again in setQuality; fps is clamped to
    // 1..60, so the frame interval 1000/fps lies between 16 and 1000 ms.
    d->frameSize = fittedSize(d->options.display, d->options.maxWidth, d->options.maxHeight);
    d->fps = std::clamp(d->options.fps, 1, 60);
    d->frameTimer.setTimerType(Qt::PreciseTimer);
    // Each timeout draws and pushes one frame; the timer starts only once an offer is handled, and
    // PreciseTimer keeps ticks close to the interval.
    connect(&d->frameTimer, &QTimer::timeout, this, [this] { d->pushFrame(); });
}

AgentPeer::~AgentPeer()
{
    // Tears down without the ended signal, which only stop emits.
    d->teardown();
}

void AgentPeerPrivate::fail(const QString &error)
{
    // Logs and emits failed; callers return right after and handle teardown themselves.
    qCWarning(lcDemo) << "agent peer failed:" << error;
    Q_EMIT q->failed(error);
}

bool AgentPeerPrivate::buildPipeline(const OfferedCodecs &codecs)
{
    // Any codec name other than H264 or VP9, compared case-insensitively, falls back to VP8.
    const QString codec = options.codec.toUpper();
    const bool h264 = codec == QLatin1String("H264");
    const bool vp9 = codec == QLatin1String("VP9");
    const QString encodingName = h264 ? QStringLiteral("H264") : vp9 ? QStringLiteral("VP9") : QStringLiteral("VP8");
    // The payload number comes from the offer; a negative one means the offer did not carry that
    // codec.
    const int videoPayload = h264 ? codecs.h264Payload : vp9 ? codecs.vp9Payload : codecs.vp8Payload;
    if (videoPayload < 0) {
        fail(QStringLiteral("The offer has no %1 video").arg(encodingName));
        return false;
    }

    // The video chain is appsrc, leaky queue, encoder, encoded caps filter, payloader, RTP caps
    // filter, then a requested webrtcbin sink pad.
    pipeline = gst_pipeline_new("agent-peer");
    webrtc = gst_element_factory_make("webrtcbin", "webrtc");
    videoSource = gst_element_factory_make("appsrc", "desktop");
    GstElement *queue = gst_element_factory_make("queue", nullptr);
    encoder = gst_element_factory_make(h264 ? "x264enc" : vp9 ? "vp9enc" : "vp8enc", "encoder");
    GstElement *payloader = gst_element_factory_make(h264 ? "rtph264pay" : vp9 ? "rtpvp9pay" : "rtpvp8pay", nullptr);
    GstElement *rtpFilter = gst_element_factory_make("capsfilter", nullptr);
    GstElement *encodedFilter = gst_element_factory_make("capsfilter", nullptr);
    // gst_element_factory_make returns null when an element's plugin is not available.
    if (!pipeline || !webrtc || !videoSource || !queue || !encoder || !payloader || !rtpFilter || !encodedFilter) {
        fail(QStringLiteral("A GStreamer element is missing"));
        return false;
    }
    // max-bundle puts every media on a single transport.
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    // The guard takes its own reference before any callback is connected.
    guard->webrtc = GST_ELEMENT(gst_object_ref(webrtc));
    configureIce(webrtc);

    // do-timestamp stamps each pushed buffer with the pipeline's running time, and max-bytes
    // bounds appsrc's internal queue at 8 MiB.
    g_object_set(videoSource, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, "max-bytes",
                 guint64(8 * 1024 * 1024), nullptr);
    // The desktop is real time: an old frame is worth nothing, so the queue drops rather than waits.
    g_object_set(queue, "leaky", 2, "max-size-buffers", 2u, "max-size-time", guint64(0), "max-size-bytes", 0u,
                 nullptr);
    // Roughly one bit per ten pixels per frame, in kbit/s with a floor of 200: 1280x720 at 30 fps
    // gives 27,648,000 / 10000 = 2764 kbit/s, while 320x180 at 5 fps gives 28 and is raised to
    // 200.
    const int bitrate = std::max(200, frameSize.width() * frameSize.height() * fps / 10000); // kbit/s
    if (h264) {
        gst_util_set_object_arg(G_OBJECT(encoder), "tune", "zerolatency");
        gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", "ultrafast");
        // x264enc takes its bitrate in kbit/s; the constrained-baseline caps right after it make
        // the encoder produce that profile.
        g_object_set(encoder, "bitrate", guint(bitrate), "key-int-max", 600u, "threads", 2u, nullptr);
        GstCaps *caps = gst_caps_from_string("video/x-h264,profile=constrained-baseline");
        g_object_set(encodedFilter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        // config-interval -1 sends SPS and PPS with every key frame, so a receiver that joins late
        // can still decode.
        g_object_set(payloader, "config-interval", -1, "pt", guint(videoPayload), nullptr);
        gst_util_set_object_arg(G_OBJECT(payloader), "aggregate-mode", "zero-latency");
    } else {
        // The VPX encoders take target-bitrate in bit/s, hence the factor 1000; lag-in-frames 0
        // keeps the encoder from holding frames back.
        gst_util_set_object_arg(G_OBJECT(encoder), "end-usage", "cbr");
        g_object_set(encoder, "deadline", gint64(1), "cpu-used", 8, "lag-in-frames", 0, "threads", 2,
                     "target-bitrate", bitrate * 1000, "keyframe-max-dist", 600, nullptr);
        g_object_set(payloader, "pt", guint(videoPayload), nullptr);
    }
    // Pins the payloader's output to the negotiated codec and payload number at the 90 kHz video
    // clock, so the stream handed to webrtcbin states what the offer agreed.
    const QString rtpCaps = QStringLiteral("application/x-rtp,media=video,encoding-name=%1,payload=%2,clock-rate=90000")
                                .arg(encodingName)
                                .arg(videoPayload);
    GstCaps *caps = gst_caps_from_string(rtpCaps.toUtf8().constData());
    g_object_set(rtpFilter, "caps", caps, nullptr);
    gst_caps_unref(caps);

    gst_bin_add_many(GST_BIN(pipeline), webrtc, videoSource, queue, encoder, encodedFilter, payloader, rtpFilter,
                     nullptr);
    // Raw caps and the timer interval are set before linking, from frameSize and fps as they
    // stand, including any setQuality made before the offer.
    applyVideoCaps();
    if (!gst_element_link_many(videoSource, queue, encoder, encodedFilter, payloader, rtpFilter, nullptr)) {
        fail(QStringLiteral("Could not link the video encoder"));
        return false;
    }
    // Requesting sink_%u adds a new send stream, with its transceiver, to webrtcbin.
    GstPad *videoSink = gst_element_request_pad_simple(webrtc, "sink_%u");
    GstPad *videoOut = gst_element_get_static_pad(rtpFilter, "src");
    // With videoOutsideOffer the stream is negotiated as usual and only the packets leaving
    // rtpFilter get another payload type.
    if (options.videoOutsideOffer) {
        const int stray = unusedPayloadType(offerSdp);
        if (stray < 0) {
            gst_object_unref(videoOut);
            gst_object_unref(videoSink);
            fail(QStringLiteral("The offer leaves no payload type unused"));
            return false;
        }
        // Negotiated as the offered codec, sent under a number nobody agreed on.
        gst_pad_add_probe(
            videoOut, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            [](GstPad *, GstPadProbeInfo *info, gpointer data) {
                // The stray payload type travels as the probe's user data, packed into the pointer
                // itself, so no destroy function is needed.
                const guint8 payloadType = guint8(GPOINTER_TO_INT(data));
                // The payload type is the low seven bits of an RTP packet's second byte.
                const auto retype = [payloadType](GstBuffer *packet) {
                    GstMapInfo map;
                    if (!gst_buffer_map(packet, &map, GST_MAP_WRITE))
                        return;
                    // Packets shorter than the 12-byte fixed RTP header are left alone; the marker
                    // bit, the top bit of that byte, is kept.
                    if (map.size >= 12)
                        map.data[1] = guint8((map.data[1] & 0x80) | payloadType);
                    gst_buffer_unmap(packet, &map);
                };
                if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
                    // Making the list or buffer writable may return a copy, so the probe puts the
                    // result back into info->data.
                    GstBufferList *list = gst_buffer_list_make_writable(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
                    for (guint i = 0; i < gst_buffer_list_length(list); ++i)
                        retype(gst_buffer_list_get_writable(list, i));
                    info->data = list;
                } else {
                    GstBuffer *packet = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
                    retype(packet);
                    info->data = packet;
                }
                return GST_PAD_PROBE_OK;
            },
            GINT_TO_POINTER(stray), nullptr);
    }
    // The link result is checked only after the transceiver is set up and both pads released, so
    // the failure path holds no references.
    const bool linked = gst_pad_link(videoOut, videoSink) == GST_PAD_LINK_OK;
    gst_object_unref(videoOut);
    GObject *transceiver = nullptr;
    g_object_get(videoSink, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        // Keep sent packets for retransmission when the console reports a loss.
        g_object_set(transceiver, "do-nack", TRUE, nullptr);
        g_object_unref(transceiver);
    }
    gst_object_unref(videoSink);
    if (!linked) {
        fail(QStringLiteral("Could not link the video to webrtcbin"));
        return false;
    }

    // Count the frames, and key frames, the encoder actually produces.
    GstPad *encoded = gst_element_get_static_pad(encoder, "src");
    // Runs on the streaming thread and touches only the guard's atomic counters; its guard copy is
    // released when the probe goes away with the pad.
    gst_pad_add_probe(
        encoded, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) {
            GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            if (buffer)
                ++guardOf(data)->framesEncoded;
            if (buffer && !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
                ++guardOf(data)->keyFramesEncoded;
            return GST_PAD_PROBE_OK;
        },
        guardData(guard), freeGuardNotify);
    gst_object_unref(encoded);

    // Audio is sent only when requested and when the offer carries Opus; the source is a quiet
    // live test tone.
    if (options.sendAudio && codecs.opusPayload >= 0) {
        GstElement *tone = gst_element_factory_make("audiotestsrc", nullptr);
        GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement *resample = gst_element_factory_make("audioresample", nullptr);
        GstElement *opus = gst_element_factory_make("opusenc", nullptr);
        GstElement *pay = gst_element_factory_make("rtpopuspay", nullptr);
        GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
        g_object_set(tone, "is-live", TRUE, "volume", 0.05, "freq", 330.0, nullptr);
        g_object_set(pay, "pt", guint(codecs.opusPayload), nullptr);
        const QString audioCaps =
            QStringLiteral("application/x-rtp,media=audio,encoding-name=OPUS,payload=%1,clock-rate=48000")
                .arg(codecs.opusPayload);
        GstCaps *opusCaps = gst_caps_from_string(audioCaps.toUtf8().constData());
        g_object_set(filter, "caps", opusCaps, nullptr);
        gst_caps_unref(opusCaps);
        gst_bin_add_many(GST_BIN(pipeline), tone, convert, resample, opus, pay, filter, nullptr);
        // A second requested sink pad makes the audio a media of its own beside the video.
        GstPad *audioSink = gst_element_request_pad_simple(webrtc, "sink_%u");
        GstPad *audioOut = gst_element_get_static_pad(filter, "src");
        const bool audioLinked = gst_element_link_many(tone, convert, resample, opus, pay, filter, nullptr)
                                 && gst_pad_link(audioOut, audioSink) == GST_PAD_LINK_OK;
        gst_object_unref(audioOut);
        gst_object_unref(audioSink);
        if (!audioLinked) {
            fail(QStringLiteral("Could not link the audio"));
            return false;
        }
    }

    // webrtcbin emits candidates on its own thread; the text is copied there and the JSON built on
    // the UI thread, where answerSdp is read.
    g_signal_connect_data(
        webrtc, "on-ice-candidate", G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer data) {
            const QString text = QString::fromUtf8(candidate);
            postToPeer(guardOf(data), [mline, text](AgentPeerPrivate *self) {
                QJsonObject init{{QStringLiteral("candidate"), text}, {QStringLiteral("sdpMLineIndex"), int(mline)}};
                const QList<SdpSection> sections = sdpSections(self->answerSdp);
                // sdpMid and usernameFragment come from the answer's section at the same index;
                // without such a section the candidate carries only its text and index.
                if (int(mline) < sections.size()) {
                    init.insert(QStringLiteral("sdpMid"), sections.at(int(mline)).mid);
                    init.insert(QStringLiteral("usernameFragment"), sections.at(int(mline)).iceUfrag);
                }
                Q_EMIT self->q->localCandidate(QString::fromUtf8(QJsonDocument(init).toJson(QJsonDocument::Compact)));
            });
        }),
        guardData(guard), freeGuardData, GConnectFlags(0));

    // Audio from the console (a talking administrator) is counted, not played.
    g_signal_connect_data(
        webrtc, "pad-added", G_CALLBACK(+[](GstElement *element, GstPad *pad, gpointer data) {
            // Only source pads carry media coming from the console.
            if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                return;
            GstElement *bin = GST_ELEMENT(gst_element_get_parent(element));
            GstElement *sink = gst_element_factory_make("fakesink", nullptr);
            // With sync and async off, the fakesink neither waits on the clock nor takes part in
            // prerolling of the already playing pipeline.
            g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
            gst_bin_add(GST_BIN(bin), sink);
            // Brought up to the pipeline's state, since it is added while the pipeline runs.
            gst_element_sync_state_with_parent(sink);
            GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
            gst_pad_add_probe(
                sinkPad, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad *, GstPadProbeInfo *, gpointer probeData) {
                    ++guardOf(probeData)->audioBuffersReceived;
                    return GST_PAD_PROBE_OK;
                },
                guardData(guardOf(data)), freeGuardNotify);
            gst_pad_link(pad, sinkPad);
            gst_object_unref(sinkPad);
            // gst_element_get_parent returned a reference of its own.
            gst_object_unref(bin);
        }),
        guardData(guard), freeGuardData, GConnectFlags(0));

    g_signal_connect_data(
        webrtc, "on-data-channel", G_CALLBACK(+[](GstElement *, GObject *channel, gpointer data) {
            gchar *label = nullptr;
            g_object_get(channel, "label", &label, nullptr);
            // Only the channel labelled input is listened to; its text and binary messages are
            // both counted and passed on as bytes.
            const bool input = g_strcmp0(label, "input") == 0;
            g_free(label);
            if (!input)
                return;
            g_signal_connect_data(
                channel, "on-message-string", G_CALLBACK(+[](GObject *, gchar *text, gpointer messageData) {
                    // Copied on the GStreamer thread, since text belongs to the signal and is gone
                    // by the time the UI thread runs.
                    const QByteArray bytes(text);
                    postToPeer(guardOf(messageData), [bytes](AgentPeerPrivate *self) {
                        ++self->inputMessages;
                        self->lastInput = QString::fromUtf8(bytes);
                        Q_EMIT self->q->inputMessage(bytes);
                    });
                }),
                guardData(guardOf(data)), freeGuardData, GConnectFlags(0));
            g_signal_connect_data(
                channel, "on-message-data", G_CALLBACK(+[](GObject *, GBytes *payload, gpointer messageData) {
                    gsize size = 0;
                    const auto *raw = static_cast<const char *>(g_bytes_get_data(payload, &size));
                    const QByteArray bytes(raw, qsizetype(size));
                    postToPeer(guardOf(messageData), [bytes](AgentPeerPrivate *self) {
                        ++self->inputMessages;
                        self->lastInput = QString::fromUtf8(bytes);
                        Q_EMIT self->q->inputMessage(bytes);
                    });
                }),
                guardData(guardOf(data)), freeGuardData, GConnectFlags(0));
        }),
        guardData(guard), freeGuardData, GConnectFlags(0));

    // A failed start is reported like the other failures; handleOffer then tears everything down.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        fail(QStringLiteral("The agent pipeline did not start"));
        return false;
    }
    return true;
}

void AgentPeerPrivate::applyVideoCaps()
{
    const QString capsText = QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,framerate=%3/1")
                                 .arg(frameSize.width())
                                 .arg(frameSize.height())
                                 .arg(fps);
    GstCaps *caps = gst_caps_from_string(capsText.toUtf8().constData());
    g_object_set(videoSource, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // encoder is null until buildPipeline creates it. The VPX encoders have target-bitrate in
    // bit/s and x264enc has bitrate in kbit/s, hence the property check and the factor.
    if (encoder) {
        const int bitrate = std::max(200, frameSize.width() * frameSize.height() * fps / 10000);
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(encoder), "target-bitrate"))
            g_object_set(encoder, "target-bitrate", bitrate * 1000, nullptr);
        else
            g_object_set(encoder, "bitrate", guint(bitrate), nullptr);
    }
    // E.g. 30 fps gives 33 ms, so the integer division makes the timer slightly faster than the
    // framerate stated in the caps.
    frameTimer.setInterval(1000 / fps);
}

void AgentPeerPrivate::pushFrame()
{
    // Frozen skips drawing entirely, so the console gets no new frames while the timer keeps
    // running.
    if (frozen || stopped || !videoSource)
        return;
    const int width = frameSize.width();
    const int height = frameSize.height();
    // The buffer holds one I420 frame of the fitted size, drawn in place through the mapping.
    GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(I420Canvas::byteSize(width, height)), nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        return;
    }
    I420Canvas canvas(map.data, width, height);
    DesktopScene scene;
    scene.workstationName = options.workstationName;
    scene.displayName = options.display.friendlyName;
    scene.displayIndex = options.display.index;
    // frameNumber advances even when appsrc refuses the buffer; framesSent counts only accepted
    // pushes.
    scene.frameNumber = frameNumber++;
    scene.captureMs = QDateTime::currentMSecsSinceEpoch();
    drawDesktop(canvas, width, height, scene);
    gst_buffer_unmap(buffer, &map);
    // gst_app_src_push_buffer takes ownership of the buffer whatever it returns.
    if (gst_app_src_push_buffer(GST_APP_SRC(videoSource), buffer) == GST_FLOW_OK)
        ++framesSent;
}

void AgentPeer::handleOffer(const QString &sdp)
{
    if (d->stopped)
        return;
    // A withheld answer drops the offer unread: nothing is stored and no pipeline is built, so a
    // later offer starts fresh.
    if (d->answerWithheld) {
        qCInfo(lcDemo) << "agent peer withholds its answer for" << d->options.workstationName;
        return;
    }
    // A pipeline exists only after an earlier offer, so any second offer is refused.
    if (d->pipeline) {
        d->fail(QStringLiteral("Renegotiation is not supported"));
        return;
    }
    GstSDPMessage *message = nullptr;
    gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message);
    if (!message || gst_sdp_message_medias_len(message) == 0) {
        if (message)
            gst_sdp_message_free(message);
        d->fail(QStringLiteral("The offer is not valid SDP"));
        return;
    }
    d->offerSdp = sdp;
    // A failed build tears everything down and marks the peer stopped, so later offers and
    // candidates are ignored; fail has already emitted failed.
    if (!d->buildPipeline(offeredCodecs(sdp))) {
        gst_sdp_message_free(message);
        d->teardown();
        return;
    }

    // The session description takes ownership of message, so it is not freed separately on this
    // path.
    GstWebRTCSessionDescription *offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
    // Never wait on a promise here: chain the steps in change functions instead.
    GstPromise *remoteSet = gst_promise_new_with_change_func(
        [](GstPromise *promise, gpointer data) {
            // Runs on a GStreamer thread once the remote description is applied or refused; its
            // guard copy is freed along with the promise.
            const GuardPtr &guard = guardOf(data);
            const GstStructure *reply = gst_promise_get_reply(promise);
            GError *error = nullptr;
            if (reply && gst_structure_has_field(reply, "error"))
                gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
            gst_promise_unref(promise);
            if (error) {
                const QString text = QString::fromUtf8(error->message);
                g_error_free(error);
                // The error text is copied out before the GError is freed, then reported as failed
                // on the UI thread.
                postToPeer(guard, [text](AgentPeerPrivate *self) { self->fail(text); });
                return;
            }
            if (guard->stopped)
                return;
                        // Remote candidates buffered on the UI thread up to this point are applied
                        // now, in arrival order.
                        postToPeer(guard, [](AgentPeerPrivate *self) {
                self->remoteDescriptionSet = true;
                const QStringList pending = std::exchange(self->pendingCandidates, {});
                for (const QString &candidate : pending)
                    self->applyRemoteCandidate(candidate);
            });
            GstPromise *answered = gst_promise_new_with_change_func(
                [](GstPromise *answerPromise, gpointer answerData) {
                    const GuardPtr &answerGuard = guardOf(answerData);
                    const GstStructure *answerReply = gst_promise_get_reply(answerPromise);
                    GstWebRTCSessionDescription *answer = nullptr;
                    if (answerReply && gst_structure_has_field(answerReply, "answer"))
                        gst_structure_get(answerReply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
                    gst_promise_unref(answerPromise);
                    // A reply without an answer ends the negotiation with failed.
                    if (!answer) {
                        postToPeer(answerGuard, [](AgentPeerPrivate *self) {
                            self->fail(QStringLiteral("webrtcbin made no answer"));
                        });
                        return;
                    }
                    gchar *text = gst_sdp_message_as_text(answer->sdp);
                    const QString answerText = QString::fromUtf8(text);
                    g_free(text);
                    if (!answerGuard->stopped) {
                        // The answer text reaches the UI thread before any candidate it produces.
                        postToPeer(answerGuard, [answerText](AgentPeerPrivate *self) {
                            self->answerSdp = answerText;
                            Q_EMIT self->q->answerReady(answerText);
                        });
                        // Setting the local description lets webrtcbin begin gathering, which is
                        // what produces on-ice-candidate.
                        g_signal_emit_by_name(answerGuard->webrtc, "set-local-description", answer, nullptr);
                    }
                    gst_webrtc_session_description_free(answer);
                },
                guardData(guard), freeGuardNotify);
            g_signal_emit_by_name(guard->webrtc, "create-answer", nullptr, answered);
        },
        guardData(d->guard), freeGuardNotify);
    g_signal_emit_by_name(d->webrtc, "set-remote-description", offer, remoteSet);
    gst_webrtc_session_description_free(offer);

    // Frames flow from the moment the offer is accepted, before negotiation completes; the first
    // is pushed at once rather than after one interval.
    d->frameTimer.start();
    d->pushFrame();
}

void AgentPeer::addRemoteCandidate(const QString &candidateJson)
{
    if (d->stopped)
        return;
    // Held until the remote-description callback marks it set, then applied in arrival order.
    if (!d->remoteDescriptionSet) {
        d->pendingCandidates.append(candidateJson);
        return;
    }
    d->applyRemoteCandidate(candidateJson);
}

void AgentPeerPrivate::applyRemoteCandidate(const QString &candidateJson)
{
    const QJsonObject init = QJsonDocument::fromJson(candidateJson.toUtf8()).object();
    QString candidate = init.value(QStringLiteral("candidate")).toString().trimmed();
    // Accepts both a bare candidate and the SDP attribute form that starts with a=.
    if (candidate.startsWith(QLatin1String("a=")))
        candidate = candidate.mid(2);
    // Unparsable JSON gives an empty object and so an empty candidate, treated like the
    // end-of-candidates marker.
    if (candidate.isEmpty() || !webrtc)
        return; // the end of the console's candidates needs no action
    // Without an index, the m-line is found by matching sdpMid against the offer's sections.
    int mline = init.value(QStringLiteral("sdpMLineIndex")).toInt(-1);
    if (mline < 0) {
        const QString mid = init.value(QStringLiteral("sdpMid")).toString();
        const QList<SdpSection> sections = sdpSections(offerSdp);
        for (int i = 0; i < sections.size(); ++i) {
            if (sections.at(i).mid == mid)
                mline = i;
        }
    }
    if (mline < 0) {
        qCWarning(lcDemo) << "agent peer ignores a candidate for no known m-line";
        return;
    }
    g_signal_emit_by_name(webrtc, "add-ice-candidate", guint(mline), candidate.toUtf8().constData());
}

void AgentPeer::setQuality(int maxWidth, int maxHeight, int fps)
{
    // Always fitted from the original display, so repeated changes never compound. Before the
    // pipeline exists only the interval changes; buildPipeline later applies the size through
    // applyVideoCaps.
    d->frameSize = fittedSize(d->options.display, maxWidth, maxHeight);
    d->fps = std::clamp(fps, 1, 60);
    if (d->videoSource)
        d->applyVideoCaps();
    else
        d->frameTimer.setInterval(1000 / d->fps);
}

void AgentPeer::requestKeyFrame()
{
    // Counted even when the request is then ignored for lack of an encoder or a stopped peer.
    ++d->keyFramesRequested;
    if (!d->encoder || d->stopped)
        return;
    GstPad *pad = gst_element_get_static_pad(d->encoder, "src");
    // The force-key-unit event travels upstream from the encoder's src pad into the encoder, with
    // all-headers set and no count given.
    gst_pad_send_event(pad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
    gst_object_unref(pad);
}

void AgentPeer::setFrozen(bool frozen)
{
    // Takes effect at the next timer tick; the pipeline and its connection stay up.
    d->frozen = frozen;
}

void AgentPeer::setAnswerWithheld(bool withheld)
{
    // Affects only offers handled afterwards.
    d->answerWithheld = withheld;
}

void AgentPeer::stop()
{
    // ended is emitted once, and never by the destructor.
    if (d->stopped)
        return;
    d->teardown();
    Q_EMIT ended();
}

void AgentPeerPrivate::teardown()
{
    // Both stop flags are set first, so callbacks already queued return without acting.
    stopped = true;
    guard->stopped = true;
    frameTimer.stop();
    if (pipeline) {
        // NULL state comes before the unref, so no streaming thread is left running on elements
        // being released.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    // The element's callbacks hold the guard, which holds the element: drop our side so both can go.
    if (guard->webrtc)
        gst_object_unref(std::exchange(guard->webrtc, nullptr));
    // Cleared so pushFrame, requestKeyFrame and setQuality see no pipeline after teardown.
    pipeline = nullptr;
    webrtc = nullptr;
    videoSource = nullptr;
    encoder = nullptr;
}

const AgentPeerOptions &AgentPeer::options() const { return d->options; }
bool AgentPeer::frozen() const { return d->frozen; }
bool AgentPeer::stopped() const { return d->stopped; }
int AgentPeer::frameWidth() const { return d->frameSize.width(); }
int AgentPeer::frameHeight() const { return d->frameSize.height(); }
int AgentPeer::framesSent() const { return d->framesSent; }
int AgentPeer::keyFramesRequested() const { return d->keyFramesRequested; }
// These three come from the guard's atomics, written on streaming threads; the other accessors
// read UI-thread fields.
int AgentPeer::keyFramesEncoded() const { return d->guard->keyFramesEncoded; }
int AgentPeer::framesEncoded() const { return d->guard->framesEncoded; }
int AgentPeer::inputMessagesReceived() const { return d->inputMessages; }
QString AgentPeer::lastInputMessage() const { return d->lastInput; }
int AgentPeer::audioBuffersReceived() const { return d->guard->audioBuffersReceived; }

} // namespace korvane::demo
