// GLib before Qt: GLib headers use "signals" as a name, which Qt defines as a keyword.
#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtp/gstrtpbuffer.h>
#include <gst/rtp/gstrtphdrext.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include "console/media-rtc/gstreamerinit.h"
#include "console/media-rtc/icecandidate.h"
#include "console/media-rtc/iceservers.h"
#include "console/media-rtc/inboundstats.h"
#include "console/media-rtc/logging.h"
#include "console/media-rtc/microphone.h"
#include "console/media-rtc/peerconnection.h"
#include "console/media-rtc/pendingresult.h"
#include "console/media-rtc/remotestream.h"
#include "console/media-rtc/sdpreceivecodecs.h"
#include "console/media-rtc/sdpsenttrack.h"
#include "console/media-rtc/sdpretransmission.h"
#include "console/media-rtc/videoframepool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QNetworkInterface>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

namespace korvane::rtc {

// Initialises GStreamer once per process from whichever thread calls first. Later callers block
// until that first call has finished.
void ensureGstreamerInitialised()
{
    static std::once_flag once;
    std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

namespace {

// An interactive screen view wants a short jitter buffer; NACK/RTX repairs loss within it.
constexpr guint jitterBufferLatencyMs = 60;

// Matches the OPUS payload type in the audio preferences below; the sending payloader is set to
// it, so the offer and the packets agree.
constexpr int opusPayload = 111;
// Each ';'-separated caps structure is one offered video codec with its payload type, listed in
// the order they are offered.
const char *const videoCodecPreferences =
    "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000;"
    "application/x-rtp,media=video,encoding-name=VP9,payload=98,clock-rate=90000;"
    "application/x-rtp,media=video,encoding-name=H264,payload=102,clock-rate=90000,"
    "packetization-mode=(string)1,profile-level-id=(string)42e01f,level-asymmetry-allowed=(string)1";
const char *const audioCodecPreferences =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2";

// Offered on every media section: the MID header extension, which a browser-grade peer uses to place
// incoming packets in their section, and transport-wide congestion control, whose feedback (sent by
// rtpbin once it is negotiated) lets such a sender raise its bit rate beyond its start estimate.
constexpr int midExtensionId = 1;
constexpr int twccExtensionId = 3;
const char *const midExtensionUri = "urn:ietf:params:rtp-hdrext:sdes:mid";
const char *const twccExtensionUri = "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";

// Adds the MID extension to every codec structure as an extmap-<id> field. With congestionFeedback
// it also adds the transport-wide extension and its RTCP feedback flag, so each structure gains
// extmap-1 and extmap-3. The caller owns the returned caps.
GstCaps *codecPreferences(const char *codecs, bool congestionFeedback)
{
    GstCaps *caps = gst_caps_from_string(codecs);
    caps = gst_caps_make_writable(caps);
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        GstStructure *structure = gst_caps_get_structure(caps, i);
        gst_structure_set(structure, QStringLiteral("extmap-%1").arg(midExtensionId).toUtf8().constData(),
                          G_TYPE_STRING, midExtensionUri, nullptr);
        if (congestionFeedback)
            gst_structure_set(structure, QStringLiteral("extmap-%1").arg(twccExtensionId).toUtf8().constData(),
                              G_TYPE_STRING, twccExtensionUri, "rtcp-fb-transport-cc", G_TYPE_BOOLEAN, TRUE, nullptr);
    }
    return caps;
}

class GstPeerConnection;

// What GStreamer threads may reach: a closed flag, the elements (with references of their own, so a
// late callback never sees a freed element) and the decoded-video feed.
struct Shared
{
    // Set once by close. Callbacks on any thread check it before touching the owner or queuing
    // work, so nothing reaches a closed connection.
    std::atomic<bool> closed = false;
    QPointer<GstPeerConnection> owner; // UI thread only
    // References owned by this struct. close releases its own and sets these to null, so the
    // destructor frees only what close has not.
    GstElement *pipeline = nullptr;
    GstElement *webrtc = nullptr;
    // The configured sound output description; empty selects autoaudiosink.
    QString audioOutput;
    // Kept in a shared_ptr so the appsink callback and RemoteMediaStream can reach the frame feed
    // without the connection object.
    std::shared_ptr<VideoFeed> video = std::make_shared<VideoFeed>();
    // The receiving jitter buffers by SSRC: they count lost packets, which webrtcbin's stats lack.
    QMutex jitterBuffersMutex;
    QHash<uint, GstElement *> jitterBuffers;
    // The payload type of each received SSRC's first packet (under the same mutex): with BUNDLE it
    // tells the agent's sound from its picture.
    QHash<quint32, int> payloadTypeOfSsrc;
    // When the last packet of any kind arrived from the peer (monotonic ms); 0 before the first.
    std::atomic<qint64> lastInboundMs = 0;
    // The sent audio's payloader, which gets the MID header extension once the mid is known.
    GstElement *audioPayloader = nullptr;
    bool midExtensionAdded = false;

    // Runs when the last holder lets go, which may be the closure data of a GStreamer callback, so
    // it may run on a streaming thread.
    ~Shared()
    {
        for (GstElement *buffer : std::as_const(jitterBuffers))
            gst_object_unref(buffer);
        if (audioPayloader)
            gst_object_unref(audioPayloader);
        if (webrtc)
            gst_object_unref(webrtc);
        if (pipeline)
            gst_object_unref(pipeline);
    }
};
using SharedPtr = std::shared_ptr<Shared>;

// Each GLib callback gets its own heap copy of the shared_ptr, which keeps Shared alive until GLib
// calls the matching free function.
gpointer sharedData(const SharedPtr &shared)
{
    return new SharedPtr(shared);
}
// The signature GLib uses for a closure's destroy notify; freeShared below is the GDestroyNotify
// form.
void freeSharedClosure(gpointer data, GClosure *)
{
    delete static_cast<SharedPtr *>(data);
}
void freeShared(gpointer data)
{
    delete static_cast<SharedPtr *>(data);
}
// Borrows the stored pointer without copying it; this is valid only while GLib still holds the
// data.
const SharedPtr &sharedOf(gpointer data)
{
    return *static_cast<SharedPtr *>(data);
}

// Queues work to run on the application object's thread, so GStreamer threads never call into Qt
// objects directly.
void onUiThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// Returns the nickname GLib registered for an enum value, or empty text for a value that is not
// registered. The class reference is taken and released around the lookup.
QString enumNick(GType type, int value)
{
    GEnumClass *enumClass = static_cast<GEnumClass *>(g_type_class_ref(type));
    GEnumValue *found = g_enum_get_value(enumClass, value);
    const QString nick = found ? QString::fromUtf8(found->value_nick) : QString();
    g_type_class_unref(enumClass);
    return nick;
}

// Turns "packets-lost" into "packetsLost". Underscores work the same way, and a trailing separator
// is dropped.
QString camelCase(const char *name)
{
    QString result;
    bool upper = false;
    for (const char *c = name; *c; ++c) {
        if (*c == '-' || *c == '_') {
            upper = true;
            continue;
        }
        result.append(upper ? QChar::fromLatin1(*c).toUpper() : QChar::fromLatin1(*c));
        upper = false;
    }
    return result;
}

// Only plain scalars and enums convert, enums to their nicknames. Any other type, such as a nested
// structure, yields an invalid variant, which statsEntry skips.
QVariant variantFrom(const GValue *value)
{
    const GType type = G_VALUE_TYPE(value);
    if (type == G_TYPE_STRING)
        return QString::fromUtf8(g_value_get_string(value));
    if (type == G_TYPE_INT)
        return g_value_get_int(value);
    if (type == G_TYPE_UINT)
        return g_value_get_uint(value);
    if (type == G_TYPE_INT64)
        return qlonglong(g_value_get_int64(value));
    if (type == G_TYPE_UINT64)
        return qulonglong(g_value_get_uint64(value));
    if (type == G_TYPE_DOUBLE)
        return g_value_get_double(value);
    if (type == G_TYPE_BOOLEAN)
        return bool(g_value_get_boolean(value));
    if (G_TYPE_IS_ENUM(type))
        return enumNick(type, g_value_get_enum(value));
    return {};
}

QVariantMap statsEntry(const GstStructure *structure)
{
    QVariantMap entry;
    const int fields = gst_structure_n_fields(structure);
    for (int i = 0; i < fields; ++i) {
        const char *name = gst_structure_nth_field_name(structure, i);
        const QVariant value = variantFrom(gst_structure_get_value(structure, name));
        if (value.isValid())
            entry.insert(camelCase(name), value);
    }
    return entry;
}

// The get-stats reply holds one structure per statistic, each under its own field name; fields
// that are not structures are ignored.
QList<QVariantMap> statsEntries(const GstStructure *reply)
{
    QList<QVariantMap> entries;
    const int fields = gst_structure_n_fields(reply);
    for (int i = 0; i < fields; ++i) {
        const GValue *value = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
        if (G_VALUE_TYPE(value) == GST_TYPE_STRUCTURE)
            entries.append(statsEntry(gst_value_get_structure(value)));
    }
    return entries;
}

// Empty when the promise reply is missing or has no error field, and "Unknown error" when the
// field exists but gives no GError.
QString errorFrom(const GstStructure *reply)
{
    if (!reply || !gst_structure_has_field(reply, "error"))
        return {};
    GError *error = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
    const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("Unknown error");
    if (error)
        g_error_free(error);
    return text;
}

// Inside a private network namespace only the loopback interface exists, and ICE gathers nothing
// unless it is told to use 127.0.0.1; ICE-TCP and UPnP have nothing to find there.
bool onlyLoopbackAvailable()
{
    // True when no interface other than loopback is both up and has an address. An up interface
    // without addresses does not count.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp))
            continue;
        if (!iface.addressEntries().isEmpty())
            return false;
    }
    return true;
}

// Applies the STUN and TURN servers chosen by iceTransportSettings, logging refused TURN servers
// and unused URLs. The ICE agent itself is changed only when loopbackOnly is asked for or no other
// interface has an address.
void configureIce(GstElement *webrtc, const QList<IceServer> &servers, bool loopbackOnly)
{
    const IceTransportSettings settings = iceTransportSettings(servers);
    if (!settings.stunServer.isEmpty())
        g_object_set(webrtc, "stun-server", settings.stunServer.toUtf8().constData(), nullptr);
    for (const QString &turn : settings.turnServers) {
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtc, "add-turn-server", turn.toUtf8().constData(), &added);
        if (!added)
            qCWarning(lcRtc) << "a TURN server was refused";
    }
    for (const QString &unused : settings.unused)
        qCInfo(lcRtc) << "ICE server URL not used:" << unused;

