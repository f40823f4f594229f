// Aztech "FM radio card": one I/O port whose every byte carries the card's volume code; the
// tuned and stereo state is read from the eight ports of its block.
#include "platform/PortIo.h"
#include "radiocard/CardProtocol.h"
#include "radiocard/RadioCard.h"

namespace veltora {

namespace {

constexpr std::uint8_t kSilent = 0x00; // volume code 0 on both writes: muted
// A frame bit is two writes: the data with the strobe low, then high.
constexpr std::uint8_t kFrameData = 0x02; // marks a frame write
constexpr std::uint8_t kStrobe = 0x40;
constexpr std::uint8_t kBitOne = 0x80;
constexpr std::uint8_t kLatch = 0xC0; // ends a frame; carries the code when playing

constexpr int kLatchDelayMs = 10;
constexpr int kStatusSettleMs = 1;

constexpr double kTuneStep = 0.025;
constexpr std::int64_t kIntermediateHz = 10'700'000; // the word holds F + 10.7 MHz
constexpr std::int64_t kWordUnitHz = 25'000;
constexpr int kWordBits = 14;
// After the word: three 0 bits, the stereo bit, then the fixed tail 1,0,0,1,0,1.
constexpr std::uint8_t kTailBits[] = {1, 0, 0, 1, 0, 1};

// The tuned state as this card reports it; independent drivers read these bits the other way
// round, so they stay in this one place.
constexpr std::uint8_t kStatusStereo = 0xFC;
constexpr std::uint8_t kStatusMono = 0xFD;
constexpr int kStatusRounds = 10240;

constexpr int kFullCode = 5; // the card's full volume

// The volume code of v on the 0..256 scale: four levels, 0, 1, 4 and 5.
int AztechVolumeCode(const TRadioCard& card, int v) {
    if (card.VolumeIncrement <= 0) {
        return kFullCode; // the volume is set nowhere: the card plays at full volume
    }
    const auto k = static_cast<long>(RoundHalfEven(static_cast<double>(v) / card.VolumeIncrement));
    switch (k) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 4;
    default:
        return kFullCode;
    }
}

std::uint8_t Code(const TRadioCard& card) {
    return static_cast<std::uint8_t>(AztechVolumeCode(card, card.Volume()));
}

void Twice(TRadioCard& card, std::uint8_t v) {
    card.PortOutByte(v);
    card.PortOutByte(v);
}

void Open(TRadioCard& card) {
    card.Muted = card.OpenMuted;
    Twice(card, card.Muted ? kSilent : Code(card));
}

void Close(TRadioCard& card) {
    Twice(card, kSilent);
    card.CloseTail();
}

void Mute(TRadioCard& card) {
    Twice(card, kSilent);
    card.Muted = true;
}

void Unmute(TRadioCard& card) {
    Twice(card, Code(card));
    card.Muted = card.Volume() == 0;
    card.OpenMuted = false;
}

void SetVolume(TRadioCard& card, int v) {
    const int old = card.Volume();
    card.StoreVolume(card.Quantise(v));
    card.OpenMuted = false;
    // Only a change sent to the card unmutes it; at volume 0 it is silent all the same.
    if (card.Volume() != old) {
        Twice(card, Code(card));
        card.Muted = card.Volume() == 0;
    } else if (card.Volume() == 0) {
        card.Muted = true;
    }
}

void VolumeUp(TRadioCard& card) {
    card.OpenMuted = false;
    // At the maximum nothing is sent: a muted card stays muted.
    if (StepVolumeUp(card)) {
        Twice(card, Code(card));
        card.Muted = false;
    }
}

void VolumeDown(TRadioCard& card) {
    card.Muted = true;
    card.OpenMuted = false;
    if (StepVolumeDown(card)) {
        Twice(card, Code(card));
        card.Muted = card.Volume() == 0;
    }
}

void ZeroVolume(TRadioCard& card) {
    card.SetVolume(0);
}

double Tune(TRadioCard& card, bool stereo, tBand, double f) {
    f = SnapFrequency(f, kTuneStep, card.FMMin(), card.FMMax());
    const auto hz = static_cast<std::int64_t>(RoundHalfEven(f * 1e6));
    const auto word = static_cast<std::uint32_t>((hz + kIntermediateHz) / kWordUnitHz);

    std::uint8_t bits[24] = {};
    for (int i = 0; i < kWordBits; ++i) {
        bits[i] = (word >> i) & 1u;
    }
    bits[17] = stereo ? 1 : 0; // bits 14..16 stay 0
    for (int i = 0; i < 6; ++i) {
        bits[18 + i] = kTailBits[i];
    }

    const std::uint8_t c = Code(card);
    PortIo& io = card.Io();
    const std::uint16_t port = card.PortAddress();
    for (std::uint8_t bit : bits) {
        const std::uint8_t v = static_cast<std::uint8_t>(c + kFrameData + (bit ? kBitOne : 0));
        io.Out(port, v);
        io.Out(port, static_cast<std::uint8_t>(v + kStrobe));
    }
    card.Wait(kLatchDelayMs);
    card.PortOutByte(card.Muted ? kLatch : static_cast<std::uint8_t>(kLatch + c));
    return f;
}

// 81 920 reads on the ISA bus: keep the loop free of anything but the reads and compares.
std::uint8_t TuneStatus(TRadioCard& card) {
    card.Wait(kStatusSettleMs);
    PortIo& io = card.Io();
    const std::uint16_t base = card.PortAddress();
    const int statusPorts = card.Cap.PortWindow; // the block of eight
    std::uint8_t first = 0;
    for (int round = 0; round < kStatusRounds; ++round) {
        first = io.In(base);
        if (first != kStatusStereo && first != kStatusMono) {
            return 0;
        }
        for (int k = 1; k < statusPorts; ++k) {
            if (io.In(static_cast<std::uint16_t>(base + k)) != first) {
                return 0;
            }
        }
    }
    return first == kStatusStereo ? 2 : 3;
}

} // namespace

const CardProtocol& AztechProtocol() {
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
