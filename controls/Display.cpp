/*
 * Draws one character as a seven-segment, sixteen-segment or 5 by 7 dot glyph, scaled to the
 * widget. ComputeGeometry turns the size, segment width and margin into anchor points and lengths
 * stored in the object, and the drawing methods read only these. Any change of size, width, margin
 * or style therefore reruns it before painting, which the setters and paintEvent do. The glyph
 * functions supply bit patterns: one bit per segment, or one bitmask per dot row. Painting goes
 * through an off-screen image, and the dot styles reuse two cached dot pictures.
 */
#include "controls/Display.h"

#include "controls/DisplayGlyphs.h"

#include <QPainter>
#include <QPolygon>

namespace veltora {

namespace {

constexpr int kDotRows = 7;
constexpr int kDotColumns = 5;

// Far ends of the four diagonals of the 16-segment style, kept after the segment anchors.
constexpr int kUpperLeftDiagonalEnd = 16;
constexpr int kUpperRightDiagonalEnd = 17;
constexpr int kLowerLeftDiagonalEnd = 18;
constexpr int kLowerRightDiagonalEnd = 19;

// Bit 0 is the least significant: code 0b101 lights bits 0 and 2.
bool Lit(std::uint16_t code, int bit) {
    return (code >> bit) & 1U;
}

} // namespace

TDisplay::TDisplay(QWidget* parent)
    : QWidget(parent) {
    // The anchors are computed for this starting size, so they are valid before any setter runs.
    resize(120, 200);
    ComputeGeometry();
}

void TDisplay::SetDigit(char digit) {
    const auto code = static_cast<std::uint8_t>(digit);
    if (code == FDigit) {
        return;
    }
    FDigit = code;
    repaint();
}

void TDisplay::SetColor(QColor& field, const QColor& color) {
    // Colours are compared and stored through rgb(), which is always opaque, so any alpha in the
    // argument is dropped and a change of alpha alone is ignored.
    if (field.rgb() == color.rgb()) {
        return;
    }
    field = QColor(color.rgb());
    repaint();
}

void TDisplay::SetOnColor(const QColor& color) {
    SetColor(FOnColor, color);
}
void TDisplay::SetOffColor(const QColor& color) {
    SetColor(FOffColor, color);
}
void TDisplay::SetBackColor(const QColor& color) {
    SetColor(FBackColor, color);
}
void TDisplay::SetPenOnColor(const QColor& color) {
    SetColor(FPenOnColor, color);
}
void TDisplay::SetPenOffColor(const QColor& color) {
    SetColor(FPenOffColor, color);
}

void TDisplay::SetShapeValue(int& field, int value) {
    if (field == value) {
        return;
    }
    field = value;
    // Width and margin feed every anchor, so the geometry is recomputed before the repaint reads
    // it.
    ComputeGeometry();
    repaint();
}

void TDisplay::SetSegWidth(int width) {
    SetShapeValue(FSegWidth, width);
}
void TDisplay::SetMargin(int margin) {
    SetShapeValue(FMargin, margin);
}

void TDisplay::SetDigitStyle(TDigitStyle style) {
    if (style == FDigitStyle) {
        return;
    }
    FDigitStyle = style;
    ComputeGeometry();
    repaint();
}

void TDisplay::ComputeGeometry() {
    const int W = width();
    const int H = height();
    const int S = FSegWidth;
    const int M = FMargin;
    const int W2 = W / 2;
    const int H2 = H / 2;
    FLastWidth = W;
    FLastHeight = H;
    auto& a = FAnchors;
    switch (FDigitStyle) {
    case ds7Seg: {
        // At 120 by 200 with S 10 and M 5: h is 5, the horizontal length 100 and the vertical
        // length 80. Anchors 0..2 are the top, middle and bottom bars at y 5, 95 and 185; anchors
        // 3..6 are the upper-left, upper-right, lower-left and lower-right bars, the upper ones
        // spanning y 15..95 and the lower ones 105..185.
        const int h = FHalfSeg = S / 2;
        FHorzLength = W - 2 * M - S;
        FVertLength = H2 - S - h - M;
        a[0] = {M + h, M};
        a[1] = {M + h, H2 - h};
        a[2] = {M + h, H - M - S};
        a[3] = {M, M + S};
        a[4] = {W - M - S, M + S};
        a[5] = {M, H2 + h};
        a[6] = {W - M - S, H2 + h};
        break;
    }
    case ds16Seg: {
        const int h = FHalfSeg = S / 2;
        // Each outer bar covers half the width or height: two top, two bottom and two per side,
        // with diagonals running from anchors 3, 5, 10 and 12 to the ends stored at 16..19.
        FHorzLength = W2 - M - S;
        FVertLength = H2 - M - S;
        a[0] = {M + h, M};
        a[1] = {W2 + h, M};
        a[2] = {M, M + h};
        a[3] = {M + S + h, M + S + h};
        a[kUpperLeftDiagonalEnd] = {W2 - S, H2 - S};
        a[4] = {W2 - h, M + h};
        a[5] = {W2 + S, H2 - S};
        a[kUpperRightDiagonalEnd] = {W - M - S - h, M + S + h};
        a[6] = {W - M - S, M + h};
        a[7] = {M + h, H2 - h};
        a[8] = {W2 + h, H2 - h};
        a[9] = {M, H2 + h};
        a[10] = {M + S + h, H - M - S - h};
        a[kLowerLeftDiagonalEnd] = {W2 - S, H2 + S};
        a[11] = {W2 - h, H2 + h};
        a[12] = {W2 + S, H2 + S};
        a[kLowerRightDiagonalEnd] = {W - M - S - h, H - M - S - h};
        a[13] = {W - M - S, H2 + h};
        a[14] = {M + h, H - M - S};
        a[15] = {W2 + h, H - M - S};
        break;
    }
    case ds5x7Dot:
    case ds5x7Bulb: {
        // The gaps share out what the dots and margins leave. At 120 by 200 with S 10 and M 5, gx
        // is 15 and gy 20, so the last column spans 105..115 and the last row 185..195; any
        // remainder of the integer division stays at the right and bottom.
        const int gx = (W - 2 * M - kDotColumns * S) / (kDotColumns - 1);
        const int gy = (H - 2 * M - kDotRows * S) / (kDotRows - 1);
        for (int r = 0; r < kDotRows; ++r) {
            for (int c = 0; c < kDotColumns; ++c) {
                a[kDotColumns * r + c] = {M + c * (S + gx), M + r * (S + gy)};
            }
        }
        break;
    }
    }
}

void TDisplay::UsePens(QPainter& painter, bool lit) const {
    painter.setBrush(lit ? FOnColor : FOffColor);
    painter.setPen(lit ? FPenOnColor : FPenOffColor);
}

void TDisplay::DrawHexSegment(QPainter& painter, bool lit, QPoint anchor, int w, int v) const {
    const int x = anchor.x();
    const int y = anchor.y();
    const int h = FHalfSeg;
    UsePens(painter, lit);
    // Taller than wide means a vertical bar with pointed top and bottom, otherwise a horizontal
    // bar with pointed ends; each point sits h, half the segment width, in from the end.
    if (v > w) { // upright
        const QPoint points[6] = {{x, y + h},         {x + h, y},     {x + w, y + h},
                                  {x + w, y + v - h}, {x + h, y + v}, {x, y + v - h}};
        painter.drawPolygon(points, 6);
    } else { // lying
        const QPoint points[6] = {{x, y + h},     {x + h, y},         {x + w - h, y},
                                  {x + w, y + h}, {x + w - h, y + v}, {x + h, y + v}};
        painter.drawPolygon(points, 6);
    }
}

void TDisplay::DrawTrapezoid(QPainter& painter, bool lit,
                             const std::array<QPoint, 4>& points) const {
    UsePens(painter, lit);
    painter.drawPolygon(points.data(), static_cast<int>(points.size()));
}

void TDisplay::DrawDiagonal(QPainter& painter, bool lit,
                            const std::array<QPoint, 6>& points) const {
    UsePens(painter, lit);
    painter.drawPolygon(points.data(), static_cast<int>(points.size()));
}

void TDisplay::Draw7Seg(QPainter& painter, std::uint16_t code) const {
    const int S = FSegWidth;
    for (int bit = 0; bit < 7; ++bit) {
        // Bits 0..2 are the horizontal bars and bits 3..6 the vertical ones, in the anchor order
        // set up for this style.
        const bool horizontal = bit < 3;
        DrawHexSegment(painter, Lit(code, bit), FAnchors[bit], horizontal ? FHorzLength : S,
                       horizontal ? S : FVertLength);
    }
}

void TDisplay::Draw16Seg(QPainter& painter, std::uint16_t code) const {
    const int S = FSegWidth;
    const int h = FHalfSeg;
    const int hl = FHorzLength;
    const int vl = FVertLength;
    // Outer bars are trapezoids whose slanted ends are S deep, so they meet their neighbours at
    // the corners; top and bottom differ only in which long edge lies on the anchor's row.
    const auto top = [&](int bit) {
        const QPoint p = FAnchors[bit];
        const int x = p.x(), y = p.y();
        DrawTrapezoid(painter, Lit(code, bit),
                      {QPoint{x, y}, {x + S, y + S}, {x + hl - S, y + S}, {x + hl, y}});
    };
    const auto bottom = [&](int bit) {
        const QPoint p = FAnchors[bit];
        const int x = p.x(), y = p.y();
        DrawTrapezoid(painter, Lit(code, bit),
                      {QPoint{x, y + S}, {x + S, y}, {x + hl - S, y}, {x + hl, y + S}});
    };
    const auto left = [&](int bit) {
        const QPoint p = FAnchors[bit];
        const int x = p.x(), y = p.y();
        DrawTrapezoid(painter, Lit(code, bit),
                      {QPoint{x, y}, {x + S, y + S}, {x + S, y + vl - S}, {x, y + vl}});
    };
    const auto right = [&](int bit) {
        const QPoint p = FAnchors[bit];
        const int x = p.x(), y = p.y();
        DrawTrapezoid(painter, Lit(code, bit),
                      {QPoint{x + S, y}, {x, y + S}, {x, y + vl - S}, {x + S, y + vl}});
    };
    // A diagonal is a six-point band from the segment's anchor to its stored end, S tall and h
    // wide at each end; falling runs down to the right, and rising runs up to the right.
    const auto falling = [&](int bit, int end) {
        const int x1 = FAnchors[bit].x(), y1 = FAnchors[bit].y();
        const int x2 = FAnchors[end].x(), y2 = FAnchors[end].y();
        DrawDiagonal(
            painter, Lit(code, bit),
            {QPoint{x1, y1}, {x1 + h, y1}, {x2, y2 - S}, {x2, y2}, {x2 - h, y2}, {x1, y1 + S}});
    };
    const auto rising = [&](int bit, int end) {
        const int x1 = FAnchors[bit].x(), y1 = FAnchors[bit].y();
        const int x2 = FAnchors[end].x(), y2 = FAnchors[end].y();
        DrawDiagonal(
            painter, Lit(code, bit),
            {QPoint{x1, y1}, {x1, y1 - S}, {x2 - h, y2}, {x2, y2}, {x2, y2 + S}, {x1 + h, y1}});
    };
    const auto vertical = [&](int bit) {
        DrawHexSegment(painter, Lit(code, bit), FAnchors[bit], S, vl);
    };
    const auto horizontal = [&](int bit) {
        DrawHexSegment(painter, Lit(code, bit), FAnchors[bit], hl, S);
    };

    // Bit n lights segment n in this order: top bars, upper left, upper-left diagonal, upper
    // centre, upper-right diagonal, upper right, middle bars, then the same for the lower half and
    // the bottom bars.
    top(0);
    top(1);
    left(2);
    falling(3, kUpperLeftDiagonalEnd);
    vertical(4);
    rising(5, kUpperRightDiagonalEnd);
    right(6);
    horizontal(7);
    horizontal(8);
    left(9);
    rising(10, kLowerLeftDiagonalEnd);
    vertical(11);
    falling(12, kLowerRightDiagonalEnd);
    right(13);
    bottom(14);
    bottom(15);
}

void TDisplay::DrawDots(QPainter& painter, bool round) const {
    const int S = FSegWidth;
    // A width of zero or less leaves no dot picture to draw, so nothing is drawn.
    if (S <= 0) {
        return;
    }
    // All 35 dots are one of two pictures: drawn once, then copied to every place.
    const DotSpriteKey key{
        S, round, FOnColor.rgb(), FOffColor.rgb(), FPenOnColor.rgb(), FPenOffColor.rgb()};
    // Sprites are rebuilt only when the size, the shape or one of the four colours has changed;
    // otherwise both cached images are reused.
    if (!(key == FDotSpriteKey)) {
        FDotSpriteKey = key;
        for (bool lit : {false, true}) {
            QImage& sprite = FDotSprites[lit];
            sprite = QImage(S, S, QImage::Format_ARGB32_Premultiplied);
            sprite.fill(Qt::transparent);
            QPainter dot(&sprite);
            UsePens(dot, lit);
            // A one-pixel outline on the last row and column keeps the dot S pixels wide.
            const QRect bounds(0, 0, S - 1, S - 1);
            if (round) {
                // Smoothed, or a bulb of a few pixels cannot be told from a square dot.
                dot.setRenderHint(QPainter::Antialiasing);
                dot.drawEllipse(QRectF(bounds).translated(0.5, 0.5));
            } else {
                dot.drawRect(bounds);
            }
        }
    }
    const tDotRows& rows = DotMatrixGlyph(FDigit);
    for (int r = 0; r < kDotRows; ++r) {
        for (int c = 0; c < kDotColumns; ++c) {
            // Bit 4 of each row mask is the leftmost column and bit 0 the rightmost; the bool then
            // indexes the sprites, 0 for off and 1 for lit.
            const bool lit = (rows[r] >> (kDotColumns - 1 - c)) & 1U;
            painter.drawImage(FAnchors[kDotColumns * r + c], FDotSprites[lit]);
        }
    }
}

void TDisplay::DrawGlyph(QPainter& painter) const {
    switch (FDigitStyle) {
    case ds7Seg:
        Draw7Seg(painter, SevenSegmentGlyph(FDigit));
        break;
    case ds16Seg:
        Draw16Seg(painter, SixteenSegmentGlyph(FDigit));
        break;
    case ds5x7Dot:
        DrawDots(painter, false);
        break;
    case ds5x7Bulb:
        DrawDots(painter, true);
        break;
    }
}

void TDisplay::paintEvent(QPaintEvent* /*event*/) {
    // Resizes are noticed here: the anchors belong to the size of the last computation, so a
    // changed size recomputes them before drawing.
    if (width() != FLastWidth || height() != FLastHeight) {
        ComputeGeometry();
    }
    // The buffer leaves a one-pixel border on each side that this paint never touches; a widget of
    // 2 pixels or less in either direction draws nothing.
    const QSize inner(width() - 2, height() - 2);
    if (inner.width() <= 0 || inner.height() <= 0) {
        return;
    }
    // Drawn off-screen and copied in one go; the buffer is kept between paints.
    if (FBuffer.size() != inner) {
        FBuffer = QImage(inner, QImage::Format_RGB32);
    }
    FBuffer.fill(FBackColor);
    {
        QPainter painter(&FBuffer);
        DrawGlyph(painter);
    }
    QPainter painter(this);
    // Source mode copies the buffer's pixels as they are, without blending them with what the
    // widget showed before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(1, 1, FBuffer);
}

} // namespace veltora
