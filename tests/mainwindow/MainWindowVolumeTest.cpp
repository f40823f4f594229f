// The volume group, the mute indicators and the stereo switch of a real window over an emulated
// card, on the card itself and on a sound-card mixer line (in memory, and over ALSA through the
// control plugin the tests build).
#include "controls/Glyphs.h"
#include "dialogs/Mixer.h"
#include "mainwindow/MainWindow.h"
#include "platform/AlsaMixerDevice.h"
#include "radiocard/Mixer.h"
#include "support/AlsaTestCard.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"

#include "controls/Tray95.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Fixture for the volume tests. Windows come from Make when there is no sound card and from
// MakeWithSoundCard when there is one. Each dialog a window runs goes through the execDialog
// member, so a test can script it.
class MainWindowVolumeTest : public MainWindowFixture {
protected:
    // A window whose machine has a sound card: the card's mixer and the window's are opened
    // on `opener` (the in-memory card unless given).
    std::unique_ptr<tdMain> MakeWithSoundCard(tModel model, const QString& extraIni,
                                              MixerDeviceOpener opener = {}) {
        MainWindowEnv env = EnvFor(model);
        // Reporting one wave-out device gives the machine the sound card this helper promises.
        // Make, which MakeAny picks for the cases without a sound card, does not set it.
        env.card.waveOutDeviceCount = [] { return 1; };
        // An empty opener keeps the mixer opener that EnvFor put in the environment, which is the
        // in-memory card. Only the ALSA tests pass one, AlsaMixerOpener().
        if (opener) {
            env.card.mixerOpener = std::move(opener);
        }
        // The member is read when a dialog runs, not when the window is built, so a test may set
        // execDialog after construction, as the mixer test does. With none set, every dialog
        // returns 0 at once.
        env.execDialog = [this](QDialog& dialog) { return execDialog ? execDialog(dialog) : 0; };
        // The extra keys follow Port=1, so plain keys land in [Configuration], and a key such as
        // [Audio] opens a later section of its own. The file is written before the window is built
        // because the window reads it when it is constructed.
        WriteIni(
            QStringLiteral("[Configuration]\nHardware=%1\nPort=1\n").arg(ModelToConfig(model)) +
            extraIni);
        return std::make_unique<tdMain>(env);
    }

    // Lets one case table cover machines with and without a sound card.
    std::unique_ptr<tdMain> MakeAny(tModel model, bool sound, const QString& extraIni) {
        return sound ? MakeWithSoundCard(model, extraIni) : Make(model, extraIni);
    }

    // The fake card's control of the given type on the line-in source. Tests read values[0] and
    // values[1] as the left and right channels.
    FakeControl& LineIn(std::uint32_t type) { return soundCard.ControlOf(kLineSrcLine, type); }

    // Looks the action up by object name. The tests dereference the result, so a name the window
    // does not have crashes the test instead of failing it.
    static QAction* Item(const tdMain& w, const char* name) {
        return w.findChild<QAction*>(QString::fromLatin1(name));
    }

    // Reads the "Glyph" dynamic property, which gives an empty string when the property is not
    // set.
    static QString Glyph(const QObject* o) { return o->property("Glyph").toString(); }

    // Every mute indicator says the same.
    static void ExpectShownMuted(const tdMain& w, bool muted) {
        EXPECT_EQ(Glyph(w.btMute), muted ? "BT4ON" : "BT4OFF");
        EXPECT_EQ(Glyph(w.icMusicOnOff), muted ? "RADIO5OFF" : "RADIO5ON");
        // cacheKey equal means the tray and the window show the very icon that MuteStateIcon
        // gives, not just one that looks alike.
        const qint64 icon = MuteStateIcon(muted).cacheKey();
        EXPECT_EQ(w.TrayIcon951->Icon().cacheKey(), icon);
        EXPECT_EQ(w.windowIcon().cacheKey(), icon);
    }

    // Answers the window's dialogs. When it is empty, each dialog ends at once with 0.
    std::function<int(QDialog&)> execDialog;
};

