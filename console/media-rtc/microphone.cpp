// GLib before Qt: GLib headers use "signals" as a name, which Qt defines as a keyword.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "console/media-rtc/gstreamerinit.h"
#include "console/media-rtc/logging.h"
#include "console/media-rtc/microphone.h"

#include <QAtomicInt>
#include <QMap>
#include <QMutex>

#include <atomic>

namespace korvane::rtc {

namespace {

// Numbers the echo probes so that every track opened in this process gets its own probe element
// name; it is atomic, so concurrent opens still get distinct numbers.
std::atomic<int> nextProbe = 0;

// A track is one GStreamer pipeline with two branches: the microphone goes through conversion to
// 48 kHz mono S16LE and then webrtcdsp into an appsink, and a silent test source feeds the named
// echo probe.
class GstMicrophoneTrack : public PcmMicrophoneTrack
{
public:
    ~GstMicrophoneTrack() override { stop(); }

    // Builds and starts the pipeline. On failure it writes the reason into error when one is
    // given, returns false and leaves no pipeline behind.
    bool open(QString *error)
    {
        // The echo canceller needs a far-end probe; with no far end of its own it is fed silence, so
        // noise suppression and gain control work on their own.
        const QString probe = QStringLiteral("korvane-echo-probe-%1").arg(nextProbe++);
        const QString description =
            QStringLiteral("%1 ! audioconvert ! audioresample ! "
                           "audio/x-raw,format=S16LE,rate=%2,channels=1,layout=interleaved ! "
                           "webrtcdsp probe=%3 echo-cancel=true noise-suppression=true gain-control=true ! "
                           "appsink name=capture sync=false "
                           "audiotestsrc is-live=true wave=silence ! audioconvert ! audioresample ! "
                           "audio/x-raw,format=S16LE,rate=%2,channels=1,layout=interleaved ! "
                           "webrtcechoprobe name=%3 ! fakesink sync=false")
                .arg(microphoneSource())
                .arg(microphoneRate)
                .arg(probe);
        GError *parseError = nullptr;
        m_pipeline = gst_parse_launch(description.toUtf8().constData(), &parseError);
        // gst_parse_launch can return a partly built pipeline together with an error, so that
        // pipeline is released before failing.
        if (parseError) {
            if (error)
                *error = QString::fromUtf8(parseError->message);
            g_error_free(parseError);
            if (m_pipeline)
                gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
            return false;
        }
        GstElement *capture = gst_bin_get_by_name(GST_BIN(m_pipeline), "capture");
        GstAppSinkCallbacks callbacks{};
        // Runs on the streaming thread for each processed buffer. It copies the mapped bytes so
        // listeners can keep the PCM after the unmap. It captures nothing, so it converts to the
        // plain function pointer the callbacks expect.
        callbacks.new_sample = [](GstAppSink *sink, gpointer data) {
            GstSample *sample = gst_app_sink_pull_sample(sink);
            if (!sample)
                return GST_FLOW_OK;
            GstBuffer *buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                static_cast<GstMicrophoneTrack *>(data)->publish(
                    QByteArray(reinterpret_cast<const char *>(map.data), qsizetype(map.size)));
                gst_buffer_unmap(buffer, &map);
            }
            gst_sample_unref(sample);
            return GST_FLOW_OK;
        };
        // this is the callback's data; it stays valid because the destructor calls stop(), which
        // shuts the pipeline down first.
        gst_app_sink_set_callbacks(GST_APP_SINK(capture), &callbacks, this, nullptr);
        // gst_bin_get_by_name returns a new reference; the pipeline still holds the sink after
        // this one is dropped.
        gst_object_unref(capture);
        // A failed start goes through stop(), so the pipeline is torn down and the track is not
        // live.
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            if (error)
                *error = QStringLiteral("The microphone could not be opened");
            stop();
            return false;
        }
        m_live = true;
        return true;
    }

    bool isLive() const override { return m_live; }

    // Can be called again after a stop: the null check makes later calls only clear m_live.
    void stop() override
    {
        m_live = false;
        if (m_pipeline) {
            // Joins the capture thread, so no listener runs after this.
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
        }
    }

    int addListener(Listener listener) override
    {
        QMutexLocker lock(&m_mutex);
        // Ids start at 1 and are never handed out twice, so removing an old id cannot drop a newer
        // listener.
        const int id = ++m_nextId;
        m_listeners.insert(id, std::move(listener));
        return id;
    }

    void removeListener(int id) override
    {
        QMutexLocker lock(&m_mutex);
        m_listeners.remove(id);
    }

private:
    // Listeners run with the mutex held, so a listener that calls addListener or removeListener on
    // this track would block on it.
    void publish(const QByteArray &pcm)
    {
        QMutexLocker lock(&m_mutex);
        for (const Listener &listener : std::as_const(m_listeners))
            listener(pcm);
    }

    GstElement *m_pipeline = nullptr;
    bool m_live = false;
    // Guards m_listeners and m_nextId between the capture thread and the callers.
    QMutex m_mutex;
    QMap<int, Listener> m_listeners;
    int m_nextId = 0;
};

} // namespace

// Opens without suspending. On failure it logs the reason, copies it into error when given, and
// returns an empty pointer.
QCoro::Task<std::shared_ptr<MicrophoneTrack>> openMicrophone(QString *error)
{
    // GStreamer has to be initialised before the pipeline description is parsed.
    ensureGstreamerInitialised();
    auto track = std::make_shared<GstMicrophoneTrack>();
    QString failure;
    if (!track->open(&failure)) {
        qCWarning(lcRtc) << "microphone:" << failure;
        if (error)
            *error = failure;
        co_return std::shared_ptr<MicrophoneTrack>();
    }
    co_return std::shared_ptr<MicrophoneTrack>(track);
}

} // namespace korvane::rtc
