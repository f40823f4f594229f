#pragma once

namespace veltora::test {

// What the toolkit's pixmap cache holds, in its own cost units (a kB of pixels, at least one a
// pixmap, so a glyph or an icon counts one): the pictures it has filed for painted icons and
// style parts. A picture made anew for every paint shows here as growth.
int PixmapCacheCost();

} // namespace veltora::test
