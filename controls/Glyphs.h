#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace veltora {

// The program's small glyph and indicator bitmaps, found by name:
//   "BT" n "ON" / "OFF"            10 x 16  lamp of a button
//   "ALARM" n, "SLEEP" n, "RADIO" n + "ON"/"OFF"   11 x 11
//   "PROG" n "ON" / "OFF"          26 x 11
//   "SCAN" n "L" / "R"             16 x 11
// with n the colour set 0..7: lit in the set's text colour, unlit in its dim companion (the
// unlit lamp of set 0 is black). The indicators draw their symbol on black; the lamp sits on
// the button face. An unknown name (a colour set out of range) gives a null image.
QImage GlyphBitmap(const QString& name);

// The same glyph as a button or a label shows it, made once per name and then shared: a new
// pixmap per use would be filed in the toolkit's pixmap cache under a new key at every paint,
// and those keys are never given back. Null for an unknown name.
QIcon GlyphIcon(const QString& name);
QPixmap GlyphPixmap(const QString& name);

// An indicator bitmap with every pure black pixel painted in the panel colour, so that it sits
// on the panel.
QImage IndicatorOnPanel(const QString& name, const QColor& panel);

// The colour of a palette index 0..15 (black outside).
QColor PaletteQColor(int index);

// The pictures of the tray icon and the window icon: a loudspeaker, crossed out when muted.
QIcon MuteStateIcon(bool muted);

} // namespace veltora
