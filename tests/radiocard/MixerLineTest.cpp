/*
 * Tests a radio card whose volume and mute live on a line of a sound-card mixer, using an
 * in-memory mixer so every control write and outside change is visible. The fixture builds a card
 * with no port, injects the wave-out device count and the mixer opener, and records each volume
 * and mute the card reports back. Volumes map onto a line at 255 per unit where the range is wide,
 * and in proportion on short ranges. Reading back takes the louder channel and rounds halves to
 * even.
 */
#include "radiocard/Mixer.h"
#include "radiocard/RadioCard.h"
#include "support/Fake/InMemoryMixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace veltora::test {
namespace {

// One report received through OnMixerChange.
struct MixerChange {
    int volume;
    bool mute;
};

// Binds a volume line to the mixer source it uses and the two mixer-control indices that mirror
// it.
struct LineCase {
    tVolumeLine line;
    std::uint32_t source;
    int volumeControl;
    int muteControl;
};

const LineCase kLines[] = {
    {vlLineIn, kLineSrcLine, mcLineInVolume, mcLineInMute},
    {vlMicIn, kLineSrcMicrophone, mcMicVolume, mcMicMute},
    {vlCd, kLineSrcCompactDisc, mcCdVolume, mcCdMute},
};

// A card whose volume lives on a line of an in-memory sound card. The card has no port, so
// only the line is ever touched.
class MixerLineTest : public ::testing::Test {
protected:
    // Model RadioTrack on port 0 keeps the card's own hardware out of play; vlNone leaves the card
    // on its default line.
    std::unique_ptr<TRadioCard> MakeCard(tVolumeLine line, int waveOutDevices = 1) {
        RadioCardEnv env;
        env.waveOutDeviceCount = [waveOutDevices] { return waveOutDevices; };
        env.mixerOpener = sound.Opener();
        auto card = std::make_unique<TRadioCard>(nullptr, env);
        card->SetModel(mRadioTrack);
        card->SetPort(0);
        if (line != vlNone)
            card->SetVolumeLine(line);
        card->OnMixerChange = [this](TRadioCard*, int volume, bool mute) {
            changes.push_back({volume, mute});
        };
        return card;
    }

    std::unique_ptr<TRadioCard> OpenCard(tVolumeLine line) {
        auto card = MakeCard(line);
        // Opening may write to the line, so the write log is cleared to leave only what the test
        // itself causes.
        card->Open();
        sound.writes.clear();
        return card;
    }

    FakeControl& Control(std::uint32_t source, std::uint32_t type) {
        return sound.ControlOf(source, type);
    }

