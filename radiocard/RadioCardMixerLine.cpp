#include "radiocard/RadioCard.h"

#include <algorithm>

namespace veltora {

// A card without a mixer: the line operations keep only the card's own state.

void TRadioCard::InitSoundCard() {
    SoundCardPresent = env_.waveOutDeviceCount && env_.waveOutDeviceCount() >= 1;
    Mixer = nullptr;
    LineInMax = 0;
    MicInMax = 0;
    CdMax = 0;
}

void TRadioCard::ReleaseSoundCard() {}

void TRadioCard::MuteLine() {
    Muted = true;
}

void TRadioCard::UnmuteLine() {
    Muted = false;
    OpenMuted = false;
}

void TRadioCard::LineSetVolume(int v) {
    StoreVolume(v);
}

void TRadioCard::LineStepUp() {
    StoreVolume(std::clamp(Volume() + 1, 0, MaxVolume));
}

void TRadioCard::LineStepDown() {
    StoreVolume(std::clamp(Volume() - 1, 0, MaxVolume));
}

void TRadioCard::MixerControlChange(QObject*, int) {}

} // namespace veltora
