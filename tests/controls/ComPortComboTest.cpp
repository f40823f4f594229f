/*
 * Tests the COM port combo box: each item is drawn as the 15 by 15 port picture, a five-pixel gap,
 * then the text, with the picture's own background replaced by the item's base or highlight
 * colour. It also checks the row height and that the closed box shows the picture only while an
 * item is chosen.
 */
#include "controls/ComPortCombo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

// Draws one item straight into a magenta-filled 120 by 15 image, so pixels the item never paints
// stand out.
QImage DrawnItem(const TComPortCombo& combo, int index, bool selected) {
    QImage image(120, 15, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    combo.DrawItem(painter, index, QRect(0, 0, 120, 15), selected);
    return image;
}

TEST(ComPortCombo, ItemShowsThePictureOnTheItemsBackground) {
    TComPortCombo combo;
    combo.addItems({"COM1", "COM2"});
    const QImage glyph = combo.PortGlyph();
    ASSERT_EQ(glyph.size(), QSize(15, 15));
    ASSERT_LE(glyph.colorCount(), 16);
    // The picture's bottom-left pixel is taken as its background; each picture pixel of that
    // colour must come out in the item's background colour instead.
    const QRgb pictureBackground = glyph.pixel(0, 14);

    for (bool selected : {true, false}) {
        const QImage item = DrawnItem(combo, 1, selected);
        const QRgb background =
            combo.palette().color(selected ? QPalette::Highlight : QPalette::Base).rgb();
        int pictureDots = 0;
        for (int y = 0; y < 15; ++y) {
            for (int x = 0; x < 15; ++x) {
                const QRgb own = glyph.pixel(x, y);
                if (own == pictureBackground) {
                    ASSERT_EQ(item.pixel(x, y), background) << x << "," << y;
                } else {
                    ASSERT_EQ(item.pixel(x, y), own) << x << "," << y;
                    ++pictureDots;
                }
            }
            for (int x = 15; x < 20; ++x) { // the gap before the text
                ASSERT_EQ(item.pixel(x, y), background) << x << "," << y;
            }
        }
        // More than 50 dots of the picture's own colours show the picture itself was drawn, not a
        // blank square.
        EXPECT_GT(pictureDots, 50);
        const QRgb text =
            combo.palette().color(selected ? QPalette::HighlightedText : QPalette::Text).rgb();
        bool textDrawn = false;
        for (int y = 0; y < 15 && !textDrawn; ++y) {
            for (int x = 20; x < 120 && !textDrawn; ++x) {
                textDrawn = item.pixel(x, y) == text;
            }
        }
        EXPECT_TRUE(textDrawn) << "selected " << selected;
    }
}

TEST(ComPortCombo, ItemsAreFifteenPixelsHighAndTheTextFits) {
    TComPortCombo combo;
    combo.addItems({"COM1", "COM2", "COM3"});
    EXPECT_EQ(combo.view()->sizeHintForRow(0), 15);
    EXPECT_LE(QFontMetrics(combo.font()).height(), 15);
}

TEST(ComPortCombo, ClosedBoxShowsTheChosenPortWithItsPicture) {
    TComPortCombo combo;
    combo.addItems({"COM1", "COM2"});
    combo.resize(120, 24);
    // The colour at (3, 5) of the picture is the one searched for: finding it anywhere in the
    // grabbed box counts as the picture being shown.
    const QRgb pins = combo.PortGlyph().pixel(3, 5);
    const auto showsPicture = [&] {
        const QImage image = combo.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == pins) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(showsPicture());
    // Index -1 chooses no item, so the picture must go.
    combo.setCurrentIndex(-1);
    EXPECT_FALSE(showsPicture());
}

} // namespace
} // namespace veltora::test
