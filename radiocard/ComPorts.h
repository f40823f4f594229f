#pragma once

#include "platform/CommPortDriver.h"

namespace veltora {

// The serial component's identifier of COM n; numbers outside 1..16 are clamped into it.
TComPortNumber ComPortNumber(int comNumber);

// True when serial port COM n exists and nobody holds it, this program included. The probe
// takes the port exclusively and lets it go at once.
bool ComPortAvailable(int comNumber);

} // namespace veltora