    if (!loopbackOnly && !onlyLoopbackAvailable())
        return;
    GObject *ice = nullptr;
    // g_object_get hands back a reference, which is released at the end.
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    if (!ice)
        return;
    // Both properties are probed first, because the ICE object's type need not have them.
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
    } else {
        qCWarning(lcRtc) << "the ICE agent cannot be limited to loopback";
    }
    g_object_unref(ice);
}

// Returns null for a factory that is not installed; callers check for null before linking.
GstElement *make(const char *factory)
{
    GstElement *element = gst_element_factory_make(factory, nullptr);
    if (!element)
        qCWarning(lcRtc) << "missing GStreamer element" << factory;
    return element;
}

// ---------------------------------------------------------------------------------------------

class GstDataChannel : public DataChannel
{
public:
    // Takes over the channel reference passed in and releases it in the destructor. Each of the
    // four handlers gets its own copy of a Link, deleted by GLib when that handler is
    // disconnected, and posts its event to the UI thread.
    GstDataChannel(GstWebRTCDataChannel *channel, const SharedPtr &shared, QObject *parent)
        : DataChannel(parent)
        , m_channel(channel)
    {
        const auto link = std::make_shared<Link>(Link{QPointer<GstDataChannel>(this), shared});
        const auto data = [link] { return gpointer(new LinkPtr(link)); };
        const GClosureNotify release = [](gpointer data, GClosure *) { delete static_cast<LinkPtr *>(data); };
        g_signal_connect_data(channel, "on-open", G_CALLBACK(+[](GObject *, gpointer d) {
                                  post(d, [](GstDataChannel *c) { Q_EMIT c->opened(); });
                              }),
                              data(), release, GConnectFlags(0));
        g_signal_connect_data(channel, "on-close", G_CALLBACK(+[](GObject *, gpointer d) {
                                  post(d, [](GstDataChannel *c) { Q_EMIT c->closed(); });
                              }),
                              data(), release, GConnectFlags(0));
        // Signal handlers run on GStreamer threads, so the text or bytes are copied into a
        // QByteArray before the hop; the GStreamer buffer need not outlive the callback.
        g_signal_connect_data(channel, "on-message-string", G_CALLBACK(+[](GObject *, gchar *text, gpointer d) {
                                  const QByteArray bytes(text);
                                  post(d, [bytes](GstDataChannel *c) { Q_EMIT c->message(bytes, false); });
                              }),
                              data(), release, GConnectFlags(0));
        g_signal_connect_data(channel, "on-message-data", G_CALLBACK(+[](GObject *, GBytes *payload, gpointer d) {
                                  gsize size = 0;
                                  const auto *raw = static_cast<const char *>(g_bytes_get_data(payload, &size));
                                  const QByteArray bytes(raw, qsizetype(size));
                                  post(d, [bytes](GstDataChannel *c) { Q_EMIT c->message(bytes, true); });
                              }),
                              data(), release, GConnectFlags(0));
    }

    ~GstDataChannel() override { gst_object_unref(m_channel); }

    QString label() const override
    {
        gchar *label = nullptr;
        g_object_get(m_channel, "label", &label, nullptr);
        const QString text = QString::fromUtf8(label);
        g_free(label);
        return text;
    }

    // Maps webrtcbin's state onto the four browser names; any value not listed reads as "closed".
    QString readyState() const override
    {
        GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
        g_object_get(m_channel, "ready-state", &state, nullptr);
        switch (int(state)) {
        case 0: // webrtcbin's value before the SCTP association starts: still connecting
        case int(GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING):
            return QStringLiteral("connecting");
        case int(GST_WEBRTC_DATA_CHANNEL_STATE_OPEN):
            return QStringLiteral("open");
        case int(GST_WEBRTC_DATA_CHANNEL_STATE_CLOSING):
            return QStringLiteral("closing");
        default:
            return QStringLiteral("closed");
        }
    }

    // Refuses to send unless the channel is open. A failed send logs the GLib error and returns
    // false.
    bool send(const QByteArray &data) override
    {
        if (readyState() != QLatin1String("open"))
            return false;
        GBytes *bytes = g_bytes_new(data.constData(), gsize(data.size()));
        GError *error = nullptr;
        const bool sent = gst_webrtc_data_channel_send_data_full(m_channel, bytes, &error);
        g_bytes_unref(bytes);
        return reportSend(sent, error);
    }

    bool sendText(const QString &text) override
    {
        if (readyState() != QLatin1String("open"))
            return false;
        GError *error = nullptr;
        const bool sent = gst_webrtc_data_channel_send_string_full(m_channel, text.toUtf8().constData(), &error);
        return reportSend(sent, error);
    }

private:
    // What a channel callback holds: the wrapper (gone once deleted) and the connection's state.
    struct Link
    {
        QPointer<GstDataChannel> channel;
        SharedPtr shared;
    };
    using LinkPtr = std::shared_ptr<Link>;

    // The Link is copied into the queued work, so the checks happen on the UI thread: after close,
    // or once the wrapper is deleted, the event is dropped.
    static void post(gpointer data, std::function<void(GstDataChannel *)> work)
    {
        const LinkPtr link = *static_cast<LinkPtr *>(data);
        onUiThread([link, work = std::move(work)] {
            if (!link->shared->closed && link->channel)
                work(link->channel);
        });
    }

    static bool reportSend(bool sent, GError *error)
    {
        if (error) {
            qCWarning(lcRtc) << "data channel send failed:" << error->message;
            g_error_free(error);
        }
        return sent;
    }

    GstWebRTCDataChannel *m_channel;
};

// ---------------------------------------------------------------------------------------------

class GstAudioSender : public RtpSender
{
public:
    // Takes a reference of its own, so the app source stays valid for pushes while the sender
    // exists.
    explicit GstAudioSender(GstElement *source)
        : m_source(GST_ELEMENT(gst_object_ref(source)))
    {
    }

    ~GstAudioSender() override
    {
        detach();
        gst_object_unref(m_source);
    }