    // Reassigning this starts a fresh mixer layout; tests then make a new card against it.
    InMemoryMixer sound = InMemoryMixer::Typical();
    std::vector<MixerChange> changes;
};

// The three maxima are set to distinct values so that a mix-up between lines shows. Destroying the
// card must close every handle it opened.
TEST_F(MixerLineTest, WithASoundCardTheCardOpensMixerDevice0AndReadsTheLineMaxima) {
    Control(kLineSrcLine, kControlVolume).maximum = 65535;
    Control(kLineSrcMicrophone, kControlVolume).maximum = 32767;
    Control(kLineSrcCompactDisc, kControlVolume).maximum = 1000;
    auto card = MakeCard(vlNone);
    ASSERT_NE(card->Mixer, nullptr);
    EXPECT_TRUE(card->SoundCardPresent);
    EXPECT_TRUE(card->Mixer->Active());
    EXPECT_EQ(card->Mixer->MidiDeviceID(), kMixerDevice0);
    EXPECT_EQ(sound.openedIds, std::vector<int>{kMixerDevice0});
    EXPECT_EQ(card->LineInMax, 65535);
    EXPECT_EQ(card->MicInMax, 32767);
    EXPECT_EQ(card->CdMax, 1000);
    card.reset();
    EXPECT_EQ(sound.OpenHandles(), 0);
}

// A machine with no wave-out device and a mixer that fails to open both leave the card without a
// mixer and with zero maxima. Construction must not throw in either case.
TEST_F(MixerLineTest, WithoutAUsableMixerTheCardOffersNoLine) {
    struct Case {
        const char* name;
        int waveOutDevices;
        int openError;
    };
    for (const Case& tc : {Case{"no sound card", 0, kMMNoError},
                           Case{"a mixer that cannot be opened", 1, kMMBadDeviceId}}) {
        SCOPED_TRACE(tc.name);
        sound.openError = tc.openError;
        std::unique_ptr<TRadioCard> card;
        ASSERT_NO_THROW(card = MakeCard(vlNone, tc.waveOutDevices));
        EXPECT_EQ(card->Mixer, nullptr);
        EXPECT_EQ(card->LineInMax + card->MicInMax + card->CdMax, 0);
        // Switching to the card's own volume needs no mixer and succeeds.
        card->SetVolumeLine(vlNative);
        for (tVolumeLine line : {vlLineIn, vlMicIn, vlCd}) {
            // The caller falls back to the card's own volume.
            EXPECT_THROW(card->SetVolumeLine(line), eCantSetup);
            EXPECT_EQ(card->VolumeLine(), vlNative);
        }
    }
    EXPECT_EQ(sound.OpenHandles(), 0);
}

// 128 × 255 = 32640 goes on both channels, written in a single call to the volume control.
TEST_F(MixerLineTest, SetVolumeWrites255TimesTheVolumeOnBothChannelsOfTheLine) {
    for (const LineCase& tc : kLines) {
        SCOPED_TRACE(tc.volumeControl);
        auto card = OpenCard(tc.line);
        card->SetVolume(128);
        const FakeControl& volume = Control(tc.source, kControlVolume);
        ASSERT_EQ(sound.writes.size(), 1u);
        EXPECT_EQ(sound.writes[0].controlId, volume.id);
        EXPECT_EQ(volume.values[0], 32640);
        EXPECT_EQ(volume.values[1], 32640);
        EXPECT_EQ(card->Volume(), 128);
        EXPECT_EQ(card->Mixer->ControlValue(tc.volumeControl, 1), 32640);
    }
}

// The card opens muted here. Setting the volume takes the line's mute value, 0, so the card
// becomes unmuted.
TEST_F(MixerLineTest, SetVolumeTakesTheMuteStateFromTheLine) {
    Control(kLineSrcLine, kControlMute).values[0] = 0;
    auto card = OpenCard(vlLineIn);
    ASSERT_TRUE(card->Muted);
    card->SetVolume(10);
    EXPECT_FALSE(card->Muted);

    // A line without a mute control leaves the state alone.
    sound = InMemoryMixer::Typical();
    sound.RemoveControl(kLineSrcLine, kControlMute);
    card = OpenCard(vlLineIn);
    card->SetVolume(10);
    // Without a mute control Muted stays set. On a line one step is one unit, so the volume goes
    // from 10 to 11.
    card->VolumeUp();
    EXPECT_TRUE(card->Muted);
    EXPECT_EQ(card->Volume(), 11);
}

// A second Mute finds the line already muted and writes nothing. Unmute writes 0 and clears both
// Muted and OpenMuted.
TEST_F(MixerLineTest, MuteAndUnmuteSetTheLinesMuteControlOnce) {
    for (const LineCase& tc : kLines) {
        SCOPED_TRACE(tc.muteControl);
        sound = InMemoryMixer::Typical();
        Control(tc.source, kControlMute).values[0] = 0;
        auto card = OpenCard(tc.line);
        card->Mute();
        card->Mute();
        const FakeControl& mute = Control(tc.source, kControlMute);
        ASSERT_EQ(sound.writes.size(), 1u);
        EXPECT_EQ(sound.writes[0].controlId, mute.id);
        EXPECT_EQ(mute.values[0], 1);
        EXPECT_TRUE(card->Muted);

        // Set by hand so that the test shows Unmute clearing it.
        card->OpenMuted = true;
        card->Unmute();
        EXPECT_EQ(mute.values[0], 0);
        EXPECT_FALSE(card->Muted);
        EXPECT_FALSE(card->OpenMuted);
        EXPECT_EQ(sound.writes.size(), 2u);
    }
}

// No mixer line is used, so only the flag changes and the mixer sees no writes.
TEST_F(MixerLineTest, MuteLineOnTheCardsOwnVolumeOnlySetsTheFlag) {
    auto card = MakeCard(vlNative);
    card->Muted = false;
    card->MuteLine();
    EXPECT_TRUE(card->Muted);
    card->UnmuteLine();
    EXPECT_FALSE(card->Muted);
    EXPECT_TRUE(sound.writes.empty());
}

// An outside write is read back through the louder channel and reported once through OnMixerChange
// with the current mute.
TEST_F(MixerLineTest, AnOutsideChangeOfTheLineReachesTheTuner) {
    auto card = OpenCard(vlLineIn);
    const bool muted = card->Muted;
    sound.ChangeOutside(Control(kLineSrcLine, kControlVolume).id, 40000, 20000);
    EXPECT_EQ(card->Volume(), 157); // the louder channel: 40000 / 255 = 156.9
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].volume, 157);
    EXPECT_EQ(changes[0].mute, muted);

    // A mute change reports again and leaves the volume as it was.
    sound.ChangeOutside(Control(kLineSrcLine, kControlMute).id, 0, 0);
    EXPECT_FALSE(card->Muted);
    EXPECT_EQ(card->Volume(), 157);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_FALSE(changes[1].mute);
}

