#pragma once

#include "controls/PixelFont.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <array>

class QLabel;
class QSlider;
class QToolButton;
class QWidget;

namespace veltora {

class TDisplay;

// The small builders the tuner's forms make their controls with, at design places.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  int fontPixels = 10, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text, QRect geometry,
                            const QString& hint = {});
QToolButton* MakeArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow, QRect geometry,
                             const QString& hint);

// The forms' sliders refuse a maximum below their minimum plus their increment, and an
// increment of 0 or less or one their range cannot hold, and keep what they had; QSlider would
// take either. The increment is the slider's line, page and tick step.
void SetSliderMaximum(QSlider* slider, int maximum);
void SetSliderIncrement(QSlider* slider, int increment);

// A user's text as a caption that reads "&" as a mnemonic mark (a menu item) shows it: every
// "&" doubled, so that "Rock & Roll" reads as typed.
QString LiteralCaption(QString text);

// Where the slider's style draws the centre of the handle for the value, as an x in the
// slider's parent: the place a scale label for that value belongs.
double SliderHandleCentre(const QSlider& slider, int value);

// A frequency text of the pattern "000.000" on six digits: up to three leading zeros become
// blanks, each only after the one before it, the separator is left out, and the point shows
// while the third digit is not blank (87.5 gives " 87500" with the point, 0.531 "   531"
// without).
void ShowReadout(const std::array<TDisplay*, 6>& digits, QWidget* point, QString text);

} // namespace veltora