    // A null track only detaches. A track of another implementation or a stopped microphone is
    // refused with an error text, leaving the current track attached. Otherwise the old listener
    // is removed first, then every PCM chunk the track delivers becomes a buffer pushed into the
    // app source.
    QCoro::Task<QString> replaceTrack(std::shared_ptr<MicrophoneTrack> track) override
    {
        auto pcmTrack = std::dynamic_pointer_cast<PcmMicrophoneTrack>(track);
        if (track && !pcmTrack)
            co_return QStringLiteral("The track is not a microphone of this program");
        if (pcmTrack && !pcmTrack->isLive())
            co_return QStringLiteral("The microphone is stopped");
        detach();
        m_track = pcmTrack;
        if (m_track) {
            GstElement *source = m_source;
            m_listener = m_track->addListener([source](const QByteArray &pcm) {
                // The chunk is copied into new buffer memory because the QByteArray is not kept
                // past the call.
                GstBuffer *buffer = gst_buffer_new_memdup(pcm.constData(), gsize(pcm.size()));
                gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
            });
        }
        co_return QString();
    }

    std::shared_ptr<MicrophoneTrack> track() const override { return m_track; }

    // Removes the listener so no further buffers are pushed; close calls this before stopping the
    // pipeline.
    void detach()
    {
        if (m_track)
            m_track->removeListener(m_listener);
        m_track.reset();
    }

private:
    GstElement *m_source;
    std::shared_ptr<PcmMicrophoneTrack> m_track;
    int m_listener = 0;
};

// ---------------------------------------------------------------------------------------------

class GstPeerConnection : public PeerConnection
{
public:
    GstPeerConnection(const PeerConnectionConfig &config, QObject *parent);
    ~GstPeerConnection() override;

    RtpSender *addTransceiver(MediaKind kind, TransceiverDirection direction) override;
    DataChannel *createDataChannel(const QString &label) override;
    QCoro::Task<std::optional<SessionDescription>> createOffer(QString *error) override;
    QCoro::Task<std::optional<SessionDescription>> createAnswer(QString *error) override;
    QCoro::Task<QString> setLocalDescription(SessionDescription description) override;
    QCoro::Task<QString> setRemoteDescription(SessionDescription description) override;
    QCoro::Task<QString> addIceCandidate(QJsonObject candidateInit) override;
    QCoro::Task<StatsReport> getStats() override;
    QString connectionState() const override { return m_state; }
    void close() override;

    // UI thread, from GStreamer callbacks.
    void handleCandidate(int mline, const QString &candidate);
    void handleGatheringComplete();
    void handleState(const QString &state);
    // The peer is gone although ICE has not noticed (yet): a DTLS close alert, the data channel
    // closed by the other side, or no packet at all for `SilenceLimitMs`.
    void handlePeerGone(const QString &state, const char *why);
    void handleFirstFrame() { Q_EMIT firstVideoFrame(); }
    RemoteMediaStream *remoteMedia();

private:
    struct DescriptionOutcome
    {
        std::optional<SessionDescription> description;
        QString error;
    };
    QCoro::Task<std::optional<SessionDescription>> create(bool offer, QString *error);
    QCoro::Task<QString> setDescription(bool local, SessionDescription description);
    template<typename T>
    PendingResult<T> pending(T onClose);
    void addVideoStats(QList<QVariantMap> &entries);
    void checkLiveness();

    // Made with the object and shared with every callback; the callbacks reach this object only
    // through its owner pointer.
    SharedPtr m_shared = std::make_shared<Shared>();
    QString m_state = QStringLiteral("new");
    QString m_localSdp;
    QString m_remoteSdp;
    std::vector<std::unique_ptr<GstAudioSender>> m_senders;
    // One entry per result created by pending; close runs each, resolving the result with its
    // closed value on the UI thread so any awaiting coroutine resumes.
    QList<std::function<void()>> m_abortOnClose;
    RemoteMediaStream *m_remote = nullptr;
    // The frame-rate window: frames counted when the clock last restarted, and -1 until a first
    // window of at least 500 ms has been measured.
    QElapsedTimer m_rateClock;
    quint64 m_rateFrames = 0;
    double m_framesPerSecond = -1;
    // Once the peer is known to be gone, webrtcbin's own (late or stale) states no longer count.
    bool m_peerGone = false;
    QTimer m_liveness;
    SentTrack m_sentTrack; // ssrc 0: nothing is sent
    // Copied from the config; it decides whether the transport-wide extension and its feedback are
    // offered.
    bool m_congestionFeedback = true;
};

// A live peer sends something every few seconds: media, RTCP reports (at most about 6 s apart for a
// sender that has paused) or data-channel heartbeats. Longer silence means it has vanished.
constexpr qint64 SilenceLimitMs = 9000;

// A monotonic clock, unaffected by wall-clock changes, read both by the packet probe and by
// checkLiveness.
qint64 monotonicMs()
{
    return g_get_monotonic_time() / 1000;
}

// Returns a result that close resolves with onClose if it is still being awaited, so no coroutine
// stays suspended after the pipeline stops.
template<typename T>
PendingResult<T> GstPeerConnection::pending(T onClose)
{
    PendingResult<T> result;
    m_abortOnClose.append([result, onClose] { onUiThread([result, onClose] { result.resolve(onClose); }); });
    return result;
}