// Muted is what the program set, and ShownMuted is what the lamps show. They part only when the
// volume is 0 on a line that really sets a volume.
TEST_F(MainWindowVolumeTest, TheIndicatorsShowMutedForMutedOrASilentVolume) {
    struct Case {
        const char* what;
        tModel model;
        bool sound;
        const char* ini;
        bool muted;
        bool shown;
        const char* screenshot = nullptr;
    } const cases[] = {
        {"playing on the card", mRadioTrack, false, "VolumeLine=1\n[Audio]\nVolume=128\n", false,
         false, "main-unmuted.png"},
        {"volume 0 on the card", mRadioTrack, false, "VolumeLine=1\n", false, true},
        {"volume 0 on a mixer line", mRadioTrack, true, "VolumeLine=2\n", false, true},
        {"started muted", mRadioTrack, false, "VolumeLine=1\nStartMuted=1\n[Audio]\nVolume=128\n",
         true, true, "main-muted.png"},
        // Its stored volume is never set on anything: 0 says nothing about what is heard.
        {"a serial radio without volume control", mWizard, false, "VolumeLine=1\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ColorPanel=4 gives the navy panel that the pixel checks below expect.
        auto w = MakeAny(c.model, c.sound, QStringLiteral("ColorPanel=4\n") + c.ini);
        EXPECT_EQ(w->Muted, c.muted);
        EXPECT_EQ(w->ShownMuted(), c.shown);
        ExpectShownMuted(*w, c.shown);
        // The menu checks follow Muted, not the shown state. At volume 0 the lamps say muted while
        // Mute stays unchecked.
        EXPECT_EQ(Item(*w, "msMute")->isChecked(), c.muted);
        EXPECT_EQ(Item(*w, "tsmMute")->isChecked(), c.muted);
        // The indicator sits on the panel colour (navy); its symbol keeps its own.
        const QImage shown = w->icMusicOnOff->pixmap().toImage();
        // The indicator is an 11x11 image. Its corner must be the panel colour, and more than 10
        // pixels that are not navy show that a symbol was drawn on it.
        ASSERT_EQ(shown.size(), QSize(11, 11));
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(0, 0, 128));
        int symbol = 0;
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 11; ++x) {
                symbol += shown.pixelColor(x, y) != QColor(0, 0, 128) ? 1 : 0;
            }
        }
        EXPECT_GT(symbol, 10);
        // Screenshots are saved only when the directory variable is set and the case names a file.
        const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
        if (!shots.isEmpty() && c.screenshot != nullptr) {
            w->grab().save(QString::fromLocal8Bit(shots) + QChar('/') +
                           QString::fromLatin1(c.screenshot));
        }
    }
    // So the serial radio mutes and unmutes.
    auto w = Make(mWizard, QStringLiteral("VolumeLine=1\n"));
    // The serial radio's 0 volume must not block a real mute: the click sets both the window's
    // flag and the radio's flag.
    w->btMute->click();
    EXPECT_TRUE(w->Muted);
    EXPECT_TRUE(w->RadioCard->Muted);
    ExpectShownMuted(*w, true);
    w->btMute->click();
    EXPECT_FALSE(w->RadioCard->Muted);
    ExpectShownMuted(*w, false);
}

TEST_F(MainWindowVolumeTest, MuteOnAMixerLineSetsTheLinesMuteAndDoesNothingAtVolume0) {
    {
        // No [Audio] volume, so the line starts at 0. A click then changes nothing, writes nothing
        // to the card, and the lamps keep showing muted because of the rule for volume 0.
        auto w = MakeWithSoundCard(mRadioTrack, QStringLiteral("VolumeLine=2\n"));
        soundCard.writes.clear();
        w->btMute->click();
        EXPECT_FALSE(w->Muted);
        EXPECT_TRUE(soundCard.writes.empty());
        ExpectShownMuted(*w, true);
    }
    auto w = MakeWithSoundCard(mRadioTrack, QStringLiteral("VolumeLine=2\n[Audio]\nVolume=128\n"));
    ExpectShownMuted(*w, false);
    w->btMute->click();
    EXPECT_TRUE(w->Muted);
    // The mute goes to the line-in's mute control, not to the radio card.
    EXPECT_EQ(LineIn(kControlMute).values[0], 1);
    EXPECT_FALSE(rig->radioTrack.muted) << "the line carries the mute, not the card";
    ExpectShownMuted(*w, true);
    // The tray menu's Mute toggles the same state as the button.
    Item(*w, "tsmMute")->trigger();
    EXPECT_FALSE(w->Muted);
    EXPECT_EQ(LineIn(kControlMute).values[0], 0);
    ExpectShownMuted(*w, false);
}

