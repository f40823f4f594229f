/*
 * Drives an Aztech radio card through an emulated rig and checks the exact port writes and reads
 * it makes, along with what the emulated card decoded from them. AztechRig opens the card, sets FM
 * and a volume, then clears the trace, so each test sees only the operations its own calls cause.
 * Frame builds the expected write pairs for a run of tuning bits. The tests cover the tuning frame
 * and its frequency word, the volume code sent on each step change, mute and unmute, the stereo
 * status sampling over eight ports, and the second port address.
 */
#include "radiocard/RadioCard.h"
#include "support/EmulatedRig.h"

#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Base port of the first Aztech address; status rounds read P through P + 7.
constexpr std::uint16_t P = 0x350;

// An open Aztech card on FM at 87.0 MHz, unmuted, at the given volume, trace cleared.
struct AztechRig : EmulatedRig {
    // The default volume 252 is three steps of 84 and gives volume code 5; port 1 selects the
    // first address, 0x350.
    explicit AztechRig(int volume = 252, int port = 1)
        : EmulatedRig(mAztech, port) {
        card = OpenCard();
        card->SetBand(bFM);
        card->SetVolume(volume);
        // Clearing here keeps the open, band and volume writes out of every test's expected trace.
        Clear();
    }
    std::unique_ptr<TRadioCard> card;
};

// Each bit becomes two writes to P: code plus 0x02, or plus 0x82 for a one, then that byte plus
// 0x40. With code 5 a zero bit gives 0x07 then 0x47, and a one bit gives 0x87 then 0xC7.
std::vector<PortOp> Frame(int code, std::initializer_list<int> bits) {
    std::vector<PortOp> ops;
    for (int b : bits) {
        const int first = code + (b ? 0x82 : 0x02);
        ops.push_back(Out(P, static_cast<std::uint8_t>(first)));
        ops.push_back(Out(P, static_cast<std::uint8_t>(first + 0x40)));
    }
    return ops;
}

} // namespace

TEST(AztechProtocol, Tunes875MHzInStereoWithTheVolumeCodeInEveryByte) {
    AztechRig rig;
    rig.card->Tune(true, bFM, 87.5);
    // Among the first fourteen bits, bits 3, 4, 6 and 8 to 11 are set: 8 + 16 + 64 + 256 + 512 +
    // 1024 + 2048 = 3928. The ten bits after them belong to the same frame.
    auto expected = Frame(5, {0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, // 3928, from bit 0
                              0, 0, 0, 1, 1, 0, 0, 1, 0, 1});
    EXPECT_EQ(expected[0], Out(P, 0x07));
    EXPECT_EQ(expected[1], Out(P, 0x47));
    // Entries 6 and 7 are the pair for bit 3, the first one bit.
    EXPECT_EQ(expected[6], Out(P, 0x87));
    EXPECT_EQ(expected[7], Out(P, 0xC7));
    // The frame ends with a wait of 10 and one byte of 0xC0 plus the volume code, which is 0xC5
    // for code 5.
    expected.push_back(Wait(10));
    expected.push_back(Out(P, 0xC5));
    EXPECT_EQ(rig.ports.Trace(), expected);

    EXPECT_EQ(rig.aztech.wordValue, 3928u);
    EXPECT_NEAR(rig.aztech.tunedMHz, 87.5, 1e-9);
    EXPECT_TRUE(rig.aztech.stereoWanted);
    EXPECT_EQ(rig.aztech.frameCode, 5);
    EXPECT_EQ(rig.aztech.code, 5);
    EXPECT_FALSE(rig.aztech.muted);
    EXPECT_DOUBLE_EQ(rig.card->Frequency(), 87.5);
    EXPECT_EQ(rig.aztech.errors, 0);
}

// The word grows by one per 0.025 MHz from 3908 at 87.0 MHz, so 87.5 gives 3928 and 100.0 gives
// 3908 + 13 × 40 = 4428. 100.01 snaps down to 100.0, and 130.0 clamps to 108.0, which gives 4748.
TEST(AztechProtocol, WordAndStereoBitAcrossTheBand) {
    struct Case {
        double request, tuned;
        unsigned word;
        bool stereo;
    } cases[] = {{87.0, 87.0, 3908, false},
                 {108.0, 108.0, 4748, true},
                 {100.01, 100.0, 4428, true},
                 {130.0, 108.0, 4748, false}};
    for (const Case& c : cases) {
        // Volume 168 is two steps, so the frame code is 4 in every case.
        AztechRig rig(168);
        rig.card->Tune(c.stereo, bFM, c.request);
        EXPECT_NEAR(rig.card->Frequency(), c.tuned, 1e-9);
        EXPECT_EQ(rig.aztech.wordValue, c.word) << c.request;
        EXPECT_EQ(rig.aztech.stereoWanted, c.stereo);
        EXPECT_EQ(rig.aztech.frameCode, 4);
        EXPECT_EQ(rig.aztech.errors, 0);
    }
}

