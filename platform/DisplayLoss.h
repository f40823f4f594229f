#pragma once

#include <QString>

#include <functional>

namespace veltora {

// Qt ends the program itself when its connection to the display ends (the X server gone at a
// log-out, the Wayland compositor gone): it warns "The X11 connection broke ..." or "The Wayland
// connection broke ..." and ends the process at once, through exit(1) from the window thread's
// event processing (X11) or _exit(1) from the window thread or its own event thread (Wayland).
// No event loop runs again and no exit handler is sure to run; the warning is the one moment
// left. The watch takes the toolkit's messages (passing them on as before) and, at that warning,
// runs the response on the window thread, before the toolkit ends the process; another thread
// that gives the warning is held until the response has run.
//
// The response runs once, with no event loop, the display already gone: it must show nothing,
// ask nobody and make no call that talks to the display, and should end the program itself.
// Install on the window thread, once the application object exists; later calls change nothing.
void WatchDisplayConnection(std::function<void()> response);

// Whether a message of the toolkit says that the connection to the display has ended.
bool TellsDisplayConnectionEnded(const QString& message);

// Lets the response run again (tests, whose response does not end the program).
void ResetDisplayWatchForTesting();

} // namespace veltora
