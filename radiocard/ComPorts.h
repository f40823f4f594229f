#pragma once

#include "platform/CommPortDriver.h"

#include <QString>

namespace veltora {

// The serial component's identifier of COM n; numbers outside 1..16 are clamped into it.
TComPortNumber ComPortNumber(int comNumber);

// True when serial port COM n exists and nobody holds it, this program included. The probe
// takes the port exclusively and lets it go at once; `refusal` says why it could not.
bool ComPortAvailable(int comNumber, ComPortRefusal* refusal = nullptr);

// What a user who may not open the device does: joins the group that owns it and logs in again,
// or, where that group may not open it either, gets read and write access to it.
QString ComPortAccessAdvice(const ComPortRefusal& refusal);

} // namespace veltora
