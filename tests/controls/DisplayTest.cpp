/*
 * Tests the digit display by rendering one character into an image and sampling pixels: which
 * segments or dots each character lights in the seven-segment, sixteen-segment and both 5x7 dot
 * styles, which pen outlines each shape, that the outer one-pixel ring stays unpainted, and that
 * setters repaint at once only when the value changes. Most tests use the 33 by 47 digit with
 * margin 2 and segment width 5, and give lit fill, unlit fill, background and both pens distinct
 * colours, so each sampled pixel tells which part painted it.
 */
#include "controls/Display.h"
#include "controls/DisplayGlyphs.h"

#include <QEvent>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veltora::test {
namespace {

// Each of these colours differs from all the others, so a single pixel comparison identifies what
// drew that pixel.
const QRgb kMarker = qRgb(0, 0, 255); // what lay under the control before it painted
const QRgb kOn = qRgb(0, 255, 0);
const QRgb kOff = qRgb(0, 64, 0);
const QRgb kBack = qRgb(0, 0, 0);
const QRgb kPenOn = qRgb(255, 0, 255);
const QRgb kPenOff = qRgb(128, 128, 128);

// The tuner's readout digit: 33 by 47, margin 2, segment width 5.
struct Options {
    TDigitStyle style = ds7Seg;
    int width = 33;
    int height = 47;
    int segWidth = 5;
    int margin = 2;
};

void Configure(TDisplay& d, const Options& o) {
    d.SetDigitStyle(o.style);
    d.SetSegWidth(o.segWidth);
    d.SetMargin(o.margin);
    d.SetOnColor(QColor(kOn));
    d.SetOffColor(QColor(kOff));
    d.SetBackColor(QColor(kBack));
    d.SetPenOnColor(QColor(kPenOn));
    d.SetPenOffColor(QColor(kPenOff));
    d.resize(o.width, o.height); // geometry follows at the next paint
}

// The marker fill stays wherever the control does not paint, which the frame test relies on.
QImage Render(TDisplay& d, char digit) {
    d.SetDigit(digit);
    QImage image(d.size(), QImage::Format_RGB32);
    image.fill(kMarker);
    d.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// A fresh control per call, so no setting carries over from one character to the next.
QImage Render(char digit, const Options& o = {}) {
    TDisplay d;
    Configure(d, o);
    return Render(d, digit);
}

struct Probe {
    const char* name;
    QPoint at; // a pixel well inside the segment, in control coordinates
};

// Inner pixels of the seven segments at 33 x 47, in bit order.
const Probe k7Seg[7] = {
    {"top", {17, 5}},          {"middle", {17, 24}},      {"bottom", {17, 43}},
    {"upper left", {5, 15}},   {"upper right", {29, 15}}, {"lower left", {5, 33}},
    {"lower right", {29, 33}},
};

// Inner pixels of the sixteen segments at 33 x 47, in bit order.
const Probe k16Seg[16] = {
    {"top left", {9, 4}},           {"top right", {23, 4}},        {"left upper", {5, 13}},
    {"diag upper left", {11, 14}},  {"centre upper", {17, 13}},    {"diag upper right", {23, 14}},
    {"right upper", {29, 13}},      {"middle left", {9, 24}},      {"middle right", {23, 24}},
    {"left lower", {5, 34}},        {"diag lower left", {11, 34}}, {"centre lower", {17, 34}},
    {"diag lower right", {23, 34}}, {"right lower", {29, 34}},     {"bottom left", {9, 44}},
    {"bottom right", {23, 44}},
};

// Which probes are lit: one character per segment, '#' lit, '.' unlit.
template <size_t N> std::string LitPattern(const QImage& image, const Probe (&probes)[N]) {
    std::string pattern;
    for (const Probe& p : probes) {
        const QRgb c = image.pixel(p.at);
        // A probe that lands on neither fill colour, such as an outline or the background, gives
        // '?', so a misplaced probe fails the comparison instead of passing.
        pattern += c == kOn ? '#' : c == kOff ? '.' : '?';
    }
    return pattern;
}

struct GlyphCase {
    unsigned char code;
    const char* lit;
};

// Each expected string follows the k7Seg probe order; upper- and lower-case letters with the same
// shape share a pattern.
TEST(DisplaySevenSegment, LightsTheSegmentsOfEachCharacter) {
    // top, middle, bottom, upper left, upper right, lower left, lower right
    const GlyphCase cases[] = {
        {'8', "#######"},
        {'1', "....#.#"},
        {'0', "#.#####"},
        {'2', "###.##."},
        {'7', "#...#.#"},
        {'A', "##.####"},
        {'a', "##.####"},
        {'b', ".###.##"},
        {'B', ".###.##"},
        {'f', "##.#.#."},
        // no segment for the space; the middle bar for anything without a shape
        {' ', "......."},
        {'x', ".#....."},
        {'G', ".#....."},
        {0, ".#....."},
        {127, ".#....."},
        {200, ".#....."},
    };
    // Codes reach the control as char, so 200 and 127 are also checked as high codes; where char
    // is signed, 200 arrives negative and must still fall back to the middle bar.
    for (const GlyphCase& c : cases) {
        const QImage image = Render(static_cast<char>(c.code));
        EXPECT_EQ(LitPattern(image, k7Seg), c.lit) << "code " << int(c.code);
    }
}

// Characters without a sixteen-segment shape, control and high codes included, light only the two
// middle segments.
TEST(DisplaySixteenSegment, LightsTheSegmentsOfEachCharacter) {
    const GlyphCase cases[] = {
        {'0', "#.#.#....#.#..#."}, {'1', "....#......#...."}, {'H', "..#...####...#.."},
        {'h', "..#...####...#.."}, {'*', "...###.##.###..."}, {'M', "..##.##..#...#.."},
        {' ', "................"}, {'!', ".......##......."}, {'-', ".......##......."},
        {'~', ".......##......."}, {5, ".......##......."},   {230, ".......##......."},
    };
    for (const GlyphCase& c : cases) {
        const QImage image = Render(static_cast<char>(c.code), {.style = ds16Seg});
        EXPECT_EQ(LitPattern(image, k16Seg), c.lit) << "code " << int(c.code);
    }
}

TEST(DisplaySixteenSegment, DigitsStayInTheLeftHalfLettersUseTheWholeCell) {
    // Column 21 and beyond is right of the centre; any lit pixel there counts.
    const auto litRightOfCentre = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 21; x < image.width(); ++x) {
                if (image.pixel(x, y) == kOn) {
                    return true;
                }
            }
        }
        return false;
    };
    for (char c = '0'; c <= '9'; ++c) {
        EXPECT_FALSE(litRightOfCentre(Render(c, {.style = ds16Seg}))) << c;
    }
    for (char c : std::string("AHMWZ")) {
        EXPECT_TRUE(litRightOfCentre(Render(c, {.style = ds16Seg}))) << c;
    }
}

