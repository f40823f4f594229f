/*
 * Turns a window's WM_HINTS initial state from iconic back to normal on Qt's X11 platform. It
 * reads the property synchronously over the application's xcb connection and rewrites it only when
 * the state flag is set and the state is iconic. The rewrite is flushed at once.
 */
#include "platform/X11Window.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace veltora {

namespace {

// WM_HINTS: nine 32-bit words, the flags first, the initial state third (ICCCM 4.1.2.4).
constexpr int kHintWords = 9;
constexpr int kFlags = 0;
constexpr int kInitialState = 2;
constexpr std::uint32_t kStateHint = 1u << 1;
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

} // namespace

void ForgetIconicStart(QWindow& window) {
    // Only Qt's X11 platform: the offscreen one may answer to the X11 interface without a
    // connection.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || window.handle() == nullptr) {
        return;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    // The native window id is the X11 window that holds the property.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kHintWords);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return;
    }
    std::uint32_t hints[kHintWords] = {};
    // The byte length divided by 4 gives the 32-bit words, capped at nine. A property of any other
    // format counts as zero words and is left alone.
    const int words =
        reply->format == 32 ? std::min(xcb_get_property_value_length(reply) / 4, kHintWords) : 0;
    // At least three words are needed to reach the initial state.
    if (words > kInitialState) {
        std::memcpy(hints, xcb_get_property_value(reply), sizeof(std::uint32_t) * words);
    }
    // xcb allocates the reply with malloc, so it is released with free once the words are copied.
    std::free(reply);
    if (words <= kInitialState || (hints[kFlags] & kStateHint) == 0 ||
        hints[kInitialState] != kIconicState) {
        return;
    }
    hints[kInitialState] = kNormalState;
    // The same number of words as were read is written back, so any words beyond them stay absent.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, static_cast<std::uint32_t>(words), hints);
    xcb_flush(connection);
}

} // namespace veltora
