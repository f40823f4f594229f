/*
 * Tests the colour grid through rendering, mouse clicks and its setters: where the sixteen cells
 * lie and which colour each shows, how left and right clicks choose the foreground and background
 * index, when Change fires, and what text mark each cell carries. Every test sizes the grid to 80
 * by 80, so each cell is 20 pixels square.
 */
#include "controls/ColorGrid.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

// Filling with magenta first means any pixel the grid leaves unpainted cannot be mistaken for a
// cell colour.
QImage Render(TColorGrid& grid) {
    QImage image(grid.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    grid.render(&image);
    return image;
}

TEST(ColorGrid, SixteenStandardColoursRowByRow) {
    TColorGrid grid;
    grid.resize(80, 80);
    const QImage image = Render(grid);
    const QRgb expected[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                               0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                               0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        const QRect cell = grid.CellRect(i);
        // Cells run four to a row: cell 6 is column 2, row 1, so it starts at (40, 20).
        EXPECT_EQ(cell, QRect((i % 4) * 20, (i / 4) * 20, 20, 20)) << i;
        // A corner inside the cell's border, away from any mark.
        EXPECT_EQ(image.pixel(cell.left() + 3, cell.top() + 3) & 0xFFFFFF, expected[i]) << i;
    }
    EXPECT_EQ(StandardColor(16), QColor(Qt::black));
    EXPECT_EQ(grid.CellAt({79, 79}), 15);
    // x 80 is one past the right edge, so no cell is hit and the result is -1.
    EXPECT_EQ(grid.CellAt({80, 10}), -1);
}

TEST(ColorGrid, LeftChoosesForegroundRightChoosesBackground) {
    TColorGrid grid;
    grid.resize(80, 80);
    grid.SetForegroundIndex(10);
    grid.SetBackgroundIndex(2);
    QSignalSpy changes(&grid, &TColorGrid::Change);

    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(9).center());
    EXPECT_EQ(grid.ForegroundIndex(), 9);
    EXPECT_EQ(grid.BackgroundIndex(), 2);
    QTest::mouseClick(&grid, Qt::RightButton, {}, grid.CellRect(4).center());
    EXPECT_EQ(grid.BackgroundIndex(), 4);
    EXPECT_EQ(grid.ForegroundIndex(), 9);
    EXPECT_EQ(changes.count(), 2);

    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(9).center());
    EXPECT_EQ(changes.count(), 2) << "the same cell again is no change";
    grid.SetForegroundIndex(3);
    EXPECT_EQ(changes.count(), 3) << "a change made by the program is reported too";
    // Index 16 is past the last cell, so the foreground stays at 3.
    grid.SetForegroundIndex(16);
    EXPECT_EQ(grid.ForegroundIndex(), 3);
}

TEST(ColorGrid, MarksAndASwitchedOffChoice) {
    TColorGrid grid;
    grid.resize(80, 80);
    grid.SetForegroundIndex(5);
    grid.SetBackgroundIndex(5);
    // One cell holding both choices is marked "FB"; once they part, each cell carries its own
    // mark.
    EXPECT_EQ(grid.CellMark(5), "FB");
    grid.SetBackgroundIndex(0);
    EXPECT_EQ(grid.CellMark(5), "FG");
    EXPECT_EQ(grid.CellMark(0), "BG");
    EXPECT_EQ(grid.CellMark(1), "");
    // The black cell's mark is drawn light, so it can be read.
    const QImage marked = Render(grid);
    bool light = false;
    // Scans cell 0, the black background cell, skipping two columns at each side, and stops at the
    // first pixel whose grey level is above 200.
    for (int y = 0; y < 20 && !light; ++y) {
        for (int x = 2; x < 18 && !light; ++x) {
            light = qGray(marked.pixel(x, y)) > 200;
        }
    }
    EXPECT_TRUE(light);

    // With the background choice switched off, cell 0 loses its mark and right clicks change
    // nothing, while left clicks still choose the foreground.
    grid.SetBackgroundEnabled(false);
    EXPECT_EQ(grid.CellMark(0), "");
    QSignalSpy changes(&grid, &TColorGrid::Change);
    QTest::mouseClick(&grid, Qt::RightButton, {}, grid.CellRect(12).center());
    EXPECT_EQ(grid.BackgroundIndex(), 0);
    EXPECT_EQ(changes.count(), 0);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(12).center());
    EXPECT_EQ(grid.ForegroundIndex(), 12);
}

} // namespace
} // namespace veltora::test
