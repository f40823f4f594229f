#pragma once

#include <QPixmap>
#include <QSize>

class QWidget;

namespace veltora {

// The small picture of a radio set that the tuner's dialogs show at their top left.
QPixmap RadioPicture(int size = 48);

// Fixes the dialog's size (its design client size, or its laid-out size when none is given) and
// puts it in the middle of the screen.
void FixAndCenterOnScreen(QWidget& dialog, QSize clientSize = {});

} // namespace veltora
