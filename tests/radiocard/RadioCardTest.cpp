/*
 * Tests TRadioCard against an emulated rig whose port and sleeper traces record every hardware
 * write, read and wait. The plain tests check the defaults and single rules. The EveryModel suite
 * runs the setting accessors for all eight models without touching hardware. The PortModel suite
 * runs the four port-driven models through open, close, mute, volume and tune, comparing the
 * card's Muted flag with the emulated tuner. LineRig installs an in-memory mixer, so volume and
 * mute live on a sound card's line-in instead of on the card.
 */
#include "radiocard/RadioCard.h"
#include "support/EmulatedRig.h"
#include "support/Fake/InMemoryMixer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

using namespace veltora;
using namespace veltora::test;

namespace {

// One entry per model row in DefaultDevCaps, used by the suite that needs no hardware.
constexpr tModel kAllModels[] = {mRadioTrack, mRA300,    mWizard,  mRadioMan,
                                 mRadionMaru, mRajikoma, mZoltrix, mAztech};
// The port-driven models, whose operations show up in rig.ports.
constexpr tModel kPortModels[] = {mRadioTrack, mRA300, mZoltrix, mAztech};

// Builds the parameter name from the model's display name, keeping only letters and digits,
// because googletest accepts only alphanumeric and underscore characters in parameter names. The
// cast to unsigned char keeps std::isalnum defined for negative char values.
std::string Identifier(const testing::TestParamInfo<tModel>& info) {
    std::string name;
    for (char c : DefaultDevCaps()[info.param].Name.toStdString()) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        }
    }
    return name;
}

} // namespace

// A card built directly, with no model chosen, has empty capabilities and these defaults. LastFM
// and LastAM hold the bottom of each band until a tune replaces them.
TEST(RadioCard, StartsClosedMutedAndEmpty) {
    EmulatedRig rig(mRadioTrack);
    TRadioCard card(nullptr, rig.Env());
    EXPECT_FALSE(card.Active);
    EXPECT_TRUE(card.Muted);
    EXPECT_FALSE(card.OpenMuted);
    EXPECT_EQ(card.Model(), mRadioTrack);
    EXPECT_TRUE(card.Cap.Name.isEmpty());
    EXPECT_EQ(card.Cap.PortCount, 0);
    EXPECT_EQ(card.Port(), 0);
    EXPECT_EQ(card.Frequency(), 0);
    EXPECT_EQ(card.Band(), bAM);
    EXPECT_EQ(card.Volume(), 0);
    EXPECT_EQ(card.VolumeLine(), vlNone);
    EXPECT_EQ(card.VolumeIncrement, 0);
    EXPECT_EQ(card.MaxVolume, 0);
    EXPECT_DOUBLE_EQ(card.LastFM, 87.0);
    EXPECT_DOUBLE_EQ(card.LastAM, 0.531);
    EXPECT_NE(card.SerialPort, nullptr);
    EXPECT_FALSE(card.SoundCardPresent);
    EXPECT_EQ(card.CmdStatus, QByteArray::fromHex("1D230823"));
    EXPECT_EQ(card.CmdUnmute, QByteArray::fromHex("1D230123"));
    EXPECT_EQ(card.CmdMute, QByteArray::fromHex("1D230223"));
    EXPECT_EQ(card.CmdTuneFM, QByteArray::fromHex("1D230523"));
    EXPECT_EQ(card.CmdTuneAM, QByteArray::fromHex("1D230923"));
}

// The environment's wave-out counter is asked exactly once, in the constructor. A count of 2 makes
// SoundCardPresent true.
TEST(RadioCard, CountsTheSoundCardOnce) {
    EmulatedRig rig(mRadioTrack);
    int asked = 0;
    RadioCardEnv env = rig.Env();
    env.waveOutDeviceCount = [&asked] {
        ++asked;
        return 2;
    };
    TRadioCard card(nullptr, env);
    EXPECT_TRUE(card.SoundCardPresent);
    EXPECT_EQ(asked, 1);
}

