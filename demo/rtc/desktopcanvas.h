#pragma once

// Draws the synthetic desktop straight into an I420 frame, so the agent needs neither a GUI
// application (fonts) nor a colour conversion before the encoder.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace korvane::demo {

struct Yuv
{
    quint8 y, u, v;
    static Yuv fromRgb(int r, int g, int b);
};

class I420Canvas
{
public:
    I420Canvas(uchar *data, int width, int height);
    static qsizetype byteSize(int width, int height);

    void fill(Yuv colour);
    void fillRect(int x, int y, int w, int h, Yuv colour);
    // Upper-case 5x7 bitmap text; `scale` pixels per font dot. Returns the width drawn.
    int drawText(int x, int y, const QString &text, int scale, Yuv colour);

private:
    uchar *m_y;
    uchar *m_u;
    uchar *m_v;
    int m_width;
    int m_height;
};

struct DesktopScene
{
    QString workstationName;
    QString displayName;
    quint64 frameNumber = 0;
    qint64 captureMs = 0; // wall-clock milliseconds since the epoch when the frame was drawn
    int displayIndex = 0;
};

// The capture timestamp strip: a row of square cells along the top-left corner. Cell i (0-based) is
// white for a set bit and black otherwise: cells 0 and 1 are the marker (white, black), cells
// 2..41 hold the low 40 bits of captureMs, most significant first. The cell size is
// timestampCellSize(width) pixels and the row starts one cell in from the left and top edges.
constexpr int timestampBits = 40;
int timestampCellSize(int frameWidth);

void drawDesktop(I420Canvas &canvas, int width, int height, const DesktopScene &scene);

} // namespace korvane::demo
