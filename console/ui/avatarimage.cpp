/*
 * Turns picked image bytes into a JPEG data address for a profile photo. QImageReader decodes with
 * the clip and scale already applied, the alpha channel is flattened onto white, and a
 * QImageWriter re-encodes the result into memory before it is base64-encoded. Each failing step
 * yields nothing.
 */
#include "console/ui/avatarimage.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace korvane::ui {

namespace {
constexpr int Side = 256;
constexpr int Quality = 85;
} // namespace

QString notAnImageText()
{
    return QStringLiteral("Please choose an image file.");
}

std::optional<QString> prepareAvatar(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The file's orientation tag is honoured, so a photo taken sideways is read upright.
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // An unknown or zero size means the bytes could not be read as an image.
    if (!full.isValid() || full.isEmpty())
        return std::nullopt;
    const int side = qMin(full.width(), full.height());
    // A 400 × 300 photo gives a side of 300 and a clip from (50, 0), its middle 300 × 300 square.
    reader.setClipRect(QRect((full.width() - side) / 2, (full.height() - side) / 2, side, side));
    reader.setScaledSize(QSize(Side, Side));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.size() != QSize(Side, Side)) // readers that ignore the scaled size
        image = image.scaled(Side, Side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // JPEG has no transparency: flatten onto white rather than black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(Quality);
    // A failed encode yields nothing, just as a failed decode does.
    if (!writer.write(image))
        return std::nullopt;
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
}

} // namespace korvane::ui
