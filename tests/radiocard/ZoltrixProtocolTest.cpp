/*
 * Checks the bytes the Zoltrix model writes to and reads from its I/O ports, against an emulated
 * card that records each port operation and decodes what it receives. ZoltrixRig opens a card on
 * FM at a given volume and clears the trace, so each expectation covers only the operation under
 * test. MuteSequence, Frame and Bits build the expected traces; a tune writes the mute sequence,
 * then the tuning frame, then the volume level and a read. Each test also requires the emulator's
 * errors count to stay at zero.
 */
#include "radiocard/RadioCard.h"
#include "support/EmulatedRig.h"

#include <gtest/gtest.h>

#include <limits>

using namespace veltora;
using namespace veltora::test;

namespace {

// Base port of the card; the traces also touch P + 2 and P + 3.
constexpr std::uint16_t P = 0x30C;

// An open Zoltrix card on FM at 87.0 MHz, unmuted, at the given volume, trace cleared.
struct ZoltrixRig : EmulatedRig {
    explicit ZoltrixRig(int volume = 128)
        : EmulatedRig(mZoltrix) {
        card = OpenCard();
        card->SetBand(bFM);
        card->SetVolume(volume);
        Clear();
    }
    std::unique_ptr<TRadioCard> card;
};

std::vector<PortOp> MuteSequence() {
    // Two zero writes, then a read of P + 3. Muting in close, at volume 0, after a muted status
    // query and at the end of a tune at volume 0 all take this form.
    return {Out(P, 0x00), Out(P, 0x00), In(P + 3)};
}

std::vector<PortOp> operator+(std::vector<PortOp> a, const std::vector<PortOp>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<PortOp> Frame(const std::vector<int>& bits) {
    // A frame opens with 0x40 then 0xC0 and closes with 0x80, 0xC0, 0x40.
    std::vector<PortOp> ops{Out(P, 0x40), Out(P, 0xC0)};
    for (int b : bits) {
        // Each bit is three writes: a 1 is 0x80, 0x00, 0x80 and a 0 is 0xC0, 0x40, 0xC0.
        for (int v : b ? std::vector<int>{0x80, 0x00, 0x80} : std::vector<int>{0xC0, 0x40, 0xC0}) {
            ops.push_back(Out(P, static_cast<std::uint8_t>(v)));
        }
    }
    return ops + std::vector<PortOp>{Out(P, 0x80), Out(P, 0xC0), Out(P, 0x40)};
}

// Flattens the groups into one list; the grouping only keeps the expected frames readable.
std::vector<int> Bits(std::initializer_list<std::initializer_list<int>> groups) {
    std::vector<int> bits;
    for (const auto& g : groups) {
        bits.insert(bits.end(), g.begin(), g.end());
    }
    return bits;
}

} // namespace

TEST(ZoltrixProtocol, TuningFramesOfTheBandEdges) {
    // The word is 200 × MHz + 2130, so 87.5 gives 19630 and 87.0 gives 19530. The 45 bits carry it
    // as the low byte in the second group and the high byte in the fourth, most significant bit
    // first: 19630 is 0x4CAE, giving 10101110 and 01001100. The lone bit after the six-bit group
    // is 1 only when stereo is requested.
    struct Case {
        double mhz;
        bool stereo;
        unsigned word;
        std::vector<int> bits;
    } cases[] = {
        {87.5, true, 19630,
         Bits({{1, 1, 0, 0, 0, 1, 0, 0, 1},
               {1, 0, 1, 0, 1, 1, 1, 0},
               {1},
               {0, 1, 0, 0, 1, 1, 0, 0},
               {1, 0, 1, 1, 0, 0},
               {1},
               {0, 0, 1},
               {0, 0, 0, 0, 0, 0, 0, 0},
               {1}})},
        {87.0, false, 19530,
         Bits({{1, 1, 0, 0, 0, 1, 0, 0, 1},
               {0, 1, 0, 0, 1, 0, 1, 0},
               {1},
               {0, 1, 0, 0, 1, 1, 0, 0},
               {1, 0, 1, 1, 0, 0},
               {0},
               {0, 0, 1},
               {0, 0, 0, 0, 0, 0, 0, 0},
               {1}})},
    };
    for (const Case& c : cases) {
        ZoltrixRig rig;
        rig.card->Tune(c.stereo, bFM, c.mhz);
        // After the frame the card writes level 7 (volume 128) and reads P + 2; the mute sequence
        // comes before the frame.
        EXPECT_EQ(rig.ports.Trace(),
                  (MuteSequence() + Frame(c.bits) + std::vector<PortOp>{Out(P, 7), In(P + 2)}))
            << c.mhz;
        EXPECT_EQ(rig.zoltrix.wordValue, c.word);
        EXPECT_NEAR(rig.zoltrix.tunedMHz, c.mhz, 1e-9);
        EXPECT_EQ(rig.zoltrix.stereoWanted, c.stereo);
        EXPECT_FALSE(rig.zoltrix.muted);
        EXPECT_EQ(rig.zoltrix.level, 7);
        EXPECT_EQ(rig.zoltrix.errors, 0);
    }
}

TEST(ZoltrixProtocol, SnapsOntoThe5kHzGrid) {
    // Requests snap to the nearest 5 kHz and are clamped to 108.0: 87.503 becomes 87.505 with word
    // 19631, and 200.0 gives 108.0's word 23730.
    struct Case {
        double request, tuned;
        unsigned word;
    } cases[] = {{108.0, 108.0, 23730},
                 {87.503, 87.505, 19631},
                 {200.0, 108.0, 23730},
                 {88.05, 88.05, 19740}};
    for (const Case& c : cases) {
        ZoltrixRig rig;
        rig.card->Tune(false, bFM, c.request);
        EXPECT_NEAR(rig.card->Frequency(), c.tuned, 1e-9) << c.request;
        EXPECT_EQ(rig.zoltrix.wordValue, c.word) << c.request;
        EXPECT_NEAR(rig.zoltrix.tunedMHz, c.tuned, 1e-9);
    }
}

TEST(ZoltrixProtocol, AMutedTuneLeavesTheCardMuted) {
    ZoltrixRig rig;
    rig.card->Mute();
    rig.Clear();
    rig.card->Tune(true, bFM, 99.1);
    const auto trace = rig.ports.Trace();
    ASSERT_GE(trace.size(), 3u);
    // A muted card's tune ends with the frame's closing writes and no level write or read, so the
    // card stays muted.
    EXPECT_EQ(std::vector<PortOp>(trace.end() - 3, trace.end()),
              (std::vector<PortOp>{Out(P, 0x80), Out(P, 0xC0), Out(P, 0x40)}));
    EXPECT_TRUE(rig.zoltrix.muted);
    EXPECT_TRUE(rig.card->Muted);
    EXPECT_NEAR(rig.zoltrix.tunedMHz, 99.1, 1e-9);
    EXPECT_EQ(rig.zoltrix.errors, 0);
}

TEST(ZoltrixProtocol, StatusComparesBothSamplesWithTheStereoSetting) {
    // Status is 1 only on a station, and only when the card's reply, which follows the tune's
    // stereo choice, matches the stereo property. Tuning 98.5 in mono with the property on
    // therefore gives 0.
    struct Case {
        double mhz;
        bool tuneStereo, property;
        int status;
    } cases[] = {
        {98.5, true, true, 1},
        {98.5, false, false, 1},
        {98.5, false, true, 0}, // the card answers for mono while stereo is expected
        {95.0, true, true, 0},
    };
    for (const Case& c : cases) {
        ZoltrixRig rig;
        rig.zoltrix.stations = {{98.5, true}};
        rig.card->SetStereo(c.property);
        rig.card->Tune(c.tuneStereo, bFM, c.mhz);
        rig.Clear();
        EXPECT_EQ(rig.card->TuneStatus(0), c.status) << c.mhz << c.tuneStereo << c.property;
        // The query writes 0x00 and level 7, samples P twice, 10 ms and then 1 ms later, and
        // finally restores level 7 before reading P + 2.
        EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x00), Out(P, 7), Wait(10), In(P),
                                                          Wait(1), In(P), Out(P, 7), In(P + 2)}));
        EXPECT_EQ(rig.zoltrix.errors, 0);
    }
}

