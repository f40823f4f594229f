#include "radiocard/ComPorts.h"

#include <algorithm>

namespace veltora {

TComPortNumber ComPortNumber(int comNumber) {
    return static_cast<TComPortNumber>(std::clamp(comNumber, 1, pnCOM16 + 1) - 1);
}

bool ComPortAvailable(int comNumber) {
    // Probe COM n itself: a name built from the first digit alone would make COM10 probe COM1.
    return comNumber >= 1 && comNumber <= pnCOM16 + 1 && ProbeComPortExclusive(comNumber);
}

} // namespace veltora