// On a closed card nothing reaches the ports. Only the band is stored; the frequency and volume
// stay 0 and the card stays muted.
TEST(RadioCard, DoesNothingBeforeOpen) {
    EmulatedRig rig(mRadioTrack);
    auto card = rig.MakeCard();
    card->SetBand(bFM); // the band changes while closed; the tune does not happen
    card->Tune(false, bFM, 99.0);
    VolumeAndMuteOperations(*card);
    EXPECT_EQ(card->TuneStatus(0), 0);
    EXPECT_TRUE(rig.ports.Trace().empty());
    EXPECT_EQ(card->Band(), bFM);
    EXPECT_EQ(card->Frequency(), 0);
    EXPECT_EQ(card->Volume(), 0);
    EXPECT_TRUE(card->Muted);
}

TEST(RadioCard, ErrorsCarryNoText) {
    EXPECT_STREQ(eCantSetup().what(), "");
    EXPECT_STREQ(ePortNotFound().what(), "");
    EXPECT_STREQ(ePortAlreayOpen().what(), "");
}

// ---- every model: write accessors, guards and exceptions

class EveryModel : public testing::TestWithParam<tModel> {
protected:
    // The rig only supplies the environment. The card starts without a model, so each test picks
    // GetParam() itself, and SetPort(0) keeps the hardware out of reach.
    EveryModel()
        : rig(mRadioTrack)
        , card(nullptr, rig.Env()) {}
    EmulatedRig rig;
    TRadioCard card;
};

// SetJapaneseFM(false) comes first so the FM limits start from the 87 to 108 band. Afterwards the
// stereo, Japanese FM and mute-on-exit requests are bounded by the row's flags. MaxVolume is left
// for SetVolumeLine to set.
TEST_P(EveryModel, ChoosingTheModelTakesItsCapabilities) {
    const tModel m = GetParam();
    const tDevCap row = DefaultDevCaps()[m];
    card.SetJapaneseFM(false);
    card.SetModel(m);
    EXPECT_EQ(card.Cap.Name, row.Name);
    EXPECT_EQ(card.Cap.Maker, row.Maker);
    EXPECT_EQ(card.Cap.PortCount, row.PortCount);
    EXPECT_EQ(card.Cap.Ports, row.Ports);
    EXPECT_EQ(card.Cap.HasAM, row.HasAM);
    EXPECT_TRUE(card.Cap.OwnControl);
    EXPECT_EQ(card.VolumeIncrement, row.VolumeStep);
    EXPECT_EQ(card.MaxVolume, 0) << "not touched by the model";
    EXPECT_EQ(card.Stereo(), row.HasStereo);

    card.SetStereo(true);
    EXPECT_EQ(card.Stereo(), row.HasStereo);
    card.SetJapaneseFM(true);
    EXPECT_EQ(card.JapaneseFM(), row.HasJapaneseFM);
    EXPECT_DOUBLE_EQ(card.FMMin(), row.HasJapaneseFM ? 76.0 : 87.0);
    EXPECT_DOUBLE_EQ(card.FMMax(), row.HasJapaneseFM ? 91.0 : 108.0);
    card.SetMuteOnExit(false);
    EXPECT_EQ(card.MuteOnExit(), row.ForceMuteOnExit);
    card.SetMutedStartup(true);
    EXPECT_TRUE(card.MutedStartup());
    EXPECT_TRUE(card.Muted);
    EXPECT_TRUE(card.OpenMuted);

    // Japanese FM survives only a model that has the band.
    card.SetModel(mAztech);
    EXPECT_FALSE(card.JapaneseFM());
}

// While Active, both setters throw eCantSetup and leave the model, port index and capabilities as
// they were. After Close the same call succeeds.
TEST_P(EveryModel, ModelAndPortCannotChangeWhileOpen) {
    card.SetModel(GetParam());
    card.SetPort(0);
    card.Open();
    ASSERT_TRUE(card.Active);
    const tCardCap before = card.Cap;
    EXPECT_THROW(card.SetModel(mAztech), eCantSetup);
    EXPECT_THROW(card.SetPort(1), eCantSetup);
    EXPECT_EQ(card.Model(), GetParam());
    EXPECT_EQ(card.Port(), 0);
    EXPECT_EQ(card.Cap.Name, before.Name);

    card.Close();
    EXPECT_FALSE(card.Active);
    EXPECT_NO_THROW(card.SetModel(mAztech));
    EXPECT_EQ(card.Model(), mAztech);
}