// Tuning while muted ends on 0xC0, code 0, whatever volume was stored.
TEST(AztechProtocol, AMutedTuneEndsSilent) {
    for (int volume : {0, 84, 252}) {
        AztechRig rig(volume);
        rig.card->Mute();
        rig.Clear();
        rig.card->Tune(false, bFM, 99.0);
        const auto trace = rig.ports.Trace();
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), Out(P, 0xC0)) << volume;
        EXPECT_TRUE(rig.aztech.muted);
        EXPECT_TRUE(rig.card->Muted);
        EXPECT_NEAR(rig.aztech.tunedMHz, 99.0, 1e-9);
    }
}

// Requests round to the nearest multiple of 84, at most 252. 130 / 84 = 1.55 gives 168 (code 4),
// 100 gives 84 (code 1), and 256 gives 252. 90 also rounds to 84, the step already held, so
// nothing is written.
TEST(AztechProtocol, SetVolumeSendsTheCodeTwiceWhenTheStepChanges) {
    struct Step {
        int request, volume;
        std::vector<PortOp> ops;
    } steps[] = {
        {130, 168, {Out(P, 0x04), Out(P, 0x04)}},
        {100, 84, {Out(P, 0x01), Out(P, 0x01)}},
        {90, 84, {}},
        {256, 252, {Out(P, 0x05), Out(P, 0x05)}},
        {0, 0, {Out(P, 0x00), Out(P, 0x00)}},
    };
    // Steps run in order on one rig, so each expectation depends on the volume the previous step
    // left.
    AztechRig rig(0);
    for (const Step& s : steps) {
        rig.Clear();
        rig.card->SetVolume(s.request);
        EXPECT_EQ(rig.card->Volume(), s.volume) << s.request;
        EXPECT_EQ(rig.ports.Trace(), s.ops) << s.request;
        // A volume of 0 reads as muted, and any other volume as unmuted.
        EXPECT_EQ(rig.card->Muted, s.volume == 0);
    }
    EXPECT_TRUE(rig.aztech.muted);
}

TEST(AztechProtocol, VolumeStepsStayWithinTheRange) {
    AztechRig rig(252);
    // A step that would pass 256 is refused without writing anything.
    rig.card->VolumeUp();
    EXPECT_EQ(rig.card->Volume(), 252) << "252 + 84 would pass the maximum 256";
    EXPECT_TRUE(rig.ports.Trace().empty());
    EXPECT_FALSE(rig.card->Muted);

    // Each step down goes 252 to 168, then 84, then 0; reaching 0 mutes the card.
    rig.card->VolumeDown();
    EXPECT_EQ(rig.card->Volume(), 168);
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x04), Out(P, 0x04)}));
    rig.card->VolumeDown();
    rig.card->VolumeDown();
    EXPECT_EQ(rig.card->Volume(), 0);
    EXPECT_TRUE(rig.card->Muted);
    EXPECT_TRUE(rig.aztech.muted);

    rig.Clear();
    rig.card->VolumeUp();
    EXPECT_EQ(rig.card->Volume(), 84);
    EXPECT_EQ(rig.aztech.code, 1);
    EXPECT_FALSE(rig.card->Muted);

    rig.card->ZeroVolume();
    EXPECT_EQ(rig.card->Volume(), 0);
    EXPECT_TRUE(rig.aztech.muted);
}

// 5 minus the 84 step would go negative, so the step lands on 0 and sends code 0.
TEST(AztechProtocol, AStepDownFromAnOffGridVolumeStopsAtZero) {
    AztechRig rig(0);
    rig.card->StoreVolume(5); // stored without checks
    rig.card->VolumeDown();
    EXPECT_EQ(rig.card->Volume(), 0);
    EXPECT_TRUE(rig.card->Muted);
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x00), Out(P, 0x00)}));
}

