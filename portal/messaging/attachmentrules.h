#pragma once

#include <QByteArray>
#include <QString>

/// Rules for files that travel with support messages, shared by both sides of a conversation.
namespace korvane::messaging {

constexpr qint64 MaxAttachmentBytes = 25 * 1024 * 1024;

/// "{name} is larger than 25 MB and cannot be attached."
QString tooLargeText(const QString &name);

/// A name to save an attachment under, whatever the other side sent: no folder parts, none of
/// <>:"/\|?* or control characters, no trailing dots or spaces, no reserved device names (CON, COM1…),
/// at most 255 UTF-8 bytes with the extension kept; "attachment" when nothing is left.
QString safeFileName(const QString &name);

/// The name a pasted file is added under: a missing name, "blob" or a generic image name (image.png,
/// image.jpg, …) becomes "pasted-{msSinceEpoch}.{ext}" from the media type (jpeg written jpg, png when
/// unknown); other names stay.
QString pastedFileName(const QString &name, const QString &mimeType, qint64 msSinceEpoch);
/// The type a pasted file gets: its own, or image/png when it has none.
QString pastedMimeType(const QString &mimeType);

/// The media type read from the content (the name only breaks ties the content cannot).
QString sniffMimeType(const QByteArray &head, const QString &fileName);
/// Types shown inline: PNG, JPEG, GIF, WebP and BMP (SVG and everything else get a card).
bool isInlineImageType(const QString &mimeType);
/// The size beside a file: the byte-size format, empty for zero or unknown.
QString sizeText(qint64 bytes);

} // namespace korvane::messaging
