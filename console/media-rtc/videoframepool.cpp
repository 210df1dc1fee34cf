/*
 * Lets a decoder write I420 pictures straight into QVideoFrames. A probe on the sink pad answers
 * the allocation query with a custom GstBufferPool whose set_config learns Qt's plane layout for
 * the caps through PlaneLayout, and whose alloc_buffer wraps a freshly mapped frame's memory in a
 * GstBuffer with video meta carrying Qt's offsets and strides. The frame pointer rides on the
 * memory under a quark, so videoFrameFromSample can take it back out; when it is absent, the
 * picture is copied row by row into a new frame instead. Released buffers are tagged so the pool
 * frees them rather than reusing them.
 */
#include <gst/video/video.h>

#include "console/media-rtc/videoframepool.h"

#include <QVideoFrameFormat>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Where Qt puts the three planes of a YUV420P frame of one size; GStreamer learns it through the
// video meta of each buffer.
struct PlaneLayout
{
    int width = 0;
    int height = 0;
    // Only the first three entries are filled; each offset is measured from plane 0's address, so
    // the three planes form one block starting there.
    std::array<gsize, GST_VIDEO_MAX_PLANES> offsets{};
    std::array<gint, GST_VIDEO_MAX_PLANES> strides{};
    gsize size = 0;

    // False when Qt's planes cannot hold what GStreamer writes (then the pool is not offered).
    bool read(int frameWidth, int frameHeight)
    {
        width = frameWidth;
        height = frameHeight;
        // A throwaway frame of this size is mapped only to read Qt's layout; buffers later get
        // their own frames.
        QVideoFrame probe(QVideoFrameFormat(QSize(width, height), QVideoFrameFormat::Format_YUV420P));
        if (!probe.map(QVideoFrame::WriteOnly))
            return false;
        bool fits = probe.planeCount() == 3;
        if (fits) {
            const uchar *base = probe.bits(0);
            for (int plane = 0; plane < 3; ++plane) {
                offsets[size_t(plane)] = gsize(probe.bits(plane) - base);
                strides[size_t(plane)] = probe.bytesPerLine(plane);
                // size becomes the end of the furthest plane, the length of the block the pool
                // wraps per buffer.
                size = std::max(size, offsets[size_t(plane)] + gsize(probe.mappedBytes(plane)));
            }
            const gsize chromaRows = gsize(height + 1) / 2;
            const auto chromaWidth = gint(width + 1) / 2;
            // Planes must lie in Y, U, V order without overlap for the rows GStreamer writes. For
            // 5x3: chroma has 2 rows of 3 bytes, so strides must be at least 5, 3, 3, offsets[1]
            // at least 5*3 when stride is 5, and each later plane must start past the previous
            // one's rows.
            fits = strides[0] >= width && strides[1] >= chromaWidth && strides[2] >= chromaWidth
                   && offsets[1] >= gsize(strides[0]) * gsize(height)
                   && offsets[2] >= offsets[1] + gsize(strides[1]) * chromaRows
                   && size >= offsets[2] + gsize(strides[2]) * chromaRows;
        }
        probe.unmap();
        return fits;
    }
};

GQuark frameQuark()
{
    // Made once; keys the QVideoFrame pointer stored on each memory this pool allocates.
    static const GQuark quark = g_quark_from_static_string("korvane-video-frame");
    return quark;
}

} // namespace

extern "C" {

// The GstBufferPool comes first so the pool pointer can be cast to this struct. The layout is held
// by pointer because GObject allocates the instance without running C++ constructors; init creates
// it and finalize deletes it.
struct KorvaneFramePool
{
    GstBufferPool parent;
    PlaneLayout *layout;
};

struct KorvaneFramePoolClass
{
    GstBufferPoolClass parentClass;
};

// Defines korvane_frame_pool_get_type and korvane_frame_pool_parent_class, which the methods below
// chain up to.
G_DEFINE_TYPE(KorvaneFramePool, korvane_frame_pool, GST_TYPE_BUFFER_POOL)

static const gchar **korvane_frame_pool_get_options(GstBufferPool *)
{
    // Advertising video meta lets a config ask for it; the buffers need it because their planes
    // follow Qt's layout, not GStreamer's default.
    static const gchar *options[] = {GST_BUFFER_POOL_OPTION_VIDEO_META, nullptr};
    return options;
}

static gboolean korvane_frame_pool_set_config(GstBufferPool *pool, GstStructure *config)
{
    auto *self = reinterpret_cast<KorvaneFramePool *>(pool);
    GstCaps *caps = nullptr;
    guint size = 0;
    guint minBuffers = 0;
    guint maxBuffers = 0;
    GstVideoInfo info;
    // Only I420 caps are accepted; returning FALSE makes the pool's set_config fail, and the probe
    // then offers nothing.
    if (!gst_buffer_pool_config_get_params(config, &caps, &size, &minBuffers, &maxBuffers) || !caps
        || !gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420)
        return FALSE;
    PlaneLayout layout;
    if (!layout.read(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info)))
        return FALSE;
    *self->layout = layout;
    // The size is replaced by Qt's block size, which can differ from GStreamer's own for the caps;
    // the probe reads it back after configuring.
    gst_buffer_pool_config_set_params(config, caps, guint(layout.size), minBuffers, maxBuffers);
    // The parent stores the amended config.
    return GST_BUFFER_POOL_CLASS(korvane_frame_pool_parent_class)->set_config(pool, config);
}

