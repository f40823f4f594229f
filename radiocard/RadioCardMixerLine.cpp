#include "radiocard/RadioCard.h"

#include "radiocard/Mixer.h"

#include <QtGlobal>

#include <algorithm>

namespace veltora {

namespace {

struct LineControls {
    int volume;
    int mute;
};

// The selected line's controls; false for vlNone and vlNative.
bool ControlsOf(tVolumeLine line, LineControls& out) {
    switch (line) {
    case vlLineIn:
        out = {mcLineInVolume, mcLineInMute};
        return true;
    case vlMicIn:
        out = {mcMicVolume, mcMicMute};
        return true;
    case vlCd:
        out = {mcCdVolume, mcCdMute};
        return true;
    default:
        return false;
    }
}

// A line's range is 0..65535 on most cards, and the card's scale is 0..256: the value written
// for v is (max div 256) x v and a read-back m gives m / (max div 257). Lines with fewer steps
// than that (ALSA's are often 0..31) would write 0 for every volume and divide by zero on the
// way back, so they are scaled in proportion instead.
constexpr int kProportionalBelow = 257;
constexpr int kCardScale = 256; // the card's MaxVolume while a line is selected

int LineValueFor(int lineMax, int volume) {
    if (lineMax >= kProportionalBelow)
        return (lineMax / kCardScale) * volume;
    if (lineMax <= 0)
        return 0;
    return static_cast<int>(RoundHalfEven(static_cast<double>(lineMax) * volume / kCardScale));
}

// False when no volume is defined for the line (a maximum of 0 or less).
bool VolumeFor(int lineMax, int value, int& volume) {
    if (lineMax >= kProportionalBelow) {
        volume = static_cast<int>(
            RoundHalfEven(static_cast<double>(value) / (lineMax / kProportionalBelow)));
        return true;
    }
    if (lineMax <= 0)
        return false;
    volume = static_cast<int>(RoundHalfEven(static_cast<double>(value) * kCardScale / lineMax));
    return true;
}

int LineMax(const TRadioCard& card) {
    switch (card.VolumeLine()) {
    case vlLineIn:
        return card.LineInMax;
    case vlMicIn:
        return card.MicInMax;
    case vlCd:
        return card.CdMax;
    default:
        return 0;
    }
}

// The mute state the line's mute control shows, when the line has one.
void TakeLineMute(TRadioCard& card, const LineControls& line) {
    if (card.Mixer->ControlExists(line.mute))
        card.Muted = card.Mixer->ControlValue(line.mute, 0) != card.Mixer->ControlMin(line.mute);
}

// Steps 1 to 3 of setting a line's volume: both channels, then the mute state.
void WriteLineVolume(TRadioCard& card, int v) {
    LineControls line{};
    if (card.Mixer == nullptr || !ControlsOf(card.VolumeLine(), line))
        return;
    int value = LineValueFor(LineMax(card), v);
    // A range that does not start at 0 would refuse the low values.
    const int lowest = card.Mixer->ControlMin(line.volume);
    if (lowest <= card.Mixer->ControlMax(line.volume))
        value = std::clamp(value, lowest, card.Mixer->ControlMax(line.volume));
    card.Mixer->SetControlValues(line.volume, value, value);
    TakeLineMute(card, line);
}

} // namespace

void TRadioCard::InitSoundCard() {
    SoundCardPresent = env_.waveOutDeviceCount && env_.waveOutDeviceCount() >= 1;
    Mixer = nullptr;
    LineInMax = 0;
    MicInMax = 0;
    CdMax = 0;
    if (!SoundCardPresent)
        return;
    auto* mixer = new TMixer(this, env_.mixerOpener);
    try {
        mixer->SetMidiDeviceID(kMixerDevice0);
    } catch (const eMMError& e) {
        // A mixer that cannot be opened must not stop the tuner: the card offers no line.
        qWarning("%s", e.what());
        delete mixer;
        return;
    }
    LineInMax = mixer->ControlMax(mcLineInVolume);
    MicInMax = mixer->ControlMax(mcMicVolume);
    CdMax = mixer->ControlMax(mcCdVolume);
    connect(mixer, &TMixer::OnControlChange, this, &TRadioCard::MixerControlChange);
    Mixer = mixer;
}

void TRadioCard::ReleaseSoundCard() {
    delete Mixer;
    Mixer = nullptr;
}

void TRadioCard::MuteLine() {
    LineControls line{};
    if (Mixer != nullptr && ControlsOf(volumeLine_, line))
        Mixer->SetControlValue(line.mute, 0, Mixer->ControlMax(line.mute));
    Muted = true;
}

void TRadioCard::UnmuteLine() {
    LineControls line{};
    if (Mixer != nullptr && ControlsOf(volumeLine_, line))
        Mixer->SetControlValue(line.mute, 0, Mixer->ControlMin(line.mute));
    Muted = false;
    OpenMuted = false;
}

void TRadioCard::LineSetVolume(int v) {
    WriteLineVolume(*this, v);
    StoreVolume(v);
}

void TRadioCard::LineStepUp() {
    if (Volume() >= MaxVolume)
        return;
    StoreVolume(Volume() + 1);
    WriteLineVolume(*this, Volume());
}

void TRadioCard::LineStepDown() {
    if (Volume() <= 0)
        return;
    StoreVolume(Volume() - 1);
    WriteLineVolume(*this, Volume());
}

void TRadioCard::MixerControlChange(QObject*, int control) {
    LineControls line{};
    if (Mixer == nullptr || !ControlsOf(volumeLine_, line) ||
        (control != line.volume && control != line.mute))
        return;
    const int m = std::max(Mixer->ControlValue(control, 0), Mixer->ControlValue(control, 1));
    int vol = 0;
    if (control == line.volume && VolumeFor(LineMax(*this), m, vol))
        StoreVolume(vol);
    TakeLineMute(*this, line);
    if (OnMixerChange && !Destroying)
        OnMixerChange(this, Volume(), Muted);
}

} // namespace veltora