// The sound output: the configured description, else the automatic one, opened on its own. Null when it
// cannot open, or when the automatic sink found no device and settled for a fake one.
GstElement *openAudioOutput(const QString &description)
{
    GstElement *output = nullptr;
    if (!description.isEmpty()) {
        GError *error = nullptr;
        output = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &error);
        if (error) {
            g_error_free(error);
            output = nullptr;
        }
    } else {
        output = make("autoaudiosink");
    }
    if (!output)
        return nullptr;
    // Moving to READY opens the device, so a failure here means the output could not open. An
    // automatic sink that fell back to fakesink passes this step and is caught by walking its
    // children below.
    bool usable = gst_element_set_state(output, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    if (usable && description.isEmpty() && GST_IS_BIN(output)) {
        GstIterator *children = gst_bin_iterate_recurse(GST_BIN(output));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
            auto *child = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory *factory = gst_element_get_factory(child);
            if (factory && g_strcmp0(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fakesink") == 0)
                usable = false;
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(children);
    }
    // Set back to NULL before the release, so a half-opened device is closed.
    if (!usable) {
        gst_element_set_state(output, GST_STATE_NULL);
        gst_object_unref(output);
        return nullptr;
    }
    return output;
}

// "Click to unmute": a real output in place of the fake sink that took the sound when none could open.
// The swap happens while the volume's source pad is idle, between two buffers. UI thread.
bool replaceAudioOutput(const SharedPtr &shared, GstElement *volume, GstElement *current)
{
    // Nothing is tried after close. False tells the caller that no new output is on its way.
    if (shared->closed)
        return false;
    GstElement *fresh = openAudioOutput(shared->audioOutput);
    if (!fresh)
        return false;
    struct Swap
    {
        SharedPtr shared;
        GstElement *volume;
        GstElement *current;
        GstElement *fresh;
        bool done = false;
    };
    // The probe data holds its own references to volume and to the current sink, so a late probe
    // still finds them. The fresh output belongs to the swap until it is added to the bin.
    auto *swap = new Swap{shared, GST_ELEMENT(gst_object_ref(volume)), GST_ELEMENT(gst_object_ref(current)), fresh};
    GstPad *source = gst_element_get_static_pad(volume, "src");
    gst_pad_add_probe(
        source, GST_PAD_PROBE_TYPE_IDLE,
        [](GstPad *, GstPadProbeInfo *, gpointer data) {
            auto *swap = static_cast<Swap *>(data);
            // done stops a second call from swapping again, and a close that came first leaves the
            // pipeline alone.
            if (swap->done || swap->shared->closed)
                return GST_PAD_PROBE_REMOVE;
            swap->done = true;
            GstBin *bin = GST_BIN(swap->shared->pipeline);
            // Unlinks, stops and removes the old sink, then adds and links the fresh one and
            // brings it to the pipeline's current state.
            gst_element_unlink(swap->volume, swap->current);
            gst_element_set_state(swap->current, GST_STATE_NULL);
            gst_bin_remove(bin, swap->current);
            gst_bin_add(bin, swap->fresh);
            gst_element_link(swap->volume, swap->fresh);
            gst_element_sync_state_with_parent(swap->fresh);
            return GST_PAD_PROBE_REMOVE;
        },
        swap,
        [](gpointer data) {
            // If the swap never happened, for example because the connection closed first, the
            // unused output is stopped and released here.
            auto *swap = static_cast<Swap *>(data);
            if (!swap->done) {
                gst_element_set_state(swap->fresh, GST_STATE_NULL);
                gst_object_unref(swap->fresh);
            }
            gst_object_unref(swap->volume);
            gst_object_unref(swap->current);
            delete swap;
        });
    // The probe stays on the pad after this pad reference is released.
    gst_object_unref(source);
    return true;
}

// Decoding branches are built on the streaming thread that announces the pad.
void linkRemotePad(const SharedPtr &shared, GstPad *pad)
{
    // The pad may not have current caps yet when it is announced, hence the query. Only the first
    // structure is read; its media and encoding-name choose the branch.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *structure = gst_caps_get_structure(caps, 0);
    const QString media = QString::fromUtf8(gst_structure_get_string(structure, "media"));
    const QString encoding = QString::fromUtf8(gst_structure_get_string(structure, "encoding-name")).toUpper();
    gst_caps_unref(caps);
    GstBin *bin = GST_BIN(shared->pipeline);
    QList<GstElement *> chain;
    // Releases the elements made for a branch that is abandoned before they are added to the bin.
    const auto cleanup = [&chain] {
        for (GstElement *element : chain) {
            if (element)
                gst_object_unref(element);
        }
    };
    if (media == QLatin1String("video")) {
        // Decoded in the jitter buffer's own thread, as a plain receive pipeline does: one more queue
        // here would add a thread wake-up for every packet.
        if (encoding == QLatin1String("VP8")) {
            chain << make("rtpvp8depay") << make("vp8dec");
        } else if (encoding == QLatin1String("VP9")) {
            chain << make("rtpvp9depay") << make("vp9dec");
        } else if (encoding == QLatin1String("H264")) {
            chain << make("rtph264depay") << make("h264parse") << make("avdec_h264");
            // Frame threading holds frames back; slices keep the picture immediate.
            gst_util_set_object_arg(G_OBJECT(chain.last()), "thread-type", "slice");
        } else {
            qCWarning(lcRtc) << "unsupported video codec" << encoding;
            cleanup();
            return;
        }
        chain << make("videoconvert") << make("appsink");
        // A single missing plugin abandons the whole branch, and the pad stays unlinked.
        if (chain.contains(nullptr)) {
            cleanup();
            return;
        }
        // After a loss NACK could not repair, skip the broken frames and ask for a key frame
        // rather than show a smeared picture until the next periodic one.
        g_object_set(chain.first(), "request-keyframe", TRUE, "wait-for-keyframe", TRUE, nullptr);
        GstElement *sink = chain.last();
        GstCaps *i420 = gst_caps_from_string("video/x-raw,format=I420");
        // With sync off, frames are shown as soon as they are decoded. max-buffers 1 with drop
        // keeps only the newest, so a slow consumer skips frames rather than building up latency.
        g_object_set(sink, "caps", i420, "sync", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
        gst_caps_unref(i420);
        GstAppSinkCallbacks callbacks{};
        // Runs on the streaming thread for every decoded frame. It records the frame size, calls
        // handleFirstFrame once on the UI thread when framesDecoded reaches 1, and hands the frame
        // to the shared feed.
        callbacks.new_sample = [](GstAppSink *appsink, gpointer data) {
            GstSample *sample = gst_app_sink_pull_sample(appsink);
            if (!sample)
                return GST_FLOW_OK;
            const SharedPtr &owner = sharedOf(data);
            const QVideoFrame frame = videoFrameFromSample(sample);
            if (frame.isValid()) {
                owner->video->frameWidth = frame.width();
                owner->video->frameHeight = frame.height();
                if (++owner->video->framesDecoded == 1) {
                    const SharedPtr shared = owner;
                    onUiThread([shared] {
                        if (!shared->closed && shared->owner)
                            shared->owner->handleFirstFrame();
                    });
                }
                owner->video->deliver(frame);
            }
            gst_sample_unref(sample);
            return GST_FLOW_OK;
        };
        // The appsink holds its own copy of Shared, released through freeShared when the callbacks
        // are replaced or the sink is disposed.
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, sharedData(shared), freeShared);
        GstPad *sinkPad = gst_element_get_static_pad(sink, "sink");
        offerVideoFrameMemory(sinkPad);
        gst_object_unref(sinkPad);
    } else if (media == QLatin1String("audio") && encoding == QLatin1String("OPUS")) {
        // The queue gives audio decoding a streaming thread of its own, apart from the jitter
        // buffer's.
        chain << make("queue") << make("rtpopusdepay") << make("opusdec") << make("audioconvert") << make("audioresample")
              << make("volume");
        // When the output cannot open, video must go on, with the sound dropped into a fake sink and the
        // view told that playback is blocked (it may try again later).
        GstElement *output = openAudioOutput(shared->audioOutput);
        const bool blocked = output == nullptr;
        if (!output)
            output = make("fakesink");
        chain << output;
        if (chain.contains(nullptr)) {
            cleanup();
            return;
        }
        // The volume element is second to last, because the output was appended after it.
        GstElement *volume = chain.at(chain.size() - 2);
        g_object_set(volume, "mute", TRUE, nullptr); // until the view asks for sound
        const bool playbackBlocked = blocked;
        // Reference-counted handles, so the UI-thread work and the track's mute and retry
        // functions, which may run after close, still hold valid elements.
        auto volumeRef = std::shared_ptr<GstElement>(GST_ELEMENT(gst_object_ref(volume)),
                                                     [](GstElement *e) { gst_object_unref(e); });
        auto outputRef = std::shared_ptr<GstElement>(GST_ELEMENT(gst_object_ref(output)),
                                                     [](GstElement *e) { gst_object_unref(e); });
        // The audio track is registered on the UI thread with a mute setter and a retry that swaps
        // in a real output. playbackBlocked tells the view that no sound is playing yet.
        onUiThread([shared, playbackBlocked, volumeRef, outputRef] {
            if (shared->closed || !shared->owner)
                return;
            RemoteMediaStream *stream = shared->owner->remoteMedia();
            stream->addAudioTrack(
                playbackBlocked, [volumeRef](bool muted) { g_object_set(volumeRef.get(), "mute", muted, nullptr); },
                [shared, volumeRef, outputRef] { return replaceAudioOutput(shared, volumeRef.get(), outputRef.get()); });
            Q_EMIT shared->owner->remoteStream(stream);
        });
    } else {
        qCWarning(lcRtc) << "ignoring a remote" << media << encoding << "track";
        cleanup();
        return;
    }

    // The elements join the bin, are linked in order and are brought to the pipeline's state
    // before webrtcbin's pad is linked, so data only flows into a running chain.
    for (GstElement *element : std::as_const(chain))
        gst_bin_add(bin, element);
    for (int i = 0; i + 1 < chain.size(); ++i)
        gst_element_link(chain.at(i), chain.at(i + 1));
    for (GstElement *element : std::as_const(chain))
        gst_element_sync_state_with_parent(element);
    GstPad *chainSink = gst_element_get_static_pad(chain.first(), "sink");
    if (gst_pad_link(pad, chainSink) != GST_PAD_LINK_OK)
        qCWarning(lcRtc) << "could not link a remote" << media << "track";
    gst_object_unref(chainSink);

    // The video track is announced only once its branch is linked, so the view never gets a track
    // that has no frames behind it.
    if (media == QLatin1String("video")) {
        onUiThread([shared] {
            if (shared->closed || !shared->owner)
                return;
            RemoteMediaStream *stream = shared->owner->remoteMedia();
            stream->addVideoTrack();
            Q_EMIT shared->owner->remoteStream(stream);
        });
    }
}

// Builds one pipeline around a webrtcbin, with max-bundle and the short jitter-buffer latency, and
// applies ICE before any transceiver exists. Each signal handler gets its own Shared copy and hops
// to the UI thread, where it checks closed and the owner before calling back.
GstPeerConnection::GstPeerConnection(const PeerConnectionConfig &config, QObject *parent)
    : PeerConnection(parent)
{
    ensureGstreamerInitialised();
    m_shared->owner = this;
    m_shared->audioOutput = config.audioOutput;
    m_congestionFeedback = config.congestionFeedback;
    m_shared->pipeline = gst_pipeline_new(nullptr);
    GstElement *webrtc = gst_element_factory_make("webrtcbin", nullptr);
    // Shared keeps its own reference, so the element stays valid for any callback that still holds
    // Shared after close.
    m_shared->webrtc = GST_ELEMENT(gst_object_ref(webrtc));
    gst_bin_add(GST_BIN(m_shared->pipeline), webrtc);
    g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", jitterBufferLatencyMs,
                 nullptr);
    configureIce(webrtc, config.iceServers, config.loopbackOnly);

    g_signal_connect_data(
        webrtc, "on-ice-candidate", G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer data) {
            const SharedPtr shared = sharedOf(data);
            const QString text = QString::fromUtf8(candidate);
            onUiThread([shared, mline, text] {
                if (!shared->closed && shared->owner)
                    shared->owner->handleCandidate(int(mline), text);
            });
        }),
        sharedData(m_shared), freeSharedClosure, GConnectFlags(0));
    g_signal_connect_data(
        webrtc, "notify::ice-gathering-state", G_CALLBACK(+[](GstElement *element, GParamSpec *, gpointer data) {
            GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
            g_object_get(element, "ice-gathering-state", &state, nullptr);
            // Only completion is forwarded; handleGatheringComplete then reports it as an empty
            // candidate.
            if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE)
                return;
            const SharedPtr shared = sharedOf(data);
            onUiThread([shared] {
                if (!shared->closed && shared->owner)
                    shared->owner->handleGatheringComplete();
            });
        }),
        sharedData(m_shared), freeSharedClosure, GConnectFlags(0));
    g_signal_connect_data(
        webrtc, "notify::connection-state", G_CALLBACK(+[](GstElement *element, GParamSpec *, gpointer data) {
            GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
            g_object_get(element, "connection-state", &state, nullptr);
            // The nickname is taken on the streaming thread, for example "connected" or "failed",
            // and only that text crosses to the UI thread.
            const QString name = enumNick(GST_TYPE_WEBRTC_PEER_CONNECTION_STATE, state);
            const SharedPtr shared = sharedOf(data);
            onUiThread([shared, name] {
                if (!shared->closed && shared->owner)
                    shared->owner->handleState(name);
            });
        }),
        sharedData(m_shared), freeSharedClosure, GConnectFlags(0));
    g_signal_connect_data(
        webrtc, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer data) {
            // Only source pads carry received media; the sink pads belong to the sending side.
            if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC && !sharedOf(data)->closed)
                linkRemotePad(sharedOf(data), pad);
        }),
        sharedData(m_shared), freeSharedClosure, GConnectFlags(0));

    // rtpbin is looked up by name inside webrtcbin; without it neither the jitter-buffer hooks nor
    // the storage setting apply.
    GstElement *rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin");
    if (rtpbin) {
        g_signal_connect_data(
            rtpbin, "new-jitterbuffer",
            G_CALLBACK(+[](GstElement *, GstElement *buffer, guint, guint ssrc, gpointer data) {
                // Only a gap (a later packet arrived first) means loss. Guessing when the next packet
                // is due turns a sender that is merely slow (an encoder starved of CPU) into a "lost"
                // packet, a dropped frame and a key-frame request: on loopback that was all the loss.
                g_object_set(buffer, "rtx-next-seqnum", FALSE, nullptr);
                const SharedPtr &shared = sharedOf(data);
                {
                    QMutexLocker lock(&shared->jitterBuffersMutex);
                    // A new buffer for an SSRC already seen replaces the old entry and releases
                    // its reference.
                    if (GstElement *old = shared->jitterBuffers.value(ssrc))
                        gst_object_unref(old);
                    shared->jitterBuffers.insert(ssrc, GST_ELEMENT(gst_object_ref(buffer)));
                }
                // The first packet's payload type says which negotiated codec, and so which kind,
                // this SSRC carries.
                GstPad *sinkPad = gst_element_get_static_pad(buffer, "sink");
                struct Probe
                {
                    SharedPtr shared;
                    guint ssrc;
                };
                // The probe removes itself after one packet, so the payload type recorded is that
                // of the SSRC's first packet; a buffer list is read by its first buffer.
                gst_pad_add_probe(
                    sinkPad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                    [](GstPad *, GstPadProbeInfo *info, gpointer probeData) {
                        GstBuffer *packet = nullptr;
                        if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
                            GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
                            if (list && gst_buffer_list_length(list) > 0)
                                packet = gst_buffer_list_get(list, 0);
                        } else {
                            packet = GST_PAD_PROBE_INFO_BUFFER(info);
                        }
                        GstRTPBuffer rtp = GST_RTP_BUFFER_INIT;
                        // A buffer that cannot be mapped as RTP keeps the probe in place for the
                        // next packet.
                        if (!packet || !gst_rtp_buffer_map(packet, GST_MAP_READ, &rtp))
                            return GST_PAD_PROBE_OK;
                        const int payloadType = gst_rtp_buffer_get_payload_type(&rtp);
                        gst_rtp_buffer_unmap(&rtp);
                        const auto *probe = static_cast<Probe *>(probeData);
                        QMutexLocker lock(&probe->shared->jitterBuffersMutex);
                        probe->shared->payloadTypeOfSsrc.insert(probe->ssrc, payloadType);
                        return GST_PAD_PROBE_REMOVE;
                    },
                    new Probe{shared, ssrc}, [](gpointer probeData) { delete static_cast<Probe *>(probeData); });
                gst_object_unref(sinkPad);
            }),
            sharedData(m_shared), freeSharedClosure, GConnectFlags(0));
        // The packet store serves forward error correction, which this connection never offers; left
        // at webrtcbin's setting it would keep every received packet for the jitter buffer's latency.
        g_signal_connect(rtpbin, "new-storage", G_CALLBACK(+[](GstElement *, GstElement *storage, guint) {
                             g_object_set(storage, "size-time", guint64(0), nullptr);
                         }),
                         nullptr);
        // gst_bin_get_by_name returns a reference, released once the handlers are connected.
        gst_object_unref(rtpbin);
    }

    // Every packet from the peer passes the ICE source; a DTLS close alert moves the DTLS decoder
    // to "closed". Both elements are made inside webrtcbin once the transport exists.
    g_signal_connect_data(
        m_shared->pipeline, "deep-element-added",
        G_CALLBACK(+[](GstBin *, GstBin *, GstElement *element, gpointer data) {
            // Matched by factory name, because these elements are created inside webrtcbin after
            // the constructor has run.
            GstElementFactory *factory = gst_element_get_factory(element);
            const gchar *name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
            if (g_strcmp0(name, "nicesrc") == 0) {
                GstPad *src = gst_element_get_static_pad(element, "src");
                gst_pad_add_probe(
                    src, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                    [](GstPad *, GstPadProbeInfo *, gpointer probeData) {
                        // Stamps the arrival time of every inbound buffer; checkLiveness measures
                        // silence from this value.
                        sharedOf(probeData)->lastInboundMs = monotonicMs();
                        return GST_PAD_PROBE_OK;
                    },
                    sharedData(sharedOf(data)), freeShared);
                gst_object_unref(src);
            } else if (g_strcmp0(name, "dtlsdec") == 0) {
                g_signal_connect_data(
                    element, "notify::connection-state", G_CALLBACK(+[](GstElement *dtls, GParamSpec *, gpointer d) {
                        // The enum type comes from the property's own spec, so its nicknames can
                        // be compared; only "closed" and "failed" report the peer as gone.
                        int state = 0;
                        g_object_get(dtls, "connection-state", &state, nullptr);
                        const QString nick = enumNick(G_PARAM_SPEC_VALUE_TYPE(
                                                          g_object_class_find_property(G_OBJECT_GET_CLASS(dtls),
                                                                                       "connection-state")),
                                                      state);
                        if (nick != QLatin1String("closed") && nick != QLatin1String("failed"))
                            return;
                        const SharedPtr shared = sharedOf(d);
                        onUiThread([shared, nick] {
                            if (!shared->closed && shared->owner)
                                shared->owner->handlePeerGone(nick, "the DTLS connection ended");
                        });
                    }),
                    sharedData(sharedOf(data)), freeSharedClosure, GConnectFlags(0));
            }
        }),
        sharedData(m_shared), freeSharedClosure, GConnectFlags(0));
    // Checks once a second; the timer runs only while the state is "connected".
    m_liveness.setInterval(1000);
    connect(&m_liveness, &QTimer::timeout, this, &GstPeerConnection::checkLiveness);

    // Data channels need the element READY, and they must exist before the offer.
    if (gst_element_set_state(m_shared->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        qCWarning(lcRtc) << "the peer connection pipeline did not start";
    // The frame-rate window starts with the connection, so the first rate covers frames decoded
    // since construction.
    m_rateClock.start();
}

// close returns at once when the connection is already closed, so an explicit close before
// destruction is harmless.
GstPeerConnection::~GstPeerConnection()
{
    close();
}

// Created on first use and parented to this connection.
RemoteMediaStream *GstPeerConnection::remoteMedia()
{
    // One stream carries all remote tracks, as the agent sends screen and sound as one stream.
    if (!m_remote)
        m_remote = new RemoteMediaStream(m_shared->video, this);
    return m_remote;
}

// Video, or receive-only audio, becomes a receive-only transceiver with codec preferences and
// returns no sender. Send-and-receive audio builds appsrc, convert, resample, opusenc, payloader
// and capsfilter into a webrtcbin sink pad, switches that transceiver to sendrecv and returns a
// sender that feeds the app source.
RtpSender *GstPeerConnection::addTransceiver(MediaKind kind, TransceiverDirection direction)
{
    if (m_shared->closed)
        return nullptr;
    GstElement *webrtc = m_shared->webrtc;
    const bool video = kind == MediaKind::Video;
    if (video || direction == TransceiverDirection::RecvOnly) {
        GstCaps *caps = codecPreferences(video ? videoCodecPreferences : audioCodecPreferences,
                                         m_congestionFeedback);
        GstWebRTCRTPTransceiver *transceiver = nullptr;
        g_signal_emit_by_name(webrtc, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps,
                              &transceiver);
        gst_caps_unref(caps);
        if (transceiver) {
            // Retransmissions repair loss: without them large key frames arrive broken even on loopback.
            g_object_set(transceiver, "do-nack", video ? TRUE : FALSE, nullptr);
            gst_object_unref(transceiver);
        }
        if (video && direction == TransceiverDirection::SendRecv)
            qCWarning(lcRtc) << "video is received only";
        // A video transceiver asked for as sendrecv is still set up receive-only, and the caller
        // gets null as for any receiving transceiver.
        return nullptr;
    }

    // Send and receive audio: the sender's microphone feeds an app source.
    GstElement *source = make("appsrc");
    GstElement *convert = make("audioconvert");
    GstElement *resample = make("audioresample");
    GstElement *encoder = make("opusenc");
    GstElement *payloader = make("rtpopuspay");
    GstElement *filter = make("capsfilter");
    if (!source || !convert || !resample || !encoder || !payloader || !filter)
        return nullptr;
    GstCaps *raw = gst_caps_from_string(QStringLiteral("audio/x-raw,format=S16LE,rate=%1,channels=1,layout=interleaved")
                                            .arg(microphoneRate)
                                            .toUtf8()
                                            .constData());
    // A live source timestamped on arrival, so pushed PCM plays at the pace it is captured; the
    // caps fix it to mono S16LE at microphoneRate.
    g_object_set(source, "caps", raw, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp", TRUE, nullptr);
    gst_caps_unref(raw);
    // A fixed SSRC, announced in the offer with the track's msid (see withSentTrack).
    m_sentTrack.ssrc = QRandomGenerator::global()->bounded(1u, 0xffffffffu);
    // Fresh ids for the announced track. The cname is replaced by rtpbin's own when it has one, so
    // the offer names the cname that goes out in RTCP.
    m_sentTrack.streamId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_sentTrack.trackId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_sentTrack.cname = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (GstElement *rtpbin = gst_bin_get_by_name(GST_BIN(webrtc), "rtpbin")) {
        GstStructure *sdes = nullptr;
        g_object_get(rtpbin, "sdes", &sdes, nullptr);
        if (sdes && gst_structure_get_string(sdes, "cname"))
            m_sentTrack.cname = QString::fromUtf8(gst_structure_get_string(sdes, "cname"));
        if (sdes)
            gst_structure_free(sdes);
        gst_object_unref(rtpbin);
    }
    // The payload type matches the one offered for OPUS, and the SSRC matches the one announced in
    // the offer.
    g_object_set(payloader, "pt", guint(opusPayload), "ssrc", guint(m_sentTrack.ssrc), nullptr);
    // The payloader writes the MID header extension once the section has its mid (set with the local
    // description): an extension made earlier would put an empty mid into the caps, and webrtcbin
    // takes the section's mid from there.
    g_object_set(payloader, "auto-header-extension", FALSE, nullptr);
    // A reference is kept so setDescription can add the MID extension once the mid is known.
    m_shared->audioPayloader = GST_ELEMENT(gst_object_ref(payloader));
    GstCaps *rtp = codecPreferences(audioCodecPreferences, m_congestionFeedback);
    g_object_set(filter, "caps", rtp, nullptr);
    GstBin *bin = GST_BIN(m_shared->pipeline);
    gst_bin_add_many(bin, source, convert, resample, encoder, payloader, filter, nullptr);
    gst_element_link_many(source, convert, resample, encoder, payloader, filter, nullptr);
    // Requests a new sink pad; the transceiver behind it is the one switched to sendrecv below.
    GstPad *sinkPad = gst_element_request_pad_simple(webrtc, "sink_%u");
    GstPad *out = gst_element_get_static_pad(filter, "src");
    gst_pad_link(out, sinkPad);
    gst_object_unref(out);
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        // The codec preferences are the same caps as the filter, so the offered codec matches what
        // the chain produces.
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, "codec-preferences", rtp,
                     nullptr);
        gst_object_unref(transceiver);
    }
    gst_caps_unref(rtp);
    gst_object_unref(sinkPad);
    // The pipeline is already PLAYING, so each new element has to be brought to its state.
    for (GstElement *element : {source, convert, resample, encoder, payloader, filter})
        gst_element_sync_state_with_parent(element);

    // Owned by this connection; close detaches each sender before stopping the pipeline.
    m_senders.push_back(std::make_unique<GstAudioSender>(source));
    return m_senders.back().get();
}

