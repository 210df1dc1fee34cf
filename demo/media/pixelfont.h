#pragma once

#include <QColor>
#include <QString>

class QPainter;

namespace korvane::demo {

// Draws text in a 5×7 pixel font scaled by `scale`; letters are shown upper-case, unknown characters
// as a blank. Returns the width drawn.
int drawPixelText(QPainter &painter, int x, int y, const QString &text, int scale, const QColor &colour);

} // namespace korvane::demo
