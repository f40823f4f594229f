// The ALSA mixer layer against a real ALSA control device: a control plugin built with the
// tests (support/alsa_ctl_plugin) stands in for the first sound card, "hw:0", through an ALSA
// configuration of the test's own.
#include "platform/AlsaMixerDevice.h"
#include "platform/SoundCards.h"
#include "radiocard/Mixer.h"
#include "support/AlsaTestCard.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>

namespace veltora::test {
namespace {

// name, kind, min, max, flags, values. Bass and Treble are ALSA's tone controls; PCM has no
// switch and there is no PC speaker; Capture is not a line the mixer maps.
const char* const kCard = "Master Playback Volume\tint\t0\t65535\t-\t50000\t40000\n"
                          "Master Playback Switch\tbool\t0\t1\t-\t1\t1\n"
                          "Tone Control - Bass\tint\t0\t15\t-\t7\n"
                          "Tone Control - Treble\tint\t0\t15\t-\t9\n"
                          "Synth Playback Volume\tint\t0\t31\t-\t1\t2\n"
                          "Synth Playback Switch\tbool\t0\t1\t-\t1\t1\n"
                          "PCM Playback Volume\tint\t0\t255\t-\t200\t100\n"
                          "CD Playback Volume\tint\t0\t31\t-\t3\t4\n"
                          "CD Playback Switch\tbool\t0\t1\t-\t0\t0\n"
                          "Line Playback Volume\tint\t0\t31\t-\t5\t6\n"
                          "Line Playback Switch\tbool\t0\t1\t-\t1\t0\n"
                          "Mic Playback Volume\tint\t0\t31\t-\t7\n"
                          "Mic Playback Switch\tbool\t0\t1\t-\t0\n"
                          "Capture Volume\tint\t0\t63\t-\t10\t10\n";

// One test card serves the whole suite, created and deleted once. SetUp rewrites its state to
// kCard before every test, so values written by one test never reach the next.
class AlsaMixerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { card_ = new AlsaTestCard(kCard); }

    static void TearDownTestSuite() {
        delete card_;
        card_ = nullptr;
    }

    void SetUp() override {
        // The message names the plugin path that was looked for when the plugin is missing.
        ASSERT_TRUE(AlsaTestCard::PluginBuilt()) << AlsaTestCard::PluginPath().toStdString();
        WriteState(kCard);
    }

    static QString StatePath() { return card_->StatePath(); }
    static void WriteState(const char* text) { card_->WriteState(text); }
    // The element values the card holds now, by element name.
    static std::map<QString, QList<long>> State() { return card_->State(); }

    // emplace destroys any mixer a test opened earlier before building the new one. Setting device
    // 0 is what opens "hw:0". After this call a test either checks Active() or expects the mixer
    // to be open.
    TMixer& Open() {
        mixer.emplace(nullptr, AlsaMixerOpener());
        mixer->SetMidiDeviceID(kMixerDevice0);
        return *mixer;
    }