DataChannel *GstPeerConnection::createDataChannel(const QString &label)
{
    if (m_shared->closed)
        return nullptr;
    // An ordered channel, so messages arrive in the order they were sent.
    GstStructure *options = gst_structure_new("options", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
    GstWebRTCDataChannel *channel = nullptr;
    g_signal_emit_by_name(m_shared->webrtc, "create-data-channel", label.toUtf8().constData(), options, &channel);
    gst_structure_free(options);
    if (!channel) {
        qCWarning(lcRtc) << "webrtcbin refused the data channel" << label;
        return nullptr;
    }
    // The wrapper takes over the channel reference and is parented to this connection.
    auto *wrapper = new GstDataChannel(channel, m_shared, this);
    // The agent closes its channels only when it closes the whole connection; closing from this side
    // stops every callback first, so a close heard here came from the peer.
    connect(wrapper, &DataChannel::closed, this,
            [this] { handlePeerGone(QStringLiteral("closed"), "it closed the data channel"); });
    return wrapper;
}

QCoro::Task<std::optional<SessionDescription>> GstPeerConnection::createOffer(QString *error)
{
    return create(true, error);
}

QCoro::Task<std::optional<SessionDescription>> GstPeerConnection::createAnswer(QString *error)
{
    return create(false, error);
}

// Asks webrtcbin for an offer or an answer through a promise whose change function runs on a
// GStreamer thread and posts (sdp, error) to the UI thread. close resolves the same result first
// if it comes first. An offer is then rewritten: retransmission is added for every video codec
// and, when audio is sent, the sent track's lines.
QCoro::Task<std::optional<SessionDescription>> GstPeerConnection::create(bool offer, QString *error)
{
    using Outcome = std::pair<QString, QString>; // (sdp, error)
    if (m_shared->closed) {
        if (error)
            *error = QStringLiteral("The connection is closed");
        co_return std::nullopt;
    }
    PendingResult<Outcome> result = pending(Outcome{QString(), QStringLiteral("The connection is closed")});
    struct Request
    {
        PendingResult<Outcome> result;
        bool offer;
    };
    // Never wait on a promise inside webrtcbin: the change function posts the outcome instead.
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *done, gpointer data) {
            // The Request is deleted by the promise's destroy notify once the promise is done with
            // it.
            const auto *request = static_cast<Request *>(data);
            const GstStructure *reply = gst_promise_get_reply(done);
            QString failure = errorFrom(reply);
            QString sdp;
            GstWebRTCSessionDescription *description = nullptr;
            const char *field = request->offer ? "offer" : "answer";
            if (failure.isEmpty() && reply && gst_structure_has_field(reply, field)) {
                gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
                gchar *text = gst_sdp_message_as_text(description->sdp);
                sdp = QString::fromUtf8(text);
                g_free(text);
                gst_webrtc_session_description_free(description);
            } else if (failure.isEmpty()) {
                failure = QStringLiteral("webrtcbin gave no %1").arg(QLatin1String(field));
            }
            const PendingResult<Outcome> outcome = request->result;
            onUiThread([outcome, sdp, failure] { outcome.resolve(Outcome{sdp, failure}); });
        },
        new Request{result, offer}, [](gpointer data) { delete static_cast<Request *>(data); });
    g_signal_emit_by_name(m_shared->webrtc, offer ? "create-offer" : "create-answer", nullptr, promise);
    gst_promise_unref(promise);

    const SharedPtr shared = m_shared;
    Outcome outcome = co_await result;
    // A reply that arrives after close is discarded, even a successful one.
    if (shared->closed)
        outcome = Outcome{QString(), QStringLiteral("The connection is closed")};
    if (!outcome.second.isEmpty()) {
        if (error)
            *error = outcome.second;
        co_return std::nullopt;
    }
    // Answers are returned unchanged; only offers get the retransmission and sent-track lines.
    if (!offer)
        co_return SessionDescription{QStringLiteral("answer"), outcome.first};
    QString sdp = withRetransmissionForEveryVideoCodec(outcome.first);
    if (m_sentTrack.ssrc != 0)
        sdp = withSentTrack(sdp, m_sentTrack);
    co_return SessionDescription{QStringLiteral("offer"), sdp};
}

