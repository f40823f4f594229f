#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace veltora {

// The program's small glyph and indicator bitmaps, found by name:
//   "BT" n "ON" / "OFF"            10 x 16  lamp of a button
//   "ALARM" n, "SLEEP" n, "RADIO" n + "ON"/"OFF"   11 x 11
//   "PROG" n "ON" / "OFF"          26 x 11
//   "SCAN" n "L" / "R"             16 x 11
// with n the colour set 0..7. The indicators draw their symbol on black. An unknown name
// (a colour set out of range) gives a null image.
QImage GlyphBitmap(const QString& name);

// The pictures of the tray icon and the window icon: a loudspeaker, crossed out when muted.
QIcon MuteStateIcon(bool muted);

} // namespace veltora
