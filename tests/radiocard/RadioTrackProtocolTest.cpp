/*
 * Checks the exact port writes, reads and waits of the RadioTrack protocol against the rig's trace
 * and against an emulated RadioTrack that decodes them. Word builds the expected writes for a
 * tuning word sent bit by bit, four writes per bit, and operator+ joins such runs with the closing
 * writes. RadioTrackRig opens a card on FM at 87.0 MHz and clears the trace, so each test compares
 * only the traffic of the call under test.
 */
#include "radiocard/RadioCard.h"
#include "support/EmulatedRig.h"

#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// The address of port index 1; index 2 is 0x20C, as SecondPortAddress shows.
constexpr std::uint16_t P = 0x30C;

// Expands each bit, in the order given, into the four writes of kOne or kZero to the same port.
std::vector<PortOp> Word(std::uint16_t port, std::initializer_list<int> bits) {
    static constexpr std::uint8_t kZero[] = {0x01, 0x01, 0x03, 0x03};
    static constexpr std::uint8_t kOne[] = {0x05, 0x05, 0x07, 0x07};
    std::vector<PortOp> ops;
    for (int b : bits) {
        for (std::uint8_t v : b ? kOne : kZero) {
            ops.push_back(Out(port, v));
        }
    }
    return ops;
}

// Takes the left run by value and appends the right one, so that expected traces can be written as
// a sum.
std::vector<PortOp> operator+(std::vector<PortOp> a, const std::vector<PortOp>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An open RadioTrack on FM at 87.0 MHz, unmuted, with the trace cleared.
struct RadioTrackRig : EmulatedRig {
    // Opens the card, switches to FM and then clears, so neither the open nor the first tune
    // appears in a test's trace.
    explicit RadioTrackRig(tModel model = mRadioTrack, int port = 1)
        : EmulatedRig(model, port) {
        card = OpenCard();
        card->SetBand(bFM);
        Clear();
    }
    std::unique_ptr<TRadioCard> card;
};

} // namespace

// The 24 bits are 0xA00F58 sent from bit 0 upward: 0x58 gives 0,0,0,1,1,0,1,0, followed by 0x0F
// and then 0xA0. The closing pair is the one Mute and Unmute write, ending in 0xD0 when muted and
// 0xD8 otherwise, so a tune keeps the mute state.
TEST(RadioTrackProtocol, Tunes875MHzBitByBitFromBit0) {
    for (bool muted : {false, true}) {
        RadioTrackRig rig;
        if (muted) {
            rig.card->Mute();
            rig.Clear();
        }
        rig.card->Tune(true, bFM, 87.5);
        const auto expected =
            Word(P, {0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1}) +
            std::vector<PortOp>{Out(P, 0x00), Out(P, muted ? 0xD0 : 0xD8)};
        EXPECT_EQ(rig.ports.Trace(), expected);
        EXPECT_EQ(rig.radioTrack.word, 0xA00F58u);
        EXPECT_NEAR(rig.radioTrack.tunedMHz, 87.5, 1e-9);
        EXPECT_DOUBLE_EQ(rig.card->Frequency(), 87.5);
        EXPECT_EQ(rig.radioTrack.muted, muted) << "a muted card stays silent after a tune";
        EXPECT_EQ(rig.radioTrack.errors, 0);
    }
}

TEST(RadioTrackProtocol, SnapsOntoThe25kHzGridOfTheWord) {
    struct Case {
        double request, tuned;
        std::uint32_t word;
    } cases[] = {
        {87.0, 87.0, 0xA00F44},   {108.0, 108.0, 0xA0128C}, {87.51, 87.5, 0xA00F58},
        {120.0, 108.0, 0xA0128C}, {60.0, 87.0, 0xA00F44},   {99.987, 99.975, 0xA0114B},
    };
    for (const Case& c : cases) {
        RadioTrackRig rig;
        rig.card->Tune(false, bFM, c.request);
        EXPECT_NEAR(rig.card->Frequency(), c.tuned, 1e-9) << c.request;
        EXPECT_NEAR(rig.card->LastFM, c.tuned, 1e-9);
        EXPECT_EQ(rig.radioTrack.word, c.word) << c.request;
        EXPECT_NEAR(rig.radioTrack.tunedMHz, c.tuned, 1e-9);
    }
}

