#pragma once

#include <QFont>

namespace veltora {

// The tuner's forms were laid out for this face at these pixel sizes.
QFont PixelFont(int pixels, bool bold = false);

} // namespace veltora