static GstFlowReturn korvane_frame_pool_alloc_buffer(GstBufferPool *pool, GstBuffer **buffer,
                                                     GstBufferPoolAcquireParams *)
{
    const PlaneLayout &layout = *reinterpret_cast<KorvaneFramePool *>(pool)->layout;
    auto *frame = new QVideoFrame(
        QVideoFrameFormat(QSize(layout.width, layout.height), QVideoFrameFormat::Format_YUV420P));
    if (!frame->map(QVideoFrame::WriteOnly)
        || gsize(frame->bits(2) - frame->bits(0)) + gsize(frame->mappedBytes(2)) < layout.size) {
        delete frame;
        return GST_FLOW_ERROR;
    }
    // The memory keeps the frame alive; the frame is unmapped when it is handed to the view, so it
    // is only deleted here (an unmap here could undo the view's own mapping).
    GstMemory *memory = gst_memory_new_wrapped(GstMemoryFlags(0), frame->bits(0), layout.size, 0, layout.size,
                                               frame, [](gpointer data) { delete static_cast<QVideoFrame *>(data); });
    // No destroy notify here: the wrapped memory's own notify already deletes the frame, and this
    // pointer only lets decodedInPlace find it.
    gst_mini_object_set_qdata(GST_MINI_OBJECT(memory), frameQuark(), frame, nullptr);
    *buffer = gst_buffer_new();
    gst_buffer_append_memory(*buffer, memory);
    // The meta tells the decoder where each of the three planes starts and how wide its rows are
    // inside Qt's block.
    gst_buffer_add_video_meta_full(*buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_I420, guint(layout.width),
                                   guint(layout.height), 3, const_cast<gsize *>(layout.offsets.data()),
                                   const_cast<gint *>(layout.strides.data()));
    return GST_FLOW_OK;
}

static void korvane_frame_pool_release_buffer(GstBufferPool *pool, GstBuffer *buffer)
{
    // A shown frame may still be on screen: never write into it again. Tagged memory makes the
    // pool free the buffer instead of keeping it for reuse.
    GST_MINI_OBJECT_FLAG_SET(buffer, GST_BUFFER_FLAG_TAG_MEMORY);
    GST_BUFFER_POOL_CLASS(korvane_frame_pool_parent_class)->release_buffer(pool, buffer);
}

static void korvane_frame_pool_finalize(GObject *object)
{
    // Frees the layout made in init before the parent finalizes the rest.
    delete reinterpret_cast<KorvaneFramePool *>(object)->layout;
    G_OBJECT_CLASS(korvane_frame_pool_parent_class)->finalize(object);
}

static void korvane_frame_pool_class_init(KorvaneFramePoolClass *klass)
{
    G_OBJECT_CLASS(klass)->finalize = korvane_frame_pool_finalize;
    GstBufferPoolClass *poolClass = GST_BUFFER_POOL_CLASS(klass);
    poolClass->get_options = korvane_frame_pool_get_options;
    poolClass->set_config = korvane_frame_pool_set_config;
    poolClass->alloc_buffer = korvane_frame_pool_alloc_buffer;
    poolClass->release_buffer = korvane_frame_pool_release_buffer;
}

static void korvane_frame_pool_init(KorvaneFramePool *self)
{
    self->layout = new PlaneLayout;
}

} // extern "C"