// RA300 at index 2 uses the same protocol at 0x20C, where a mute is the same two-write pair.
TEST(RadioTrackProtocol, SecondPortAddress) {
    RadioTrackRig rig(mRA300, 2);
    rig.card->Mute();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(0x20C, 0x00), Out(0x20C, 0xD0)}));
    EXPECT_TRUE(rig.radioTrack.muted);
}

// The emulated status answers 2 for a listed stereo station, 3 for a listed station without stereo
// and 0 for an unlisted frequency. The query waits 150 ms before the read and 10 ms after it.
TEST(RadioTrackProtocol, StatusAnswersFromTheStationList) {
    struct Case {
        double mhz;
        int status;
    } cases[] = {{98.5, 2}, {101.1, 3}, {95.0, 0}};
    for (const Case& c : cases) {
        RadioTrackRig rig;
        rig.radioTrack.stations = {{98.5, true}, {101.1, false}};
        rig.card->Tune(false, bFM, c.mhz);
        rig.Clear();
        EXPECT_EQ(rig.card->TuneStatus(0), c.status) << c.mhz;
        EXPECT_EQ(rig.ports.Trace(),
                  (std::vector<PortOp>{Out(P, 0xF8), Out(P, 0x00), Out(P, 0xD8), Wait(150), In(P),
                                       Wait(10), Out(P, 0xE8), Out(P, 0x00), Out(P, 0xD8)}));
        EXPECT_EQ(rig.radioTrack.statusSettleMs, 150);
        EXPECT_EQ(rig.radioTrack.errors, 0);
    }
}

// Of the six writes, the third and the sixth carry 0xD0 instead of 0xD8, so a muted card stays
// muted across the query.
TEST(RadioTrackProtocol, StatusOfAMutedCardKeepsItMuted) {
    RadioTrackRig rig;
    rig.card->Mute();
    rig.Clear();
    rig.card->TuneStatus(0);
    const auto writes = rig.ports.Only(PortOp::kOut);
    ASSERT_EQ(writes.size(), 6u);
    EXPECT_EQ(writes[2], Out(P, 0xD0));
    EXPECT_EQ(writes[5], Out(P, 0xD0));
    EXPECT_TRUE(rig.radioTrack.muted);
}

// Each change is one pulse of 125 ms per step of 16, ended by 0xC8: 0x88 starts it upward and 0x48
// downward. From 0 to 256 is 16 steps, 2000 ms; down to 128 is 8 steps, 1000 ms. A request that
// quantises to the present volume sends nothing.
TEST(RadioTrackProtocol, SetVolumeHoldsOnePulseForTheWholeChange) {
    struct Step {
        int request, volume;
        std::vector<PortOp> ops;
        bool muted;
    };
    // One card, one step after the other.
    const Step steps[] = {
        {256, 256, {Out(P, 0x88), Wait(2000), Out(P, 0xC8)}, false},
        {128, 128, {Out(P, 0x48), Wait(1000), Out(P, 0xC8)}, false},
        {130, 128, {}, false}, // quantises to the present volume: nothing sent
        {0, 0, {Out(P, 0x48), Wait(1000), Out(P, 0xC8)}, true},
        {8, 0, {}, true}, // still 0: nothing sent, still muted
        {24, 32, {Out(P, 0x88), Wait(250), Out(P, 0xC8)}, false},
    };
    RadioTrackRig rig;
    for (const Step& s : steps) {
        rig.Clear();
        rig.card->SetVolume(s.request);
        EXPECT_EQ(rig.card->Volume(), s.volume) << s.request;
        EXPECT_EQ(rig.ports.Trace(), s.ops) << s.request;
        EXPECT_EQ(rig.card->Muted, s.muted) << s.request;
        EXPECT_FALSE(rig.card->OpenMuted);
        EXPECT_EQ(rig.radioTrack.volumeSteps, s.volume / 16) << "the card followed the pulses";
    }
    EXPECT_EQ(rig.radioTrack.errors, 0);
}