// Changes on the speakers, CD or microphone controls produce no report, and neither does any line
// change after switching to the card's own volume.
TEST_F(MixerLineTest, OutsideChangesOfOtherControlsAreIgnored) {
    auto card = OpenCard(vlLineIn);
    const int volume = card->Volume();
    sound.ChangeOutside(Control(kLineDstSpeakers, kControlVolume).id, 100, 100);
    sound.ChangeOutside(Control(kLineSrcCompactDisc, kControlVolume).id, 100, 100);
    sound.ChangeOutside(Control(kLineSrcMicrophone, kControlMute).id, 0, 0);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(card->Volume(), volume);

    card->SetVolumeLine(vlNative);
    sound.ChangeOutside(Control(kLineSrcLine, kControlVolume).id, 100, 100);
    EXPECT_TRUE(changes.empty());
}

// 65535 / 255 = 257, one above the top step. VolumeUp there neither moves nor writes, and
// VolumeDown goes to 256 and writes 255 × 256.
TEST_F(MixerLineTest, AFullLineReads257AndStepsBackIntoRange) {
    auto card = OpenCard(vlLineIn);
    sound.ChangeOutside(Control(kLineSrcLine, kControlVolume).id, 65535, 0);
    EXPECT_EQ(card->Volume(), 257);
    card->VolumeUp();
    EXPECT_EQ(card->Volume(), 257);
    EXPECT_TRUE(sound.writes.empty());
    card->VolumeDown();
    EXPECT_EQ(card->Volume(), 256);
    EXPECT_EQ(Control(kLineSrcLine, kControlVolume).values[0], 255 * 256);

    // From 0 a step down stays at 0 and adds no write, so the log still holds only the previous
    // one.
    card->StoreVolume(0);
    card->VolumeDown();
    EXPECT_EQ(card->Volume(), 0);
    EXPECT_EQ(sound.writes.size(), 1u);
}

TEST_F(MixerLineTest, ReadBackRoundsHalvesToEven) {
    // A maximum of 600 reads back in steps of 600 div 257 = 2.
    struct Case {
        int lineMax;
        int value;
        int volume;
    };
    // With 65535 the divisor is 255, so 127 / 255 = 0.498 reads 0 and 128 reads 1. With 600, 5 / 2
    // = 2.5 rounds to 2 and 7 / 2 = 3.5 rounds to 4.
    const Case cases[] = {
        {65535, 255 * 128, 128},
        {65535, 40000, 157},
        {65535, 127, 0},
        {65535, 128, 1},
        {600, 5, 2},
        {600, 7, 4},
        {600, 6, 3},
        {600, 600, 300},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.value);
        sound = InMemoryMixer::Typical();
        Control(kLineSrcCompactDisc, kControlVolume).maximum = tc.lineMax;
        auto card = OpenCard(vlCd);
        // Only the right channel carries the value, so the louder-channel rule picks it.
        sound.ChangeOutside(Control(kLineSrcCompactDisc, kControlVolume).id, 0, tc.value);
        EXPECT_EQ(card->Volume(), tc.volume);
    }
}

