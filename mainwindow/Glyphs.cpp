/*
 * Paints the glyph and indicator images by name, on demand. GlyphBitmap looks the name up in a
 * process-wide cache; on a miss, Draw parses it into a kind, a colour set 0..7 and a state, and
 * paints the matching image. A name that does not parse is cached too, as a null image.
 * MuteStateIcon paints its loudspeaker at four sizes once per state and keeps both icons for later
 * calls.
 */
#include "mainwindow/Glyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

namespace veltora {

namespace {

// Lit colours of the eight sets and their dim companions.
constexpr QRgb kLit[8] = {0xFFFFFF, 0xC0C0C0, 0xFF0000, 0xFFFF00,
                          0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF};
// Indexed like kLit: set n's dim colour is kDim[n], and sets 0 and 1 share the same grey.
constexpr QRgb kDim[8] = {0x808080, 0x808080, 0x800000, 0x808000,
                          0x008000, 0x008080, 0x000080, 0x800080};

// The set must be 0..7; Draw's pattern lets only one digit in that range through.
QColor Lit(int set) {
    return QColor::fromRgb(kLit[set]);
}
QColor Dim(int set) {
    return QColor::fromRgb(kDim[set]);
}

// RGB32 has no alpha: the indicators are opaque boxes filled with the given colour.
QImage Blank(int w, int h, QColor fill) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// A round lamp in a dark socket, on the button face.
QImage Lamp(int set, bool on) {
    // The lamp alone is ARGB and transparent around its socket, so the button face shows through.
    QImage img(10, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    // An off lamp shows the set's dim colour, except set 0, which is black instead of grey.
    p.setBrush(on ? Lit(set) : (set == 0 ? QColor(Qt::black) : Dim(set)));
    p.drawRoundedRect(QRectF(1.5, 3.5, 7, 9), 2, 2);
    if (on) {
        p.setPen(Qt::NoPen);
        // A half-transparent white spot near the top left gives the lit lamp its highlight.
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QRectF(3, 5, 2.5, 3));
    }
    return img;
}

QImage Bell(int set, bool on) {
    QImage img = Blank(11, 11, Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = on ? Lit(set) : Dim(set);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath bell;
    // The outline runs from the top centre down both sides to a flared rim at y 8.5; the clapper
    // is the small ellipse drawn below it.
    bell.moveTo(5.5, 1);
    bell.cubicTo(8.5, 1, 8.5, 4, 8.5, 6);
    bell.lineTo(10, 8.5);
    bell.lineTo(1, 8.5);
    bell.lineTo(2.5, 6);
    bell.cubicTo(2.5, 4, 2.5, 1, 5.5, 1);
    p.drawPath(bell);
    p.drawEllipse(QRectF(4.3, 8.5, 2.4, 2.2));
    return img;
}

QImage Moon(int set, bool on) {
    QImage img = Blank(11, 11, Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? Lit(set) : Dim(set));
    p.drawEllipse(QRectF(1, 1, 9, 9));
    p.setBrush(Qt::black);
    // A black disc offset up and to the right covers most of the lit one, leaving a crescent.
    p.drawEllipse(QRectF(3.5, -0.5, 8, 8));
    return img;
}

QImage Note(int set, bool on) {
    QImage img = Blank(11, 11, Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = on ? Lit(set) : Dim(set);
    p.setPen(QPen(c, 1.2));
    // Two stems joined by a slanted beam, with a note head at the foot of each.
    p.drawLine(QPointF(4, 8.5), QPointF(4, 1.5));
    p.drawLine(QPointF(9, 7.5), QPointF(9, 0.5));
    p.drawLine(QPointF(4, 1.5), QPointF(9, 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(1, 7, 3.5, 3));
    p.drawEllipse(QRectF(6, 6, 3.5, 3));
    return img;
}

QImage Prog(int set, bool on) {
    QImage img = Blank(26, 11, Qt::black);
    QPainter p(&img);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(on ? Lit(set) : Dim(set));
    // Bold 9-pixel text centred in the 26 × 11 box.
    p.drawText(QRect(0, 0, 26, 11), Qt::AlignCenter, QStringLiteral("PRG"));
    return img;
}

QImage ScanArrow(int set, bool left) {
    QImage img = Blank(16, 11, Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Scan arrows have no off state: they are always drawn in the lit colour, and the set only
    // picks it.
    p.setBrush(Lit(set));
    const qreal tip = left ? 1 : 15;
    const qreal base = left ? 8 : 8;
    // Two triangles point the same way side by side, one tip at the middle, making a double arrow
    // toward the chosen side.
    p.drawPolygon(QPolygonF({QPointF(tip, 5.5), QPointF(base, 1), QPointF(base, 10)}));
    const qreal tip2 = left ? 8 : 8;
    const qreal base2 = left ? 15 : 1;
    p.drawPolygon(QPolygonF({QPointF(tip2, 5.5), QPointF(base2, 1), QPointF(base2, 10)}));
    return img;
}

QImage Draw(const QString& name) {
    // The whole name must match: kind, one digit 0..7 and a state. For example, "ALARM3ON" gives
    // kind ALARM, set 3, on; "ALARM8ON" or a lowercase name gives a null image.
    static const QRegularExpression pattern(
        QStringLiteral("^(BT|ALARM|SLEEP|RADIO|PROG|SCAN)([0-7])(ON|OFF|L|R)$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) {
        return {};
    }
    const QString kind = m.captured(1);
    const int set = m.captured(2).toInt();
    const QString state = m.captured(3);
    if (kind == QLatin1String("SCAN")) {
        // SCAN takes only L or R, and the other kinds only ON or OFF, so names like "SCAN2ON" or
        // "BT0L" give null images.
        if (state != QLatin1String("L") && state != QLatin1String("R")) {
            return {};
        }
        return ScanArrow(set, state == QLatin1String("L"));
    }
    if (state != QLatin1String("ON") && state != QLatin1String("OFF")) {
        return {};
    }
    const bool on = state == QLatin1String("ON");
    if (kind == QLatin1String("BT")) {
        return Lamp(set, on);
    }
    if (kind == QLatin1String("ALARM")) {
        return Bell(set, on);
    }
    if (kind == QLatin1String("SLEEP")) {
        return Moon(set, on);
    }
    if (kind == QLatin1String("RADIO")) {
        return Note(set, on);
    }
    // Only PROG is left here, since the pattern admits just six kinds.
    return Prog(set, on);
}

} // namespace

QImage GlyphBitmap(const QString& name) {
    // Entries are never removed, so the cache grows by one for each distinct name asked for,
    // unknown ones included.
    static QHash<QString, QImage> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        it = cache.insert(name, Draw(name));
    }
    return it.value();
}

QIcon MuteStateIcon(bool muted) {
    // Index 0 holds the plain loudspeaker and 1 the crossed-out one; a null icon has not been
    // built yet.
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
        // Drawn in 16-unit coordinates and scaled, for example by 3 for the 48-pixel image, so
        // every size shares one drawing.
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
            // Qt's arc angles are in sixteenths of a degree: each arc starts at −60° and spans
            // 120°, opening to the right like sound waves.
            p.drawArc(QRectF(7, 4.5, 5, 7), -60 * 16, 120 * 16);
            p.drawArc(QRectF(7, 2, 8, 12), -60 * 16, 120 * 16);
        }
        // The painter is ended before conversion, so the image is no longer being painted when it
        // becomes a pixmap.
        p.end();
        icon.addPixmap(QPixmap::fromImage(img));
    }
    return icon;
}

} // namespace veltora