TEST(AztechProtocol, VolumeCodeOffTheCardsOwnScale) {
    // Unmuting sends the code of the present volume; on a sound-card line (increment 1) every
    // volume from 3 up is the full code, and with no volume line the card plays at full volume.
    struct Case {
        int increment, volume, code;
    } cases[] = {{1, 0, 0},   {1, 1, 1}, {1, 2, 4},   {1, 3, 5},
                 {1, 200, 5}, {0, 0, 5}, {0, 100, 5}, {84, 336, 5}};
    // On increment 1 the codes run 0, 1, 4, then 5 from volume 3 up. Increment 0 gives 5 for both
    // tested volumes, and so does 336 on the 84 scale, past its 252 top.
    for (const Case& c : cases) {
        AztechRig rig(0);
        rig.card->VolumeIncrement = c.increment;
        rig.card->StoreVolume(c.volume);
        rig.card->UnmuteCard();
        const auto code = static_cast<std::uint8_t>(c.code);
        EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, code), Out(P, code)}))
            << c.increment << " " << c.volume;
    }
}

// A station tuned with stereo wanted reports 2. A stereo request on a mono station, or a mono
// request on a stereo one, reports 3, and tuning off every station reports 0.
TEST(AztechProtocol, StatusReadsAllEightPortsInEveryRound) {
    AztechRig rig;
    rig.aztech.stations = {{98.5, true}, {101.1, false}};
    struct Case {
        double mhz;
        bool stereo;
        int status;
    } cases[] = {{98.5, true, 2}, {98.5, false, 3}, {101.1, true, 3}, {95.0, true, 0}};
    for (const Case& c : cases) {
        rig.card->Tune(c.stereo, bFM, c.mhz);
        rig.Clear();
        // Reset so that only the status reads are counted.
        rig.aztech.reads = 0;
        EXPECT_EQ(rig.card->TuneStatus(0), c.status) << c.mhz << " " << c.stereo;
        const auto trace = rig.ports.Trace();
        const std::size_t firstRound = c.status ? 9 : 2; // a failing byte ends the sampling
        ASSERT_GE(trace.size(), firstRound);
        EXPECT_EQ(trace[0], Wait(1));
        for (std::size_t k = 1; k < firstRound; ++k) {
            EXPECT_EQ(trace[k], In(static_cast<std::uint16_t>(P + k - 1)));
        }
        // A tuned status takes 81920 reads, which is 10240 rounds of eight, while a not-tuned
        // first byte stops after one read.
        EXPECT_EQ(rig.aztech.reads, c.status ? 81920 : 1);
    }
}

TEST(AztechProtocol, OneStrayByteMeansNotTuned) {
    const long lastRead = 81920 - 1;
    // 8 × 700 + 5 falls on the sixth port of round 700; lastRead is the final read of the full
    // 81920.
    for (long glitch : {0L, 1L, 7L, 8L * 700 + 5, lastRead}) {
        AztechRig rig;
        rig.aztech.stations = {{98.5, true}};
        rig.card->Tune(true, bFM, 98.5);
        rig.aztech.reads = 0;
        rig.aztech.glitchAtRead = glitch;
        EXPECT_EQ(rig.card->TuneStatus(0), 0) << glitch;
        // Sampling stops right after the stray byte, so the count is one past its index.
        EXPECT_EQ(rig.aztech.reads, glitch + 1);
    }
}

// Only the two bytes that mean tuned count; these four others all read as not tuned.
TEST(AztechProtocol, StatusBytesOtherThanTheTwoAreNotTuned) {
    for (std::uint8_t b : {0xFE, 0xFF, 0x00, 0xEC}) {
        AztechRig rig;
        rig.aztech.notTunedByte = b;
        rig.card->Tune(true, bFM, 98.5);
        EXPECT_EQ(rig.card->TuneStatus(0), 0) << int(b);
    }
}

// Close sends code 0 twice. Open sends the stored volume's code, 4 for 168, and clears the mute.
TEST(AztechProtocol, OpenCloseMuteAndUnmute) {
    AztechRig rig(168);
    rig.card->Close();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x00), Out(P, 0x00)}));
    EXPECT_TRUE(rig.aztech.muted);

    rig.Clear();
    rig.card->Open();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(P, 0x04), Out(P, 0x04)}));
    EXPECT_FALSE(rig.card->Muted);

    rig.Clear();
    rig.card->Mute();
    rig.card->Unmute();
    EXPECT_EQ(rig.ports.Trace(),
              (std::vector<PortOp>{Out(P, 0x00), Out(P, 0x00), Out(P, 0x04), Out(P, 0x04)}));
    EXPECT_FALSE(rig.card->Muted);
    EXPECT_EQ(rig.aztech.code, 4);
}

// Port 2 moves every write to 0x358, the second address in the model table.
TEST(AztechProtocol, SecondPortAddress) {
    AztechRig rig(84, 2);
    rig.card->Mute();
    EXPECT_EQ(rig.ports.Trace(), (std::vector<PortOp>{Out(0x358, 0x00), Out(0x358, 0x00)}));
}
