/*
 * Draws the program's named glyphs pixel by pixel from character masks and a dot font, and hands
 * them out as images, pixmaps and icons. Draw splits a name into kind, colour set and state and
 * picks the mask or builder for it. GlyphBitmap caches its result per name, and GlyphPicture
 * builds one pixmap and icon per name on top of that cache. IndicatorOnPanel recolours a cached
 * bitmap's black background, and MuteStateIcon paints a smoothed loudspeaker, built once per
 * state.
 */
#include "controls/Glyphs.h"

#include "controls/DisplayGlyphs.h"
#include "tunerdata/TunerTypes.h"

#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <array>
#include <cstdint>
#include <string_view>

namespace veltora {

namespace {

// The pictures are drawn pixel by pixel, without smoothing: at 11 pixels a smoothed edge turns
// into dark grey pixels that stay black-ish on a coloured panel. One drawing per kind; the
// colour set only chooses the colours.

// The lamp, 10 x 16: socket outline (o), glass (c), highlight (h) and the button face (.).
constexpr std::array<std::string_view, 16> kLamp = {
    "..........", "..........", "..oooooo..", ".occcccco.", ".ohhcccco.", ".ohccccco.",
    ".occcccco.", ".occcccco.", ".occcccco.", ".occcccco.", ".occcccco.", ".occcccco.",
    ".occcccco.", "..oooooo..", "..........", "..........",
};

// The indicators, 11 x 11: the symbol (#) on black (.).
constexpr std::array<std::string_view, 11> kBell = {
    ".....#.....", "....###....", "...#####...", "...#####...", "...#####...", "..#######..",
    "..#######..", ".#########.", "###########", "...........", "....###....",
};
constexpr std::array<std::string_view, 11> kMoon = {
    "....##.....", "..###......", ".###.......", ".##........", "###........", "###........",
    "####.......", ".#####....#", ".#########.", "..#######..", "....###....",
};
constexpr std::array<std::string_view, 11> kNote = {
    "...#######.", "...#######.", "...#.....#.", "...#.....#.", "...#.....#.", "...#.....#.",
    "...#.....#.", ".###...###.", "####..####.", "####..####.", ".##....##..",
};
// The scan arrows, 16 x 11, pointing left; the right one is its mirror image.
constexpr std::array<std::string_view, 11> kScanLeft = {
    "................", ".......#....#...", "......##...##...", ".....###..###...",
    "....####.####...", "...##########...", "....####.####...", ".....###..###...",
    "......##...##...", ".......#....#...", "................",
};

// Palette values hold red in the low byte.
QRgb ColourRgb(std::uint32_t value) {
    // Example: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF; bits above the third byte are
    // dropped.
    return qRgb(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

QRgb LitColour(int set) {
    return ColourRgb(PaletteColor(DisplayColorIndex(set)));
}

// The set's display index goes through DimColorIndex before the palette lookup, which gives the
// unlit companion of LitColour.
QRgb DimColour(int set) {
    return ColourRgb(PaletteColor(DimColorIndex(DisplayColorIndex(set))));
}

// The width comes from the first row, so no row may be shorter. Only '#' marks ink; every other
// character stays black. With mirror, column x lands at w - 1 - x: in the 16-wide scan arrow,
// column 7 goes to 8.
template <std::size_t Rows>
QImage FromMask(const std::array<std::string_view, Rows>& rows, QRgb ink, bool mirror = false) {
    const int w = static_cast<int>(rows[0].size());
    QImage img(w, static_cast<int>(Rows), QImage::Format_RGB32);
    img.fill(Qt::black);
    for (int y = 0; y < static_cast<int>(Rows); ++y) {
        const std::string_view row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < w; ++x) {
            if (row[static_cast<std::size_t>(x)] == '#') {
                img.setPixel(mirror ? w - 1 - x : x, y, ink);
            }
        }
    }
    return img;
}

QImage Lamp(int set, bool on) {
    // Unlit, set 0 gets black glass instead of its dim colour.
    const QRgb glass = on ? LitColour(set) : set == 0 ? qRgb(0, 0, 0) : DimColour(set);
    // The highlight: the glass halfway to white when lit, the glass itself when dark.
    const QColor g = QColor::fromRgb(glass);
    // Example: lit glass (0, 128, 255) gives the highlight (127, 191, 255), with halves rounded
    // down.
    const QRgb highlight =
        on ? qRgb((g.red() + 255) / 2, (g.green() + 255) / 2, (g.blue() + 255) / 2) : glass;
    // The image starts transparent, and the switch below leaves the '.' cells untouched, so the
    // button face shows through them; the indicators use opaque black instead.
    QImage img(10, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y) {
        const std::string_view row = kLamp[static_cast<std::size_t>(y)];
        for (int x = 0; x < 10; ++x) {
            switch (row[static_cast<std::size_t>(x)]) {
            case 'o':
                img.setPixel(x, y, qRgb(0x40, 0x40, 0x40));
                break;
            case 'c':
                img.setPixel(x, y, glass);
                break;
            case 'h':
                img.setPixel(x, y, highlight);
                break;
            default:
                break;
            }
        }
    }
    return img;
}

// "PROG" in the readout's 5 x 7 dot font, one blank column between the letters.
QImage Prog(int set, bool on) {
    // Four 5-wide letters with 1-column gaps take 23 of the 26 columns, starting at column 1; the
    // 7 dot rows fill rows 2 to 8 of 11.
    QImage img(26, 11, QImage::Format_RGB32);
    img.fill(Qt::black);
    const QRgb ink = on ? LitColour(set) : DimColour(set);
    int left = 1;
    for (const char letter : std::string_view("PROG")) {
        const tDotRows& rows = DotMatrixGlyph(static_cast<unsigned char>(letter));
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 5; ++c) {
                // Each row value holds its five columns in the low bits, leftmost in bit 4: c = 0
                // tests bit 4 and c = 4 tests bit 0.
                if ((rows[static_cast<std::size_t>(r)] >> (4 - c)) & 1u) {
                    img.setPixel(left + c, 2 + r, ink);
                }
            }
        }
        left += 6;
    }
    return img;
}

QImage Draw(const QString& name) {
    // The single digit limits the set to 0..7; a name such as BT8ON, or one in lower case, fails
    // the match and gives a null image.
    static const QRegularExpression pattern(
        QStringLiteral("^(BT|ALARM|SLEEP|RADIO|PROG|SCAN)([0-7])(ON|OFF|L|R)$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) {
        return {};
    }
    const QString kind = m.captured(1);
    const int set = m.captured(2).toInt();
    const QString state = m.captured(3);
    const bool scan = kind == QLatin1String("SCAN");
    const bool sided = state == QLatin1String("L") || state == QLatin1String("R");
    // SCAN takes only L or R, and every other kind takes only ON or OFF: ALARM2L and SCAN1ON both
    // give a null image.
    if (scan != sided) {
        return {};
    }
    if (scan) {
        // Scan arrows have no unlit form. They are drawn in the lit colour and mirrored for R.
        return FromMask(kScanLeft, LitColour(set), state == QLatin1String("R"));
    }
    const bool on = state == QLatin1String("ON");
    const QRgb ink = on ? LitColour(set) : DimColour(set);
    if (kind == QLatin1String("BT")) {
        return Lamp(set, on);
    }
    if (kind == QLatin1String("ALARM")) {
        return FromMask(kBell, ink);
    }
    if (kind == QLatin1String("SLEEP")) {
        return FromMask(kMoon, ink);
    }
    if (kind == QLatin1String("RADIO")) {
        return FromMask(kNote, ink);
    }
    return Prog(set, on);
}

} // namespace

QImage GlyphBitmap(const QString& name) {
    // Unknown names are cached as well, as null images, so each name is parsed only once; entries
    // are never removed.
    static QHash<QString, QImage> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        it = cache.insert(name, Draw(name));
    }
    return it.value();
}