// Index 0 is accepted and means no port, with Cap.Port 0. Indices below 0 or above PortCount throw
// ePortNotFound and keep the previous index, 1.
TEST_P(EveryModel, PortOutsideTheListIsRefused) {
    card.SetModel(GetParam());
    const int count = card.Cap.PortCount;
    card.SetPort(1);
    for (int bad : {-1, count + 1, 1000}) {
        EXPECT_THROW(card.SetPort(bad), ePortNotFound) << bad;
        EXPECT_EQ(card.Port(), 1);
    }
    card.SetPort(0);
    EXPECT_EQ(card.Port(), 0);
    EXPECT_EQ(card.Cap.Port, 0);
}

// The card remembers a port index per model: index 2 on this model survives a switch to another
// model and a SetPort(1) there. Aztech is swapped for RadioTrack so that the other model always
// differs.
TEST_P(EveryModel, ThePortValueIsFoundAgainWhenTheModelReturns) {
    const tModel m = GetParam();
    card.SetModel(m);
    card.SetPort(2);
    const std::uint16_t value = DefaultDevCaps()[m].Ports[2];
    EXPECT_EQ(card.Cap.Port, value);
    EXPECT_EQ(card.GetDevCap(m).Port, value);
    card.SetModel(m == mAztech ? mRadioTrack : mAztech);
    card.SetPort(1);
    card.SetModel(m);
    EXPECT_EQ(card.Port(), 2);
}

// With port 0 these switches run without hardware. A model without AM ignores both the band switch
// and the AM tune, so band, frequency and LastAM stay. A model with AM tunes its LastAM default,
// 0.531, on the switch and reports status 0 on AM.
TEST_P(EveryModel, AMissingBandChangesNothing) {
    card.SetModel(GetParam());
    card.SetPort(0);
    card.Open();
    card.SetBand(bFM);
    const double f = card.Frequency();
    if (!card.Cap.HasAM) {
        card.SetBand(bAM);
        card.Tune(false, bAM, 1.0);
        EXPECT_EQ(card.Band(), bFM);
        EXPECT_EQ(card.Frequency(), f);
        EXPECT_DOUBLE_EQ(card.LastAM, 0.531);
    } else {
        card.SetBand(bAM);
        EXPECT_EQ(card.Band(), bAM);
        EXPECT_DOUBLE_EQ(card.Frequency(), 0.531) << "tunes the last AM frequency";
        EXPECT_EQ(card.TuneStatus(0), 0) << "no status on AM";
    }
}

// vlNative copies the model's VolumeStep into VolumeIncrement and sets MaxVolume to 256 only for a
// nonzero step. The stored 130 is then quantised to that grid, for example to 168 on Aztech's 84
// grid. vlNone clears both, after which SetVolume on an open card leaves the volume as it was.
TEST_P(EveryModel, NativeVolumeLineFollowsTheCardsStep) {
    const tModel m = GetParam();
    card.SetModel(m);
    card.StoreVolume(130);
    card.SetVolumeLine(vlNative);
    const int step = DefaultDevCaps()[m].VolumeStep;
    EXPECT_EQ(card.VolumeIncrement, step);
    EXPECT_EQ(card.MaxVolume, step ? 256 : 0);
    const int quantised = step ? card.Quantise(130) : 130;
    EXPECT_EQ(card.Volume(), quantised);

    card.SetVolumeLine(vlNone);
    EXPECT_EQ(card.VolumeIncrement, 0);
    EXPECT_EQ(card.MaxVolume, 0);
    card.SetPort(0);
    card.Open();
    card.SetVolume(200);
    EXPECT_EQ(card.Volume(), quantised) << "no volume without a line";
}

// Runs EveryModel once per entry in kAllModels, named by Identifier.
INSTANTIATE_TEST_SUITE_P(Models, EveryModel, testing::ValuesIn(kAllModels), Identifier);