TEST_F(MixerLineTest, LinesWithFewStepsAreScaledInProportion) {
    // Common ALSA ranges; 255 x v would be written as 0 and the read-back would divide by 0.
    struct Case {
        int lineMax;
        int volume;
        int written;
    };
    // The written value is volume × max / 256, rounded half to even. For example, 128 × 31 / 256 =
    // 15.5 gives 16, 5 × 31 / 256 = 0.6 gives 1, and 128 × 1 / 256 = 0.5 gives 0 while 129 gives
    // 1.
    const Case cases[] = {
        {31, 256, 31},   {31, 128, 16}, {31, 0, 0},      {31, 1, 0},  {31, 5, 1},
        {255, 256, 255}, {255, 1, 1},   {256, 100, 100}, {1, 128, 0}, {1, 129, 1},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.lineMax << " " << tc.volume);
        sound = InMemoryMixer::Typical();
        FakeControl& line = Control(kLineSrcLine, kControlVolume);
        line.maximum = tc.lineMax;
        auto card = OpenCard(vlLineIn);
        card->SetVolume(tc.volume);
        EXPECT_EQ(line.values[0], tc.written);
        EXPECT_EQ(line.values[1], tc.written);
    }

    // A range starting above 0 gets its lowest value, never one it would refuse.
    sound = InMemoryMixer::Typical();
    Control(kLineSrcLine, kControlVolume).minimum = 4;
    auto offset = OpenCard(vlLineIn);
    offset->SetVolume(0);
    EXPECT_EQ(Control(kLineSrcLine, kControlVolume).values[0], 4);
    offset.reset();

    struct Back {
        int lineMax;
        int value;
        int volume;
    };
    // Read-back on these ranges is value × 256 / max, rounded. For example, 16 × 256 / 31 = 132.1
    // gives 132, and a full 31, 255 or 1 each read 256.
    for (const Back& tc : {Back{31, 31, 256}, Back{31, 16, 132}, Back{31, 0, 0},
                           Back{255, 255, 256}, Back{1, 1, 256}}) {
        sound = InMemoryMixer::Typical();
        Control(kLineSrcLine, kControlVolume).maximum = tc.lineMax;
        auto card = OpenCard(vlLineIn);
        sound.ChangeOutside(Control(kLineSrcLine, kControlVolume).id, tc.value, 0);
        EXPECT_EQ(card->Volume(), tc.volume) << tc.lineMax << " " << tc.value;
    }
}

// With maximum 0, an outside change keeps the stored 90 but still sends one report. SetVolume(200)
// then writes 0 while the card keeps 200.
TEST_F(MixerLineTest, ALineWithoutARangeKeepsTheVolumeAndStillReportsTheMute) {
    Control(kLineSrcLine, kControlVolume).maximum = 0;
    auto card = OpenCard(vlLineIn);
    card->StoreVolume(90);
    sound.ChangeOutside(Control(kLineSrcLine, kControlVolume).id, 0, 0);
    EXPECT_EQ(card->Volume(), 90);
    ASSERT_EQ(changes.size(), 1u);
    card->SetVolume(200);
    EXPECT_EQ(Control(kLineSrcLine, kControlVolume).values[0], 0);
    EXPECT_EQ(card->Volume(), 200);
}

// A rejected write raises eMMError and leaves the stored volume at 50.
TEST_F(MixerLineTest, AFailedLineWriteRaisesAndKeepsTheVolume) {
    auto card = OpenCard(vlLineIn);
    card->StoreVolume(50);
    sound.writeError = kMMInvalidHandle;
    EXPECT_THROW(card->SetVolume(60), eMMError);
    EXPECT_EQ(card->Volume(), 50);
    // A step changes the volume before it writes, and keeps it.
    EXPECT_THROW(card->VolumeUp(), eMMError);
    EXPECT_EQ(card->Volume(), 51);
}

// The change notices for the microphone controls pull in the louder channel, 255 × 40 / 255 = 40,
// and the set mute, each reported once.
TEST_F(MixerLineTest, TheCardTakesOverALineItWasSwitchedTo) {
    FakeControl& volume = Control(kLineSrcMicrophone, kControlVolume);
    volume.values[0] = 255 * 30;
    volume.values[1] = 255 * 40;
    Control(kLineSrcMicrophone, kControlMute).values[0] = 1;
    auto card = OpenCard(vlNative);
    card->SetVolumeLine(vlMicIn);
    card->MixerControlChange(card->Mixer, mcMicVolume);
    card->MixerControlChange(card->Mixer, mcMicMute);
    EXPECT_EQ(card->Volume(), 40);
    EXPECT_TRUE(card->Muted);
    EXPECT_EQ(changes.size(), 2u);
}

} // namespace
} // namespace veltora::test
