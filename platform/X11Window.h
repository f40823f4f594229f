#pragma once

class QWindow;

namespace veltora {

// An X11 window manager maps a window that is shown again in the state its WM_HINTS name. Qt
// leaves "iconic" there after a minimise of its own, also once the window manager has restored
// the window, so a window hidden and shown later would come back iconified: the hint is set back
// to "normal". Nothing happens on other platforms or for a window not yet made.
void ForgetIconicStart(QWindow& window);

} // namespace veltora
