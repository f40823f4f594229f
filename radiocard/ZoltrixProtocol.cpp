// Zoltrix "Radio Plus 108": every write goes to the base port; reads of P, P+2 and P+3 after
// certain writes complete a command. The tuner takes a 45-bit frame with a 5 kHz word.
#include "platform/PortIo.h"
#include "radiocard/CardProtocol.h"
#include "radiocard/RadioCard.h"

#include <algorithm>

namespace veltora {

namespace {

constexpr std::uint8_t kZero = 0x00;
constexpr std::uint16_t kSetOffset = 0;    // read after a level write: the level takes effect
constexpr std::uint16_t kUnmuteOffset = 2; // read after 0x00 [level]: the card plays
constexpr std::uint16_t kMuteOffset = 3;   // read after 0x00 0x00: the card is silent

// Frame clocking: 0x80 is the clock, 0x40 the inverted data line.
constexpr std::uint8_t kFrameStart[] = {0x40, 0xC0};
constexpr std::uint8_t kFrameOne[] = {0x80, 0x00, 0x80};
constexpr std::uint8_t kFrameZero[] = {0xC0, 0x40, 0xC0};
constexpr std::uint8_t kFrameEnd[] = {0x80, 0xC0, 0x40};
constexpr int kFrameBits = 45;
// The frame is the top 45 bits of this value with the word bytes and the stereo bit put in.
constexpr std::uint64_t kFrameTemplate = 0xC480402C10080000ull;
constexpr int kLowByteShift = 64 - 17;  // bits 10..17
constexpr int kHighByteShift = 64 - 26; // bits 19..26
constexpr int kStereoShift = 64 - 33;   // bit 33

// The word counts 5 kHz from F + 10.65 MHz: 19740 at 88.05 MHz. Independent drivers use an
// offset 50 kHz higher; these two constants are the only place it is set.
constexpr double kWordReferenceMHz = 88.05;
constexpr int kWordAtReference = 19740;
constexpr double kWordUnitsPerMHz = 200.0;
constexpr double kTuneStep = 0.005;

// Tuned as this card reports it: both samples read this byte, by the card's stereo setting.
// (Independent drivers also accept 0xCF.)
constexpr std::uint8_t kTunedStereo = 0xEF;
constexpr std::uint8_t kTunedMono = 0xDF;

constexpr int kUnmuteSettleMs = 10;
constexpr int kStatusSettleMs = 10;
constexpr int kStatusSampleGapMs = 1;

constexpr int kFullLevel = 15;

// The card's level byte 0..15: Volume div VolumeIncrement - 1.
std::uint8_t ZoltrixLevel(const TRadioCard& card) {
    if (card.VolumeIncrement <= 0) {
        return kFullLevel; // the volume is set nowhere: the card plays at full volume
    }
    const long long level = card.Volume() / card.VolumeIncrement - 1LL;
    return static_cast<std::uint8_t>(std::clamp<long long>(level, 0, kFullLevel));
}

// Level 0 is the card's quietest audible level: a volume below the first step on the card's
// own volume has no level and is played as silence, with the mute sequence.
bool SilentVolume(const TRadioCard& card) {
    return card.VolumeLine() == vlNative && card.VolumeIncrement > 0 &&
           card.Volume() / card.VolumeIncrement < 1;
}

void Touch(TRadioCard& card, std::uint16_t offset) {
    (void)card.PortInByte(offset);
}

void MuteSequence(TRadioCard& card) {
    card.PortOutByte(kZero);
    card.PortOutByte(kZero);
    Touch(card, kMuteOffset);
}

void SendLevel(TRadioCard& card) {
    if (SilentVolume(card)) {
        MuteSequence(card);
        return;
    }
    card.PortOutByte(ZoltrixLevel(card));
    Touch(card, kSetOffset);
}

void LevelAndPlay(TRadioCard& card) {
    if (SilentVolume(card)) {
        MuteSequence(card);
        return;
    }
    card.PortOutByte(ZoltrixLevel(card));
    Touch(card, kUnmuteOffset);
}

void Open(TRadioCard& card) {
    card.Muted = card.OpenMuted;
    if (card.Muted || SilentVolume(card)) {
        MuteSequence(card);
    } else {
        card.PortOutByte(kZero);
        Touch(card, kUnmuteOffset);
    }
}

void Close(TRadioCard& card) {
    MuteSequence(card);
    card.CloseTail();
}

void Mute(TRadioCard& card) {
    MuteSequence(card);
    card.Muted = true;
}

void Unmute(TRadioCard& card) {
    card.OpenMuted = false;
    if (card.Volume() == 0) {
        return;
    }
    card.StoreVolume(card.Quantise(card.Volume()));
    card.PortOutByte(kZero);
    LevelAndPlay(card);
    card.Muted = card.Volume() == 0;
}

void SetVolume(TRadioCard& card, int v) {
    card.StoreVolume(card.Quantise(v));
    if (card.Volume() == 0) {
        MuteSequence(card);
    } else {
        if (card.Muted) {
            card.PortOutByte(kZero);
            card.Wait(kUnmuteSettleMs);
            Touch(card, kUnmuteOffset);
        }
        SendLevel(card);
    }
    card.OpenMuted = false;
    card.Muted = card.Volume() == 0;
}

void VolumeUp(TRadioCard& card) {
    if (StepVolumeUp(card)) {
        SendLevel(card);
        card.Muted = false;
    }
}

void VolumeDown(TRadioCard& card) {
    if (card.Volume() <= 0) {
        return;
    }
    card.Muted = true;
    card.OpenMuted = false;
    if (StepVolumeDown(card)) {
        if (card.Volume() == 0) {
            MuteSequence(card);
        } else {
            SendLevel(card);
        }
    }
    card.Muted = card.Volume() == 0;
}

void ZeroVolume(TRadioCard& card) {
    card.SetVolume(0);
}

std::uint64_t Frame(double f, bool stereo) {
    const auto word = static_cast<std::uint16_t>(
        static_cast<int>(RoundHalfEven((f - kWordReferenceMHz) * kWordUnitsPerMHz)) +
        kWordAtReference);
    std::uint64_t frame = kFrameTemplate;
    frame |= static_cast<std::uint64_t>(word & 0xFFu) << kLowByteShift;
    frame |= static_cast<std::uint64_t>(word >> 8) << kHighByteShift;
    frame |= static_cast<std::uint64_t>(stereo ? 1 : 0) << kStereoShift;
    return frame;
}

double Tune(TRadioCard& card, bool stereo, tBand, double f) {
    f = SnapFrequency(f, kTuneStep, card.FMMin(), card.FMMax());
    const std::uint64_t frame = Frame(f, stereo);
    MuteSequence(card);
    PortIo& io = card.Io();
    const std::uint16_t port = card.PortAddress();
    for (std::uint8_t v : kFrameStart) {
        io.Out(port, v);
    }
    for (int i = 0; i < kFrameBits; ++i) {
        const bool one = (frame >> (63 - i)) & 1u;
        for (std::uint8_t v : one ? kFrameOne : kFrameZero) {
            io.Out(port, v);
        }
    }
    for (std::uint8_t v : kFrameEnd) {
        io.Out(port, v);
    }
    if (!card.Muted) {
        LevelAndPlay(card);
    }
    return f;
}

std::uint8_t TuneStatus(TRadioCard& card) {
    card.PortOutByte(kZero);
    card.PortOutByte(card.Muted || SilentVolume(card) ? kZero : ZoltrixLevel(card));
    card.Wait(kStatusSettleMs);
    const std::uint8_t a = card.PortInByte();
    card.Wait(kStatusSampleGapMs);
    const std::uint8_t b = card.PortInByte();
    if (card.Muted) {
        MuteSequence(card);
    } else {
        LevelAndPlay(card);
    }
    const std::uint8_t tuned = card.Stereo() ? kTunedStereo : kTunedMono;
    return (a == tuned && b == tuned) ? 1 : 0;
}

} // namespace

const CardProtocol& ZoltrixProtocol() {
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