TEST_F(MainWindowVolumeTest, ASerialRadioOnAMixerLineTakesTheSliderButNotTheSteps) {
    auto w = MakeWithSoundCard(mWizard, QStringLiteral("VolumeLine=2\n[Audio]\nVolume=128\n"));
    EXPECT_TRUE(w->sVolume->isEnabled());
    // On a mixer line, the slider's 200 is written as 255*200 = 51000 to both channels of the
    // line.
    w->sVolume->setValue(200);
    EXPECT_EQ(w->RadioCard->Volume(), 200);
    EXPECT_EQ(LineIn(kControlVolume).values[0], 255 * 200);
    EXPECT_EQ(LineIn(kControlVolume).values[1], 255 * 200);
    // Writes are cleared so that the check below sees only what Up, Down and Reset send, which
    // must be nothing.
    soundCard.writes.clear();
    EXPECT_FALSE(Item(*w, "msVol0")->isEnabled()) << "Reset is not offered: it would do nothing";
    EXPECT_FALSE(Item(*w, "tsmVol0")->isEnabled());
    w->Volume_Up();
    w->Volume_Down();
    w->Volume_0();
    EXPECT_TRUE(soundCard.writes.empty());
    EXPECT_EQ(w->RadioCard->Volume(), 200);
    EXPECT_EQ(w->sVolume->value(), 200);
}

