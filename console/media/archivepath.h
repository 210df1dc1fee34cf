#pragma once

#include "console/media/archivetypes.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

namespace korvane::media {

/// The most bytes the desktop app accepts in one path segment.
inline constexpr int MaxSegmentBytes = 120;

/// One path segment made safe for the archive folder: reserved and control characters become "_",
/// trailing dots and spaces go, white space is trimmed, at most 80 characters are kept, and `fallback`
/// stands in for nothing.
///
/// The desktop app also refuses a segment over 120 bytes or ending in a dot or space. An 80-character
/// name in a script of two or three bytes per character, or one whose cut leaves a dot or space last,
/// would be refused on every pass and hold up everything saved after it. So after the cut the trailing
/// dots and spaces are removed again and the segment is cut further, at a character boundary, to
/// `maxBytes`. Names that were fine before come out exactly as before.
QString sanitizeSegment(const QString &text, const QString &fallback, int maxBytes = MaxSegmentBytes);

/// "{employee} ({workstation})/{yyyy-MM-dd}/{Recordings|Screenshots}/{HH-mm-ss}_{key8}.{ext}", with the
/// capture time in `zone` (the computer's own by default).
QString archivePathOf(const PendingMediaItem &item, const QTimeZone &zone = QTimeZone::systemTimeZone());

/// Percent-encodes a path as a URI component: everything but ASCII letters, digits and - _ . ! ~ * ' ( )
/// becomes the escapes of its UTF-8 bytes (so "/" travels as %2F).
QByteArray encodeUriComponent(const QString &text);

} // namespace korvane::media