QCoro::Task<QString> GstPeerConnection::setLocalDescription(SessionDescription description)
{
    return setDescription(true, std::move(description));
}

QCoro::Task<QString> GstPeerConnection::setRemoteDescription(SessionDescription description)
{
    return setDescription(false, std::move(description));
}

// Parses the SDP, hands it to webrtcbin and waits for the promise. After a successful local
// description, it gives the audio payloader its MID extension once.
QCoro::Task<QString> GstPeerConnection::setDescription(bool local, SessionDescription description)
{
    if (m_shared->closed)
        co_return QStringLiteral("The connection is closed");
    GstWebRTCSDPType type;
    if (description.type == QLatin1String("offer"))
        type = GST_WEBRTC_SDP_TYPE_OFFER;
    else if (description.type == QLatin1String("answer"))
        type = GST_WEBRTC_SDP_TYPE_ANSWER;
    else
        co_return QStringLiteral("Unsupported description type \"%1\"").arg(description.type);
    // What this side offered to receive stays receivable, whatever the answer narrowed it to (see
    // withOfferedReceiveCodecs).
    if (!local && type == GST_WEBRTC_SDP_TYPE_ANSWER && !m_localSdp.isEmpty())
        description.sdp = withOfferedReceiveCodecs(description.sdp, m_localSdp);
    GstSDPMessage *message = nullptr;
    // Text that does not parse, or that has no media section, is refused before webrtcbin sees it.
    gst_sdp_message_new_from_text(description.sdp.toUtf8().constData(), &message);
    if (!message || gst_sdp_message_medias_len(message) == 0) {
        if (message)
            gst_sdp_message_free(message);
        co_return QStringLiteral("The session description is not valid SDP");
    }
    // Candidates are announced as soon as the local description is applied; they need its mids.
    (local ? m_localSdp : m_remoteSdp) = description.sdp;

    PendingResult<QString> result = pending(QStringLiteral("The connection is closed"));
    // The description takes ownership of the message, so the single free below releases both.
    GstWebRTCSessionDescription *gstDescription = gst_webrtc_session_description_new(type, message);
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *done, gpointer data) {
            const QString failure = errorFrom(gst_promise_get_reply(done));
            const PendingResult<QString> outcome = *static_cast<PendingResult<QString> *>(data);
            onUiThread([outcome, failure] { outcome.resolve(failure); });
        },
        new PendingResult<QString>(result), [](gpointer data) { delete static_cast<PendingResult<QString> *>(data); });
    g_signal_emit_by_name(m_shared->webrtc, local ? "set-local-description" : "set-remote-description",
                          gstDescription, promise);
    gst_promise_unref(promise);
    gst_webrtc_session_description_free(gstDescription);
    const SharedPtr shared = m_shared;
    const QString failure = co_await result;
    // Only the first audio section with a mid is used, and only once; from then on the payloader
    // writes that mid, for example "0", into every sent packet.
    if (local && failure.isEmpty() && !shared->closed && shared->audioPayloader && !shared->midExtensionAdded) {
        for (const MediaSection &section : mediaSections(description.sdp)) {
            if (section.kind != QLatin1String("audio") || section.mid.isEmpty())
                continue;
            if (GstRTPHeaderExtension *extension = gst_rtp_header_extension_create_from_uri(midExtensionUri)) {
                gst_rtp_header_extension_set_id(extension, midExtensionId);
                g_object_set(extension, "mid", section.mid.toUtf8().constData(), nullptr);
                g_signal_emit_by_name(shared->audioPayloader, "add-extension", extension);
                gst_object_unref(extension);
                shared->midExtensionAdded = true;
            }
            break;
        }
    }
    // A close during the wait overrides webrtcbin's result.
    co_return shared->closed ? QStringLiteral("The connection is closed") : failure;
}

