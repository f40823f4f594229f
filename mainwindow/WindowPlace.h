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

// What is allowed for the frame that the window manager puts around a window: a title bar
// above it and a border on the other sides.
constexpr int kTitleBarAllowance = 24;
constexpr int kBorderAllowance = 4;

// Where a window whose frame's top-left corner is stored as `place`, with the client size
// `size` inside its frame, goes on these screens. The place is kept exactly as stored while
// enough of the title bar lies on some screen to take hold of it. Otherwise (a place saved
// beside a screen that is gone) the window moves onto the nearest screen, all of it on the
// screen's free area where it fits, its top-left corner on it where it does not.
QPoint PlaceOnScreens(QPoint place, QSize size, const QList<ScreenArea>& screens);

} // namespace veltora