// Dot (r, c) at 33 x 47 with segment width 5 and gaps of 1 has its centre at (5+6c, 5+6r).
std::vector<std::string> DotRows(const QImage& image) {
    std::vector<std::string> rows;
    // Seven rows of five dots, each sampled at its centre.
    for (int r = 0; r < 7; ++r) {
        std::string row;
        for (int c = 0; c < 5; ++c) {
            // With margin 2 plus the one-pixel ring, dot 0 starts at x 3 and is 5 wide, so its
            // centre is 5; each further dot is 5 wide plus a 1-pixel gap, hence steps of 6.
            const QRgb p = image.pixel(5 + 6 * c, 5 + 6 * r);
            row += p == kOn ? '#' : p == kOff ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(DisplayDotMatrix, BothDotStylesShowTheFont) {
    struct DotCase {
        unsigned char code;
        std::vector<std::string> rows;
    };
    const DotCase cases[] = {
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'a', {".....", ".....", ".###.", "#..#.", "#..#.", "#..#.", ".##.#"}},
        {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {127, {".#.#.", "#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#", ".#.#."}},
        {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
        {3, {"#####", ".....", "#...#", "##..#", "#.#.#", "#..##", "#...#"}},
        {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
        {255, {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    };
    // Both dot styles must light the same dots; only the way a dot is drawn differs.
    for (TDigitStyle style : {ds5x7Dot, ds5x7Bulb}) {
        for (const DotCase& c : cases) {
            EXPECT_EQ(DotRows(Render(static_cast<char>(c.code), {.style = style})), c.rows)
                << "style " << int(style) << " code " << int(c.code);
        }
    }
}

TEST(DisplayDotMatrix, MainWindowDigitHasOnePixelGaps) {
    // (33 - 4 - 25) div 4 = 1 and (47 - 4 - 35) div 6 = 1: dot 0 covers x 3..7, dot 1 starts
    // at 9; rows likewise.
    const QImage image = Render('8', {.style = ds5x7Dot});
    // x 8 lies in the gap between dots 0 and 1 of row 0, and y 8 in the gap between rows 0 and 1,
    // so both show the background.
    EXPECT_EQ(image.pixel(8, 5), kBack);
    EXPECT_EQ(image.pixel(5, 8), kBack);
    EXPECT_EQ(image.pixel(3, 4), kPenOff); // outline of dot (0, 0), unlit
    EXPECT_EQ(image.pixel(9, 4), kPenOn);  // outline of dot (0, 1), lit
    // Inside dot (0, 1), which '8' lights, the fill is the on colour.
    EXPECT_EQ(image.pixel(11, 5), kOn);
}

TEST(DisplaySegments, OutlinesUseThePenOfTheirState) {
    // The pixel just inside each outline already carries the fill, so outlines are one pixel wide.
    const QImage image = Render('1');       // top unlit, upper right lit
    EXPECT_EQ(image.pixel(17, 3), kPenOff); // upper edge of the top segment
    EXPECT_EQ(image.pixel(17, 4), kOff);
    EXPECT_EQ(image.pixel(27, 15), kPenOn); // left edge of the upper right segment
    EXPECT_EQ(image.pixel(28, 15), kOn);
}

// With margin 0 the shapes would reach the edge, so a marker ring on all four sides shows the
// control clips them inside a one-pixel border; (1, 1) and (31, 45) show painting starts just
// inside it.
TEST(DisplayFrame, OuterRingIsLeftUnpaintedAndShapesAreClippedInside) {
    for (TDigitStyle style : {ds7Seg, ds16Seg, ds5x7Dot, ds5x7Bulb}) {
        for (char digit : {'8', 'W', ' '}) {
            const QImage image = Render(digit, {.style = style, .margin = 0});
            for (int x = 0; x < 33; ++x) {
                ASSERT_EQ(image.pixel(x, 0), kMarker) << style << digit << x;
                ASSERT_EQ(image.pixel(x, 46), kMarker) << style << digit << x;
            }
            for (int y = 0; y < 47; ++y) {
                ASSERT_EQ(image.pixel(0, y), kMarker) << style << digit << y;
                ASSERT_EQ(image.pixel(32, y), kMarker) << style << digit << y;
            }
            EXPECT_NE(image.pixel(1, 1), kMarker);
            EXPECT_NE(image.pixel(31, 45), kMarker);
        }
    }
}

TEST(DisplaySevenSegment, SegmentsChooseTheirOrientationByTheirOwnSize) {
    // 20 x 28, margin 0, width 8: vertical segments are 8 wide and only 2 high. Drawn upright,
    // the upper right one would reach 2 rows above its anchor (row 8) into the top segment.
    TDisplay d;
    Configure(d, {.width = 20, .height = 28, .segWidth = 8, .margin = 0});
    // Unlit segments and their outlines take the background colour and the lit outline takes the
    // on colour, so every on-colour pixel belongs to a lit segment.
    d.SetOffColor(QColor(kBack));
    d.SetPenOffColor(QColor(kBack));
    d.SetPenOnColor(QColor(kOn));
    const QImage image = Render(d, '1');
    int litAbove = 0;
    int litBelow = 0;
    // Rows 1 to 8 hold the top segment, which '1' leaves unlit, so any lit pixel there means a
    // vertical segment reached upwards.
    for (int y = 1; y < 27; ++y) {
        for (int x = 1; x < 19; ++x) {
            if (image.pixel(x, y) == kOn) {
                (y < 1 + 8 ? litAbove : litBelow)++;
            }
        }
    }
    EXPECT_EQ(litAbove, 0);
    EXPECT_GT(litBelow, 0);
}

// Returning false lets each paint event through after it is counted.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

TEST(DisplayProperties, RepaintAtOnceOnlyWhenAValueChanges) {
    struct Setter {
        const char* name;
        std::function<void(TDisplay&)> same;
        std::function<void(TDisplay&)> other;
    };
    // Each "same" setter passes the constructor's value, as ConstructorValues lists it, so it must
    // not repaint; "other" passes a new value.
    const Setter setters[] = {
        {"Digit", [](TDisplay& d) { d.SetDigit(0); }, [](TDisplay& d) { d.SetDigit('5'); }},
        {"OnColor", [](TDisplay& d) { d.SetOnColor(QColor(255, 0, 0)); },
         [](TDisplay& d) { d.SetOnColor(QColor(0, 255, 255)); }},
        {"OffColor", [](TDisplay& d) { d.SetOffColor(QColor(128, 128, 128)); },
         [](TDisplay& d) { d.SetOffColor(QColor(0, 0, 128)); }},
        {"BackColor", [](TDisplay& d) { d.SetBackColor(QColor(0, 0, 0)); },
         [](TDisplay& d) { d.SetBackColor(QColor(0, 0, 128)); }},
        {"PenOnColor", [](TDisplay& d) { d.SetPenOnColor(QColor(0, 0, 0)); },
         [](TDisplay& d) { d.SetPenOnColor(QColor(0, 0, 128)); }},
        {"PenOffColor", [](TDisplay& d) { d.SetPenOffColor(QColor(0, 0, 0)); },
         [](TDisplay& d) { d.SetPenOffColor(QColor(0, 0, 128)); }},
        {"SegWidth", [](TDisplay& d) { d.SetSegWidth(15); }, [](TDisplay& d) { d.SetSegWidth(5); }},
        {"Margin", [](TDisplay& d) { d.SetMargin(10); }, [](TDisplay& d) { d.SetMargin(2); }},
        {"DigitStyle", [](TDisplay& d) { d.SetDigitStyle(ds7Seg); },
         [](TDisplay& d) { d.SetDigitStyle(ds5x7Bulb); }},
    };
    for (const Setter& s : setters) {
        TDisplay d; // the constructor's values
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // Handles the paints that showing the window caused, so they are not counted against the
        // setter.
        QCoreApplication::processEvents();
        PaintCounter counter;
        d.installEventFilter(&counter);
        s.same(d);
        EXPECT_EQ(counter.paints, 0) << s.name;
        s.other(d);
        EXPECT_EQ(counter.paints, 1) << s.name << ": repainted before returning";
        d.removeEventFilter(&counter);
    }
}

TEST(DisplayProperties, ConstructorValues) {
    TDisplay d;
    EXPECT_EQ(d.size(), QSize(120, 200));
    EXPECT_EQ(d.Digit(), 0);
    EXPECT_EQ(d.OnColor(), QColor(255, 0, 0));
    EXPECT_EQ(d.OffColor(), QColor(128, 128, 128));
    EXPECT_EQ(d.BackColor(), QColor(0, 0, 0));
    EXPECT_EQ(d.PenOnColor(), QColor(0, 0, 0));
    EXPECT_EQ(d.PenOffColor(), QColor(0, 0, 0));
    EXPECT_EQ(d.SegWidth(), 15);
    EXPECT_EQ(d.Margin(), 10);
    EXPECT_EQ(d.DigitStyle(), ds7Seg);
}

// Empty and tiny sizes, segment width 0 and widths larger than the control must render without a
// fault; finishing the loops is the pass.
TEST(DisplayProperties, TinyOrEmptyControlsPaintWithoutFault) {
    for (TDigitStyle style : {ds7Seg, ds16Seg, ds5x7Dot, ds5x7Bulb}) {
        for (QSize size : {QSize(0, 0), QSize(2, 2), QSize(3, 3), QSize(5, 40)}) {
            for (int segWidth : {0, 1, 30}) {
                TDisplay d;
                Configure(d, {.style = style,
                              .width = size.width(),
                              .height = size.height(),
                              .segWidth = segWidth,
                              .margin = 3});
                // An empty size would give an empty image, so only configuration runs for 0 by 0.
                if (!size.isEmpty()) {
                    Render(d, '8');
                }
            }
        }
    }
}

} // namespace
} // namespace veltora::test