// An empty candidate marks the end of the remote candidates and is accepted without action.
// Otherwise a remote description must already be set, so the media section can be found from the
// candidate against it, and the normalised text must start with "candidate:".
QCoro::Task<QString> GstPeerConnection::addIceCandidate(QJsonObject candidateInit)
{
    if (m_shared->closed)
        co_return QStringLiteral("The connection is closed");
    const QString candidate = normalisedCandidate(candidateInit.value(QStringLiteral("candidate")).toString());
    if (candidate.isEmpty())
        co_return QString(); // the end of the remote candidates
    if (m_remoteSdp.isEmpty())
        co_return QStringLiteral("No remote description");
    const int mline = candidateMLineIndex(candidateInit, m_remoteSdp);
    if (mline < 0)
        co_return QStringLiteral("The candidate names no media section of the remote description");
    if (!candidate.startsWith(QLatin1String("candidate:")))
        co_return QStringLiteral("Not an ICE candidate");
    g_signal_emit_by_name(m_shared->webrtc, "add-ice-candidate", guint(mline), candidate.toUtf8().constData());
    co_return QString();
}

// Every entry gets the same wall-clock timestamp in milliseconds, then addVideoStats fills the
// gaps. An empty reply counts as an error.
QCoro::Task<StatsReport> GstPeerConnection::getStats()
{
    if (m_shared->closed)
        co_return StatsReport{{}, QStringLiteral("The connection is closed")};
    // The coroutine may resume after this object is deleted, so self is checked before any member
    // is read.
    QPointer<GstPeerConnection> self(this);
    PendingResult<QList<QVariantMap>> result = pending(QList<QVariantMap>());
    GstPromise *promise = gst_promise_new_with_change_func(
        [](GstPromise *done, gpointer data) {
            const GstStructure *reply = gst_promise_get_reply(done);
            const QList<QVariantMap> entries = reply ? statsEntries(reply) : QList<QVariantMap>();
            const auto outcome = *static_cast<PendingResult<QList<QVariantMap>> *>(data);
            onUiThread([outcome, entries] { outcome.resolve(entries); });
        },
        new PendingResult<QList<QVariantMap>>(result),
        [](gpointer data) { delete static_cast<PendingResult<QList<QVariantMap>> *>(data); });
    g_signal_emit_by_name(m_shared->webrtc, "get-stats", nullptr, promise);
    gst_promise_unref(promise);

    QList<QVariantMap> entries = co_await result;
    if (!self || m_shared->closed)
        co_return StatsReport{{}, QStringLiteral("The connection is closed")};
    if (entries.isEmpty())
        co_return StatsReport{{}, QStringLiteral("webrtcbin gave no statistics")};
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    for (QVariantMap &entry : entries)
        entry.insert(QStringLiteral("timestamp"), now);
    addVideoStats(entries);
    co_return StatsReport{entries};
}