namespace korvane::rtc {

void offerVideoFrameMemory(GstPad *sinkPad)
{
    // The decoder in front sends its allocation query downstream to this sink pad, so the probe
    // sees it before the element behind the pad answers.
    gst_pad_add_probe(
        sinkPad, GstPadProbeType(GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM | GST_PAD_PROBE_TYPE_PUSH),
        [](GstPad *, GstPadProbeInfo *info, gpointer) {
            GstQuery *query = GST_PAD_PROBE_INFO_QUERY(info);
            if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION)
                return GST_PAD_PROBE_OK;
            GstCaps *caps = nullptr;
            gboolean needPool = FALSE;
            gst_query_parse_allocation(query, &caps, &needPool);
            GstVideoInfo videoInfo;
            // Caps that are missing or not I420 leave the query untouched, so the decoder
            // allocates as it would without the probe.
            if (!caps || !gst_video_info_from_caps(&videoInfo, caps)
                || GST_VIDEO_INFO_FORMAT(&videoInfo) != GST_VIDEO_FORMAT_I420)
                return GST_PAD_PROBE_OK;
            GstBufferPool *pool = GST_BUFFER_POOL(g_object_new(korvane_frame_pool_get_type(), nullptr));
            // Takes ownership of the floating reference; the unref below drops it once the query
            // holds its own.
            gst_object_ref_sink(pool);
            GstStructure *config = gst_buffer_pool_get_config(pool);
            // A minimum of two buffers and no maximum; the starting size is GStreamer's, later
            // replaced by Qt's in set_config.
            gst_buffer_pool_config_set_params(config, caps, guint(GST_VIDEO_INFO_SIZE(&videoInfo)), 2, 0);
            if (gst_buffer_pool_set_config(pool, config)) {
                // get_config returns a copy, freed right after the size is read from it.
                config = gst_buffer_pool_get_config(pool);
                guint size = 0;
                gst_buffer_pool_config_get_params(config, nullptr, &size, nullptr, nullptr);
                gst_structure_free(config);
                // The pool is offered only when its configuration succeeded; on failure the query
                // goes on without it.
                gst_query_add_allocation_pool(query, pool, size, 2, 0);
                // Lists video meta as supported, since the pool's buffers depend on it.
                gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
            }
            gst_object_unref(pool);
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
}

namespace {

QVideoFrame decodedInPlace(GstBuffer *buffer)
{
    // Buffers from this pool hold exactly one memory; any other count means the decoder did not
    // use the pool.
    if (gst_buffer_n_memory(buffer) != 1)
        return {};
    GstMemory *memory = gst_buffer_peek_memory(buffer, 0);
    const auto *frame = static_cast<QVideoFrame *>(gst_mini_object_get_qdata(GST_MINI_OBJECT(memory), frameQuark()));
    // Memory from another allocator carries no such data, so the sample must be copied instead.
    if (!frame)
        return {};
    QVideoFrame shown = *frame;
    // Ends the write mapping taken at allocation before the frame is handed to the view.
    shown.unmap();
    return shown;
}

// Fallback for pictures decoded into the decoder's own buffers: each plane is copied row by row
// into a new frame, honouring both sides' strides.
QVideoFrame copied(GstSample *sample)
{
    GstVideoInfo info;
    GstVideoFrame source;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420
        || !gst_video_frame_map(&source, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
        return {};
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    QVideoFrame out(QVideoFrameFormat(QSize(width, height), QVideoFrameFormat::Format_YUV420P));
    if (out.map(QVideoFrame::WriteOnly)) {
        for (int plane = 0; plane < 3; ++plane) {
            const int toStride = out.bytesPerLine(plane);
            // Qt gives an odd-height frame one chroma row fewer than GStreamer decodes: never write
            // past the plane it mapped.
            const int rows = std::min(plane == 0 ? height : (height + 1) / 2,
                                      toStride > 0 ? out.mappedBytes(plane) / toStride : 0);
            // Copies the visible width only, capped by the destination stride; for width 5 a
            // chroma row is 3 bytes.
            const int rowBytes = std::min(plane == 0 ? width : (width + 1) / 2, toStride);
            const auto *from = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&source, plane));
            const int fromStride = GST_VIDEO_FRAME_PLANE_STRIDE(&source, plane);
            uchar *to = out.bits(plane);
            for (int row = 0; row < rows; ++row)
                std::memcpy(to + qsizetype(row) * toStride, from + qsizetype(row) * fromStride, size_t(rowBytes));
        }
        out.unmap();
    } else {
        // A frame that cannot be mapped gives an invalid result rather than an empty picture.
        out = QVideoFrame();
    }
    // The source is unmapped on both paths.
    gst_video_frame_unmap(&source);
    return out;
}

} // namespace

QVideoFrame videoFrameFromSample(GstSample *sample, bool *wasCopied)
{
    QVideoFrame frame = decodedInPlace(gst_sample_get_buffer(sample));
    if (wasCopied)
        *wasCopied = !frame.isValid();
    return frame.isValid() ? frame : copied(sample);
}

} // namespace korvane::rtc
