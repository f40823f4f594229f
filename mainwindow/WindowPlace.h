#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace veltora {

// One screen: all of it, and the part that panels leave free for windows.
struct ScreenArea {
    QRect geometry;
    QRect available;
};

// The height allowed for the title bar that the window manager puts above a window.
constexpr int kTitleBarAllowance = 24;

// Where a window whose frame's top-left corner is stored as `place`, with the client size
// `size` below its title bar, goes on these screens. The place is kept exactly as stored while
// enough of the title bar lies on some screen to take hold of it. Otherwise (a place saved
// beside a screen that is gone) the window moves onto the nearest screen, all of it on the
// screen's free area where it fits, its top-left corner on it where it does not.
QPoint PlaceOnScreens(QPoint place, QSize size, const QList<ScreenArea>& screens);

} // namespace veltora
