/*
 * Produces the demo's media content. renderScreenshot paints a simulated desktop into a 480x270
 * image and encodes it as JPEG. sharedRecordingClip runs a GStreamer pipeline once per process to
 * encode a test-pattern video, and caches either the bytes or the error in a function-local
 * static. The reported clip length comes from the same frame constants as the pipeline, so it
 * never needs to inspect the file.
 */
#include "demo/media/mediacontent.h"

#include "demo/logging.h"
#include "demo/media/pixelfont.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gst/gst.h>

namespace korvane::demo {

namespace {
// Forty frames at ten per second gives 4.0 seconds, which sharedRecordingClipSeconds reports;
// changing either constant changes both the encoded clip and that length.
constexpr int ClipFrames = 40;
constexpr int ClipFramesPerSecond = 10;

QColor shade(quint32 seed, int offset)
{
    // Only the hue depends on seed and offset. Unsigned arithmetic wraps for large seeds but still
    // lands in 0..359. For example, seed 1 and offset 2 give (37 + 106) % 360 = 143.
    return QColor::fromHsv(int((seed * 37 + quint32(offset) * 53) % 360), 90, 230);
}

struct Clip {
    QByteArray bytes;
    QString error;
};

Clip encodeClip()
{
    Clip clip;
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        clip.error = error ? QString::fromUtf8(error->message) : QStringLiteral("GStreamer did not start");
        g_clear_error(&error);
        return clip;
    }
    // The directory and the clip inside it are deleted when dir goes out of scope, so the file
    // must be read before this function returns.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        clip.error = dir.errorString();
        return clip;
    }
    const QString path = dir.filePath(QStringLiteral("clip.webm"));
    const QString description =
        QStringLiteral("videotestsrc num-buffers=%1 pattern=ball ! "
                       "video/x-raw,width=320,height=180,framerate=%2/1 ! videoconvert ! "
                       "vp8enc deadline=1 ! webmmux ! filesink location=\"%3\"")
            .arg(ClipFrames)
            .arg(ClipFramesPerSecond)
            .arg(path);
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline) {
        clip.error = error ? QString::fromUtf8(error->message) : QStringLiteral("no pipeline");
        g_clear_error(&error);
        return clip;
    }
    // A pipeline can come back with a non-fatal error set; that error is discarded.
    g_clear_error(&error);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Blocks for up to 30 seconds. A null message means neither end-of-stream nor an error
    // arrived, which is reported as a timeout.
    GstMessage *message = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *failure = nullptr;
        if (message)
            gst_message_parse_error(message, &failure, nullptr);
        clip.error = failure ? QString::fromUtf8(failure->message) : QStringLiteral("the encoder timed out");
        g_clear_error(&failure);
    }
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    // Moving to the NULL state shuts the pipeline down before the file is read.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    if (clip.error.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            clip.bytes = file.readAll();
        else
            clip.error = file.errorString();
    }
    return clip;
}
} // namespace

QByteArray renderScreenshot(const QString &workstation, const QString &employee, const QString &application,
                            const QDateTime &capturedUtc, quint32 seed)
{
    QImage image(480, 270, QImage::Format_RGB32);
    image.fill(QColor(32, 44, 64));
    QPainter painter(&image);
    // The desktop's window with a title bar and some lines of "content".
    const QRect window(24, 20, 432, 200);
    painter.fillRect(window, QColor(246, 247, 250));
    painter.fillRect(QRect(window.topLeft(), QSize(window.width(), 22)), shade(seed, 0).darker(160));
    drawPixelText(painter, window.left() + 8, window.top() + 4, application.left(34), 2, Qt::white);
    // Seeding makes the line widths repeatable, so the same seed always draws the same screenshot.
    QRandomGenerator random(seed);
    for (int line = 0; line < 9; ++line) {
        // Widths fall in 80..379, inside the 432-pixel window after the 16-pixel indent.
        const int width = 80 + int(random.bounded(300));
        painter.fillRect(window.left() + 16, window.top() + 36 + line * 17, width, 9, shade(seed, line + 1));
    }
    // The task bar: workstation, employee and the capture time.
    painter.fillRect(QRect(0, 234, 480, 36), QColor(18, 24, 36));
    drawPixelText(painter, 10, 240, (workstation + QStringLiteral("  ") + employee).left(38), 2, Qt::white);
    drawPixelText(painter, 10, 256, capturedUtc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC"),
                  1, QColor(170, 190, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(80);
    // On failure only a warning is logged, and the returned bytes may be empty.
    if (!writer.write(image))
        qCWarning(lcDemo) << "screenshot not encoded:" << writer.errorString();
    return bytes;
}

const QByteArray &sharedRecordingClip(QString *error)
{
    // Initialised once, thread-safely. A failure is cached as well, so later calls never retry the
    // encoder.
    static const Clip clip = encodeClip();
    if (error)
        *error = clip.error;
    return clip.bytes;
}

double sharedRecordingClipSeconds()
{
    return double(ClipFrames) / ClipFramesPerSecond;
}

} // namespace korvane::demo