namespace {

struct tGlyphPicture {
    QPixmap pixmap;
    QIcon icon;
};

const tGlyphPicture& GlyphPicture(const QString& name) {
    static QHash<QString, tGlyphPicture> pictures;
    static const tGlyphPicture none;
    auto it = pictures.find(name);
    if (it == pictures.end()) {
        // Built through GlyphBitmap, so both caches share one drawing. A null image is not stored
        // here, and every call for that name returns the shared empty picture.
        const QImage image = GlyphBitmap(name);
        if (image.isNull()) {
            return none;
        }
        const QPixmap pixmap = QPixmap::fromImage(image);
        // The icon is made from the stored pixmap, so a name's icon and pixmap are made once,
        // together.
        it = pictures.insert(name, {pixmap, QIcon(pixmap)});
    }
    return it.value();
}

} // namespace

QIcon GlyphIcon(const QString& name) {
    return GlyphPicture(name).icon;
}

QPixmap GlyphPixmap(const QString& name) {
    return GlyphPicture(name).pixmap;
}

QImage IndicatorOnPanel(const QString& name, const QColor& panel) {
    QImage img = GlyphBitmap(name);
    if (img.isNull()) {
        return img;
    }
    // In RGB32 every scan line is an array of QRgb, which the loop writes through directly.
    img = img.convertToFormat(QImage::Format_RGB32);
    const QRgb fill = panel.rgb();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Only red, green and blue are compared, so the alpha channel plays no part.
            if (qRed(line[x]) == 0 && qGreen(line[x]) == 0 && qBlue(line[x]) == 0) {
                line[x] = fill;
            }
        }
    }
    return img;
}

QColor PaletteQColor(int index) {
    return QColor::fromRgb(ColourRgb(PaletteColor(index)));
}

QIcon MuteStateIcon(bool muted) {
    // One icon per state. It is filled on the first call and returned unchanged afterwards; a null
    // icon means it has not been built yet.
    static QIcon icons[2];
    QIcon& icon = icons[muted ? 1 : 0];
    if (!icon.isNull()) {
        return icon;
    }
    for (const int size : {16, 22, 32, 48}) {
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // The shapes below are given on a 16 x 16 grid and scaled, so every size draws the same
        // picture. Unlike the glyphs, they are antialiased.
        p.scale(size / 16.0, size / 16.0);
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 0.8));
        p.setBrush(QColor(0x30, 0x90, 0x30));
        p.drawPolygon(QPolygonF({QPointF(1.5, 5.5), QPointF(4.5, 5.5), QPointF(8.5, 1.5),
                                 QPointF(8.5, 14.5), QPointF(4.5, 10.5), QPointF(1.5, 10.5)}));
        if (muted) {
            p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 2.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(10.5, 5), QPointF(15, 11));
            p.drawLine(QPointF(15, 5), QPointF(10.5, 11));
        } else {
            p.setPen(QPen(QColor(0x30, 0x90, 0x30), 1.4, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Qt angles are in sixteenths of a degree. Each arc runs from -60 to +60 degrees, the
            // right-hand side of its ellipse, giving two waves of growing size.
            p.drawArc(QRectF(7, 4.5, 5, 7), -60 * 16, 120 * 16);
            p.drawArc(QRectF(7, 2, 8, 12), -60 * 16, 120 * 16);
        }
        p.end();
        icon.addPixmap(QPixmap::fromImage(img));
    }
    return icon;
}

} // namespace veltora
