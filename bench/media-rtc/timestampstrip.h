#pragma once

// Reads the capture timestamp the demo agent draws into its pictures: a row of square cells, one cell
// in from the top-left corner, cell size max(4, width / 80); cells 0 and 1 are a white-black marker,
// cells 2..41 the low 40 bits of the capture time in wall-clock milliseconds, most significant first.

#include <QtGlobal>

#include <optional>

class QVideoFrame;

namespace korvane::bench {

// The capture time in wall-clock milliseconds, completed from the low 40 bits with `nowMs`; none when
// the marker is not readable.
std::optional<qint64> captureTimestamp(const QVideoFrame &frame, qint64 nowMs);

} // namespace korvane::bench
