#pragma once

#include <QColor>
#include <QWidget>
#include <array>

namespace veltora {

// The sixteen standard colours in the order the colour grid offers them: black, maroon, green,
// olive, navy, purple, teal, silver, gray, red, lime, yellow, blue, fuchsia, aqua, white.
// Black outside 0..15.
QColor StandardColor(int index);

// Sixteen colours in a 4 by 4 grid, row by row. The left mouse button chooses the foreground,
// the right one the background; either choice can be switched off. The chosen cells carry the
// marks "FG", "BG", or "FB" when both fall on one cell. Change is emitted whenever an index
// changes, also when the program sets it.
class TColorGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr int kCells = 16;

    explicit TColorGrid(QWidget* parent = nullptr);

    int ForegroundIndex() const { return FForegroundIndex; }
    void SetForegroundIndex(int index);
    int BackgroundIndex() const { return FBackgroundIndex; }
    void SetBackgroundIndex(int index);
    bool ForegroundEnabled() const { return FForegroundEnabled; }
    void SetForegroundEnabled(bool enabled);
    bool BackgroundEnabled() const { return FBackgroundEnabled; }
    void SetBackgroundEnabled(bool enabled);

    QColor CellColor(int index) const { return StandardColor(index); }
    QColor ForegroundColor() const { return CellColor(FForegroundIndex); }
    QColor BackgroundColor() const { return CellColor(FBackgroundIndex); }

    // The cell's rectangle in the control; the cell under a point, -1 outside every cell.
    QRect CellRect(int index) const;
    int CellAt(QPoint point) const;
    // The mark a cell carries: "FG", "BG", "FB" or empty.
    QString CellMark(int index) const;

    QSize sizeHint() const override { return {72, 72}; }

signals:
    void Change();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SetIndex(int& field, int index);

    int FForegroundIndex = 0;
    int FBackgroundIndex = 15;
    bool FForegroundEnabled = true;
    bool FBackgroundEnabled = true;
};

} // namespace veltora
