#include "mainwindow/WindowPlace.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace veltora {

namespace {

// Enough of a title bar to take hold of it with the mouse.
constexpr int kGripWidth = 48;
constexpr int kGripHeight = kTitleBarAllowance / 2;

bool TitleBarReachable(const QRect& titleBar, const QList<ScreenArea>& screens) {
    for (const ScreenArea& screen : screens) {
        const QRect seen = titleBar & screen.geometry;
        if (seen.width() >= qMin(kGripWidth, titleBar.width()) && seen.height() >= kGripHeight) {
            return true;
        }
    }
    return false;
}

// The gap between two rectangles; 0 where they meet or overlap.
double Distance(const QRect& a, const QRect& b) {
    const int dx = qMax(0, qMax(b.left() - a.right(), a.left() - b.right()));
    const int dy = qMax(0, qMax(b.top() - a.bottom(), a.top() - b.bottom()));
    return std::hypot(double(dx), double(dy));
}

// The start of a span of `length` inside [low, low + room), as near to `wanted` as it goes.
int Fit(int wanted, int length, int low, int room) {
    if (length >= room) {
        return low;
    }
    return qBound(low, wanted, low + room - length);
}

} // namespace

QPoint PlaceOnScreens(QPoint place, QSize size, const QList<ScreenArea>& screens) {
    const QRect frame(place,
                      size + QSize(2 * kBorderAllowance, kTitleBarAllowance + kBorderAllowance));
    const QRect titleBar(place, QSize(frame.width(), kTitleBarAllowance));
    if (screens.isEmpty() || TitleBarReachable(titleBar, screens)) {
        return place;
    }
    const ScreenArea* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const ScreenArea& screen : screens) {
        const double d = Distance(frame, screen.geometry);
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    const QRect area = nearest->available.isValid() ? nearest->available : nearest->geometry;
    return {Fit(place.x(), frame.width(), area.left(), area.width()),
            Fit(place.y(), frame.height(), area.top(), area.height())};
}

} // namespace veltora