TEST_F(MainWindowVolumeTest, OutsideChangesOfTheLineReachTheSliderAndTheIndicators) {
    auto w = MakeWithSoundCard(mRadioTrack, QStringLiteral("VolumeLine=2\n[Audio]\nVolume=128\n"));
    // The card is muted directly, outside the window. The outside unmute in the steps below must
    // clear this.
    rig->radioTrack.muted = true; // the card itself was muted behind the program's back
    struct Step {
        const char* what;
        std::uint32_t type;
        int left;
        int right;
        int slider;
        const char* hint;
        bool muted;
    } const steps[] = {
        {"volume", kControlVolume, 40000, 20000, 157, "61%", false},
        {"muted", kControlMute, 1, 1, 157, "61%", true},
        {"unmuted", kControlMute, 0, 0, 157, "61%", false},
        {"full", kControlVolume, 65535, 65535, 256, "100%", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Another program moves the line. A left value of 40000 gives slider 157, about 61% of
        // 256, and not the 20000 of the right channel. A full 65535 caps the slider at 256.
        soundCard.ChangeOutside(LineIn(s.type).id, s.left, s.right);
        EXPECT_EQ(w->sVolume->value(), s.slider);
        EXPECT_EQ(w->sVolume->toolTip(), s.hint);
        EXPECT_EQ(w->Muted, s.muted);
        ExpectShownMuted(*w, s.muted);
        EXPECT_EQ(Item(*w, "msMute")->isChecked(), s.muted);
    }
    EXPECT_FALSE(rig->radioTrack.muted) << "an outside unmute unmutes the card as well";
    // At 256 the volume cannot go up, so Up is disabled.
    EXPECT_FALSE(Item(*w, "msVolUp")->isEnabled());

    // Another line, or the master, is none of the radio's business.
    soundCard.ChangeOutside(soundCard.ControlOf(kLineDstSpeakers, kControlVolume).id, 0, 0);
    soundCard.ChangeOutside(soundCard.ControlOf(kLineSrcCompactDisc, kControlMute).id, 1, 1);
    EXPECT_EQ(w->sVolume->value(), 256);
    EXPECT_FALSE(w->Muted);

    // A closed card is not driven: an outside unmute touches no port.
    w->RadioCard->Close();
    soundCard.ChangeOutside(LineIn(kControlMute).id, 1, 1);
    rig->ports.ClearTrace();
    soundCard.ChangeOutside(LineIn(kControlMute).id, 0, 0);
    EXPECT_TRUE(rig->ports.Trace().empty());
    EXPECT_FALSE(w->Muted);
}

TEST_F(MainWindowVolumeTest, TheVolumeStepsOnTheCardAndTheirSliderAndHint) {
    auto w = Make(mRadioTrack, QStringLiteral("VolumeLine=1\n[Audio]\nVolume=128\n"));
    struct Case {
        int value;
        const char* hint;
    } const hints[] = {{0, "0%"}, {128, "50%"}, {256, "100%"}};
    // The hint is the share of 256: 128 gives 50%.
    for (const Case& c : hints) {
        w->sVolume->setValue(c.value);
        EXPECT_EQ(w->RadioCard->Volume(), c.value);
        EXPECT_EQ(w->sVolume->toolTip(), c.hint) << c.value;
    }
    EXPECT_TRUE(w->ShownMuted() == false);
    EXPECT_FALSE(Item(*w, "msVolUp")->isEnabled());

    // Up from 128 is one RadioTrack step of 16. That gives 144, and 144/256 rounds down to 56%.
    w->sVolume->setValue(128);
    const std::size_t pulses = rig->radioTrack.pulses.size();
    Item(*w, "msVolUp")->trigger();
    EXPECT_EQ(w->RadioCard->Volume(), 144);
    EXPECT_EQ(w->sVolume->value(), 144);
    EXPECT_EQ(w->sVolume->toolTip(), "56%");
    // The slider's own handler ran again and found the volume set: one pulse only.
    ASSERT_EQ(rig->radioTrack.pulses.size(), pulses + 1);
    EXPECT_TRUE(rig->radioTrack.pulses.back().up);
    // One step up is a single 125 ms pulse.
    EXPECT_EQ(rig->radioTrack.pulses.back().milliseconds, 125);
    Item(*w, "tsmVolDown")->trigger();
    EXPECT_EQ(w->RadioCard->Volume(), 128);
    EXPECT_EQ(rig->radioTrack.pulses.size(), pulses + 2);
    EXPECT_FALSE(w->Muted);

    // Reset is a 2000 ms pulse. It leaves volume 0, so Muted is set and Down is disabled at the
    // bottom.
    Item(*w, "tsmVol0")->trigger();
    EXPECT_EQ(rig->radioTrack.pulses.back().milliseconds, 2000);
    EXPECT_EQ(w->RadioCard->Volume(), 0);
    EXPECT_EQ(w->sVolume->value(), 0);
    EXPECT_EQ(w->sVolume->toolTip(), "0%");
    EXPECT_TRUE(w->Muted);
    ExpectShownMuted(*w, true);
    EXPECT_FALSE(Item(*w, "msVolDown")->isEnabled());
}

// Reset drives the card's own volume to 0; on a mixer line it would silence nothing, so it is
// not offered there, and its key does nothing.
TEST_F(MainWindowVolumeTest, ResetIsOfferedOnlyWhereItSilencesTheCard) {
    struct Case {
        const char* what;
        tModel model;
        const char* line;
        bool offered;
    } const cases[] = {
        {"RadioTrack on its own volume", mRadioTrack, "1", true},
        {"RadioTrack on the line in", mRadioTrack, "2", false},
        {"Aztech on the line in", mAztech, "2", false},
        {"Zoltrix on the CD line", mZoltrix, "4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = MakeWithSoundCard(
            c.model, QStringLiteral("VolumeLine=%1\n[Audio]\nVolume=168\n").arg(c.line));
        const int volume = w->RadioCard->Volume();
        ASSERT_GT(volume, 0);
        EXPECT_EQ(Item(*w, "msVol0")->isEnabled(), c.offered);
        EXPECT_EQ(Item(*w, "tsmVol0")->isEnabled(), c.offered);
        soundCard.writes.clear();
        w->Volume_0(); // its key
        EXPECT_EQ(w->RadioCard->Volume(), c.offered ? 0 : volume);
        EXPECT_EQ(w->sVolume->value(), c.offered ? 0 : volume);
        EXPECT_EQ(w->Muted, c.offered);
        ExpectShownMuted(*w, c.offered);
        // What the indicators tell is what the radio does: silent on its own volume, playing
        // on the untouched line.
        EXPECT_FALSE(rig->Tuner().muted);
        if (c.offered) {
            // On its own volume, the RadioTrack's step count must reach 0.
            EXPECT_EQ(rig->radioTrack.volumeSteps, 0);
        }
        // In no case does Reset write to the sound card's mixer.
        EXPECT_TRUE(soundCard.writes.empty());
    }
}

// After a mute, a volume move that sends the card nothing leaves it muted, and every indicator
// says so; one press of MTE plays it again.
TEST_F(MainWindowVolumeTest, AMoveThatSendsTheCardNothingLeavesAMutedRadioMuted) {
    // The RadioTrack steps by 16, so +3 from 128 crosses no step. The Aztech steps by 84, so -20
    // from 168 stays within a step. 256 is the RadioTrack's maximum, and 252 = 3*84 is the
    // Aztech's top step. None of these moves sends anything to the card.
    struct Case {
        const char* what;
        tModel model;
        int volume;
        std::function<void(tdMain&)> move;
    } const cases[] = {
        {"RadioTrack, the slider within a step", mRadioTrack, 128,
         [](tdMain& w) { w.sVolume->setValue(w.sVolume->value() + 3); }},
        {"Aztech, the slider within a step", mAztech, 168,
         [](tdMain& w) { w.sVolume->setValue(w.sVolume->value() - 20); }},
        {"RadioTrack, up at the maximum", mRadioTrack, 256,
         [](tdMain& w) { Item(w, "tsmVolUp")->trigger(); }},
        {"Aztech, up at the top step", mAztech, 252, [](tdMain& w) { w.Volume_Up(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = Make(c.model, QStringLiteral("VolumeLine=1\n[Audio]\nVolume=%1\n").arg(c.volume));
        w->btMute->click();
        ASSERT_TRUE(w->Muted);
        ASSERT_TRUE(rig->Tuner().muted);
        c.move(*w);
        EXPECT_EQ(w->RadioCard->Volume(), c.volume) << "nothing was sent";
        EXPECT_TRUE(rig->Tuner().muted);
        EXPECT_TRUE(w->Muted);
        ExpectShownMuted(*w, true);
        EXPECT_TRUE(Item(*w, "msMute")->isChecked());
        // The tune must send the mute on again, not the unmuted state of the volume.
        w->TuneTo(bFM, false, 98.5); // a tune carries the mute state to the card
        EXPECT_TRUE(rig->Tuner().muted);
        w->btMute->click();
        EXPECT_FALSE(w->Muted);
        EXPECT_FALSE(rig->Tuner().muted);
        ExpectShownMuted(*w, false);
    }
}

// A RadioTrack's volume pulse does not unmute it: after MTE, a whole step up or down keeps the
// radio muted on the card and on every indicator, the next tune too; one press of MTE plays it.
TEST_F(MainWindowVolumeTest, AVolumeStepAfterAMuteLeavesTheCardAndTheIndicatorsMuted) {
    // Each move is exactly one RadioTrack step of 16, so one pulse reaches the card.
    struct Case {
        const char* what;
        std::function<void(tdMain&)> move;
    } const cases[] = {
        {"Up", [](tdMain& w) { w.Volume_Up(); }},
        {"Down in the tray menu", [](tdMain& w) { Item(w, "tsmVolDown")->trigger(); }},
        {"the slider a step up", [](tdMain& w) { w.sVolume->setValue(w.sVolume->value() + 16); }},
        {"the slider a step down", [](tdMain& w) { w.sVolume->setValue(w.sVolume->value() - 16); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = Make(mRadioTrack, QStringLiteral("VolumeLine=1\n[Audio]\nVolume=128\n"));
        // 128/16 = 8 steps. The emulated card's own volume then matches the window's, so Silent
        // depends on the mute alone.
        rig->radioTrack.volumeSteps = w->RadioCard->Volume() / 16; // the card's own volume
        ASSERT_FALSE(rig->Tuner().Silent());
        w->btMute->click();
        ASSERT_TRUE(rig->Tuner().Silent());
        const auto pulses = rig->radioTrack.pulses.size();
        c.move(*w);
        // The pulse did go out, yet the card must still count as muted afterwards.
        ASSERT_EQ(rig->radioTrack.pulses.size(), pulses + 1) << "the card's volume moved";
        EXPECT_TRUE(rig->Tuner().Silent());
        EXPECT_TRUE(w->RadioCard->Muted);
        EXPECT_TRUE(w->Muted);
        ExpectShownMuted(*w, true);
        EXPECT_TRUE(Item(*w, "msMute")->isChecked());
        w->TuneTo(bFM, false, 98.5);
        EXPECT_TRUE(rig->Tuner().Silent());
        ExpectShownMuted(*w, true);
        w->btMute->click();
        EXPECT_FALSE(w->Muted);
        EXPECT_FALSE(rig->Tuner().Silent());
        ExpectShownMuted(*w, false);
    }
}

// Every painter of the MTE lamp asks the one rule: volume 0 on a line that sets a volume shows
// muted, also when a dialog's aftermath redraws the function buttons.
TEST_F(MainWindowVolumeTest, TheMuteLampKeepsTheOneRuleWhenTheButtonsAreRedrawn) {
    const struct {
        const char* what;
        std::function<void(tdMain&)> redraw;
    } cases[] = {
        {"the buttons redrawn", [](tdMain& w) { w.RefreshButtonGlyphs(true); }},
        {"the organiser closed", [](tdMain& w) { w.Stations_Organize(); }},
        {"the presets editor closed",
         [](tdMain& w) {
             w.Favorites[1] = {QStringLiteral("One"), 98.5, bFM, false, true};
             w.Stations_EditPresets();
         }},
    };
    // Each dialog, the organiser and the presets editor included, is rejected at once. Only what
    // happens after it closes is under test.
    execDialog = [](QDialog&) { return int(QDialog::Rejected); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = MakeWithSoundCard(mRadioTrack, QStringLiteral("VolumeLine=2\nHideMainForm=0\n"));
        // No [Audio] volume, so the line starts at 0. The lamp must show muted while Muted stays
        // false.
        ASSERT_EQ(w->RadioCard->Volume(), 0);
        ASSERT_FALSE(w->Muted);
        ExpectShownMuted(*w, true);
        c.redraw(*w);
        ExpectShownMuted(*w, true);
    }
}

// "Up" and "Down" are offered exactly where they step the volume, and stay so after a tune.
TEST_F(MainWindowVolumeTest, UpAndDownAreOfferedOnlyWhereTheyStepTheVolume) {
    struct Case {
        const char* what;
        tModel model;
        bool sound;
        const char* line;
        bool offered;
    } const cases[] = {
        {"a card with its own volume", mRadioTrack, false, "1", true},
        {"a card on the line in", mRadioTrack, true, "2", true},
        {"a serial radio on the card", mWizard, false, "1", false},
        {"a serial radio on the line in", mWizard, true, "2", false},
        {"no volume line", mRadioTrack, false, "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = MakeAny(c.model, c.sound,
                         QStringLiteral("VolumeLine=%1\n[Audio]\nVolume=128\n").arg(c.line));
        // The same check runs twice, with a tune in between, so a retune cannot re-enable or
        // disable the steps.
        for (const char* when : {"at start", "after a tune"}) {
            for (const char* name : {"msVolUp", "tsmVolUp", "msVolDown", "tsmVolDown"}) {
                EXPECT_EQ(Item(*w, name)->isEnabled(), c.offered) << when << " " << name;
            }
            w->TuneTo(bFM, false, 98.5);
        }
    }
}

// The slider's range and the group's controls by the card's abilities and its volume line.
TEST_F(MainWindowVolumeTest, TheVolumeGroupOffersWhatTheCardAndTheLineCanDo) {
    // maximum and step are the slider's range and single step. slider and mixer tell whether the
    // slider and the mixer controls are enabled.
    struct Case {
        const char* what;
        tModel model;
        bool sound;
        const char* line;
        int maximum;
        int step;
        bool slider;
        bool mixer;
    } const cases[] = {
        {"a card with its own volume", mRadioTrack, false, "1", 256, 16, true, false},
        {"Aztech's steps, with a sound card", mAztech, true, "1", 256, 84, true, true},
        {"a mixer line", mRadioTrack, true, "2", 256, 1, true, true},
        {"a serial radio on the card: the form's range", mWizard, false, "1", 255, 1, false, false},
        {"a serial radio on a mixer line", mWizard, true, "2", 256, 1, true, true},
        {"no volume line: the form's range", mRadioTrack, false, "0", 255, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = MakeAny(c.model, c.sound,
                         QStringLiteral("VolumeLine=%1\n[Audio]\nVolume=128\n").arg(c.line));
        // The window is shown because isVisible is only true for a shown widget.
        w->show();
        EXPECT_EQ(w->sVolume->minimum(), 0);
        EXPECT_EQ(w->sVolume->maximum(), c.maximum);
        EXPECT_EQ(w->sVolume->singleStep(), c.step);
        EXPECT_TRUE(w->gpVolume->isEnabled());
        // VcDisabled stays hidden. A disabled slider shows the lack of volume control instead.
        EXPECT_FALSE(w->VcDisabled->isVisible());
        EXPECT_TRUE(w->sVolume->isVisible());
        EXPECT_EQ(w->sVolume->isEnabled(), c.slider);
        EXPECT_TRUE(w->btMute->isEnabled()); // every model mutes
        EXPECT_TRUE(Item(*w, "msMute")->isEnabled());
        EXPECT_TRUE(w->btMixer->isVisible());
        EXPECT_EQ(w->btMixer->isEnabled(), c.mixer);
        EXPECT_EQ(Item(*w, "msMixer")->isEnabled(), c.mixer);
        EXPECT_EQ(Item(*w, "tsmMixer")->isEnabled(), c.mixer);
        const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
        if (!shots.isEmpty() && c.model == mWizard && !c.sound) {
            w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/main-no-volume.png"));
        }
    }
    // From a line with a volume to one without: the previous range stays.
    auto w = Make(mRadioTrack, QStringLiteral("VolumeLine=1\n[Audio]\nVolume=128\n"));
    // Switching to no volume line keeps the last range: 256, step 16, value 128.
    w->RadioCard->SetVolumeLine(vlNone);
    w->SetVolumeSlider();
    EXPECT_EQ(w->sVolume->maximum(), 256);
    EXPECT_EQ(w->sVolume->singleStep(), 16);
    EXPECT_EQ(w->sVolume->value(), 128);
}

TEST_F(MainWindowVolumeTest, TheStereoSwitchRetunesWithTheNewWish) {
    {
        auto w = Make(mAztech);
        w->TuneTo(bFM, false, 98.5);
        ASSERT_TRUE(w->StereoOn);
        EXPECT_TRUE(w->btStr->isEnabled());
        EXPECT_TRUE(Item(*w, "msStereo")->isEnabled());
        // Stereo is on after the tune, so the first click turns it off and the second turns it on
        // again. Each click sends one frame that retunes 98.5 MHz with the new wish.
        for (const bool wish : {false, true}) {
            const int frames = rig->aztech.frames;
            w->btStr->click();
            EXPECT_EQ(w->StereoOn, wish);
            EXPECT_EQ(w->RadioCard->Stereo(), wish);
            EXPECT_EQ(rig->aztech.frames, frames + 1);
            EXPECT_EQ(rig->aztech.stereoWanted, wish);
            EXPECT_NEAR(rig->aztech.tunedMHz, 98.5, 1e-9);
            EXPECT_EQ(w->Tuned->text(), wish ? "Stereo" : "Mono");
        }
    }
    // A card without a stereo switch does not offer it, and the key does nothing.
    auto plain = Make(mRadioTrack);
    EXPECT_FALSE(plain->btStr->isEnabled());
    EXPECT_FALSE(Item(*plain, "msStereo")->isEnabled());
    EXPECT_FALSE(Item(*plain, "tsmStereo")->isEnabled());
    // The RadioTrack has no stereo switch, so the key sends no frame and StereoOn stays false.
    const int frames = rig->radioTrack.frames;
    plain->Actions_Stereo();
    EXPECT_FALSE(plain->StereoOn);
    EXPECT_EQ(rig->radioTrack.frames, frames);
}

TEST_F(MainWindowVolumeTest, TheMixerOpensUnderTheDialogProtocolOnlyWithASoundCard) {
    int runs = 0;
    {
        // No waveOutDeviceCount is set here, so there is no sound card, and Volume_Mixer runs no
        // dialog.
        MainWindowEnv env = EnvFor(mRadioTrack);
        env.execDialog = [&runs](QDialog&) { return ++runs; };
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\n"));
        tdMain w(env);
        w.Volume_Mixer();
        EXPECT_EQ(runs, 0) << "no sound card";
    }
    auto w = MakeWithSoundCard(mRadioTrack, QStringLiteral("VolumeLine=2\nHideMainForm=0\n"));
    execDialog = [&](QDialog& dialog) {
        ++runs;
        EXPECT_NE(qobject_cast<tdMixer*>(&dialog), nullptr);
        // InDialog is true while the mixer runs and cleared when it returns.
        EXPECT_TRUE(w->InDialog);
        return 0;
    };
    w->btMixer->click();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(w->InDialog);
    Item(*w, "tsmMixer")->trigger();
    EXPECT_EQ(runs, 2);

    // A sound-card mixer that cannot be opened is reported; the window goes on.
    soundCard.openError = kMMAllocated;
    messages.clear();
    w->Volume_Mixer();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(w->InDialog);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Multimedia System Error 4 - Device already allocated in "
                                     "mixerOpen"))
        << messages[0].toStdString();
}

// name, kind, min, max, flags, values
const char* const kAlsaCard = "Master Playback Volume\tint\t0\t31\t-\t20\t20\n"
                              "Master Playback Switch\tbool\t0\t1\t-\t1\t1\n"
                              "Line Playback Volume\tint\t0\t31\t-\t16\t16\n"
                              "Line Playback Switch\tbool\t0\t1\t-\t1\t1\n";

TEST_F(MainWindowVolumeTest, ChangesThroughAnotherAlsaHandleMoveTheSliderAndTheIndicators) {
    // The test needs the ALSA control plugin that the test build makes, and is skipped without it.
    if (!AlsaTestCard::PluginBuilt()) {
        GTEST_SKIP() << "no test control plugin";
    }
    AlsaTestCard card(kAlsaCard);
    auto w = MakeWithSoundCard(mRadioTrack, QStringLiteral("VolumeLine=2\n[Audio]\nVolume=128\n"),
                               AlsaMixerOpener());
    ASSERT_NE(w->RadioCard->Mixer, nullptr);
    // A second ALSA mixer handle plays the other program, which changes the line behind the
    // window's back.
    SecondAlsaHandle other;
    ASSERT_TRUE(other.Open());
    snd_mixer_elem_t* line = other.Element("Line");
    ASSERT_NE(line, nullptr);

    ASSERT_GE(snd_mixer_selem_set_playback_volume_all(line, 31), 0);
    // 31 of 31 is the full 256. QTRY waits because the change reaches the window through the event
    // loop.
    QTRY_COMPARE(w->sVolume->value(), 256);
    EXPECT_EQ(w->sVolume->toolTip(), "100%");
    ASSERT_GE(snd_mixer_selem_set_playback_switch_all(line, 0), 0);
    QTRY_VERIFY(w->Muted);
    ExpectShownMuted(*w, true);
    ASSERT_GE(snd_mixer_selem_set_playback_switch_all(line, 1), 0);
    QTRY_VERIFY(!w->Muted);
    ExpectShownMuted(*w, false);
    // The radio's own moves reach the line.
    w->sVolume->setValue(128);
    // The window's 128 is written as 16 of 31 on both channels: 128/256*31 = 15.5, which rounds to
    // 16.
    EXPECT_EQ(card.State()["Line Playback Volume"], (QList<long>{16, 16}));
    // And after them, the other program's moves are still followed.
    QTest::qWait(50);
    ASSERT_GE(snd_mixer_selem_set_playback_volume_all(line, 8), 0);
    // 8 of 31 gives 8*256/31 = 66.06, which shows as 66.
    QTRY_COMPARE(w->sVolume->value(), 66);
}

TEST_F(MainWindowVolumeTest, ALineChangedByAmixerMovesTheSlider) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer build's plugin cannot load into amixer, so the test is skipped there.
    GTEST_SKIP() << "the plugin of a sanitizer build cannot load into amixer";
#else
    const QString amixer = QStandardPaths::findExecutable(QStringLiteral("amixer"));
    if (amixer.isEmpty() || !AlsaTestCard::PluginBuilt()) {
        GTEST_SKIP() << "no amixer or no test control plugin";
    }
    AlsaTestCard card(kAlsaCard);
    auto w = MakeWithSoundCard(mRadioTrack, QStringLiteral("VolumeLine=2\n[Audio]\nVolume=128\n"),
                               AlsaMixerOpener());
    QProcess p;
    // -q keeps amixer quiet. It sets the simple control "Line" on device hw:0 to raw volume 8 and
    // mutes its switch, all in one run.
    p.start(amixer, {"-q", "-D", "hw:0", "sset", "Line", "8", "mute"});
    ASSERT_TRUE(p.waitForFinished(10000));
    // On failure, amixer's stderr is printed with the exit code.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QTRY_COMPARE(w->sVolume->value(), 66); // 8 of 31 on the card's 0..256
    QTRY_VERIFY(w->Muted);
    ExpectShownMuted(*w, true);
#endif
}

} // namespace