TEST(RadioTrackProtocol, AVolumeOffTheGridIsPutOnItBeforeThePulses) {
    // From a stored value the card's steps cannot hold: the open puts it on the 16-step grid,
    // so that every change moves the card as far as the volume says.
    EmulatedRig stored(mRadioTrack);
    // 24 is 1.5 steps of 16 and rounds to the even 2 on Open, so the move to 16 is one 125 ms step
    // down.
    auto card = stored.MakeCard();
    card->StoreVolume(24);
    card->Open();
    EXPECT_EQ(card->Volume(), 32); // 1.5 steps round to the even 2
    stored.Clear();
    card->SetVolume(16);
    EXPECT_EQ(stored.ports.Trace(), (std::vector<PortOp>{Out(P, 0x48), Wait(125), Out(P, 0xC8)}));

    // From another model's grid (Aztech: 84 a step), and beyond the scale.
    EmulatedRig other(mRadioTrack);
    // A volume stored on Aztech's grid is requantised when the model changes: 84 is 5.25 steps of
    // 16, giving 80. The stored 257 is about 16.06 steps and opens as 256, one step above 240.
    auto changed = std::make_unique<TRadioCard>(nullptr, other.Env());
    changed->SetModel(mAztech);
    changed->SetVolumeLine(vlNative);
    changed->StoreVolume(84);
    changed->SetModel(mRadioTrack);
    EXPECT_EQ(changed->Volume(), 80);
    changed->SetPort(1);
    changed->StoreVolume(257); // a mixer line at its full scale reads as 257
    changed->Open();
    EXPECT_EQ(changed->Volume(), 256);
    other.Clear();
    changed->SetVolume(240);
    EXPECT_EQ(other.ports.Trace(), (std::vector<PortOp>{Out(P, 0x48), Wait(125), Out(P, 0xC8)}));
}

// VolumeUp at 256 and VolumeDown at 0 send nothing. Every other step is one 125 ms pulse of 16,
// and reaching 0 counts as muted.
TEST(RadioTrackProtocol, VolumeStepsAtTheEnds) {
    RadioTrackRig rig;
    rig.card->SetVolume(256);
    rig.Clear();
    rig.card->VolumeUp();
    EXPECT_TRUE(rig.ports.Trace().empty()) << "at the maximum";
    EXPECT_FALSE(rig.card->Muted);

    rig.card->VolumeDown();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x48), Wait(125), Out(P, 0xC8)}));
    EXPECT_EQ(rig.card->Volume(), 240);
    EXPECT_FALSE(rig.card->Muted);

    rig.card->SetVolume(16);
    rig.card->VolumeDown();
    EXPECT_EQ(rig.card->Volume(), 0);
    EXPECT_TRUE(rig.card->Muted);
    rig.Clear();
    rig.card->VolumeDown();
    EXPECT_TRUE(rig.ports.Trace().empty()) << "at 0";
    EXPECT_TRUE(rig.card->Muted);

    rig.card->VolumeUp();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x88), Wait(125), Out(P, 0xC8)}));
    EXPECT_EQ(rig.card->Volume(), 16);
    EXPECT_FALSE(rig.card->Muted);
    EXPECT_EQ(rig.radioTrack.volumeSteps, 1);
}

// ZeroVolume pulses down for the full 2000 ms even from 128, which would need only 1000, so the
// card reaches the bottom from any position.
TEST(RadioTrackProtocol, ZeroVolumeIsOneTwoSecondPulse) {
    RadioTrackRig rig;
    rig.card->SetVolume(128);
    rig.Clear();
    rig.card->ZeroVolume();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x48), Wait(2000), Out(P, 0xC8)}));
    EXPECT_EQ(rig.card->Volume(), 0);
    EXPECT_TRUE(rig.card->Muted);
    EXPECT_EQ(rig.radioTrack.volumeSteps, 0);
}

// Close and a start-muted Open both write the mute pair. Unmute writes the unmute pair and clears
// OpenMuted, but at a stored volume of 0 the card still reports Muted.
TEST(RadioTrackProtocol, OpenMuteUnmuteAndClose) {
    RadioTrackRig rig;
    rig.card->Close();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x00), Out(P, 0xD0)}));
    EXPECT_TRUE(rig.card->Muted);

    rig.Clear();
    rig.card->SetMutedStartup(true);
    rig.card->Open();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x00), Out(P, 0xD0)}));
    EXPECT_TRUE(rig.card->Muted);

    rig.Clear();
    rig.card->StoreVolume(64);
    rig.card->Unmute();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x00), Out(P, 0xD8)}));
    EXPECT_FALSE(rig.card->Muted);
    EXPECT_FALSE(rig.card->OpenMuted);
    EXPECT_FALSE(rig.radioTrack.muted);

    rig.card->StoreVolume(0);
    rig.card->Unmute();
    EXPECT_TRUE(rig.card->Muted) << "an unmuted card at volume 0 counts as muted";
}
