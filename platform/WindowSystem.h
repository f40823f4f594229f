#pragma once

class QString;

namespace veltora {

// Whether the window system tells a program where its windows are and lets it place them, on
// the Qt platform of that name. A Wayland compositor does neither: it places every window
// itself, and a client sees only its own surfaces (through XWayland, Qt's "xcb", it is X11).
bool WindowSystemReportsPlaces(const QString& platformName);
// The same for the platform this program runs on.
bool WindowSystemReportsPlaces();

} // namespace veltora
