/*
 * Tests the mixer wrapper against an in-memory sound card. It checks how the wrapper opens a
 * device and caches sixteen controls, each found by line and control type, and when it opens,
 * closes and reopens. It also covers how reads and writes treat absent or out-of-range controls
 * and channels, and how outside changes are reported through OnControlChange. The last group
 * checks how multimedia error codes become eMMError messages. A failed write leaves the cached
 * value as it was.
 */
#include "radiocard/Mixer.h"
#include "support/Fake/InMemoryMixer.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>

namespace veltora::test {
namespace {

// Locates a mixer control index by the line's component type and the control type on that line.
struct ControlPlace {
    int control;
    std::uint32_t line;
    std::uint32_t type;
};

// Where each of the sixteen controls lives on a card.
const ControlPlace kPlaces[] = {
    {mcMasterVolume, kLineDstSpeakers, kControlVolume},
    {mcMasterMute, kLineDstSpeakers, kControlMute},
    {mcTreble, kLineDstSpeakers, kControlTreble},
    {mcBass, kLineDstSpeakers, kControlBass},
    {mcSynthVolume, kLineSrcSynthesizer, kControlVolume},
    {mcSynthMute, kLineSrcSynthesizer, kControlMute},
    {mcWaveVolume, kLineSrcWaveOut, kControlVolume},
    {mcWaveMute, kLineSrcWaveOut, kControlMute},
    {mcCdVolume, kLineSrcCompactDisc, kControlVolume},
    {mcCdMute, kLineSrcCompactDisc, kControlMute},
    {mcLineInVolume, kLineSrcLine, kControlVolume},
    {mcLineInMute, kLineSrcLine, kControlMute},
    {mcMicVolume, kLineSrcMicrophone, kControlVolume},
    {mcMicMute, kLineSrcMicrophone, kControlMute},
    {mcPcSpeakerVolume, kLineSrcPcSpeaker, kControlVolume},
    {mcPcSpeakerMute, kLineSrcPcSpeaker, kControlMute},
};

class MixerTest : public ::testing::Test {
protected:
    // A mixer as the radio card makes it: built by code, then set to mixer device 0.
    TMixer& Open() {
        mixer.emplace(nullptr, card.Opener());
        mixer->SetMidiDeviceID(kMixerDevice0);
        return *mixer;
    }