    // It is optional so a test can destroy the mixer mid-test with reset() and Open() can rebuild
    // it.
    std::optional<TMixer> mixer;

private:
    static inline AlsaTestCard* card_ = nullptr;
};

// A second program's handle on the same card.
class SecondHandle : public SecondAlsaHandle {
public:
    // A failed open is recorded as a test failure rather than thrown, so the object still exists.
    // Element lookups on it may then return null.
    SecondHandle() {
        if (!Open())
            ADD_FAILURE() << "second handle";
    }
};

// Each mute reads as the inverse of its switches and counts as muted only when every channel is
// off. CD switches 0,0 give mute 1. Line switches 1,0 give mute 0, since one channel still plays.
// Mono and tone elements report their single value for both channels. PCM has no switch, so Wave
// mute is absent and reads 0 everywhere.
TEST_F(AlsaMixerTest, TheSixteenControlsComeFromTheCardsSimpleElements) {
    struct Expect {
        int control;
        bool exists;
        int min;
        int max;
        int left;
        int right;
    };
    const Expect table[] = {
        {mcMasterVolume, true, 0, 65535, 50000, 40000},
        {mcMasterMute, true, 0, 1, 0, 0}, // switched on: not muted
        {mcTreble, true, 0, 15, 9, 9},
        {mcBass, true, 0, 15, 7, 7},
        {mcSynthVolume, true, 0, 31, 1, 2},
        {mcSynthMute, true, 0, 1, 0, 0},
        {mcWaveVolume, true, 0, 255, 200, 100},
        {mcWaveMute, false, 0, 0, 0, 0},
        {mcCdVolume, true, 0, 31, 3, 4},
        {mcCdMute, true, 0, 1, 1, 1}, // both channels off
        {mcLineInVolume, true, 0, 31, 5, 6},
        {mcLineInMute, true, 0, 1, 0, 0}, // one channel still plays
        {mcMicVolume, true, 0, 31, 7, 7}, // mono
        {mcMicMute, true, 0, 1, 1, 1},
        {mcPcSpeakerVolume, false, 0, 0, 0, 0},
        {mcPcSpeakerMute, false, 0, 0, 0, 0},
    };
    TMixer& m = Open();
    ASSERT_TRUE(m.Active());
    for (const Expect& e : table) {
        // The trace prints the control number, which tells apart failures from the shared EXPECTs.
        SCOPED_TRACE(e.control);
        EXPECT_EQ(m.ControlExists(e.control), e.exists);
        EXPECT_EQ(m.ControlMin(e.control), e.min);
        EXPECT_EQ(m.ControlMax(e.control), e.max);
        EXPECT_EQ(m.ControlValue(e.control, 0), e.left);
        EXPECT_EQ(m.ControlValue(e.control, 1), e.right);
    }
}

TEST_F(AlsaMixerTest, WritesReachTheCard) {
    TMixer& m = Open();
    m.SetControlValues(mcLineInVolume, 10, 20);
    m.SetControlValues(mcMicVolume, 9, 9);
    m.SetControlValues(mcBass, 12, 12);
    m.SetControlValue(mcLineInMute, 0, 1); // mute: every channel switched off
    m.SetControlValue(mcCdMute, 0, 0);     // unmute: every channel on
    auto state = State();
    // State() reads the card itself, so these checks see what reached the device rather than what
    // the mixer remembers.
    EXPECT_EQ(state["Line Playback Volume"], (QList<long>{10, 20}));
    EXPECT_EQ(state["Mic Playback Volume"], QList<long>{9});
    EXPECT_EQ(state["Tone Control - Bass"], QList<long>{12});
    EXPECT_EQ(state["Line Playback Switch"], (QList<long>{0, 0}));
    EXPECT_EQ(state["CD Playback Switch"], (QList<long>{1, 1}));

    // Reopening reads back what was written.
    m.SetActive(false);
    // Closing and reopening makes the mixer read the card again, so the values below come from the
    // card, not from a cache.
    m.SetActive(true);
    EXPECT_EQ(m.ControlValue(mcLineInVolume, 1), 20);
    EXPECT_EQ(m.ControlValue(mcLineInMute, 0), 1);
    EXPECT_EQ(m.ControlValue(mcCdMute, 0), 0);
}

// Line volume has a range of 0..31, so 40 is out of range. For CD, the test expects the card to
// refuse the write and only checks the call name and that an error code was set.
TEST_F(AlsaMixerTest, RefusedWritesRaiseAndLeaveTheCardAsItWas) {
    WriteState("Line Playback Volume\tint\t0\t31\t-\t5\t6\n"
               "CD Playback Volume\tint\t0\t31\tw\t3\t4\n");
    TMixer& m = Open();
    try {
        m.SetControlValues(mcLineInVolume, 40, 40);
        ADD_FAILURE() << "no eMMError";
    } catch (const eMMError& e) {
        EXPECT_EQ(e.Message(),
                  "Multimedia Mixer Error 1026 - Invalid Mixer Value in mixerSetControlDetails");
    }
    // A refused write must not change what the mixer reports, so left Line stays at 5.
    EXPECT_EQ(m.ControlValue(mcLineInVolume, 0), 5);
    try {
        m.SetControlValues(mcCdVolume, 1, 1);
        ADD_FAILURE() << "no eMMError";
    } catch (const eMMError& e) {
        EXPECT_EQ(e.CallName(), "mixerSetControlDetails");
        EXPECT_NE(e.Code(), kMMNoError);
    }
    auto state = State();
    EXPECT_EQ(state["Line Playback Volume"], (QList<long>{5, 6}));
    EXPECT_EQ(state["CD Playback Volume"], (QList<long>{3, 4}));
}

// Changes come from a second, independent handle on the card. QTRY_COMPARE runs the event loop
// until the signal arrives. The signal carries the mixer as sender and the control id. Only the
// left channel was set, so the right channel keeps its 6.
TEST_F(AlsaMixerTest, AChangeThroughAnotherHandleIsReported) {
    TMixer& m = Open();
    QSignalSpy spy(&m, &TMixer::OnControlChange);
    SecondHandle other;
    snd_mixer_elem_t* line = other.Element("Line");
    ASSERT_NE(line, nullptr);

    ASSERT_GE(snd_mixer_selem_set_playback_volume(line, SND_MIXER_SCHN_FRONT_LEFT, 11), 0);
    QTRY_COMPARE(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<QObject*>(), &m);
    EXPECT_EQ(spy[0][1].toInt(), mcLineInVolume);
    EXPECT_EQ(m.ControlValue(mcLineInVolume, 0), 11);
    EXPECT_EQ(m.ControlValue(mcLineInVolume, 1), 6);

    // Switching every channel off reads back as mute 1.
    ASSERT_GE(snd_mixer_selem_set_playback_switch_all(line, 0), 0);
    QTRY_COMPARE(spy.count(), 2);
    EXPECT_EQ(spy[1][1].toInt(), mcLineInMute);
    EXPECT_EQ(m.ControlValue(mcLineInMute, 0), 1);

    // An element the mixer does not map raises nothing.
    ASSERT_GE(snd_mixer_selem_set_capture_volume_all(other.Element("Capture"), 1), 0);
    // A fixed wait gives an unmapped change time to arrive. The count must stay at 2 afterwards.
    QTest::qWait(150);
    EXPECT_EQ(spy.count(), 2);
}

// Both writes go through the mixer itself. After 150 ms of event processing no change has been
// signalled for them.
TEST_F(AlsaMixerTest, ItsOwnWritesRaiseNoChange) {
    TMixer& m = Open();
    QSignalSpy spy(&m, &TMixer::OnControlChange);
    m.SetControlValues(mcMasterVolume, 1, 2);
    m.SetControlValue(mcMasterMute, 0, 1);
    QTest::qWait(150);
    EXPECT_EQ(spy.count(), 0);
}

// After SetActive(false) the mixer neither signals nor updates, so its reading stays at the last
// value it heard, 9.
TEST_F(AlsaMixerTest, AClosedMixerHearsNothingMore) {
    TMixer& m = Open();
    QSignalSpy spy(&m, &TMixer::OnControlChange);
    SecondHandle other;
    ASSERT_GE(snd_mixer_selem_set_playback_volume_all(other.Element("CD"), 9), 0);
    QTRY_COMPARE(spy.count(), 1);
    EXPECT_EQ(spy[0][1].toInt(), mcCdVolume);

    m.SetActive(false); // ALSA calls the element callbacks with the remove mask here
    ASSERT_GE(snd_mixer_selem_set_playback_volume_all(other.Element("CD"), 10), 0);
    QTest::qWait(150);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(m.ControlValue(mcCdVolume, 0), 9);

    // A change posted just before the close is dropped with the device.
    m.SetActive(true);
    ASSERT_GE(snd_mixer_selem_set_playback_volume_all(other.Element("CD"), 11), 0);
    // The mixer is destroyed while a change of 11 may still be pending. The count staying at 1
    // shows the pending change is dropped, not delivered.
    mixer.reset();
    QTest::qWait(150);
    EXPECT_EQ(spy.count(), 1);
}

// A real external program, using its own ALSA handle, sets Master. The test is skipped when amixer
// is missing or under an address-sanitizer build.
TEST_F(AlsaMixerTest, AChangeByAnotherProgramIsReported) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the plugin of a sanitizer build cannot load into amixer";
#else
    const QString amixer = QStandardPaths::findExecutable("amixer");
    if (amixer.isEmpty())
        GTEST_SKIP() << "no amixer";
    TMixer& m = Open();
    QSignalSpy spy(&m, &TMixer::OnControlChange);
    QProcess p;
    // "1000,2000" sets the left and right channels separately, and each is checked below.
    p.start(amixer, {"-q", "-D", "hw:0", "sset", "Master", "1000,2000"});
    // The wait allows up to ten seconds for amixer to finish. A non-zero exit prints its stderr.
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QTRY_COMPARE(spy.count(), 1);
    EXPECT_EQ(spy[0][1].toInt(), mcMasterVolume);
    EXPECT_EQ(m.ControlValue(mcMasterVolume, 0), 1000);
    EXPECT_EQ(m.ControlValue(mcMasterVolume, 1), 2000);
#endif
}

