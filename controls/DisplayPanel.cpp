/*
 * Builds the black, sunken readout panel and recolours it later. MakeDisplayPanel creates the
 * frame, its labels, six TDisplay digits, the decimal point square, the gradient separator and
 * four picture indicators, and writes each pointer back through the references in
 * DisplayPanelFields, so the caller's own fields end up holding the controls. DigitLookOfStyle
 * turns a Style setting index into a digit kind and segment width. ShowDisplayColours works on the
 * controls those fields hold, so it needs MakeDisplayPanel to have filled them first. It skips
 * every write that would change nothing, so an unchanged colour set causes no repaint.
 */
#include "controls/DisplayPanel.h"

#include "controls/FormParts.h"
#include "controls/Glyphs.h"
#include "controls/GradientBand.h"

#include <QFrame>
#include <QLabel>

namespace veltora {

namespace {

// The position in this table is the Style setting: 0 gives 16 segments of width 3, 1 bulbs of
// width 6, 2 flat dots of width 6, and 3 seven segments of width 4.
constexpr DigitLook kDigitLooks[] = {{ds16Seg, 3}, {ds5x7Bulb, 6}, {ds5x7Dot, 6}, {ds7Seg, 4}};

// Palette writes that change nothing would still repaint.
void SetPaletteColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    // A colour the palette already holds returns before setPalette, so no change event or repaint
    // follows.
    if (widget->palette().color(role) == colour) {
        return;
    }
    QPalette p = widget->palette();
    p.setColor(role, colour);
    widget->setPalette(p);
}

// An indicator is a label with no text that shows the picture named by `picture`; it gets a
// tooltip only when `hint` is not null.
QLabel* MakeIndicator(QWidget* panel, const char* name, QRect geometry, const char* hint,
                      const char* picture) {
    QLabel* label = MakeLabel(panel, name, {}, geometry);
    if (hint != nullptr) {
        label->setToolTip(QString::fromLatin1(hint));
    }
    label->setPixmap(GlyphPixmap(QString::fromLatin1(picture)));
    return label;
}

} // namespace

void MakeDisplayPanel(QWidget* parent, QRect geometry, const DisplayPanelFields& f) {
    // f.Panel is a reference to the owner's pointer, so this assignment fills the owner's field
    // directly.
    f.Panel = new QFrame(parent);
    f.Panel->setObjectName(QStringLiteral("Panel"));
    f.Panel->setGeometry(geometry);
    f.Panel->setFrameShape(QFrame::Panel);
    f.Panel->setFrameShadow(QFrame::Sunken);
    f.Panel->setAutoFillBackground(true);
    QPalette panelPalette = f.Panel->palette();
    panelPalette.setColor(QPalette::Window, Qt::black);
    panelPalette.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0xFF));
    f.Panel->setPalette(panelPalette);
    QFrame* panel = f.Panel;

    f.StationNum = MakeLabel(panel, "StationNum", {}, {4, 3, 26, 13}, 11);
    f.StationNum->setToolTip(QStringLiteral("Favorite n."));
    f.Station = MakeLabel(panel, "Station", {}, {32, 3, 196, 13}, 11);
    f.Station->setToolTip(QStringLiteral("Name of the radio station"));
    f.HHMMSS =
        MakeLabel(panel, "HHMMSS", {}, {232, 3, 64, 13}, 11, Qt::AlignRight | Qt::AlignVCenter);

    // Each digit is 33 px wide. The third one ends at 130 + 33 = 163 and the fourth starts at 170,
    // which leaves the gap where Point sits, at x 164 to 168.
    const int digitLeft[6] = {64, 97, 130, 170, 203, 236};
    for (std::size_t i = 0; i < f.Dig.size(); ++i) {
        auto* d = new TDisplay(panel);
        d->setObjectName(QStringLiteral("Dig%1").arg(i + 1));
        d->setGeometry(digitLeft[i], 18, 33, 47);
        d->SetMargin(2);
        // A space shows each digit blank until a readout is written.
        d->SetDigit(' ');
        f.Dig[i] = d;
    }
    f.Point = new QFrame(panel);
    f.Point->setObjectName(QStringLiteral("Point"));
    f.Point->setGeometry(164, 58, 5, 5);
    f.Point->setAutoFillBackground(true);

    // The separator under the readout.
    f.Sep = new TGradientBand(panel);
    f.Sep->setObjectName(QStringLiteral("Sep"));
    f.Sep->setGeometry(5, 66, 290, 1);
    f.Sep->SetBeginColor(QColor(0xC0, 0xC0, 0xC0));
    f.Sep->SetEndColor(QColor(0x80, 0x80, 0x80));

    f.AM_FM = MakeLabel(panel, "AM_FM", QStringLiteral("FM"), {271, 22, 27, 14});
    f.AM_FM->setFont(PixelFont(12, true));
    f.HZ = MakeLabel(panel, "HZ", QStringLiteral("MHz"), {271, 40, 27, 14}, 11);
    f.Tuned = MakeLabel(panel, "Tuned", {}, {3, 50, 58, 14});
    f.Tuned->setFont(PixelFont(11, true));

    f.icAlarmOnOff = MakeIndicator(panel, "icAlarmOnOff", {5, 21, 11, 11}, "Alarm on/off indicator",
                                   "ALARM5OFF");
    f.icSleepOnOff = MakeIndicator(panel, "icSleepOnOff", {19, 21, 11, 11},
                                   "Snooze on/off indicator", "SLEEP5OFF");
    f.icMusicOnOff = MakeIndicator(panel, "icMusicOnOff", {33, 21, 11, 11},
                                   "Music on/off indicator", "RADIO5OFF");
    f.icProgOnOff = MakeIndicator(panel, "icProgOnOff", {5, 35, 26, 11}, nullptr, "PROG5OFF");
}