// ---- a port-driven model without a port does nothing at all

class PortModel : public testing::TestWithParam<tModel> {};

// Port index 0 gives no address. No port operation and no wait happens, the frequency is stored
// unsnapped instead of on the tuning grid, and the volume stays 0.
TEST_P(PortModel, WithoutAPortNothingReachesTheHardware) {
    EmulatedRig rig(GetParam());
    auto card = rig.MakeCard();
    card->SetPort(0);
    card->Open();
    card->SetBand(bFM);
    card->Tune(true, bFM, 99.013);
    EXPECT_DOUBLE_EQ(card->Frequency(), 99.013) << "the unsnapped frequency is kept";
    EXPECT_DOUBLE_EQ(card->LastFM, 99.013);
    VolumeAndMuteOperations(*card);
    card->UnmuteCard();
    EXPECT_EQ(card->TuneStatus(0), 0);
    card->Close();
    EXPECT_TRUE(rig.ports.Trace().empty());
    EXPECT_TRUE(rig.sleeper.waits.empty());
    EXPECT_EQ(card->Volume(), 0);
}

TEST_P(PortModel, APortIndexLeftFromASerialRadioIsNoPort) {
    // COM5 has no counterpart among two I/O addresses: the index stays, but nothing may be
    // written to I/O address 0.
    EmulatedRig rig(GetParam());
    // Wizard accepts index 5. The port model keeps that index but, having no fifth address,
    // resolves it to PortAddress 0, and every later operation skips the hardware.
    TRadioCard card(nullptr, rig.Env());
    card.SetModel(mWizard);
    card.SetPort(5);
    card.SetModel(GetParam());
    EXPECT_EQ(card.Port(), 5);
    EXPECT_EQ(card.PortAddress(), 0);
    card.Open();
    card.SetBand(bFM);
    card.SetFrequency(99.0);
    EXPECT_EQ(card.TuneStatus(0), 0);
    card.Close();
    EXPECT_TRUE(rig.ports.Trace().empty());
}

// rig.Clear() empties the trace before the card leaves scope. The trace is still empty afterwards,
// so destroying the card writes nothing and the radio keeps playing.
TEST_P(PortModel, DestroyingAnOpenCardLeavesTheRadioPlaying) {
    EmulatedRig rig(GetParam());
    {
        auto card = rig.OpenCard();
        card->SetBand(bFM);
        card->Unmute();
        rig.Clear();
    }
    EXPECT_TRUE(rig.ports.Trace().empty());
}

// The second Open and the second Close each leave the trace length unchanged. Close mutes both the
// card's flag and the emulated tuner.
TEST_P(PortModel, OpenAndCloseOnlyOnce) {
    EmulatedRig rig(GetParam());
    auto card = rig.MakeCard();
    card->Open();
    EXPECT_TRUE(card->Active);
    EXPECT_FALSE(card->Muted);
    const auto opened = rig.ports.Trace().size();
    EXPECT_GT(opened, 0u);
    card->Open();
    EXPECT_EQ(rig.ports.Trace().size(), opened);

    card->Close();
    EXPECT_FALSE(card->Active);
    EXPECT_TRUE(card->Muted);
    EXPECT_TRUE(rig.Tuner().muted);
    const auto closed = rig.ports.Trace().size();
    card->Close();
    EXPECT_EQ(rig.ports.Trace().size(), closed);
    EXPECT_EQ(rig.Tuner().errors, 0);
}

// With start-muted set, Open leaves the tuner and the flag muted, and the first Unmute clears
// OpenMuted.
TEST_P(PortModel, StartMutedOpensTheCardMuted) {
    EmulatedRig rig(GetParam());
    auto card = rig.MakeCard();
    card->SetMutedStartup(true);
    card->Open();
    EXPECT_TRUE(card->Muted);
    EXPECT_TRUE(rig.Tuner().muted);
    card->Unmute();
    EXPECT_FALSE(card->OpenMuted);
    EXPECT_EQ(rig.Tuner().errors, 0);
}