TEST(ZoltrixProtocol, StatusOfAMutedCardKeepsItMuted) {
    ZoltrixRig rig;
    rig.zoltrix.stations = {{87.0, false}};
    rig.card->SetStereo(false);
    rig.card->Tune(false, bFM, 87.0);
    rig.card->Mute();
    rig.Clear();
    EXPECT_EQ(rig.card->TuneStatus(0), 1);
    // On a muted card the query writes 0x00 in place of the level, and afterwards the mute
    // sequence is sent again instead of a level.
    EXPECT_EQ(rig.ports.Trace(),
              (std::vector<PortOp>{Out(P, 0x00), Out(P, 0x00), Wait(10), In(P), Wait(1), In(P)}) +
                  MuteSequence());
    EXPECT_TRUE(rig.zoltrix.muted);
    EXPECT_EQ(rig.zoltrix.errors, 0);
}

TEST(ZoltrixProtocol, SetVolumeMutesAtZeroAndUnmutesBeforeTheLevel) {
    ZoltrixRig rig;
    rig.card->SetVolume(0);
    // Volume 0 sends only the mute sequence and sets Muted.
    EXPECT_EQ(rig.ports.Trace(), MuteSequence());
    EXPECT_TRUE(rig.card->Muted);
    EXPECT_TRUE(rig.zoltrix.muted);

    rig.Clear();
    rig.card->SetVolume(128);
    EXPECT_EQ(rig.ports.Trace(),
              (std::vector<PortOp>{Out(P, 0x00), Wait(10), In(P + 2), Out(P, 7), In(P)}));
    EXPECT_FALSE(rig.card->Muted);
    EXPECT_FALSE(rig.zoltrix.muted);
    EXPECT_EQ(rig.zoltrix.level, 7);

    rig.Clear();
    rig.card->SetVolume(256);
    // Already unmuted, 256 sends only level 15 and a read of P.
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 15), In(P)}));
    EXPECT_EQ(rig.zoltrix.errors, 0);
}

