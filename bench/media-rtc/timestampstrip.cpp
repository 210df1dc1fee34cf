/*
 * Maps the frame read-only, samples the luma plane at each strip cell's centre and, when the
 * white-black marker is present, rebuilds the full time from the 40 decoded bits and `nowMs`.
 */
#include "timestampstrip.h"

#include <QVideoFrame>

#include <algorithm>

namespace korvane::bench {

std::optional<qint64> captureTimestamp(const QVideoFrame &source, qint64 nowMs)
{
    constexpr int bits = 40;
    QVideoFrame frame = source;
    if (!frame.map(QVideoFrame::ReadOnly))
        return std::nullopt;
    const int width = frame.width();
    // For a 640-pixel-wide frame the cell is 8, so cell i is sampled at x = 8 * (1 + i) + 4, y =
    // 12.
    const int cell = std::max(4, width / 80);
    const uchar *luma = frame.bits(0);
    const int stride = frame.bytesPerLine(0);
    const auto isWhite = [&](int index) {
        const int x = cell * (1 + index) + cell / 2;
        const int y = cell + cell / 2;
        return luma[qsizetype(y) * stride + x] > 128;
    };
    std::optional<qint64> result;
    // The strip spans 43 cells (margin, marker, 40 bits), so it must fit inside the width before
    // anything is sampled.
    if (cell * (bits + 3) < width && isWhite(0) && !isWhite(1)) {
        quint64 low = 0;
        for (int bit = 0; bit < bits; ++bit)
            low = (low << 1) | (isWhite(2 + bit) ? 1U : 0U);
        const quint64 mask = (quint64(1) << bits) - 1;
        qint64 stamp = qint64((quint64(nowMs) & ~mask) | low);
        // A stamp more than half the 40-bit range ahead of now belongs to the previous wrap, so it
        // steps back one period.
        if (stamp > nowMs + qint64(mask / 2))
            stamp -= qint64(mask) + 1;
        result = stamp;
    }
    frame.unmap();
    return result;
}

} // namespace korvane::bench