void GstPeerConnection::addVideoStats(QList<QVariantMap> &entries)
{
    // webrtcbin leaves gaps in its report: the frame counts and size come from the appsink, lost
    // packets from the jitter buffer, each stream's kind and codec from what was negotiated.
    ReceivedStreams streams;
    // Payload types come from both descriptions, so a codec named on either side can be matched.
    streams.payloads = negotiatedPayloads(m_remoteSdp) + negotiatedPayloads(m_localSdp);
    streams.midOfSsrc = announcedSsrcs(m_remoteSdp);
    streams.repairSsrcs = repairSsrcs(m_remoteSdp);
    {
        QMutexLocker lock(&m_shared->jitterBuffersMutex);
        streams.payloadTypeOfSsrc = m_shared->payloadTypeOfSsrc;
    }
    // webrtcbin's codec entries describe its pads, which bundle every stream onto the first one.
    entries.removeIf([](const QVariantMap &entry) { return entry.value(QStringLiteral("type")) == QLatin1String("codec"); });
    labelInboundStreams(entries, streams);
    QString selectedPair;
    for (const QVariantMap &entry : std::as_const(entries)) {
        if (entry.value(QStringLiteral("type")) == QLatin1String("transport"))
            selectedPair = entry.value(QStringLiteral("selectedCandidatePairId")).toString();
    }
    const quint64 frames = m_shared->video->framesDecoded;
    // The rate is recomputed only after 500 ms or more, so polls closer together keep the last
    // value: 30 frames over 1000 ms gives 30.0.
    if (m_rateClock.elapsed() >= 500) {
        m_framesPerSecond = double(frames - m_rateFrames) * 1000.0 / double(m_rateClock.restart());
        m_rateFrames = frames;
    }
    for (QVariantMap &entry : entries) {
        const QString type = entry.value(QStringLiteral("type")).toString();
        const QString id = entry.value(QStringLiteral("id")).toString();
        if (type == QLatin1String("local-candidate") || type == QLatin1String("remote-candidate")) {
            // webrtcbin 1.22 swaps the two types; the ids (which the pair refers to) are right.
            if (id.startsWith(QLatin1String("ice-candidate-local")))
                entry.insert(QStringLiteral("type"), QStringLiteral("local-candidate"));
            else if (id.startsWith(QLatin1String("ice-candidate-remote")))
                entry.insert(QStringLiteral("type"), QStringLiteral("remote-candidate"));
        } else if (type == QLatin1String("candidate-pair") && id == selectedPair) {
            // The transport only selects a pair whose checks succeeded and that was nominated.
            entry.insert(QStringLiteral("nominated"), true);
            entry.insert(QStringLiteral("state"), QStringLiteral("succeeded"));
        } else if (type == QLatin1String("inbound-rtp")) {
            GstElement *jitterBuffer = nullptr;
            {
                QMutexLocker lock(&m_shared->jitterBuffersMutex);
                // The reference is taken under the lock, so the element stays valid while its
                // stats are read after the lock is released.
                jitterBuffer = m_shared->jitterBuffers.value(entry.value(QStringLiteral("ssrc")).toUInt());
                if (jitterBuffer)
                    gst_object_ref(jitterBuffer);
            }
            if (jitterBuffer) {
                GstStructure *stats = nullptr;
                g_object_get(jitterBuffer, "stats", &stats, nullptr);
                guint64 lost = 0;
                if (stats && gst_structure_get_uint64(stats, "num-lost", &lost))
                    entry.insert(QStringLiteral("packetsLost"), qlonglong(lost));
                if (stats)
                    gst_structure_free(stats);
                gst_object_unref(jitterBuffer);
            }
            // The loss count goes on every inbound entry; frame counts and size go on video
            // entries only.
            if (entry.value(QStringLiteral("kind")) != QLatin1String("video"))
                continue;
            entry.insert(QStringLiteral("framesDecoded"), qulonglong(frames));
            // The size is added only once a frame has been decoded, since the feed has no size
            // before then.
            if (frames > 0) {
                entry.insert(QStringLiteral("frameWidth"), int(m_shared->video->frameWidth));
                entry.insert(QStringLiteral("frameHeight"), int(m_shared->video->frameHeight));
            }
            if (m_framesPerSecond >= 0)
                entry.insert(QStringLiteral("framesPerSecond"), m_framesPerSecond);
        }
    }
}

void GstPeerConnection::handleCandidate(int mline, const QString &candidate)
{
    // The local description supplies the mid for the section index.
    Q_EMIT iceCandidate(rtc::candidateInit(mline, candidate, m_localSdp));
}

void GstPeerConnection::handleGatheringComplete()
{
    // An empty object marks the end of gathering for the listener.
    Q_EMIT iceCandidate(QJsonObject());
}

// Repeated states, and every state after the peer is known to be gone, are ignored. "connected"
// starts the liveness timer, counting silence from now or from the last packet, whichever is
// later; any other state stops it.
void GstPeerConnection::handleState(const QString &state)
{
    if (state == m_state || m_peerGone)
        return;
    m_state = state;
    if (state == QLatin1String("connected")) {
        // Silence is counted from the moment the connection stands.
        m_shared->lastInboundMs = std::max<qint64>(m_shared->lastInboundMs, monotonicMs());
        m_liveness.start();
    } else {
        m_liveness.stop();
    }
    Q_EMIT connectionStateChanged(state);
}

void GstPeerConnection::handlePeerGone(const QString &state, const char *why)
{
    // Only a connection that stood can lose its peer; failures before that are ICE's to report.
    if (m_peerGone || m_shared->closed || m_state != QLatin1String("connected"))
        return;
    qCInfo(lcRtc) << "the peer is gone:" << why;
    // The state is reported before m_peerGone is set, so handleState accepts it; webrtcbin's later
    // states are then dropped.
    handleState(state);
    m_peerGone = true;
}

void GstPeerConnection::checkLiveness()
{
    // For example, a last packet at 10000 ms and a check at 19000 ms gives 9000, which reaches the
    // limit and reports "failed".
    if (monotonicMs() - m_shared->lastInboundMs >= SilenceLimitMs)
        handlePeerGone(QStringLiteral("failed"), "nothing arrived from it");
}

// Does nothing on a second call. It sets closed first so every queued callback is dropped, stops
// the timer, the video sink and the microphone feeds, stops the pipeline, releases this side's
// element references and finally resolves every pending result with its closed value.
void GstPeerConnection::close()
{
    if (m_shared->closed)
        return;
    m_shared->closed = true;
    m_state = QStringLiteral("closed");
    m_liveness.stop();
    // Clears the view's sink in the feed, so no further frame reaches the view after close.
    m_shared->video->sink = nullptr;
    for (auto &sender : m_senders)
        sender->detach();
    // Stopping joins the streaming threads, so nothing of ours runs on them afterwards.
    gst_element_set_state(m_shared->pipeline, GST_STATE_NULL);
    // The elements' callbacks hold the shared state, which holds the elements: drop our side here so
    // both can go.
    {
        QMutexLocker lock(&m_shared->jitterBuffersMutex);
        for (GstElement *buffer : std::as_const(m_shared->jitterBuffers))
            gst_object_unref(buffer);
        m_shared->jitterBuffers.clear();
    }
    gst_object_unref(std::exchange(m_shared->webrtc, nullptr));
    gst_object_unref(std::exchange(m_shared->pipeline, nullptr));
    // The list is moved out first, so the aborts run over a list that cannot change while they
    // run.
    const auto aborts = std::exchange(m_abortOnClose, {});
    for (const auto &abort : aborts)
        abort();
}

} // namespace

// Runs once per process on a pool thread, so GStreamer's first initialisation and plugin loading
// happen before the first connection needs them.
void prepareMediaInBackground()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The global pool is waited for when the application object goes, so this never runs past it.
        QThreadPool::globalInstance()->start([] {
            ensureGstreamerInitialised();
            // Making these loads their plugins; the DTLS decoder makes the process's certificate.
            for (const char *name : {"webrtcbin", "dtlssrtpdec", "rtpvp8depay", "vp8dec", "videoconvert", "appsink"}) {
                // Sinking the floating reference and then releasing it destroys each element at
                // once; only the loading it caused remains.
                if (GstElement *element = gst_element_factory_make(name, nullptr))
                    gst_object_unref(gst_object_ref_sink(element));
            }
        });
    });
}

// GstPeerConnection is the PeerConnection this factory returns, built with the given config and
// parent.
std::unique_ptr<PeerConnection> createPeerConnection(const PeerConnectionConfig &config, QObject *parent)
{
    return std::make_unique<GstPeerConnection>(config, parent);
}

} // namespace korvane::rtc
