/*
 * Renders TGradientBand into images and checks colours pixel by pixel. The checks cover the run
 * from begin to end colour, the fill direction, the number of bands and how their edges round, the
 * caption, and the constructor's values. RenderBand sets every property on a fresh band before
 * rendering, so each image depends only on its arguments.
 */
#include "controls/GradientBand.h"

#include <QImage>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);

QImage Render(TGradientBand& band) {
    QImage image(band.size(), QImage::Format_RGB32);
    // Magenta lies on none of the gradients tested, so any pixel the band leaves unpainted would
    // fail the colour checks.
    image.fill(Qt::magenta);
    band.render(&image);
    return image;
}

QImage RenderBand(int width, int height, QColor begin, QColor end, int colors,
                  TFillDirection direction = fdLeftToRight, const QString& caption = "") {
    TGradientBand band;
    band.resize(width, height);
    band.SetBeginColor(begin);
    band.SetEndColor(end);
    band.SetNumberOfColors(colors);
    band.SetFillDirection(direction);
    band.SetCaption(caption);
    return Render(band);
}

TEST(GradientBand, SeparatorLineRunsFromBeginToEndColour) {
    // The tuner's separator: 290 by 1, silver to gray, 255 bands of one or two pixels.
    const QImage line = RenderBand(290, 1, kSilver, kGray, 255);
    EXPECT_EQ(line.pixelColor(0, 0), kSilver);
    EXPECT_EQ(line.pixelColor(289, 0), kGray);
    // Halfway from red 192 to red 128 is 160. The one-unit tolerance allows for bands that are one
    // or two pixels wide.
    EXPECT_NEAR(line.pixelColor(145, 0).red(), 160, 1);
    // Red never rises from left to right, from one band to the next.
    for (int x = 1; x < 290; ++x) {
        ASSERT_LE(line.pixelColor(x, 0).red(), line.pixelColor(x - 1, 0).red()) << x;
    }

    const QImage reversed = RenderBand(290, 1, kSilver, kGray, 255, fdRightToLeft);
    EXPECT_EQ(reversed.pixelColor(0, 0), kGray);
    EXPECT_EQ(reversed.pixelColor(289, 0), kSilver);
}

TEST(GradientBand, OneColourFillsTheWholeWidth) {
    const QImage image = RenderBand(50, 4, kSilver, kGray, 1);
    for (int x = 0; x < 50; ++x) {
        ASSERT_EQ(image.pixelColor(x, 3), kSilver) << x;
    }
    // Out-of-range counts behave as the nearest allowed one.
    EXPECT_EQ(RenderBand(50, 4, kSilver, kGray, 0), image);
}

TEST(GradientBand, BandEdgesAndColoursAreRounded) {
    // Four bands over 10 pixels: edges at 2.5, 5 and 7.5 round to 3, 5 and 8; the colours are
    // 0, 85, 170 and 255.
    const QImage image = RenderBand(10, 2, QColor(0, 0, 0), QColor(255, 255, 255), 4);
    const int expected[10] = {0, 0, 0, 85, 85, 170, 170, 170, 255, 255};
    for (int x = 0; x < 10; ++x) {
        // Black to white keeps all three channels equal, so checking green alone is enough.
        EXPECT_EQ(image.pixelColor(x, 1).green(), expected[x]) << x;
    }
}

TEST(GradientBand, CaptionIsWrittenOverTheBandsButNotOnAOnePixelLine) {
    const QImage plain = RenderBand(200, 25, kSilver, kGray, 255);
    const QImage captioned = RenderBand(200, 25, kSilver, kGray, 255, fdLeftToRight, "Sep");
    EXPECT_NE(plain, captioned);
    for (int y = 0; y < 5; ++y) { // the caption starts at TextTop 5
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(plain.pixel(x, y), captioned.pixel(x, y)) << x << "," << y;
        }
    }

    // On a one-pixel line the caption, here the constructor's own text, makes no difference to the
    // image.
    EXPECT_EQ(RenderBand(290, 1, kSilver, kGray, 255, fdLeftToRight, "TGradientBand"),
              RenderBand(290, 1, kSilver, kGray, 255));
}

TEST(GradientBand, ConstructorValues) {
    TGradientBand band;
    EXPECT_EQ(band.size(), QSize(400, 25));
    EXPECT_EQ(band.BeginColor(), kGray);
    // The end colour follows the widget's palette rather than a fixed value.
    EXPECT_EQ(band.EndColor(), band.palette().color(QPalette::Button));
    EXPECT_EQ(band.FillDirection(), fdLeftToRight);
    EXPECT_EQ(band.NumberOfColors(), 255);
    EXPECT_FALSE(band.AutoSize());
    EXPECT_TRUE(band.Font().bold());
    EXPECT_EQ(band.Caption(), "TGradientBand");
    EXPECT_EQ(band.TextTop(), 5);
    EXPECT_EQ(band.TextLeft(), 12);
}

} // namespace
} // namespace veltora::test
