/*
 * Paints a horizontal gradient as a row of solid bands and writes a caption over it. Each setter
 * stores its value and paints again: most at once through repaint, the colour count and AutoSize
 * through a scheduled update. paintEvent splits both the width and the colour difference with
 * MulDiv, so the bands meet without gaps and each colour is rounded.
 */
#include "controls/GradientBand.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace veltora {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
    // A zero divisor gives -1 instead of a quotient.
    if (c == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // The magnitude is rounded first and the sign restored afterwards, so halves go away from
    // zero: -5 / 2 gives -3.
    const std::int64_t magnitude = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
    return static_cast<int>((product < 0) != (c < 0) ? -magnitude : magnitude);
}

} // namespace

TGradientBand::TGradientBand(QWidget* parent)
    : QWidget(parent)
    , FEndColor(palette().color(QPalette::Button)) {
    FFont.setBold(true);
    resize(400, 25);
}

void TGradientBand::SetFillDirection(TFillDirection direction) {
    if (direction == FFillDirection) {
        return;
    }
    FFillDirection = direction;
    repaint();
}

void TGradientBand::SetBeginColor(const QColor& color) {
    StoreAndPaint(FBeginColor, color);
}

void TGradientBand::SetEndColor(const QColor& color) {
    StoreAndPaint(FEndColor, color);
}

void TGradientBand::SetAutoSize(bool autoSize) {
    FAutoSize = autoSize;
    update();
}

void TGradientBand::SetNumberOfColors(int count) {
    FNumberOfColors = std::clamp(count, 1, 255);
    update();
}

void TGradientBand::SetFont(const QFont& font) {
    StoreAndPaint(FFont, font);
}

void TGradientBand::SetCaption(const QString& caption) {
    StoreAndPaint(FCaption, caption);
}

void TGradientBand::SetTextTop(int top) {
    StoreAndPaint(FTextTop, top);
}

void TGradientBand::SetTextLeft(int left) {
    StoreAndPaint(FTextLeft, left);
}

void TGradientBand::paintEvent(QPaintEvent* /*event*/) {
    const int W = width();
    const int N = FNumberOfColors;
    if (W <= 0 || height() <= 0) {
        return;
    }
    const bool forward = FFillDirection == fdLeftToRight;
    // Right to left swaps the two colours, so the begin colour lands on the right edge.
    const QColor start = forward ? FBeginColor : FEndColor;
    const QColor end = forward ? FEndColor : FBeginColor;
    const int dR = end.red() - start.red();
    const int dG = end.green() - start.green();
    const int dB = end.blue() - start.blue();

    QImage bands(size(), QImage::Format_RGB32);
    {
        QPainter painter(&bands);
        for (int i = 0; i < N; ++i) {
            // Each band ends where the next begins, and the last ends at W: for W = 400 and N = 3
            // the edges are 0, 133, 267 and 400.
            const int left = MulDiv(i, W, N);
            const int right = MulDiv(i + 1, W, N);
            QColor color = start;
            // The colour steps over N - 1 intervals, so the first band has the start colour and
            // the last the end colour. With red going from 0 to 255 and N = 3, the middle band's
            // red is 128.
            if (N > 1) {
                color = QColor((start.red() + MulDiv(i, dR, N - 1)) & 0xFF,
                               (start.green() + MulDiv(i, dG, N - 1)) & 0xFF,
                               (start.blue() + MulDiv(i, dB, N - 1)) & 0xFF);
            }
            painter.fillRect(QRect(left, 0, right - left, height()), color);
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, bands);
    painter.setFont(FFont);
    painter.setPen(palette().color(QPalette::WindowText));
    // The caption's rectangle starts at TextLeft and is as wide as the widget; TextDontClip lets
    // the text run past it.
    painter.drawText(QRect(FTextLeft, FTextTop, W, height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                     FCaption);
}

} // namespace veltora