std::optional<DigitLook> DigitLookOfStyle(int style) {
    // Out-of-range settings, such as -1 or 4, give no look, so callers can keep the digits'
    // current style.
    if (style < 0 || static_cast<std::size_t>(style) >= std::size(kDigitLooks)) {
        return std::nullopt;
    }
    return kDigitLooks[style];
}

void ShowDisplayColours(const DisplayPanelFields& f, const DisplayColours& c,
                        std::optional<DigitLook> look) {
    // The outlines are compared against the panel colour, because both pens are set to it below.
    // Style and width are checked only when a look is given.
    const auto unchanged = [&](const TDisplay* d) {
        return d->OffColor() == c.unlit && d->OnColor() == c.lit && d->BackColor() == c.panel &&
               d->PenOffColor() == c.panel && d->PenOnColor() == c.panel &&
               (!look || (d->DigitStyle() == look->style && d->SegWidth() == look->segWidth));
    };
    for (TDisplay* digit : f.Dig) {
        if (unchanged(digit)) {
            continue;
        }
        // A digit repaints at every property it takes: it is painted once, in its new look.
        const bool painted = digit->isVisible() && digit->updatesEnabled();
        // Updates are switched off only on a digit that would paint. A hidden digit, or one whose
        // updates the caller already turned off, is not turned back on at the end.
        if (painted) {
            digit->setUpdatesEnabled(false);
        }
        digit->SetOffColor(c.unlit);
        digit->SetOnColor(c.lit);
        digit->SetBackColor(c.panel);
        digit->SetPenOffColor(c.panel);
        digit->SetPenOnColor(c.panel);
        if (look) {
            digit->SetDigitStyle(look->style);
            digit->SetSegWidth(look->segWidth);
        }
        if (painted) {
            // Turning updates back on schedules one repaint, so the seven setters above cost a
            // single paint.
            digit->setUpdatesEnabled(true);
        }
    }
    // The decimal point takes the lit colour so that it matches the lit segments.
    SetPaletteColour(f.Point, QPalette::Window, c.lit);
    SetPaletteColour(f.Panel, QPalette::Window, c.panel);
    // These five labels take the text colour. The indicators show pictures and are not recoloured.
    for (QLabel* label : {f.StationNum, f.Station, f.HHMMSS, f.AM_FM, f.HZ}) {
        SetPaletteColour(label, QPalette::WindowText, c.text);
    }
}

} // namespace veltora
