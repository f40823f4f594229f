#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <array>

class QLabel;
class QToolButton;
class QWidget;

namespace veltora {

class TDisplay;

// The small builders the tuner's forms make their controls with, at design places.
QFont PixelFont(int pixels, bool bold = false);
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  int fontPixels = 10, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text, QRect geometry,
                            const QString& hint = {});
QToolButton* MakeArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow, QRect geometry,
                             const QString& hint);

// A frequency text of the pattern "000.000" on six digits: up to three leading zeros become
// blanks, each only after the one before it, the separator is left out, and the point shows
// while the third digit is not blank (87.5 gives " 87500" with the point, 0.531 "   531"
// without).
void ShowReadout(const std::array<TDisplay*, 6>& digits, QWidget* point, QString text);

} // namespace veltora
