/*
 * Hands out the opener a test set in a function-local static, and otherwise falls back to the ALSA
 * opener; an empty function counts as unset.
 */
#include "platform/MixerDevice.h"

#include "platform/AlsaMixerDevice.h"

namespace veltora {

namespace {
MixerDeviceOpener& TestOpener() {
    static MixerDeviceOpener opener;
    return opener;
}
} // namespace

MixerDeviceOpener DefaultMixerOpener() {
    if (TestOpener())
        return TestOpener();
    return AlsaMixerOpener();
}

void SetMixerOpenerForTesting(MixerDeviceOpener opener) {
    TestOpener() = std::move(opener);
}

} // namespace veltora
