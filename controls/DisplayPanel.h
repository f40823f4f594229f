#pragma once

#include "controls/Display.h"

#include <QColor>
#include <QRect>

#include <array>
#include <optional>

class QFrame;
class QLabel;
class QWidget;

namespace veltora {

class TGradientBand;

// The fields that hold the display panel's controls: the main window's own, and those of the
// settings dialog's live copy of it.
struct DisplayPanelFields {
    QFrame*& Panel;
    QLabel*& StationNum;
    QLabel*& Station;
    QLabel*& HHMMSS;
    std::array<TDisplay*, 6>& Dig;
    QFrame*& Point;
    TGradientBand*& Sep;
    QLabel*& AM_FM;
    QLabel*& HZ;
    QLabel*& Tuned;
    QLabel*& icAlarmOnOff;
    QLabel*& icSleepOnOff;
    QLabel*& icMusicOnOff;
    QLabel*& icProgOnOff;
};

// Makes the panel at `geometry` in `parent` with its controls at their design places, fonts and
// hints, the indicators showing their design pictures and the digits blank.
void MakeDisplayPanel(QWidget* parent, QRect geometry, const DisplayPanelFields& fields);

// The digits' kind and segment width of a Style setting; none for a style out of range.
struct DigitLook {
    TDigitStyle style;
    int segWidth;
};
std::optional<DigitLook> DigitLookOfStyle(int style);

// The display's colours: lit segments and the point, unlit segments, the panel with the digits'
// ground and outlines, the texts; and the digits' look where one is given. What already shows
// the colour is left alone, and a digit is repainted once, in its new look.
struct DisplayColours {
    QColor lit;
    QColor unlit;
    QColor panel;
    QColor text;
};
void ShowDisplayColours(const DisplayPanelFields& fields, const DisplayColours& colours,
                        std::optional<DigitLook> look);

} // namespace veltora
