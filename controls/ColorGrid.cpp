/*
 * Shows sixteen fixed colours as a grid scaled to the widget's current size, and keeps a
 * foreground and a background cell index. Mouse presses go through CellAt to the index setters,
 * which share SetIndex, so range checks, repainting and the Change signal sit in one place.
 * Painting asks CellRect, CellColor and CellMark for each cell. The enabled flags only gate
 * marking and choosing by mouse; they leave the stored indices alone.
 */
#include "controls/ColorGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace veltora {

namespace {

constexpr QRgb kStandard[TColorGrid::kCells] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// CellRect divides the height by this row count, so kCells has to be a whole multiple of kColumns
// (16 / 4 gives 4 rows).
constexpr int kRows = TColorGrid::kCells / TColorGrid::kColumns;

// A mark must read on light and dark cells alike.
QColor MarkColor(const QColor& cell) {
    // qGray weighs the channels into one 0..255 brightness: below the midpoint the mark is white,
    // so a black cell gets a white mark, otherwise it is black.
    return qGray(cell.rgb()) < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace

QColor StandardColor(int index) {
    if (index < 0 || index >= TColorGrid::kCells) {
        return QColor(Qt::black);
    }
    // The table entries carry no alpha byte; fromRgb ignores alpha, so every colour comes out
    // opaque.
    return QColor::fromRgb(kStandard[index]);
}

TColorGrid::TColorGrid(QWidget* parent)
    : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::PreventContextMenu); // the right button chooses, it opens no menu
}

void TColorGrid::SetIndex(int& field, int index) {
    // Out-of-range and unchanged indices are ignored, so Change fires only on a real change and
    // never for an index outside 0..15; the field is stored before the signal, so listeners
    // already read the new index.
    if (index < 0 || index >= kCells || index == field) {
        return;
    }
    field = index;
    update();
    emit Change();
}

void TColorGrid::SetForegroundIndex(int index) {
    SetIndex(FForegroundIndex, index);
}

void TColorGrid::SetBackgroundIndex(int index) {
    SetIndex(FBackgroundIndex, index);
}

void TColorGrid::SetForegroundEnabled(bool enabled) {
    // Only the display changes: no Change is emitted and the stored index is kept, so switching
    // back on shows the earlier choice again.
    FForegroundEnabled = enabled;
    update();
}

void TColorGrid::SetBackgroundEnabled(bool enabled) {
    FBackgroundEnabled = enabled;
    update();
}

QRect TColorGrid::CellRect(int index) const {
    const int column = index % kColumns;
    const int row = index / kColumns;
    // Edges come from scaling the index by the size, so neighbours share edges and the cells fill
    // the widget without gaps: at width 74 the columns start at 0, 18, 37 and 55 and end at 74,
    // giving widths 18, 19, 18 and 19.
    const int left = column * width() / kColumns;
    const int top = row * height() / kRows;
    const int right = (column + 1) * width() / kColumns;
    const int bottom = (row + 1) * height() / kRows;
    return QRect(left, top, right - left, bottom - top);
}

int TColorGrid::CellAt(QPoint point) const {
    if (!rect().contains(point)) {
        return -1;
    }
    for (int i = 0; i < kCells; ++i) {
        if (CellRect(i).contains(point)) {
            return i;
        }
    }
    return -1;
}

QString TColorGrid::CellMark(int index) const {
    const bool fg = FForegroundEnabled && index == FForegroundIndex;
    const bool bg = FBackgroundEnabled && index == FBackgroundIndex;
    if (fg && bg) {
        return QStringLiteral("FB");
    }
    if (fg) {
        return QStringLiteral("FG");
    }
    if (bg) {
        return QStringLiteral("BG");
    }
    return {};
}

void TColorGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont font = p.font();
    // Half the smaller cell side, at least 7 pixels: the 72 by 72 size hint gives 18-pixel cells
    // and a 9-pixel font.
    font.setPixelSize(qMax(7, qMin(width() / kColumns, height() / kRows) / 2));
    font.setBold(true);
    p.setFont(font);
    for (int i = 0; i < kCells; ++i) {
        const QRect cell = CellRect(i);
        p.fillRect(cell, CellColor(i));
        p.setPen(QColor(Qt::gray));
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        const QString mark = CellMark(i);
        if (!mark.isEmpty()) {
            const QColor ink = MarkColor(CellColor(i));
            p.setPen(ink);
            p.drawRect(cell.adjusted(1, 1, -2, -2));
            p.drawText(cell, Qt::AlignCenter, mark);
        }
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TColorGrid::mousePressEvent(QMouseEvent* event) {
    const int cell = CellAt(event->position().toPoint());
    if (cell < 0 || !isEnabled()) {
        return;
    }
    if (event->button() == Qt::LeftButton && FForegroundEnabled) {
        SetForegroundIndex(cell);
    } else if (event->button() == Qt::RightButton && FBackgroundEnabled) {
        SetBackgroundIndex(cell);
    }
}

} // namespace veltora
