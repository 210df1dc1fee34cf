// Pictures reach the view as QVideoFrames: decoded straight into them where Qt's plane layout allows,
// copied otherwise (odd heights), with every pixel where a plain decode puts it, and a frame the view
// still holds is never written again.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include "console/media-rtc/videoframepool.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QTest>
#include <QVideoFrame>

using namespace korvane;

namespace {

// One picture's three planes, row by row without padding. Qt's frames of odd height hold one chroma
// row fewer than GStreamer decodes; both sides are compared on the rows Qt holds.
QByteArray packedPlanes(const uchar *const planes[3], const int strides[3], int width, int height)
{
    QByteArray packed;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : height / 2;
        const int rowBytes = plane == 0 ? width : (width + 1) / 2;
        for (int row = 0; row < rows; ++row)
            packed.append(reinterpret_cast<const char *>(planes[plane] + qsizetype(row) * strides[plane]), rowBytes);
    }
    return packed;
}

QByteArray packedFrame(QVideoFrame frame)
{
    if (!frame.map(QVideoFrame::ReadOnly))
        return {};
    const uchar *planes[3] = {frame.bits(0), frame.bits(1), frame.bits(2)};
    const int strides[3] = {frame.bytesPerLine(0), frame.bytesPerLine(1), frame.bytesPerLine(2)};
    QByteArray packed = packedPlanes(planes, strides, frame.width(), frame.height());
    frame.unmap();
    return packed;
}

QByteArray packedSample(GstSample *sample)
{
    GstVideoInfo info;
    GstVideoFrame frame;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420
        || !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ))
        return {};
    const uchar *planes[3];
    int strides[3];
    for (int plane = 0; plane < 3; ++plane) {
        planes[plane] = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
        strides[plane] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
    }
    QByteArray packed = packedPlanes(planes, strides, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
    gst_video_frame_unmap(&frame);
    return packed;
}

struct Decoded
{
    QVideoFrame frame;       // as the view gets it
    bool copied = false;
    QByteArray atDelivery;   // its pixels when it was delivered
    QByteArray gstreamerView; // the same picture read through GStreamer's own mapping
};

// Runs `description` (ending in an appsink named "sink") to the end and collects every picture.
QList<Decoded> decodeAll(const QByteArray &description, bool offerFrames)
{
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.constData(), &error);
    if (error) {
        qWarning() << error->message;
        g_error_free(error);
        return {};
    }
    GstElement *sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    if (offerFrames) {
        GstPad *pad = gst_element_get_static_pad(sink, "sink");
        rtc::offerVideoFrameMemory(pad);
        gst_object_unref(pad);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    QList<Decoded> decoded;
    while (GstSample *sample = gst_app_sink_pull_sample(GST_APP_SINK(sink))) {
        Decoded item;
        item.gstreamerView = packedSample(sample);
        item.frame = rtc::videoFrameFromSample(sample, &item.copied);
        if (item.frame.isValid())
            item.atDelivery = packedFrame(item.frame);
        decoded.append(item);
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return decoded;
}

} // namespace

class TestVideoFramePool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { gst_init(nullptr, nullptr); }

    void decodesIntoFramesTheViewKeeps_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("inPlace");
        const QByteArray vp8("vp8enc deadline=1 ! vp8dec");
        QTest::newRow("VP8 720p") << vp8 << 1280 << 720 << true;
        QTest::newRow("VP8 854 wide") << vp8 << 854 << 480 << true;
        QTest::newRow("VP8 odd width") << vp8 << 321 << 240 << true;
        QTest::newRow("VP8 odd height") << vp8 << 320 << 241 << false;
        QTest::newRow("VP9 odd size") << QByteArray("vp9enc deadline=1 ! vp9dec") << 333 << 187 << false;
        // VP9 decodes into reference buffers of its own, which are copied.
        QTest::newRow("VP9") << QByteArray("vp9enc deadline=1 ! vp9dec") << 480 << 270 << false;
        QTest::newRow("H.264") << QByteArray("x264enc tune=zerolatency speed-preset=ultrafast ! avdec_h264") << 640
                               << 360 << true;
    }

    void decodesIntoFramesTheViewKeeps()
    {
        QFETCH(QByteArray, codec);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, inPlace);
        const QByteArray description = QByteArray("videotestsrc num-buffers=12 pattern=ball ! video/x-raw,format=I420,")
                                       + "width=" + QByteArray::number(width) + ",height=" + QByteArray::number(height)
                                       + " ! " + codec + " ! videoconvert ! video/x-raw,format=I420 ! "
                                       + "appsink name=sink sync=false";
        const QList<Decoded> decoded = decodeAll(description, true);
        QCOMPARE(decoded.size(), 12);
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            const Decoded &item = decoded.at(i);
            QVERIFY2(item.frame.isValid(), qPrintable(QStringLiteral("picture %1 did not arrive").arg(i)));
            QCOMPARE(item.copied, !inPlace);
            QCOMPARE(item.frame.size(), QSize(width, height));
            QCOMPARE(item.frame.pixelFormat(), QVideoFrameFormat::Format_YUV420P);
            QCOMPARE(item.atDelivery.size(), item.gstreamerView.size());
            QVERIFY2(item.atDelivery == item.gstreamerView,
                     qPrintable(QStringLiteral("picture %1 differs from GStreamer's view of it").arg(i)));
            // Every frame was held while the later ones were decoded: none was written again.
            QVERIFY2(packedFrame(item.frame) == item.atDelivery,
                     qPrintable(QStringLiteral("picture %1 changed after delivery").arg(i)));
        }
        // The ball moves: the frames are distinct pictures, not one buffer shown twelve times.
        QVERIFY(decoded.first().atDelivery != decoded.last().atDelivery);
    }

    void otherFormatsAndPlainBuffersAreLeftToCopying()
    {
        // Not I420: no frame is offered and none can be made.
        const QList<Decoded> rgb = decodeAll("videotestsrc num-buffers=2 ! video/x-raw,format=RGBA,width=64,height=48 ! "
                                             "appsink name=sink sync=false",
                                             true);
        QCOMPARE(rgb.size(), 2);
        for (const Decoded &item : rgb)
            QVERIFY(!item.frame.isValid());
        // Without the offer the decoder's own buffers arrive and are copied, pixel for pixel.
        const QList<Decoded> plain = decodeAll("videotestsrc num-buffers=2 ! video/x-raw,format=I420,width=64,height=48 "
                                               "! vp8enc ! vp8dec ! appsink name=sink sync=false",
                                               false);
        QCOMPARE(plain.size(), 2);
        for (const Decoded &item : plain) {
            QVERIFY(item.frame.isValid());
            QVERIFY(item.copied);
            QVERIFY(item.atDelivery == item.gstreamerView);
        }
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    TestVideoFramePool test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_videoframepool.moc"
