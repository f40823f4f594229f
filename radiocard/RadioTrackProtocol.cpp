// RadioTrack and RA300: one I/O port. The tuner takes a 24-bit word clocked in bit by bit; the
// volume moves while an up or down pulse is held.
#include "platform/PortIo.h"
#include "radiocard/CardProtocol.h"
#include "radiocard/RadioCard.h"

#include <cstdlib>

namespace veltora {

namespace {

constexpr std::uint8_t kIdle = 0x00; // precedes the mute and unmute bytes
constexpr std::uint8_t kMute = 0xD0;
constexpr std::uint8_t kUnmute = 0xD8;
constexpr std::uint8_t kVolumeUp = 0x88;    // held for the length of the change
constexpr std::uint8_t kVolumeDown = 0x48;  // held for the length of the change
constexpr std::uint8_t kVolumeHold = 0xC8;  // ends a volume pulse
constexpr std::uint8_t kStatusBegin = 0xF8; // the status byte settles 150 ms after this
constexpr std::uint8_t kStatusEnd = 0xE8;
// Each word bit is four writes: data low/high with the clock low, then with the clock high.
constexpr std::uint8_t kBit0[] = {0x01, 0x01, 0x03, 0x03};
constexpr std::uint8_t kBit1[] = {0x05, 0x05, 0x07, 0x07};

constexpr int kPulseStepMs = 125;        // one volume step of the card
constexpr int kZeroVolumePulseMs = 2000; // 16 steps: the whole range
constexpr int kStatusSettleMs = 150;
constexpr int kStatusAfterMs = 10;

constexpr double kTuneStep = 0.025;       // the word counts 25 kHz
constexpr double kIntermediateMHz = 10.7; // the word holds F + 10.7 MHz
constexpr std::uint32_t kWordPrefix = 0xA00000;
constexpr int kWordBits = 24;

constexpr std::uint8_t kStatusNotTuned = 0xFF;
constexpr std::uint8_t kStatusStereo = 0xFD;

void MuteBytes(TRadioCard& card, bool muted) {
    card.PortOutByte(kIdle);
    card.PortOutByte(muted ? kMute : kUnmute);
    card.CardMuted = muted;
}

// A volume pulse moves the volume but leaves the card's mute byte as it was: the radio plays
// only when the card is unmuted and its volume is above 0.
void MutedAfterPulse(TRadioCard& card) {
    card.Muted = card.CardMuted || card.Volume() == 0;
}

void Pulse(TRadioCard& card, bool up, int milliseconds) {
    card.PortOutByte(up ? kVolumeUp : kVolumeDown);
    card.Wait(milliseconds);
    card.PortOutByte(kVolumeHold);
}

void Open(TRadioCard& card) {
    card.Muted = card.OpenMuted;
    MuteBytes(card, card.Muted);
}

void Close(TRadioCard& card) {
    MuteBytes(card, true);
    card.CloseTail();
}

void Mute(TRadioCard& card) {
    MuteBytes(card, true);
    card.Muted = true;
}

void Unmute(TRadioCard& card) {
    MuteBytes(card, false);
    card.Muted = card.Volume() == 0;
    card.OpenMuted = false;
}

void SetVolume(TRadioCard& card, int v) {
    const int old = card.Volume();
    card.StoreVolume(card.Quantise(v));
    const int now = card.Volume();
    card.OpenMuted = false;
    if (now != old && card.VolumeIncrement > 0) {
        const int steps = std::abs(old - now) / card.VolumeIncrement;
        Pulse(card, now > old, steps * kPulseStepMs);
        MutedAfterPulse(card);
    } else if (now == 0) {
        card.Muted = true;
    }
    // Nothing sent: a muted card stays muted.
}

void VolumeUp(TRadioCard& card) {
    card.OpenMuted = false;
    // At the maximum nothing is sent: a muted card stays muted.
    if (StepVolumeUp(card)) {
        Pulse(card, true, kPulseStepMs);
        MutedAfterPulse(card);
    }
}

void VolumeDown(TRadioCard& card) {
    card.Muted = true;
    card.OpenMuted = false;
    if (StepVolumeDown(card)) {
        Pulse(card, false, kPulseStepMs);
        MutedAfterPulse(card);
    }
}

void ZeroVolume(TRadioCard& card) {
    Pulse(card, false, kZeroVolumePulseMs);
    card.StoreVolume(0);
    card.Muted = true;
    card.OpenMuted = false;
}

double Tune(TRadioCard& card, bool /*stereo: the card has no switch*/, tBand, double f) {
    f = SnapFrequency(f, kTuneStep, card.FMMin(), card.FMMax());
    const auto units =
        static_cast<std::uint32_t>(RoundHalfEven((f + kIntermediateMHz) / kTuneStep));
    const std::uint32_t word = kWordPrefix + units;
    PortIo& io = card.Io();
    const std::uint16_t port = card.PortAddress();
    for (int bit = 0; bit < kWordBits; ++bit) {
        for (std::uint8_t v : ((word >> bit) & 1u) ? kBit1 : kBit0) {
            io.Out(port, v);
        }
    }
    MuteBytes(card, card.Muted);
    return f;
}

std::uint8_t TuneStatus(TRadioCard& card) {
    card.PortOutByte(kStatusBegin);
    MuteBytes(card, card.Muted);
    card.Wait(kStatusSettleMs);
    const std::uint8_t b = card.PortInByte();
    card.Wait(kStatusAfterMs);
    card.PortOutByte(kStatusEnd);
    MuteBytes(card, card.Muted);
    if (b == kStatusStereo) {
        return 2;
    }
    return b == kStatusNotTuned ? 0 : 3;
}

} // namespace

const CardProtocol& RadioTrackProtocol() {
    static constexpr CardProtocol table{
        .portDriven = true,
        .open = Open,
        .close = Close,
        .mute = Mute,
        .unmute = Unmute,
        .setVolume = SetVolume,
        .volumeUp = VolumeUp,
        .volumeDown = VolumeDown,
        .zeroVolume = ZeroVolume,
        .tune = Tune,
        .tuneStatus = TuneStatus,
    };
    return table;
}

} // namespace veltora
