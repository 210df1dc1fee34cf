/*
 * Draws synthetic desktop frames straight into a caller-supplied I420 buffer, which holds a
 * full-size luma plane followed by two half-width, half-height chroma planes. I420Canvas keeps
 * pointers to the three planes and paints solid colours and bitmap text into them. Yuv::fromRgb
 * turns RGB colours into the Y, U and V bytes it writes. drawDesktop paints one frame in layers
 * from a DesktopScene: a wallpaper chosen by display index, a window and a bar that move with the
 * frame number, the name, clock and frame-number text, and last a strip of cells that encodes the
 * capture time in binary.
 */
#include "demo/rtc/desktopcanvas.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cstring>

namespace korvane::demo {

namespace {

// One font character: `ch` is the upper-case character it draws, and each of the seven rows is a
// five-character string in which '#' marks a lit dot.
struct Glyph
{
    char ch;
    std::array<const char *, 7> rows;
};

// A small 5x7 font: enough for workstation names, display names and the clock.
constexpr Glyph glyphs[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'_', {"     ", "     ", "     ", "     ", "     ", "     ", "#####"}},
    {':', {"     ", "  #  ", "  #  ", "     ", "  #  ", "  #  ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'#', {" # # ", " # # ", "#####", " # # ", "#####", " # # ", " # # "}},
};

// Finds a glyph by a linear search of the table. The character is upper-cased first, so lower-case
// text uses the capital glyphs. QChar::toLatin1 gives 0 for characters outside Latin-1, and no
// glyph has that code, so they end with nullptr too.
const Glyph *glyphFor(QChar ch)
{
    const char wanted = ch.toUpper().toLatin1();
    for (const Glyph &glyph : glyphs) {
        if (glyph.ch == wanted)
            return &glyph;
    }
    // Space has no entry either, so it also falls here; drawText still advances the cursor past
    // it.
    return nullptr; // drawn as a blank
}

// Built during static initialisation by calling Yuv::fromRgb, which is defined later in this file:
// white comes out as (235, 128, 128) and black as (16, 128, 128).
const Yuv white = Yuv::fromRgb(255, 255, 255);
const Yuv black = Yuv::fromRgb(0, 0, 0);

} // namespace

// Fixed-point BT.601 with rounding (+128, then >> 8). Worked for white (255, 255, 255): Y = ((220
// * 255 + 128) >> 8) + 16 = 219 + 16 = 235. The U and V coefficients each sum to 0, so both give
// (128 >> 8) + 128 = 128.
Yuv Yuv::fromRgb(int r, int g, int b)
{
    // BT.601 limited range, the colour space the encoders assume for I420.
    const auto clamp = [](int value) { return quint8(std::clamp(value, 0, 255)); };
    return {clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
            clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
            clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

// `data` must hold at least byteSize(width, height) bytes. The U plane starts right after the Y
// plane and V right after U. For 640x480, U starts at offset 307200 and V at offset 384000.
I420Canvas::I420Canvas(uchar *data, int width, int height)
    : m_y(data)
    , m_u(data + qsizetype(width) * height)
    , m_v(m_u + qsizetype(width / 2) * (height / 2))
    , m_width(width)
    , m_height(height)
{
}

qsizetype I420Canvas::byteSize(int width, int height)
{
    // Chroma sizes round down for odd dimensions: 640x480 needs 307200 + 2 * 76800 = 460800 bytes,
    // and 5x3 needs 15 + 2 * 2 = 19 bytes.
    return qsizetype(width) * height + 2 * qsizetype(width / 2) * (height / 2);
}

void I420Canvas::fill(Yuv colour)
{
    std::memset(m_y, colour.y, size_t(m_width) * m_height);
    std::memset(m_u, colour.u, size_t(m_width / 2) * (m_height / 2));
    std::memset(m_v, colour.v, size_t(m_width / 2) * (m_height / 2));
}

// The rectangle is clipped to the frame, and a rectangle that is entirely outside or empty draws
// nothing. Luma is exact. Chroma covers every 2x2 block the rectangle touches: x = 3, w = 2 gives
// luma columns 3..4 but chroma columns 1..2, so neighbouring pixels that share those blocks take
// the new chroma.
void I420Canvas::fillRect(int x, int y, int w, int h, Yuv colour)
{
    const int left = std::max(0, x);
    const int top = std::max(0, y);
    const int right = std::min(m_width, x + w);
    const int bottom = std::min(m_height, y + h);
    if (left >= right || top >= bottom)
        return;
    for (int row = top; row < bottom; ++row)
        std::memset(m_y + qsizetype(row) * m_width + left, colour.y, size_t(right - left));
    const int chromaWidth = m_width / 2;
    // The `m_height / 2` bound stops an odd-height frame's last luma row from addressing a chroma
    // row that does not exist.
    for (int row = top / 2; row < (bottom + 1) / 2 && row < m_height / 2; ++row) {
        const int from = left / 2;
        const int to = std::min(chromaWidth, (right + 1) / 2);
        std::memset(m_u + qsizetype(row) * chromaWidth + from, colour.u, size_t(to - from));
        std::memset(m_v + qsizetype(row) * chromaWidth + from, colour.v, size_t(to - from));
    }
}

// Each '#' dot becomes a scale x scale square, and every character advances the cursor 6 * scale,
// which is five dots plus one dot of gap. "AB" at scale 2 returns 24, including the gap after the
// last character.
int I420Canvas::drawText(int x, int y, const QString &text, int scale, Yuv colour)
{
    int cursor = x;
    for (const QChar ch : text) {
        if (const Glyph *glyph = glyphFor(ch)) {
            for (int row = 0; row < 7; ++row) {
                for (int column = 0; column < 5; ++column) {
                    if (glyph->rows[size_t(row)][column] == '#')
                        fillRect(cursor + column * scale, y + row * scale, scale, scale, colour);
                }
            }
        }
        cursor += 6 * scale;
    }
    return cursor - x;
}

// One cell per 80 pixels of width, but never under 4 pixels: 1920 gives 24 and 320 gives 4.
int timestampCellSize(int frameWidth)
{
    return std::max(4, frameWidth / 80);
}

// `width` and `height` are expected to be the canvas's own size. Layers are painted in order, so
// the text and the timestamp strip go on top of the moving shapes and are never covered.
void drawDesktop(I420Canvas &canvas, int width, int height, const DesktopScene &scene)
{
    // A different wallpaper per display, so a display switch is visible.
    static const Yuv wallpapers[] = {Yuv::fromRgb(24, 64, 112), Yuv::fromRgb(40, 96, 56),
                                     Yuv::fromRgb(96, 48, 88), Yuv::fromRgb(112, 80, 24)};
    // The wallpaper cycles through the four colours by display index.
    canvas.fill(wallpapers[scene.displayIndex % 4]);

    // Moving content: a window sliding across and a bar sweeping down.
    const int boxWidth = width / 4;
    const int boxHeight = height / 4;
    // The window bounces back and forth at 8 pixels per frame over a cycle of 2 * travel. At width
    // 640, boxWidth is 160 and travel is 480. Frame 70 gives position 560 % 960 = 560, which is
    // past travel, so boxX = 960 - 560 = 400 on the way back.
    const int travel = std::max(1, width - boxWidth);
    const int position = int((scene.frameNumber * 8) % quint64(2 * travel));
    const int boxX = position < travel ? position : 2 * travel - position;
    canvas.fillRect(boxX, height / 2, boxWidth, boxHeight, Yuv::fromRgb(230, 230, 220));
    canvas.fillRect(boxX, height / 2, boxWidth, std::max(2, boxHeight / 8), Yuv::fromRgb(60, 60, 70));
    // The bar moves down 4 rows per frame and wraps to the top; max(1, …) keeps a zero height from
    // dividing by zero.
    const int barY = int((scene.frameNumber * 4) % quint64(std::max(1, height)));
    canvas.fillRect(0, barY, width, std::max(2, height / 90), Yuv::fromRgb(200, 160, 40));

    // One font dot per 320 pixels of width: 1920 gives 6.
    const int scale = std::max(1, width / 320);
    const int cell = timestampCellSize(width);
    // Text starts three cells down, below the strip, which occupies rows cell to 2 * cell. Each
    // line then advances nine dots: seven glyph rows plus two of spacing. The first line is drawn
    // at double scale.
    int textY = cell * 3;
    canvas.drawText(cell, textY, scene.workstationName, scale * 2, white);
    textY += 9 * scale * 2;
    canvas.drawText(cell, textY, scene.displayName, scale, white);
    textY += 9 * scale;
    // fromMSecsSinceEpoch gives local time, so the clock text shows the host's local time, not
    // UTC.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(scene.captureMs);
    canvas.drawText(cell, textY, now.toString(QStringLiteral("HH:mm:ss.zzz")), scale, white);
    textY += 9 * scale;
    canvas.drawText(cell, textY, QStringLiteral("FRAME %1").arg(scene.frameNumber), scale, white);

    // The machine-readable capture timestamp.
    canvas.fillRect(cell - 1, cell - 1, (timestampBits + 2) * cell + 2, cell + 2, black);
    canvas.fillRect(cell, cell, cell, cell, white);
    // Only the low 40 bits are kept. Bit loop index 0 is the most significant of them and is drawn
    // at x = 3 * cell, which is strip cell 2 because the strip starts one cell in.
    const quint64 stamp = quint64(scene.captureMs) & ((quint64(1) << timestampBits) - 1);
    for (int bit = 0; bit < timestampBits; ++bit) {
        const bool set = (stamp >> (timestampBits - 1 - bit)) & 1U;
        if (set)
            canvas.fillRect(cell * (3 + bit), cell, cell, cell, white);
    }
}

} // namespace korvane::demo