// A volume move after a mute, one that sends the card nothing (within one step of the card's
// grid, or up at the maximum) or one that does: the card's mute state says what the card does,
// also after the next tune, whose last byte carries it.
TEST_P(PortModel, AfterAMuteTheMuteStateFollowsWhatAVolumeMoveSends) {
    // Each case starts a fresh rig at its own volume, mutes, then applies one volume move. The
    // card's flag must match the emulated tuner after the move and again after a tune.
    struct Case {
        const char* what;
        int volume;
        std::function<void(TRadioCard&)> move;
    } const cases[] = {
        {"set within one step", 168, [](TRadioCard& c) { c.SetVolume(c.Volume() + 1); }},
        {"set to the same", 168, [](TRadioCard& c) { c.SetVolume(c.Volume()); }},
        {"up at the maximum", 256, [](TRadioCard& c) { c.VolumeUp(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedRig rig(GetParam());
        auto card = rig.OpenCard();
        card->SetVolume(c.volume);
        card->Mute();
        ASSERT_TRUE(rig.Tuner().muted);
        c.move(*card);
        EXPECT_EQ(card->Muted, rig.Tuner().muted);
        card->Tune(true, bFM, 98.5);
        EXPECT_EQ(card->Muted, rig.Tuner().muted) << "after a tune";
        EXPECT_EQ(rig.Tuner().errors, 0);
    }
}

// Every sequence of mute, unmute, volume steps (the card's own and the slider's one grid step)
// and tune, from a low and a full volume: after each operation the card's mute state says
// whether the card plays. A RadioTrack's volume pulse leaves the card's own mute as it is, so a
// step after a mute keeps it muted, also through the next tune.
TEST_P(PortModel, TheMuteStateSaysWhatTheCardDoesAfterEverySequence) {
    // One operation of a sequence, named by a letter so that a failure message spells out the
    // sequence that led to it.
    struct Operation {
        char name;
        std::function<void(TRadioCard&)> run;
    };
    const Operation operations[] = {
        {'M', [](TRadioCard& c) { c.Mute(); }},
        {'N', [](TRadioCard& c) { c.Unmute(); }},
        {'U', [](TRadioCard& c) { c.VolumeUp(); }},
        {'D', [](TRadioCard& c) { c.VolumeDown(); }},
        {'+', [](TRadioCard& c) { c.SetVolume(c.Volume() + c.VolumeIncrement); }},
        {'-', [](TRadioCard& c) { c.SetVolume(c.Volume() - c.VolumeIncrement); }},
        {'T', [](TRadioCard& c) { c.Tune(true, bFM, 98.5); }},
    };
    // Seven operations in sequences of four give 7^4 = 2401 sequences for each start volume.
    constexpr int kCount = std::size(operations);
    constexpr int kLength = 4;
    // RadioTrack and RA300 share the RadioTrack pulse protocol, where a Mute must hold through any
    // volume move until an Unmute.
    const bool pulses = GetParam() == mRadioTrack || GetParam() == mRA300;
    int sequences = 1;
    for (int i = 0; i < kLength; ++i) {
        sequences *= kCount;
    }
    for (const int start : {16, 256}) {
        EmulatedRig rig(GetParam());
        for (int sequence = 0; sequence < sequences; ++sequence) {
            // Each sequence starts from fresh emulated tuners, so no mute or volume state carries
            // over from the previous one.
            rig.radioTrack = {};
            rig.aztech = {};
            rig.zoltrix = {};
            auto card = rig.OpenCard();
            card->SetVolume(start);
            std::string done;
            bool mutedByMute = false; // a Mute since the last Unmute
            // The sequence number is read as four base-7 digits, lowest first. For example,
            // sequence 10 runs operations 3, 1, 0, 0, that is D, N, M, M.
            for (int i = 0, rest = sequence; i < kLength; ++i, rest /= kCount) {
                const Operation& op = operations[rest % kCount];
                op.run(*card);
                done += op.name;
                // True from an M until the next N, whatever steps or tunes come between.
                mutedByMute = op.name == 'M' || (mutedByMute && op.name != 'N');
                // Checked after every single operation, not only at the end of the sequence.
                ASSERT_EQ(card->Muted, rig.Tuner().Silent())
                    << "from volume " << start << " after " << done;
                if (pulses && mutedByMute) {
                    ASSERT_TRUE(card->Muted) << "from volume " << start << " after " << done;
                }
            }
            ASSERT_EQ(rig.Tuner().errors, 0) << done;
        }
    }
}

// A port-driven card whose volume lives on the line-in of an in-memory sound card.
struct LineRig : EmulatedRig {
    // The in-memory mixer's opener is installed before MakeCard, so the card made on line-in at
    // port index 1 opens this mixer.
    explicit LineRig(tModel model)
        : EmulatedRig(model) {
        mixerOpener = sound.Opener();
        card = MakeCard(vlLineIn, 1);
    }
    // The first value of the line source's mute control: 1 while the line is muted, 0 otherwise.
    std::int32_t LineMute() { return sound.ControlOf(kLineSrcLine, kControlMute).values[0]; }
    InMemoryMixer sound = InMemoryMixer::Typical();
    std::unique_ptr<TRadioCard> card;
};

// In both cases Open unmutes the card's own tuner and puts the start-muted request on the line
// only, so Muted and the line mute both follow startMuted.
TEST_P(PortModel, OnAMixerLineTheCardPlaysAndTheLineHoldsTheStartMute) {
    for (bool startMuted : {true, false}) {
        LineRig rig(GetParam());
        ASSERT_EQ(rig.card->VolumeLine(), vlLineIn);
        rig.card->StoreVolume(100);
        rig.card->SetMutedStartup(startMuted);
        rig.card->Open();
        EXPECT_FALSE(rig.Tuner().muted) << "the card itself passes sound";
        EXPECT_EQ(rig.card->Muted, startMuted) << "the line keeps the start-muted request";
        EXPECT_EQ(rig.LineMute(), startMuted ? 1 : 0);
        EXPECT_EQ(rig.card->OpenMuted, startMuted);
        EXPECT_EQ(rig.Tuner().errors, 0);
    }
}

// Mute writes to no port and only sets the line mute. Unmute runs after every emulated tuner is
// marked muted, so it must unmute the card itself as well as the line.
TEST_P(PortModel, OnAMixerLineMuteTouchesOnlyTheLineAndUnmuteBoth) {
    LineRig rig(GetParam());
    rig.card->StoreVolume(100);
    rig.card->Open();
    rig.Clear();
    rig.card->Mute();
    EXPECT_TRUE(rig.ports.Trace().empty());
    EXPECT_TRUE(rig.card->Muted);
    EXPECT_EQ(rig.LineMute(), 1);

    rig.radioTrack.muted = rig.aztech.muted = rig.zoltrix.muted = true; // muted elsewhere
    rig.card->Unmute();
    EXPECT_FALSE(rig.Tuner().muted);
    EXPECT_FALSE(rig.card->Muted);
    EXPECT_EQ(rig.LineMute(), 0);
}

// Close leaves the card inactive, and it mutes the line and sets Muted only when MuteOnExit is
// set.
TEST_P(PortModel, CloseMutesALineOnlyOnRequest) {
    for (bool muteOnExit : {true, false}) {
        LineRig rig(GetParam());
        rig.card->Open();
        ASSERT_FALSE(rig.card->Muted);
        rig.card->SetMuteOnExit(muteOnExit);
        rig.card->Close();
        EXPECT_EQ(rig.card->Muted, muteOnExit);
        EXPECT_EQ(rig.LineMute(), muteOnExit ? 1 : 0);
        EXPECT_FALSE(rig.card->Active);
    }
}

// OpenCard(vlNone) gives no volume line, so mute, unmute and every volume call send nothing and
// leave Muted as it was.
TEST_P(PortModel, WithoutAVolumeLineMuteAndVolumeDoNothing) {
    EmulatedRig rig(GetParam());
    auto card = rig.OpenCard(vlNone);
    const bool muted = card->Muted;
    card->Mute();
    card->Unmute();
    card->SetVolume(100);
    card->VolumeUp();
    card->ZeroVolume();
    EXPECT_TRUE(rig.ports.Trace().empty());
    EXPECT_EQ(card->Muted, muted);
}

// A NaN frequency is dropped before any port write, and the frequency stays at the 87.0 that
// SetBand(bFM) tuned.
TEST_P(PortModel, ANonNumberIsNotTuned) {
    EmulatedRig rig(GetParam());
    auto card = rig.OpenCard();
    card->SetBand(bFM);
    rig.Clear();
    card->SetFrequency(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(rig.ports.Trace().empty());
    EXPECT_DOUBLE_EQ(card->Frequency(), 87.0);
}

// Out-of-range requests are clamped before the write, so 120.0 is tuned as 108.0, the top of the
// band. frames counts one tuning word per tune, three here: the band switch's 87.0, then 108.0 and
// 95.0.
TEST_P(PortModel, FrequencyWriteTunesTheSnappedValueOnTheCard) {
    EmulatedRig rig(GetParam());
    auto card = rig.OpenCard();
    card->SetBand(bFM);
    EXPECT_DOUBLE_EQ(card->Frequency(), 87.0);
    EXPECT_NEAR(rig.Tuner().tunedMHz, 87.0, 1e-9);
    card->SetFrequency(120.0);
    EXPECT_NEAR(card->Frequency(), 108.0, 1e-9);
    EXPECT_NEAR(card->LastFM, 108.0, 1e-9);
    EXPECT_NEAR(rig.Tuner().tunedMHz, 108.0, 1e-9);
    card->SetFrequency(95.0);
    EXPECT_NEAR(rig.Tuner().tunedMHz, 95.0, 1e-9);
    EXPECT_EQ(rig.Tuner().frames, 3);
    EXPECT_EQ(rig.Tuner().errors, 0);
}

// Runs PortModel once per entry in kPortModels.
INSTANTIATE_TEST_SUITE_P(Models, PortModel, testing::ValuesIn(kPortModels), Identifier);

// ---- single rules

TEST(RadioCard, VolumeLineWithoutOwnControlOrSoundCardIsNone) {
    // Before SetModel, Cap.OwnControl is false, so vlNative falls back to vlNone. After mWizard
    // the line is kept, but MaxVolume stays 0 because the Wizard's volume step is 0.
    EmulatedRig rig(mRadioTrack);
    TRadioCard card(nullptr, rig.Env());
    card.SetVolumeLine(vlNative); // no model chosen yet: no own control
    EXPECT_EQ(card.VolumeLine(), vlNone);
    card.SetModel(mWizard);
    card.SetVolumeLine(vlNative);
    EXPECT_EQ(card.VolumeLine(), vlNative);
    EXPECT_EQ(card.MaxVolume, 0);
}

TEST(RadioCard, AztechVolumeLineQuantisesTheStoredVolume) {
    struct Case {
        int stored, expected;
    } cases[] = {{130, 168}, {210, 168}, {42, 0}, {126, 168}, {256, 252}, {0, 0}};
    for (const Case& c : cases) {
        EmulatedRig rig(mAztech);
        auto card = rig.MakeCard(vlNone);
        card->StoreVolume(c.stored);
        card->SetVolumeLine(vlNative);
        EXPECT_EQ(card->Volume(), c.expected) << c.stored;
    }
}

// Quantise divides by VolumeIncrement, rounds halves to the even step and multiplies back. For
// example, 24/16 = 1.5 gives 32, and 40/16 = 2.5 also gives 32. An increment of 0 returns the
// value unchanged.
TEST(RadioCard, QuantiseRoundsHalvesToEven) {
    struct Case {
        int increment, v, expected;
    } cases[] = {
        {16, 8, 0},     {16, 24, 32},   {16, 40, 32},   {16, 130, 128}, {16, 256, 256},
        {84, 130, 168}, {84, 210, 168}, {84, 126, 168}, {84, 42, 0},    {84, 256, 252},
        {1, 157, 157},  {0, 130, 130}, // no grid: kept, never a division by zero
    };
    EmulatedRig rig(mRadioTrack);
    TRadioCard card(nullptr, rig.Env());
    for (const Case& c : cases) {
        card.VolumeIncrement = c.increment;
        EXPECT_EQ(card.Quantise(c.v), c.expected) << c.increment << " " << c.v;
    }
    // A damaged stored volume stays on the grid without passing the ends of int.
    card.VolumeIncrement = 16;
    // INT_MAX/16 would round up to 134217728 steps, whose product overflows, so 134217727 × 16 is
    // expected. Likewise, INT_MIN/84 gives -(25565281 × 84) rather than one step further.
    EXPECT_EQ(card.Quantise(std::numeric_limits<int>::max()), 2147483632);
    card.VolumeIncrement = 84;
    EXPECT_EQ(card.Quantise(std::numeric_limits<int>::min()), -2147483604);
}

// Requests above 256 or below 0 end at those limits, and at volume 0 the card counts as muted.
TEST(RadioCard, SetVolumeClampsToTheRange) {
    EmulatedRig rig(mRadioTrack);
    auto card = rig.OpenCard();
    card->SetVolume(1000);
    EXPECT_EQ(card->Volume(), 256);
    card->SetVolume(-5);
    EXPECT_EQ(card->Volume(), 0);
    EXPECT_TRUE(card->Muted);
}

// A freshly opened card is on AM, and the status query answers 0 there without any port operation.
TEST(RadioCard, StatusOnAMAnswersZeroWithoutTouchingTheCard) {
    EmulatedRig rig(mRadioTrack);
    auto card = rig.OpenCard();
    ASSERT_EQ(card->Band(), bAM); // nothing tuned yet
    EXPECT_EQ(card->TuneStatus(0), 0);
    EXPECT_TRUE(rig.ports.Trace().empty());
}

// RadioMan has AM. Its AM band runs from 0.531 to 1.62 MHz in 9 kHz steps, and Japanese FM from 76
// to 91 MHz in 50 kHz steps.
TEST(RadioCard, BandLimitsAndStep) {
    EmulatedRig rig(mRadioTrack);
    TRadioCard card(nullptr, rig.Env());
    card.SetModel(mRadioMan);
    card.SetPort(0);
    card.Open();
    card.SetBand(bAM);
    EXPECT_DOUBLE_EQ(card.BandMin(), 0.531);
    EXPECT_DOUBLE_EQ(card.BandMax(), 1.62);
    EXPECT_DOUBLE_EQ(card.BandStep(), 0.009);
    card.SetJapaneseFM(true);
    card.SetBand(bFM);
    EXPECT_DOUBLE_EQ(card.BandMin(), 76.0);
    EXPECT_DOUBLE_EQ(card.BandMax(), 91.0);
    EXPECT_DOUBLE_EQ(card.BandStep(), 0.05);
}

// An out-of-range model falls back to mRadioTrack's row, in SetModel and GetDevCap alike. An
// out-of-range line value falls back to vlNative.
TEST(RadioCard, DamagedModelAndLineValuesFallBack) {
    EmulatedRig rig(mRadioTrack);
    TRadioCard card(nullptr, rig.Env());
    card.SetModel(static_cast<tModel>(42));
    EXPECT_EQ(card.Model(), mRadioTrack);
    EXPECT_EQ(card.Cap.Name, "Radiotrack");
    EXPECT_EQ(card.GetDevCap(static_cast<tModel>(-1)).Name, "Radiotrack");
    card.SetVolumeLine(static_cast<tVolumeLine>(9));
    EXPECT_EQ(card.VolumeLine(), vlNative);
}

// The setters store the values without clamping or tuning, here on a card with no model.
TEST(RadioCard, LastFrequenciesAreStoredAsGiven) {
    EmulatedRig rig(mRadioTrack);
    TRadioCard card(nullptr, rig.Env());
    card.SetLastFM(99.9);
    card.SetLastAM(1.0);
    EXPECT_DOUBLE_EQ(card.LastFM, 99.9);
    EXPECT_DOUBLE_EQ(card.LastAM, 1.0);
}