TEST(ZoltrixProtocol, VolumeSteps) {
    // The level is volume / 16 − 1: 32 stepped down by 16 is volume 16, which gives level 0.
    ZoltrixRig rig(32);
    rig.card->VolumeDown();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0), In(P)})) << "level 0 at 16";
    EXPECT_EQ(rig.card->Volume(), 16);
    EXPECT_FALSE(rig.card->Muted);

    rig.Clear();
    rig.card->VolumeDown();
    EXPECT_EQ(rig.ports.Trace(), MuteSequence()) << "from 16 the card is muted, not levelled";
    EXPECT_EQ(rig.card->Volume(), 0);
    EXPECT_TRUE(rig.card->Muted);

    rig.Clear();
    rig.card->VolumeDown();
    // Already at volume 0, further steps down send nothing.
    EXPECT_TRUE(rig.ports.Trace().empty());

    rig.card->SetVolume(256);
    rig.Clear();
    rig.card->VolumeUp();
    EXPECT_TRUE(rig.ports.Trace().empty()) << "at the maximum";
    rig.card->SetVolume(240);
    rig.Clear();
    rig.card->VolumeUp();
    // 240 stepped up is 256, which gives level 15.
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 15), In(P)}));
    EXPECT_EQ(rig.card->Volume(), 256);

    rig.card->ZeroVolume();
    EXPECT_EQ(rig.card->Volume(), 0);
    EXPECT_TRUE(rig.zoltrix.muted);
    EXPECT_EQ(rig.zoltrix.errors, 0);
}

TEST(ZoltrixProtocol, UnmuteAtVolumeZeroSendsNothing) {
    ZoltrixRig rig(0);
    // At volume 0 Unmute sends nothing and leaves Muted set, yet it clears OpenMuted.
    rig.card->Unmute();
    EXPECT_TRUE(rig.ports.Trace().empty());
    EXPECT_TRUE(rig.card->Muted) << "left as it was";
    EXPECT_FALSE(rig.card->OpenMuted);

    rig.card->StoreVolume(64);
    rig.card->Unmute();
    // At volume 64, unmuting writes 0x00, then level 64 / 16 − 1 = 3, then reads P + 2.
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x00), Out(P, 3), In(P + 2)}));
    EXPECT_FALSE(rig.card->Muted);
    EXPECT_FALSE(rig.zoltrix.muted);
}

