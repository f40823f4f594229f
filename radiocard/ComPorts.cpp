#include "radiocard/ComPorts.h"

#include <algorithm>

namespace veltora {

TComPortNumber ComPortNumber(int comNumber) {
    return static_cast<TComPortNumber>(std::clamp(comNumber, 1, pnCOM16 + 1) - 1);
}

bool ComPortAvailable(int comNumber, ComPortRefusal* refusal) {
    // Probe COM n itself: a name built from the first digit alone would make COM10 probe COM1.
    if (comNumber < 1 || comNumber > pnCOM16 + 1) {
        if (refusal != nullptr) {
            *refusal = ComPortRefusal::Of(ComPortRefusal::Cause::Missing, QString());
        }
        return false;
    }
    return ProbeComPortExclusive(comNumber, refusal);
}

QString ComPortAccessAdvice(const ComPortRefusal& refusal) {
    if (refusal.group.isEmpty()) {
        return QStringLiteral("give your user read and write access to %1").arg(refusal.device);
    }
    return QStringLiteral("add your user to the group %1 that owns %2, then log in again")
        .arg(refusal.group, refusal.device);
}

} // namespace veltora