// Removing the state file leaves no card behind hw:0. Opening then throws, and the mixer stays
// inactive.
TEST_F(AlsaMixerTest, NoCardIsDeviceIdOutOfRangeInMixerOpen) {
    QFile::remove(StatePath());
    TMixer m(nullptr, AlsaMixerOpener());
    try {
        m.SetMidiDeviceID(kMixerDevice0);
        ADD_FAILURE() << "no eMMError";
    } catch (const eMMError& e) {
        EXPECT_EQ(e.Message(), "Multimedia System Error 2 - Device ID out of range in mixerOpen");
    }
    EXPECT_FALSE(m.Active());
}

// A card holding only an unmapped element still opens, but it reports no control.
TEST_F(AlsaMixerTest, ACardWithoutAnyOfTheLinesHasEveryControlAbsent) {
    WriteState("Capture Volume\tint\t0\t63\t-\t10\t10\n");
    TMixer& m = Open();
    EXPECT_TRUE(m.Active());
    for (int control = 0; control < kMixerControlCount; ++control)
        EXPECT_FALSE(m.ControlExists(control)) << control;
}

// The table expects ENOENT and ENODEV both to map to a bad device id, and any error not listed,
// such as EIO, to map to the general error.
TEST(AlsaMixerNames, DeviceIdentifiersAndErrors) {
    EXPECT_EQ(AlsaMixerName(kMixerDevice0), "hw:0");
    EXPECT_EQ(AlsaMixerName(-3), "");
    struct Case {
        int alsa;
        int mm;
    };
    for (const Case& tc :
         {Case{0, kMMNoError}, Case{-ENOENT, kMMBadDeviceId}, Case{-ENODEV, kMMBadDeviceId},
          Case{-EBUSY, kMMAllocated}, Case{-ENOMEM, kMMNoMemory}, Case{-EINVAL, kMMInvalidParam},
          Case{-EIO, kMMError}})
        EXPECT_EQ(AlsaErrorToMM(tc.alsa), tc.mm) << tc.alsa;
}

// The test runs only where no first sound card exists. There, neither the MIDI mapper nor device 0
// yields an ALSA mixer name.
TEST(SoundCards, AMachineWithoutSoundCardsHasNoWaveOutput) {
    if (QFileInfo::exists("/dev/snd/controlC0"))
        GTEST_SKIP() << "this machine has a sound card";
    EXPECT_EQ(WaveOutDeviceCount(), 0);
    EXPECT_EQ(AlsaMixerName(kMidiMapper), "");
    EXPECT_EQ(AlsaMixerName(0), "");
}

} // namespace
} // namespace veltora::test