TEST(ZoltrixProtocol, LevelStaysWithinTheCardsRange) {
    constexpr int kIntMin = std::numeric_limits<int>::min();
    // Off the card's own scale the level must still be 0..15: full volume when the volume is set
    // nowhere, and no level beyond 15 on a sound-card line (increment 1).
    struct Case {
        // The level is volume / increment − 1 held within 0..15, and 15 when the increment is 0.
        // Volume 5 at increment 1 gives 4, 8 at increment 16 gives −1 and so 0, 200 at increment 1
        // gives 15, and int's minimum gives 0.
        int increment, volume, level;
    } cases[] = {{0, 0, 15}, {0, 100, 15},  {1, 200, 15},   {1, 5, 4},
                 {16, 8, 0}, {16, 256, 15}, {1, kIntMin, 0}}; // a damaged stored volume
    for (const Case& c : cases) {
        ZoltrixRig rig;
        rig.card->VolumeIncrement = c.increment;
        rig.card->StoreVolume(c.volume);
        rig.card->Tune(false, bFM, 90.0);
        const auto trace = rig.ports.Trace();
        ASSERT_GE(trace.size(), 2u);
        // The level is a tune's second-to-last operation, just before the final read.
        EXPECT_EQ(trace[trace.size() - 2], Out(P, static_cast<std::uint8_t>(c.level)))
            << c.increment << " " << c.volume;
        EXPECT_EQ(rig.zoltrix.errors, 0);
    }
}

TEST(ZoltrixProtocol, OpenAndClose) {
    ZoltrixRig rig;
    rig.card->Close();
    // Closing an open card mutes it.
    EXPECT_EQ(rig.ports.Trace(), MuteSequence());
    rig.Clear();
    rig.card->Open();
    // Opening unmuted writes 0x00 and reads P + 2, the same unmute step the volume routines use.
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x00), In(P + 2)}));
    EXPECT_FALSE(rig.zoltrix.muted);
    rig.Clear();
    rig.card->Close();
    rig.card->SetMutedStartup(true);
    rig.card->Open();
    // With muted startup, both the close and the open send the mute sequence.
    EXPECT_EQ(rig.ports.Trace(), MuteSequence() + MuteSequence());
    EXPECT_TRUE(rig.card->Muted);
}

TEST(ZoltrixProtocol, VolumeZeroIsSilentAlsoWhenNotMuted) {
    // Level 0 is the card's quietest audible level, not silence.
    EmulatedRig rig(mZoltrix);
    // MakeCard without OpenCard or SetVolume leaves the volume at 0.
    auto card = rig.MakeCard(); // volume 0, not muted
    card->Open();
    EXPECT_FALSE(card->Muted);
    EXPECT_TRUE(rig.zoltrix.muted) << "opened at volume 0";
    // Opening at volume 0 mutes the emulated card while the card's Muted stays false.
    EXPECT_EQ(rig.ports.Trace(), MuteSequence());

    rig.Clear();
    card->Tune(false, bFM, 90.0);
    EXPECT_TRUE(rig.zoltrix.muted) << "after a tune";
    // One frame arrived, so the tune did go out; its trace still ends with the mute sequence.
    EXPECT_EQ(rig.zoltrix.frames, 1);
    const auto tune = rig.ports.Trace();
    EXPECT_EQ(std::vector<PortOp>(tune.end() - 3, tune.end()), MuteSequence());

    rig.Clear();
    card->TuneStatus(0);
    EXPECT_TRUE(rig.zoltrix.muted) << "after a status query";
    // Index 1 is where an audible card's query writes its level (7 at volume 128); at volume 0 it
    // is 0x00.
    EXPECT_EQ(rig.ports.Trace().at(1), Out(P, 0x00)) << "no level during the query";
    EXPECT_EQ(rig.zoltrix.level, -1) << "no level was ever written";
    EXPECT_EQ(rig.zoltrix.errors, 0);

    // The first step plays at level 0.
    card->VolumeUp();
    card->Tune(false, bFM, 91.0);
    EXPECT_FALSE(rig.zoltrix.muted);
    EXPECT_EQ(rig.zoltrix.level, 0);
}