    InMemoryMixer card = InMemoryMixer::Typical();
    // Kept optional so that a test can destroy the mixer before it replaces card, as the
    // absent-controls loop does.
    std::optional<TMixer> mixer;
};

// Each control at table position n gets minimum −n, maximum 100 + n and values 10 + n and 50 + n,
// so reading one control through another index would fail.
TEST_F(MixerTest, OpeningReadsEverySixteenControlsFromItsLine) {
    // Give each control its own range so that a mix-up shows.
    int n = 0;
    for (const ControlPlace& p : kPlaces) {
        FakeControl& c = card.ControlOf(p.line, p.type);
        c.minimum = -n;
        c.maximum = 100 + n;
        c.values[0] = 10 + n;
        // A uniform control keeps a single value, so its second value is left at 0 here.
        c.values[1] = c.uniform ? 0 : 50 + n;
        ++n;
    }
    TMixer& m = Open();
    ASSERT_TRUE(m.Active());
    EXPECT_EQ(card.openedIds, std::vector<int>{kMixerDevice0});
    n = 0;
    for (const ControlPlace& p : kPlaces) {
        SCOPED_TRACE(p.control);
        const FakeControl& c = card.ControlOf(p.line, p.type);
        EXPECT_TRUE(m.ControlExists(p.control));
        EXPECT_EQ(m.ControlMin(p.control), -n);
        EXPECT_EQ(m.ControlMax(p.control), 100 + n);
        EXPECT_EQ(m.ControlValue(p.control, 0), 10 + n);
        // A uniform control has one value for both channels.
        EXPECT_EQ(m.ControlValue(p.control, 1), c.uniform ? 10 + n : 50 + n);
        ++n;
    }
}

// A mixer built in code reports active on the mapper device without opening anything; only
// choosing a real device opens it.
TEST_F(MixerTest, ACodeBuiltMixerOpensOnlyWhenItsDeviceIsChosen) {
    TMixer m(nullptr, card.Opener());
    EXPECT_TRUE(m.Active());
    EXPECT_EQ(m.MidiDeviceID(), kMidiMapper);
    m.SetActive(true);
    EXPECT_TRUE(card.openedIds.empty());
    EXPECT_FALSE(m.ControlExists(mcMasterVolume));

    m.SetMidiDeviceID(kMixerDevice0);
    m.SetMidiDeviceID(kMixerDevice0); // the same device again: nothing
    EXPECT_EQ(card.openedIds, std::vector<int>{kMixerDevice0});

    // Deactivating closes the handle. A device chosen while closed is only stored, and it opens on
    // the next activation.
    m.SetActive(false);
    EXPECT_EQ(card.OpenHandles(), 0);
    m.SetMidiDeviceID(3); // closed: only stored
    EXPECT_EQ(card.openedIds.size(), 1u);
    m.SetActive(true);
    EXPECT_EQ(card.openedIds, (std::vector<int>{kMixerDevice0, 3}));

    m.SetMidiDeviceID(kMixerDevice0); // open: reopens on the new device
    EXPECT_EQ(card.openedIds, (std::vector<int>{kMixerDevice0, 3, kMixerDevice0}));
    EXPECT_EQ(card.OpenHandles(), 1);
}

// With loading set, choosing the device waits until Loaded is called.
TEST_F(MixerTest, AFormBuiltMixerOpensAfterLoading) {
    TMixer m(nullptr, card.Opener(), /*loading=*/true);
    m.SetMidiDeviceID(kMixerDevice0);
    EXPECT_TRUE(card.openedIds.empty());
    m.Loaded();
    EXPECT_EQ(card.openedIds, std::vector<int>{kMixerDevice0});
    EXPECT_TRUE(m.Active());
    EXPECT_TRUE(m.ControlExists(mcLineInVolume));
}

// Closing keeps the cached range and values, so the outside write of 12345 is seen only after
// reopening reads the device again.
TEST_F(MixerTest, ClosingKeepsWhatWasReadAndReopeningReadsAfresh) {
    TMixer& m = Open();
    FakeControl& line = card.ControlOf(kLineSrcLine, kControlVolume);
    const int before = m.ControlValue(mcLineInVolume, 0);
    m.SetActive(false);
    line.values[0] = 12345;
    EXPECT_FALSE(m.Active());
    EXPECT_TRUE(m.ControlExists(mcLineInVolume));
    EXPECT_EQ(m.ControlMax(mcLineInVolume), 65535);
    EXPECT_EQ(m.ControlValue(mcLineInVolume, 0), before);
    m.SetActive(true);
    EXPECT_EQ(m.ControlValue(mcLineInVolume, 0), 12345);
}

// One way of stripping the typical card, with the control indices expected to be absent after it.
struct AbsentCase {
    const char* name;
    void (*change)(InMemoryMixer&);
    std::vector<int> absent;
};

// An absent control reads 0 for both channels and for its maximum. Without a speakers destination,
// all sixteen controls are absent.
TEST_F(MixerTest, MissingLinesAndControlsAreAbsentAndReadZero) {
    const AbsentCase cases[] = {
        {"no microphone source",
         [](InMemoryMixer& c) { c.RemoveSource(kLineSrcMicrophone); },
         {mcMicVolume, mcMicMute}},
        {"no bass on the speakers",
         [](InMemoryMixer& c) { c.RemoveControl(kLineDstSpeakers, kControlBass); },
         {mcBass}},
        {"a CD line without mute",
         [](InMemoryMixer& c) { c.RemoveControl(kLineSrcCompactDisc, kControlMute); },
         {mcCdMute}},
        {"the only destination is not the speakers",
         [](InMemoryMixer& c) { c.destinations[0].line.componentType = 5; },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"no destination at all",
         [](InMemoryMixer& c) { c.destinations.clear(); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const AbsentCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        card = InMemoryMixer::Typical();
        tc.change(card);
        TMixer& m = Open();
        for (int control = 0; control < kMixerControlCount; ++control) {
            const bool absent =
                std::find(tc.absent.begin(), tc.absent.end(), control) != tc.absent.end();
            EXPECT_EQ(m.ControlExists(control), !absent) << control;
            if (absent) {
                EXPECT_EQ(m.ControlValue(control, 0), 0) << control;
                EXPECT_EQ(m.ControlValue(control, 1), 0) << control;
                EXPECT_EQ(m.ControlMax(control), 0) << control;
            }
        }
        // Reset before the next case replaces card and opens a new mixer on it.
        mixer.reset();
    }
}

// A copy of the line-in source with another control id and the value 777 is appended; the mixer
// reads the original, which comes first.
TEST_F(MixerTest, TheFirstSourceOfAKindIsTaken) {
    FakeLine second = card.Line(kLineSrcLine);
    second.controls[0].id = 1;
    second.controls[0].values[0] = 777;
    card.destinations[0].sources.push_back(second);
    TMixer& m = Open();
    EXPECT_EQ(m.ControlValue(mcLineInVolume, 0),
              card.ControlOf(kLineSrcLine, kControlVolume).values[0]);
}

// Indices −1 and 16 and channels −1 and 2 read 0, and writes to them reach no device.
TEST_F(MixerTest, ControlsOutsideTheTableReadZeroAndAreNeverWritten) {
    TMixer& m = Open();
    for (int control : {-1, 16}) {
        EXPECT_FALSE(m.ControlExists(control));
        EXPECT_EQ(m.ControlMax(control), 0);
        EXPECT_EQ(m.ControlValue(control, 0), 0);
        m.SetControlValue(control, 0, 5);
        m.SetControlValues(control, 5, 5);
    }
    for (int channel : {-1, 2}) {
        EXPECT_EQ(m.ControlValue(mcMasterVolume, channel), 0);
        m.SetControlValue(mcMasterVolume, channel, 5);
    }
    EXPECT_TRUE(card.writes.empty());
}

// Writing the value already cached sends nothing. A change on a uniform control sends one channel,
// and a stereo change sends both cached values with the new one in place.
TEST_F(MixerTest, SetControlValueWritesOnlyOnChange) {
    TMixer& m = Open();
    const FakeControl& mute = card.ControlOf(kLineSrcLine, kControlMute);
    m.SetControlValue(mcLineInMute, 0, m.ControlValue(mcLineInMute, 0));
    EXPECT_TRUE(card.writes.empty());

    m.SetControlValue(mcLineInMute, 0, 0);
    ASSERT_EQ(card.writes.size(), 1u);
    EXPECT_EQ(card.writes[0].controlId, mute.id);
    EXPECT_EQ(card.writes[0].channels, 1); // uniform: the first value only
    EXPECT_EQ(card.writes[0].left, 0);

    // A stereo control sends both stored values whichever channel changed.
    const FakeControl& cd = card.ControlOf(kLineSrcCompactDisc, kControlVolume);
    m.SetControlValue(mcCdVolume, 1, 999);
    ASSERT_EQ(card.writes.size(), 2u);
    EXPECT_EQ(card.writes[1].controlId, cd.id);
    EXPECT_EQ(card.writes[1].channels, 2);
    EXPECT_EQ(card.writes[1].left, m.ControlValue(mcCdVolume, 0));
    EXPECT_EQ(card.writes[1].right, 999);
}

// Writes happen even when the values are unchanged, so two identical calls make two writes.
TEST_F(MixerTest, SetControlValuesAlwaysWritesBothChannels) {
    TMixer& m = Open();
    m.SetControlValues(mcMasterVolume, 100, 200);
    m.SetControlValues(mcMasterVolume, 100, 200);
    ASSERT_EQ(card.writes.size(), 2u);
    EXPECT_EQ(card.ControlOf(kLineDstSpeakers, kControlVolume).values[1], 200);
    EXPECT_EQ(m.ControlValue(mcMasterVolume, 0), 100);
    EXPECT_EQ(m.ControlValue(mcMasterVolume, 1), 200);
}

// Values for an absent control live only in the cache; reopening reads the device again and the
// control reads 0.
TEST_F(MixerTest, AnAbsentControlStoresValuesButSendsNothing) {
    card.RemoveSource(kLineSrcMicrophone);
    TMixer& m = Open();
    m.SetControlValues(mcMicVolume, 300, 400);
    EXPECT_TRUE(card.writes.empty());
    EXPECT_EQ(m.ControlValue(mcMicVolume, 1), 400);
    m.SetActive(false);
    m.SetActive(true);
    EXPECT_EQ(m.ControlValue(mcMicVolume, 1), 0);
}

// A mono line writes one channel and mirrors channel 0 into channel 1; a six-channel line still
// writes two.
TEST_F(MixerTest, MonoLinesAndWideLinesUseAtMostTwoChannels) {
    card.Line(kLineSrcLine).channels = 1;
    card.Line(kLineSrcCompactDisc).channels = 6; // values are kept for two channels
    TMixer& m = Open();
    EXPECT_EQ(m.ControlValue(mcLineInVolume, 1), m.ControlValue(mcLineInVolume, 0));
    m.SetControlValues(mcLineInVolume, 8, 9);
    m.SetControlValues(mcCdVolume, 8, 9);
    ASSERT_EQ(card.writes.size(), 2u);
    EXPECT_EQ(card.writes[0].channels, 1);
    EXPECT_EQ(card.writes[1].channels, 2);
}

// The signal carries the mixer and the control index, and the cache already holds both new channel
// values. An id that matches none of the controls is ignored.
TEST_F(MixerTest, AnOutsideChangeIsReadAndReported) {
    TMixer& m = Open();
    QSignalSpy spy(&m, &TMixer::OnControlChange);
    const FakeControl& line = card.ControlOf(kLineSrcLine, kControlVolume);
    card.ChangeOutside(line.id, 40000, 20000);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<QObject*>(), &m);
    EXPECT_EQ(spy[0][1].toInt(), mcLineInVolume);
    EXPECT_EQ(m.ControlValue(mcLineInVolume, 0), 40000);
    EXPECT_EQ(m.ControlValue(mcLineInVolume, 1), 20000);

    card.ChangeOutside(4242, 1, 1); // no control of ours
    EXPECT_EQ(spy.count(), 1);
}

// An absent control holds id 0, yet a change reported for id 0 must not be taken as that control.
TEST_F(MixerTest, AnAbsentControlsStaleIdentifierMatchesNothing) {
    card.RemoveSource(kLineSrcPcSpeaker);
    TMixer& m = Open();
    QSignalSpy spy(&m, &TMixer::OnControlChange);
    card.ChangeOutside(0, 1, 1); // the identifier an absent control holds
    EXPECT_EQ(spy.count(), 0);
}

// A read that fails while an outside change is handled goes to the exception handler instead of
// escaping ChangeOutside, and no signal is sent.
TEST_F(MixerTest, AFailureWhileAChangeIsHandledGoesToTheExceptionHandler) {
    std::vector<QString> seen;
    TMixer::SetExceptionHandler([&seen](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const eMMError& error) {
            seen.push_back(error.Message());
        }
    });
    TMixer& m = Open();
    QSignalSpy spy(&m, &TMixer::OnControlChange);
    card.readError = kMMInvalidHandle;
    EXPECT_NO_THROW(card.ChangeOutside(card.ControlOf(kLineSrcLine, kControlVolume).id, 1, 2));
    // The handler is set for the whole class, so it is cleared before the checks to keep it from
    // reaching later tests.
    TMixer::SetExceptionHandler({});
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(seen, std::vector<QString>{"Multimedia System Error 5 - Device handle is invalid in "
                                         "mixerGetControlDetails"});
}

// Closing from inside the slot must leave no handle open.
TEST_F(MixerTest, AHandlerMayCloseTheMixerThatReportedTheChange) {
    TMixer& m = Open();
    QObject::connect(&m, &TMixer::OnControlChange, [&m] { m.SetActive(false); });
    card.ChangeOutside(card.ControlOf(kLineSrcLine, kControlVolume).id, 1, 2);
    EXPECT_FALSE(m.Active());
    EXPECT_EQ(card.OpenHandles(), 0);
}

// Failures while opening, reading line controls or reading values each raise eMMError naming the
// failing call. Each leaves the mixer inactive with no handle open and keeps the chosen device.
TEST_F(MixerTest, OpenFailuresRaiseAndLeaveTheMixerInactive) {
    struct Case {
        void (*arm)(InMemoryMixer&);
        const char* message;
    };
    const Case cases[] = {
        {[](InMemoryMixer& c) { c.openError = kMMBadDeviceId; },
         "Multimedia System Error 2 - Device ID out of range in mixerOpen"},
        {[](InMemoryMixer& c) { c.lineControlsError = kMMNoMemory; },
         "Multimedia System Error 7 - Memory allocation error in mixerGetLineControls"},
        {[](InMemoryMixer& c) { c.readError = kMMNotSupported; },
         "Multimedia System Error 8 - Function isn't supported in mixerGetControlDetails"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.message);
        card = InMemoryMixer::Typical();
        tc.arm(card);
        TMixer m(nullptr, card.Opener());
        try {
            m.SetMidiDeviceID(kMixerDevice0);
            ADD_FAILURE() << "no eMMError";
        } catch (const eMMError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(tc.message));
            EXPECT_STREQ(e.what(), tc.message);
        }
        EXPECT_FALSE(m.Active());
        EXPECT_EQ(card.OpenHandles(), 0); // a half-read device is closed again
        EXPECT_EQ(m.MidiDeviceID(), kMixerDevice0);
    }
}

// After a rejected write the cached value stays as before, for one channel and for both. Repeating
// the same request later is therefore still treated as a change and written.
TEST_F(MixerTest, AFailedWriteRaisesAndKeepsWhatTheDeviceHolds) {
    TMixer& m = Open();
    const int before = m.ControlValue(mcLineInMute, 0);
    card.writeError = kMixerInvalidValue;
    try {
        m.SetControlValue(mcLineInMute, 0, 1 - before);
        ADD_FAILURE() << "no eMMError";
    } catch (const eMMError& e) {
        EXPECT_EQ(e.Message(), "Multimedia Mixer Error 1026 - Invalid Mixer Value in "
                               "mixerSetControlDetails");
        EXPECT_EQ(e.Code(), kMixerInvalidValue);
        EXPECT_EQ(e.CallName(), "mixerSetControlDetails");
    }
    EXPECT_EQ(m.ControlValue(mcLineInMute, 0), before);
    EXPECT_THROW(m.SetControlValues(mcLineInVolume, 1, 2), eMMError);
    EXPECT_NE(m.ControlValue(mcLineInVolume, 1), 2);

    // So the same request can be made again once the device takes it.
    card.writeError = kMMNoError;
    m.SetControlValue(mcLineInMute, 0, 1 - before);
    EXPECT_EQ(card.writes.size(), 1u);
}

// A write to a closed mixer raises eMMError and reaches no device.
TEST_F(MixerTest, WritingAClosedMixerRaisesInsteadOfWritingNowhere) {
    TMixer& m = Open();
    m.SetActive(false);
    EXPECT_THROW(m.SetControlValues(mcMasterVolume, 1, 1), eMMError);
    EXPECT_TRUE(card.writes.empty());
}

// The tested codes from 1 to 20 read as system errors and 1024 to 1026 as mixer errors. 0, 21,
// 999, 1027 and −1 read as unknown. Each message names the code, its text and the call.
TEST(MixerErrorTest, CategoriesAndTextsOfTheCodes) {
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        {1, "Multimedia System Error 1 - Unspecified error in mixerOpen"},
        {2, "Multimedia System Error 2 - Device ID out of range in mixerOpen"},
        {12, "Multimedia System Error 12 - Handle being used simultaneously on another thread "
             "(eg callback) in mixerOpen"},
        {20, "Multimedia System Error 20 - Driver does not call DriverCallback in mixerOpen"},
        {1024, "Multimedia Mixer Error 1024 - Invalid Mixer Line in mixerOpen"},
        {1025, "Multimedia Mixer Error 1025 - Invalid Mixer Control in mixerOpen"},
        {1026, "Multimedia Mixer Error 1026 - Invalid Mixer Value in mixerOpen"},
        {0, "Multimedia Unknown Error 0 - Unknown error in mixerOpen"},
        {21, "Multimedia Unknown Error 21 - Unknown error in mixerOpen"},
        {999, "Multimedia Unknown Error 999 - Unknown error in mixerOpen"},
        {1027, "Multimedia Unknown Error 1027 - Unknown error in mixerOpen"},
        {-1, "Multimedia Unknown Error -1 - Unknown error in mixerOpen"},
    };
    for (const Case& tc : cases)
        EXPECT_EQ(eMMError::CreateMM(tc.code, "mixerOpen").Message(), tc.message);
    // MixerErrorText gives the bare text for a code, without category or call.
    EXPECT_EQ(MixerErrorText(9), "Error value out of range");
    EXPECT_EQ(MixerErrorText(19), "Registry value not found");
}

} // namespace
} // namespace veltora::test
