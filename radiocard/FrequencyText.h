#pragma once

#include <QString>

namespace veltora {

// A frequency in MHz with the pattern "000.000": at least three integer digits, the locale's
// decimal separator, three decimals rounded to the nearest thousandth (087.500, 000.531).
QString FrequencyText(double mhz);

} // namespace veltora
