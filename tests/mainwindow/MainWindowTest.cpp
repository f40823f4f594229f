/*
 * Drives the main radio window over an emulated radio card and a settings file in the fixture's
 * folder. Each test builds a window with Make, or with EnvFor or a hand-made MainWindowEnv, from
 * INI text that states its starting configuration. It then tunes, selects presets, clicks band and
 * row buttons, fires timers and answers dialogs. It checks the caption, tray hint, digit readout,
 * labels, menus and the emulated rig's state. The execDialog and showTip hooks stand in for the
 * user, so no dialog blocks, and messages shown to the user collect in the fixture's messages
 * list.
 */
#include "mainwindow/MainWindow.h"
#include "controls/Display.h"
#include "controls/Glyphs.h"
#include "controls/GradientBand.h"
#include "controls/MessageBox.h"
#include "controls/TipDlg.h"
#include "controls/Tray95.h"
#include "dialogs/Setup.h"
#include "mainwindow/Exit.h"
#include "mainwindow/Startup.h"
#include "platform/CommPortDriver.h"
#include "platform/Locale.h"
#include "radiocard/Mixer.h"
#include "support/EmulatedRig.h"
#include "support/EmulatedSerialLine.h"
#include "support/Fake/InMemoryMixer.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace veltora;
using namespace veltora::test;

namespace {

using MainWindowTest = MainWindowFixture;

} // namespace

// A stored "M 098.500" entry starts the card at 98.5 MHz on FM. The slider counts kHz (98500
// within 87000 to 108000), and AM stays disabled on this FM-only model.
TEST_F(MainWindowTest, StartsOnTheStoredStationAndShowsWhatTheCardHolds) {
    auto w = Make(mRadioTrack, QStringLiteral("[Frequency]\nFrequency=M 098.500\n"));
    EXPECT_TRUE(w->RadioCard->Active);
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-9);
    EXPECT_FALSE(rig->radioTrack.muted);
    EXPECT_EQ(w->windowTitle(), "Veltora - 98.5 MHz");
    EXPECT_EQ(w->TrayIcon951->Hint(), "98.5 MHz");
    // Digits reads the six-place readout in kHz, right-aligned with leading spaces, so 98.5 MHz
    // shows as " 98500".
    EXPECT_EQ(Digits(*w), " 98500");
    EXPECT_TRUE(w->Point->isVisibleTo(w.get()));
    EXPECT_EQ(w->Tuned->text(), "Stereo");
    EXPECT_EQ(w->sFrequency->value(), 98500);
    EXPECT_EQ(w->sFrequency->minimum(), 87000);
    EXPECT_EQ(w->sFrequency->maximum(), 108000);
    EXPECT_EQ(w->AM_FM->text(), "FM");
    EXPECT_EQ(w->HZ->text(), "MHz");
    EXPECT_TRUE(w->btFM->isChecked());
    EXPECT_FALSE(w->btAM->isEnabled());
    EXPECT_TRUE(messages.isEmpty());
}

// FM captions drop trailing zeros but keep the separator, so 100.0 reads "100." and 87.0 reads
// "87.". AM captions switch to kHz with no separator, yet the readout point still lights at 1620
// kHz.
TEST_F(MainWindowTest, CaptionDigitsAndPointOfTunedFrequencies) {
    struct Case {
        tModel model;
        tBand band;
        double mhz;
        const char* caption;
        const char* digits;
        bool point;
    } cases[] = {
        {mRadioTrack, bFM, 98.5, "Veltora - 98.5 MHz", " 98500", true},
        {mRadioTrack, bFM, 100.1, "Veltora - 100.1 MHz", "100100", true},
        {mRadioTrack, bFM, 100.0, "Veltora - 100. MHz", "100000", true},
        {mRadioTrack, bFM, 87.0, "Veltora - 87. MHz", " 87000", true},
        {mRadioMan, bAM, 0.531, "Veltora - 531 kHz", "   531", false},
        {mRadioMan, bAM, 0.540, "Veltora - 540 kHz", "   540", false},
        {mRadioMan, bAM, 1.62, "Veltora - 1620 kHz", "  1620", true},
    };
    // A fresh window per case keeps band memory and presets from one case out of the next.
    for (const Case& c : cases) {
        auto w = Make(c.model);
        w->TuneTo(c.band, false, c.mhz);
        EXPECT_EQ(w->windowTitle(), c.caption) << c.mhz;
        EXPECT_EQ(Digits(*w), c.digits) << c.mhz;
        EXPECT_EQ(w->Point->isVisibleTo(w.get()), c.point) << c.mhz;
        EXPECT_EQ(w->AM_FM->text(), c.band == bAM ? "AM" : "FM");
    }
}

// The separator changes the caption and tooltip ("98,5", "100,") but never the readout digits.
TEST_F(MainWindowTest, CaptionAndDigitsInACommaLocale) {
    auto w = Make(mRadioTrack);
    SetDecimalSeparatorForTesting(QChar(','));
    w->TuneTo(bFM, false, 98.5);
    EXPECT_EQ(w->windowTitle(), "Veltora - 98,5 MHz");
    EXPECT_EQ(Digits(*w), " 98500");
    w->TuneTo(bFM, false, 100.0);
    EXPECT_EQ(w->windowTitle(), "Veltora - 100, MHz");
    EXPECT_EQ(w->sFrequency->toolTip(), "100, MHz");
    // The separator is set back so the tests that follow see '.' again.
    SetDecimalSeparatorForTesting(QChar('.'));
}

// AM requested on an FM-only model returns 0 and leaves caption, readout, slider and card band
// exactly as they were.
TEST_F(MainWindowTest, AmOnAnFmOnlyModelChangesNothing) {
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 98.5);
    const QString caption = w->windowTitle();
    const QString digits = Digits(*w);
    EXPECT_EQ(w->TuneTo(bAM, false, 0.531), 0);
    EXPECT_EQ(w->windowTitle(), caption);
    EXPECT_EQ(Digits(*w), digits);
    EXPECT_EQ(w->sFrequency->value(), 98500);
    EXPECT_EQ(w->RadioCard->Band(), bFM);
}

// Tuning a stored frequency makes the matching preset current. A named preset shows as "Name
// (freq)" in the caption and tray hint.
TEST_F(MainWindowTest, TuningAPresetFrequencyMakesItCurrent) {
    auto w = Make(mRadioTrack);
    w->Favorites[5] = {QStringLiteral("Radio One"), 87.0, bFM, false, true};
    w->Favorites[12] = {QString(), 98.5, bFM, false, true};
    w->TuneTo(bFM, false, 87.0);
    EXPECT_EQ(w->CurrentPreset, 5);
    EXPECT_EQ(w->windowTitle(), "Veltora - Radio One (87. MHz)");
    EXPECT_EQ(w->TrayIcon951->Hint(), "Radio One (87. MHz)");
    EXPECT_EQ(w->Station->text(), "Radio One");
    EXPECT_EQ(w->StationNum->text(), "5");
    // Preset 5 sits on btRadio[4], so buttons count from zero within rows of ten. Row 1 holds
    // presets 1 to 10.
    EXPECT_EQ(w->btRadio[4]->property("Glyph").toString(), "BT2ON");
    // Storing is offered only when the tuned frequency is not already a preset, as at 99.0 below.
    EXPECT_FALSE(w->msMemory->isEnabled());

    w->TuneTo(bFM, false, 98.5);
    EXPECT_EQ(w->CurrentPreset, 12);
    // Preset 12 lives on row 2 (11 to 20), so the row scrolls to show it. Its button btRadio[1]
    // reads "12", and a nameless preset leaves the caption without a name.
    EXPECT_EQ(w->PresetRow, 2);
    EXPECT_EQ(w->windowTitle(), "Veltora - 98.5 MHz");
    EXPECT_EQ(w->btRadio[1]->text(), "12");
    EXPECT_EQ(w->StationNum->text(), "12");

    w->TuneTo(bFM, false, 99.0);
    EXPECT_EQ(w->CurrentPreset, 0);
    EXPECT_EQ(w->StationNum->text(), "??");
    EXPECT_TRUE(w->msMemory->isEnabled());
    EXPECT_FALSE(w->msClear->isEnabled());
}

// The current preset's row was scrolled away; selecting another preset of that row lights
// only the new one.
TEST_F(MainWindowTest, SelectingAPresetOnAnotherRowLightsOnlyIt) {
    // Preset 25 is on row 3 as btRadio[4]. Two clicks of the top arrow scroll back to row 1, where
    // that button now shows another preset.
    auto w = Make(mRadioTrack);
    w->Favorites[25] = {QStringLiteral("A"), 95.0, bFM, false, true};
    w->Favorites[27] = {QStringLiteral("B"), 97.0, bFM, false, true};
    w->SelectPreset(25, true);
    ASSERT_EQ(w->PresetRow, 3);
    w->btNextPrevTopClick();
    w->btNextPrevTopClick();
    ASSERT_EQ(w->PresetRow, 1);
    // Selecting 27 scrolls back to row 3 and lights btRadio[6]. The button of the old current
    // preset 25 must read off.
    w->SelectPreset(27, true);
    EXPECT_EQ(w->PresetRow, 3);
    EXPECT_EQ(w->CurrentPreset, 27);
    EXPECT_EQ(w->btRadio[4]->property("Glyph").toString(), "BT2OFF");
    EXPECT_EQ(w->btRadio[6]->property("Glyph").toString(), "BT2ON");
}

// List names presets 1, 2, 3 and 100; Station00 is preset 100, which has no name. At 80.0 MHz,
// preset 2 lies outside 87 to 108 but inside the Japanese band. Preset 3 is AM, which mWizard
// never enables. Preset 100 at 101.3 fits only the normal band, so switching JapaneseFM swaps
// which entries are enabled.
TEST_F(MainWindowTest, PresetMenusHoldTheUsedPresetsEnabledByReception) {
    const QString presets = QStringLiteral("[Presets]\nList=1,2,3,100,\nStation01=M 095.000 A\n"
                                           "Station02=M 080.000 B\nStation03=K 000.999 C\n"
                                           "Station00=M 101.300\n");
    struct Case {
        bool japanese;
        bool enabled[4];
    } cases[] = {{false, {true, false, false, true}}, {true, {false, true, false, false}}};
    for (const Case& c : cases) {
        // LastStation=0 starts on the band's low end, so before the trigger below no menu entry
        // matches the tuned frequency.
        auto w = Make(mWizard, (c.japanese ? QStringLiteral("JapaneseFM=1\n") : QString()) +
                                   QStringLiteral("LastStation=0\n") + presets);
        const char* names[] = {"01", "02", "03", "00"};
        const char* captions[] = {"A", "B", "C", ""};
        ASSERT_EQ(w->tmPresets->actions().size(), 4);
        ASSERT_EQ(w->msPresets->actions().size(), 4);
        for (int i = 0; i < 4; ++i) {
            QAction* f = w->tmPresets->actions().at(i);
            QAction* m = w->msPresets->actions().at(i);
            // Action object names are "f" for the tray menu and "m" for the main menu, followed by
            // the two-digit station key; preset 100 uses "00".
            EXPECT_EQ(f->objectName(), QStringLiteral("f") + names[i]);
            EXPECT_EQ(m->objectName(), QStringLiteral("m") + names[i]);
            EXPECT_EQ(f->text(), captions[i]);
            EXPECT_EQ(f->isEnabled(), c.enabled[i]) << names[i] << " japanese " << c.japanese;
            EXPECT_EQ(m->isEnabled(), c.enabled[i]) << names[i] << " japanese " << c.japanese;
        }
    }

    auto w = Make(mWizard, QStringLiteral("LastStation=0\n") + presets);
    // Triggering preset 100 tunes 101.3, scrolls to row 10, lights its last button and checks the
    // entry in both menus.
    w->msPresets->actions().at(3)->trigger(); // preset 100
    EXPECT_EQ(w->CurrentPreset, 100);
    EXPECT_NEAR(w->RadioCard->Frequency(), 101.3, 1e-9);
    EXPECT_EQ(w->PresetRow, 10);
    EXPECT_EQ(w->btRadio[9]->property("Glyph").toString(), "BT2ON");
    EXPECT_TRUE(w->tmPresets->actions().at(3)->isChecked());
    EXPECT_TRUE(w->msPresets->actions().at(3)->isChecked());
    EXPECT_FALSE(w->tmPresets->actions().at(0)->isChecked());
    EXPECT_EQ(w->windowTitle(), "Veltora - 101.3 MHz");
}

// Preset 30 is filled first, yet 7 becomes current: of two presets on one frequency, the lower
// number wins.
TEST_F(MainWindowTest, OfTwoPresetsOnOneFrequencyTheLowerWins) {
    auto w = Make(mRadioMan);
    w->Favorites[30] = {QStringLiteral("B"), 98.5, bFM, false, true};
    w->Favorites[7] = {QStringLiteral("A"), 98.5, bFM, false, true};
    w->TuneTo(bFM, false, 98.5);
    EXPECT_EQ(w->CurrentPreset, 7);
    EXPECT_EQ(w->windowTitle(), "Veltora - A (98.5 MHz)");
}

// A damaged file can hold a preset whose band and frequency do not belong together; tuning its
// frequency text must neither retune elsewhere nor make it current.
TEST_F(MainWindowTest, AMisbandedPresetOnTheTunedFrequencyIsPassedOver) {
    // A tune below 2 is an AM frequency in MHz, and 0 means the case checks only the start-up
    // state.
    struct Case {
        const char* name;
        tModel model;
        const char* ini;
        double tune; // 0: only the start
    } cases[] = {
        {"AM preset at 87.0 on an FM-only model, current at start", mRadioTrack,
         "LastStation=1\n[Presets]\nCurrent=5\nList=5,\nStation05=K 087.000 Bad\n", 0},
        {"AM preset at 98.5 on an AM model", mRadioMan,
         "[Presets]\nList=5,\nStation05=K 098.500 Bad\n", 98.5},
        {"FM preset at 0.999 on an AM model", mRadioMan,
         "[Presets]\nList=5,\nStation05=M 000.999 Bad\n", 0.999},
    };
    for (const Case& c : cases) {
        auto w = Make(c.model, QString::fromLatin1(c.ini));
        // Only AM frequencies are below 2 MHz, so the expected band follows from tune. With no
        // tune, the FM-only start falls back to 87.0 on FM.
        const tBand band = c.tune > 0 && c.tune < 2 ? bAM : bFM;
        const double mhz = c.tune > 0 ? c.tune : 87.0;
        if (c.tune > 0) {
            w->TuneTo(band, false, c.tune);
        }
        EXPECT_EQ(w->RadioCard->Band(), band) << c.name;
        EXPECT_NEAR(w->RadioCard->Frequency(), mhz, 1e-9) << c.name;
        // In every case the wrongly banded preset must stay out of CurrentPreset and the station
        // number.
        EXPECT_EQ(w->CurrentPreset, 0) << c.name;
        EXPECT_EQ(w->StationNum->text(), "??") << c.name;
    }
}

TEST_F(MainWindowTest, DraggingTheSliderTunesWithoutPollingUntilRelease) {
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 99.0);
    ASSERT_EQ(w->Tuned->text(), "?????");
    w->sFrequency->setSliderDown(true);
    w->sFrequency->setValue(98500);
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-9);
    EXPECT_EQ(w->Tuned->text(), "?????");
    w->sFrequency->setSliderDown(false); // releasing the thumb
    EXPECT_EQ(w->Tuned->text(), "Stereo");

    // With the slider no longer down, a value change polls immediately, and 101.3 MHz reads Mono.
    w->sFrequency->setValue(101300); // a click on the track polls at once
    EXPECT_EQ(w->Tuned->text(), "Mono");
}

// At 87.0, the lower band end, moves to the left are off. The step slider counts 25 kHz units: 1
// gives 25 and its top of 40 gives 40 × 25 = 1000 kHz.
TEST_F(MainWindowTest, FineTuningAndTheStepLimits) {
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 87.0);
    EXPECT_EQ(w->Step->text(), "25");
    EXPECT_EQ(w->sStep->maximum(), 40);
    EXPECT_FALSE(w->msTuneLeft->isEnabled());
    EXPECT_FALSE(w->btTunePrev->isEnabled());
    EXPECT_TRUE(w->msTuneRight->isEnabled());
    EXPECT_FALSE(w->msStepDec->isEnabled()); // at 1 step
    EXPECT_TRUE(w->msStepInc->isEnabled());

    w->Actions_StepInc(); // step down at the minimum: nothing
    EXPECT_NEAR(w->TuneStep, 0.025, 1e-9);
    w->Actions_StepDec(); // step up
    EXPECT_NEAR(w->TuneStep, 0.05, 1e-9);
    EXPECT_EQ(w->Step->text(), "50");
    EXPECT_EQ(w->sStep->value(), 2);
    // TuneNext adds TuneStep: 87.0 + 0.05 = 87.05 MHz.
    w->Actions_TuneNext();
    EXPECT_NEAR(w->RadioCard->Frequency(), 87.05, 1e-9);

    // At the 40-unit top msStepInc is disabled. Actions_StepDec, which raised the step above, now
    // leaves 1000 unchanged.
    w->sStep->setValue(40);
    EXPECT_EQ(w->Step->text(), "1000");
    EXPECT_FALSE(w->msStepInc->isEnabled());
    w->Actions_StepDec();
    EXPECT_EQ(w->Step->text(), "1000");

    // At 108.0, the upper band end, tuning and scanning to the right are disabled, and TuneNext
    // leaves the frequency where it is.
    w->TuneTo(bFM, false, 108.0);
    EXPECT_FALSE(w->msTuneRight->isEnabled());
    EXPECT_FALSE(w->tsmScanRight->isEnabled());
    w->Actions_TuneNext();
    EXPECT_NEAR(w->RadioCard->Frequency(), 108.0, 1e-9);

    // Busy, set while a scan runs, makes TunePrev a no-op even though the step down is within the
    // band.
    w->Busy = true;
    w->Actions_TunePrev();
    EXPECT_NEAR(w->RadioCard->Frequency(), 108.0, 1e-9);
}

// The pairs fit 50 kHz per stored count: 3 gives 150 and 20 gives 1000. A count of 25 would pass
// the 1000 kHz top, 0 is below one count, and both read 50.
TEST_F(MainWindowTest, StoredStepCount) {
    struct Case {
        int count;
        const char* caption;
    } cases[] = {{3, "150"}, {25, "50"}, {20, "1000"}, {0, "50"}};
    for (const Case& c : cases) {
        auto w = Make(mWizard, QStringLiteral("[Frequency]\nTuneStep=%1\n").arg(c.count));
        EXPECT_EQ(w->Step->text(), c.caption) << c.count;
    }
}

// With LastStation=1 the current preset is used when the card can receive it. A stored frequency
// with no preset is used when the model has its band. Otherwise, and always with LastStation=0,
// the start is the band's low end: 87.0, or 76.0 on the Japanese band.
TEST_F(MainWindowTest, StartStationRules) {
    struct Case {
        const char* name;
        tModel model;
        const char* ini;
        tBand band;
        double mhz;
    } cases[] = {
        {"last station, AM preset on an FM-only model", mRadioTrack,
         "LastStation=1\n[Presets]\nCurrent=5\nList=5,\nStation05=K 000.999 Talk\n", bFM, 87.0},
        {"the same with the Japanese band", mWizard,
         "LastStation=1\nJapaneseFM=1\n[Presets]\nCurrent=5\nList=5,\nStation05=K 000.999 Talk\n",
         bFM, 76.0},
        {"last station, no preset: the stored frequency", mRadioMan,
         "LastStation=1\n[Frequency]\nFrequency=K 000.999\n", bAM, 0.999},
        {"last station, no preset, a stored band the model lacks", mRadioTrack,
         "LastStation=1\n[Frequency]\nFrequency=K 000.999\n", bFM, 87.0},
        {"last station, a receivable preset", mRadioTrack,
         "LastStation=1\n[Presets]\nCurrent=2\nList=2,\nStation02=M 101.300 Two\n", bFM, 101.3},
        {"band default", mRadioTrack, "LastStation=0\n[Frequency]\nFrequency=M 098.500\n", bFM,
         87.0},
        {"last station, an FM preset above the Japanese band", mWizard,
         "LastStation=1\nJapaneseFM=1\n[Presets]\nCurrent=2\nList=2,\nStation02=M 100.000 Far\n",
         bFM, 76.0},
    };
    for (const Case& c : cases) {
        auto w = Make(c.model, QString::fromLatin1(c.ini));
        EXPECT_EQ(w->RadioCard->Band(), c.band) << c.name;
        EXPECT_NEAR(w->RadioCard->Frequency(), c.mhz, 1e-9) << c.name;
        // Freq[0] is the scale's first label, so it shows the band the slider was laid out for:
        // 531 on AM, 76 below 80 MHz (Japanese FM), 87 otherwise.
        EXPECT_EQ(w->Freq[0]->text(), c.band == bAM ? "531" : c.mhz < 80 ? "76" : "87") << c.name;
    }
}

TEST_F(MainWindowTest, TheStoredWindowPositionApplies) {
    auto w = Make(mRadioTrack, QStringLiteral("[WinPos]\nX=120\nY=85\n"));
    EXPECT_EQ(w->pos(), QPoint(120, 85));
}

// AlarmOn needs LaunchAlarm=1 and an [Alarm] station naming a stored preset the card can tune.
// 95.0 is outside the Japanese band, and AM fails on the FM-only model.
TEST_F(MainWindowTest, TheAlarmArmsOnlyForAPresetTheCardReceives) {
    struct Case {
        const char* name;
        tModel model;
        const char* ini;
        bool armed;
    } cases[] = {
        {"FM preset in the band", mWizard,
         "LaunchAlarm=1\n[Alarm]\nStation=3\n[Presets]\nList=3,\nStation03=M 095.000 A\n", true},
        {"FM preset above the Japanese band", mWizard,
         "LaunchAlarm=1\nJapaneseFM=1\n[Alarm]\nStation=3\n[Presets]\nList=3,\n"
         "Station03=M 095.000 A\n",
         false},
        {"AM preset on an AM model", mRadioMan,
         "LaunchAlarm=1\n[Alarm]\nStation=3\n[Presets]\nList=3,\nStation03=K 000.999 A\n", true},
        {"AM preset on an FM-only model", mRadioTrack,
         "LaunchAlarm=1\n[Alarm]\nStation=3\n[Presets]\nList=3,\nStation03=K 000.999 A\n", false},
        {"an empty alarm preset", mWizard, "LaunchAlarm=1\n[Alarm]\nStation=3\n", false},
        {"alarm not launched", mWizard,
         "LaunchAlarm=0\n[Alarm]\nStation=3\n[Presets]\nList=3,\nStation03=M 095.000 A\n", false},
    };
    for (const Case& c : cases) {
        auto w = Make(c.model, QString::fromLatin1(c.ini));
        EXPECT_EQ(w->AlarmOn, c.armed) << c.name;
    }
}

TEST_F(MainWindowTest, StatusTextIsDimmedOnlyWhileNotTuned) {
    // The dimmed colour halves the green channel from 0xFF to 0x80 while the status is unknown.
    auto w = Make(mRadioTrack, QStringLiteral("ColorText=4\n")); // lime, dimmed to green
    const auto colour = [&w] { return w->Tuned->palette().color(QPalette::WindowText); };
    w->TuneTo(bFM, false, 99.0);
    EXPECT_EQ(w->Tuned->text(), "?????");
    EXPECT_EQ(colour(), QColor(0x00, 0x80, 0x00));
    w->TuneTo(bFM, false, 98.5);
    EXPECT_EQ(w->Tuned->text(), "Stereo");
    EXPECT_EQ(colour(), QColor(0x00, 0xFF, 0x00));
    w->ShowTuneStatus(7); // no such status: the label stays
    EXPECT_EQ(w->Tuned->text(), "Stereo");
}

TEST_F(MainWindowTest, StartMutedLeavesTheCardMuted) {
    auto w = Make(mRadioTrack, QStringLiteral("StartMuted=1\n"));
    EXPECT_TRUE(w->RadioCard->Muted);
    EXPECT_TRUE(rig->radioTrack.muted);
    EXPECT_TRUE(w->Muted);
}

// The switch matches a whole argument at any position, with or without a leading backslash and in
// any case. Other prefixes such as / or -, and longer words like CONFIGURED, do not count.
TEST_F(MainWindowTest, ConfigureSwitchInAnyCaseAndPositionOpensTheSettings) {
    const struct {
        QStringList args;
        bool given;
    } cases[] = {
        {{"\\CONFIGURE"}, true},
        {{"x", "\\configure"}, true},
        {{"\\Configure", "y"}, true},
        // A shell passes an unquoted \CONFIGURE on without its backslash.
        {{"CONFIGURE"}, true},
        {{"configure", "z"}, true},
        {{"/CONFIGURE", "-CONFIGURE", "\\CONFIGURED"}, false},
    };
    for (const auto& c : cases) {
        MainWindowEnv env = EnvFor(mRadioTrack, c.args);
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\n"));
        int opened = 0;
        // Each opening of the settings dialog is counted and accepted, so construction carries on
        // and the card still ends up active.
        env.execDialog = [&opened](QDialog&) {
            ++opened;
            return int(QDialog::Accepted);
        };
        tdMain w(env);
        EXPECT_EQ(w.ConfigureSwitchGiven(), c.given) << c.args.join(' ').toStdString();
        EXPECT_EQ(opened, c.given ? 1 : 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(w.RadioCard->Active);
    }
}

// Port=0 counts as no port. The settings dialog opens offering the model's default port 1, shown
// as Port_0350 checked, and accepting keeps it.
TEST_F(MainWindowTest, MissingPortValueTakesTheModelsDefault) {
    // The environment is built by hand so the dialog hook is in place before the constructor runs.
    rig = std::make_unique<EmulatedRig>(mAztech);
    rig->mixerOpener = soundCard.Opener();
    WriteIni(QStringLiteral("[Configuration]\nHardware=8\nPort=0\n"));
    MainWindowEnv env;
    env.card = rig->Env();
    env.folder = dir.path();
    int offered = -1;
    env.execDialog = [&offered](QDialog& d) {
        auto& setup = dynamic_cast<tdSetup&>(d);
        offered = setup.Port;
        EXPECT_TRUE(setup.Port_0350->isChecked());
        return int(QDialog::Accepted);
    };
    tdMain w(env);
    EXPECT_EQ(offered, 1) << "the settings open with the model's default port";
    EXPECT_EQ(w.RadioCard->Port(), 1);
    EXPECT_TRUE(w.RadioCard->Active);
}

// With no settings file the constructor asks for the card first. The mixer is open by then, but
// the card is inactive and no port access has been traced.
TEST_F(MainWindowTest, NoConfigurationFileAsksForTheCardBeforeTouchingIt) {
    rig = std::make_unique<EmulatedRig>(mRadioTrack);
    rig->mixerOpener = soundCard.Opener();
    MainWindowEnv env;
    env.card = rig->Env();
    env.folder = dir.path();
    bool asked = false;
    env.execDialog = [this, &asked](QDialog& d) {
        asked = true;
        // The dialog's parent is the window still under construction, which lets the hook inspect
        // its state mid-constructor.
        auto* w = qobject_cast<tdMain*>(d.parentWidget());
        EXPECT_TRUE(w->fMixer->Active());
        EXPECT_TRUE(w->fMixer->ControlExists(10));
        EXPECT_FALSE(w->RadioCard->Active);
        EXPECT_TRUE(rig->ports.Trace().empty())
            << "nothing may reach the ports of an unchosen card";
        return int(QDialog::Rejected);
    };
    // Rejecting the dialog ends construction by throwing EEndProgram. It writes no Veltora.ini and
    // shows no message.
    EXPECT_THROW(tdMain w(env), EEndProgram);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(rig->ports.Trace().empty());
    EXPECT_FALSE(QFile::exists(dir.filePath("Veltora.ini")));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindowTest, PeriodicPollOnlyOnFm) {
    // CheckIfTunedSec=5 starts the timer Test with a 5000 ms interval.
    auto w = Make(mRadioMan, QStringLiteral("CheckIfTuned=1\nCheckIfTunedSec=5\n"));
    EXPECT_EQ(w->Test->interval(), 5000);
    EXPECT_TRUE(w->Test->isActive());
    w->TuneTo(bAM, false, 0.999);
    // The marker shows whether TestTimer rewrote the label: on AM it must survive, because polling
    // happens only on FM.
    w->Tuned->setText(QStringLiteral("marker"));
    w->TestTimer();
    EXPECT_EQ(w->Tuned->text(), "marker");
    w->TuneTo(bFM, false, 98.5);
    w->Tuned->setText(QStringLiteral("marker"));
    w->TestTimer();
    EXPECT_EQ(w->Tuned->text(), "?????"); // the serial line gives no answer here

    // With CheckIfTuned cleared, TestTimer no longer polls even on FM.
    w->CheckIfTuned = false;
    w->Tuned->setText(QStringLiteral("marker"));
    w->TestTimer();
    EXPECT_EQ(w->Tuned->text(), "marker");
}

// Each band remembers its last frequency, 101.3 on FM and 0.999 on AM. The AM scale ends at 1620
// on Freq[11], hides the step slider and moves btJump to x 71; FM puts it back at 196.
TEST_F(MainWindowTest, BandButtonsReturnToTheBandsLastFrequency) {
    auto w = Make(mRadioMan);
    w->TuneTo(bFM, false, 101.3);
    w->TuneTo(bAM, false, 0.999);
    EXPECT_EQ(w->Freq[11]->text(), "1620");
    EXPECT_FALSE(w->sStep->isVisibleTo(w.get()));
    EXPECT_EQ(w->btJump->x(), 71);
    w->btFM->click();
    EXPECT_NEAR(w->RadioCard->Frequency(), 101.3, 1e-9);
    EXPECT_EQ(w->btJump->x(), 196);
    EXPECT_TRUE(w->sStep->isVisibleTo(w.get()));
    EXPECT_FALSE(w->Freq[8]->isVisibleTo(w.get()));
    w->btAM->click();
    EXPECT_NEAR(w->RadioCard->Frequency(), 0.999, 1e-9);
    // The AM slider counts kHz from 531 in 9 kHz single steps.
    EXPECT_EQ(w->sFrequency->minimum(), 531);
    EXPECT_EQ(w->sFrequency->singleStep(), 9);

    // While a scan runs a band button does nothing, and still shows the card's band.
    w->Busy = true;
    w->btFM->click();
    EXPECT_EQ(w->RadioCard->Band(), bAM);
    EXPECT_TRUE(w->btAM->isChecked());
    EXPECT_FALSE(w->btFM->isChecked());
}

// The top arrow stops at row 1. Twelve bottom clicks stop at row 10, whose buttons read 91 through
// 00 for preset 100.
TEST_F(MainWindowTest, PresetRowArrowsStopAtTheEnds) {
    auto w = Make(mRadioTrack);
    w->btNextPrevTopClick();
    EXPECT_EQ(w->PresetRow, 1);
    for (int i = 0; i < 12; ++i) {
        w->btNextPrevBottomClick();
    }
    EXPECT_EQ(w->PresetRow, 10);
    EXPECT_EQ(w->btRadio[9]->text(), "00");
    EXPECT_EQ(w->btRadio[0]->text(), "91");
}

TEST_F(MainWindowTest, ASerialPortThatCannotOpenIsReportedAndTheWindowGoesOn) {
    // The port map points COM3 at a device path that does not exist in the temporary folder, so
    // opening the serial port fails.
    SetComPortDeviceMapForTesting(
        [this](int n) { return dir.filePath(QStringLiteral("no-such-tty%1").arg(n)); });
    WriteIni(QStringLiteral("[Configuration]\nHardware=4\nPort=3\n"));
    MainWindowEnv env;
    env.folder = dir.path();
    RecordingSleeper sleeper;
    env.card.sleeper = &sleeper;
    env.card.waveOutDeviceCount = [] { return 0; };
    env.card.makeSerialPort = [] { return MakeSystemCommPortDriver(); };
    env.card.mixerOpener = soundCard.Opener();
    tdMain w(env);
    EXPECT_FALSE(w.RadioCard->Active);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("COM3")) << messages[0].toStdString();
    EXPECT_EQ(w.Tuned->text(), "?????");
    // The caption, the tray hint and the readout of the card that stayed closed name one
    // frequency.
    EXPECT_EQ(Digits(w), " 87000");
    EXPECT_EQ(w.windowTitle(), "Veltora - 87. MHz");
    EXPECT_EQ(w.TrayIcon951->Hint(), "87. MHz");
    EXPECT_EQ(w.sFrequency->toolTip(), "87. MHz");
}

// Each visible child of the client area must fit in its parent's rectangle. Windows, hidden
// widgets and the insides of tool buttons and spin buttons are skipped.
TEST_F(MainWindowTest, EveryControlLiesInsideItsParent) {
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 98.5);
    w->show();
    for (QWidget* child : w->Client->findChildren<QWidget*>()) {
        QWidget* parent = child->parentWidget();
        if (!child->isVisibleTo(w.get()) || parent == nullptr || child->isWindow() ||
            parent->inherits("QToolButton") || parent->inherits("TSpinButton")) {
            continue;
        }
        // The tuner group's frame starts two pixels above the client area by design.
        const QRect inside = parent->rect().adjusted(0, -2, 0, 0);
        EXPECT_TRUE(inside.contains(child->geometry()))
            << child->objectName().toStdString() << " in " << parent->objectName().toStdString();
    }
    // When VELTORA_SCREENSHOT_DIR is set, a picture of the window is saved there; otherwise
    // nothing is written.
    const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/main-98.5.png"));
    }
}

// DesignHeight must match the shown window, which is the client height plus the menu bar.
TEST_F(MainWindowTest, DesignSizesAreThoseOfTheLaidOutWindow) {
    auto w = Make(mRadioTrack);
    EXPECT_EQ(w->DesignClientHeight, 121);
    w->show();
    EXPECT_EQ(w->DesignHeight, w->height());
    EXPECT_EQ(w->DesignHeight, w->Client->height() + w->menuBar()->height());
}

TEST_F(MainWindowTest, TheOffButtonEndsTheProgram) {
    auto w = Make(mRadioTrack);
    w->show();
    // A zero-delay single shot queues the click, so it runs inside exec below rather than before
    // the loop starts.
    QTimer::singleShot(0, w->OnOff, &QToolButton::click);
    // The exit question comes up (ShutDown 2 by default): "&No" switches the radio off.
    QTimer question;
    // The exit dialog runs its own modal loop, so it can only be answered by a repeating timer
    // that fires inside that loop and finds it as the active modal widget.
    QObject::connect(&question, &QTimer::timeout, [] {
        if (auto* exit = qobject_cast<tdExit*>(QApplication::activeModalWidget())) {
            exit->btNo->click();
        }
    });
    question.start(10);
    // A hang fails the test; the timer goes with the window, so it never ends a later test's loop.
    QTimer::singleShot(5000, w.get(), [] { QCoreApplication::exit(1); });
    // An exit code of 0 means the program ended itself; the 5 s guard would return 1.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(w->StopRequest);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->RadioCard->Active);
}

// Only a volume line on the sound card needs the mixer: a missing one is told only then.
TEST_F(MainWindowTest, WithoutAMixerDeviceTheUserIsToldAndTheTunerGoesOn) {
    // The opener always fails with error 2. Only the sound-card volume lines (line in, mic in, CD)
    // report it, while the card still tunes 87.0 either way.
    const struct {
        tVolumeLine line;
        bool told;
    } cases[] = {
        {vlNone, false}, {vlNative, false}, {vlLineIn, true}, {vlMicIn, true}, {vlCd, true}};
    for (const auto& c : cases) {
        messages.clear();
        rig = std::make_unique<EmulatedRig>(mRadioTrack);
        // Returning 2 gives the "Device ID out of range" text the message must carry.
        rig->mixerOpener = [](int, MixerChangeHandler, std::unique_ptr<MixerDevice>&) {
            return 2; // no such device
        };
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\nVolumeLine=%1\n")
                     .arg(VolumeLineToIndex(c.line)));
        MainWindowEnv env;
        env.card = rig->Env();
        env.folder = dir.path();
        tdMain w(env);
        ASSERT_EQ(messages.size(), c.told ? 1 : 0) << c.line;
        if (c.told) {
            EXPECT_TRUE(messages[0].contains("Multimedia System Error 2 - Device ID out of range "
                                             "in mixerOpen"))
                << messages[0].toStdString();
        }
        EXPECT_FALSE(w.fMixer->Active());
        EXPECT_TRUE(w.RadioCard->Active);
        EXPECT_NEAR(rig->radioTrack.tunedMHz, 87.0, 1e-9);
    }
}

// From construction the tray icon is active. It shows the unmuted picture, sets every notify flag,
// carries the hint into the tip and pops up TrayMenu.
TEST_F(MainWindowTest, TheTrayIconIsActiveFromCreationWithItsPictureHintAndMenu) {
    auto w = Make(mRadioTrack, QStringLiteral("[Frequency]\nFrequency=M 098.500\n"));
    const TTrayIcon95* tray = w->TrayIcon951;
    EXPECT_TRUE(tray->Active());
    EXPECT_EQ(tray->Icon().cacheKey(), MuteStateIcon(false).cacheKey());
    EXPECT_EQ(tray->NotifyData().flags, TrayNotifyData::kFlagsAll);
    EXPECT_EQ(tray->NotifyData().tip, "98.5 MHz") << "the hint reaches the notification area";
    EXPECT_TRUE(tray->AutoPopup());
    EXPECT_EQ(tray->PopupMenu(), w->TrayMenu);
}

namespace {

// The handle's horizontal centre, found in the slider's picture: the topmost row that differs
// between the slider at `value` and at the far end of its range crosses only the two handles.
double HandleCentre(QSlider* slider, int value) {
    // The comparison picture puts the slider at the range end farther from value, so the two
    // handles cannot overlap.
    const bool nearLow = value - slider->minimum() < slider->maximum() - value;
    // Blocking signals keeps these setValue calls from tuning the card.
    const QSignalBlocker quiet(slider);
    slider->setValue(nearLow ? slider->maximum() : slider->minimum());
    const QImage far = slider->grab().toImage();
    slider->setValue(value);
    const QImage at = slider->grab().toImage();
    for (int y = 0; y < at.height(); ++y) {
        std::vector<std::pair<int, int>> runs; // first and last column of each
        for (int x = 0; x < at.width(); ++x) {
            if (at.pixel(x, y) == far.pixel(x, y)) {
                continue;
            }
            // A differing pixel next to the last run extends it; otherwise it starts a new run.
            if (!runs.empty() && runs.back().second == x - 1) {
                runs.back().second = x;
            } else {
                runs.emplace_back(x, x);
            }
        }
        if (!runs.empty()) {
            // Near the low end the far handle lies to the right, so the first run is the handle at
            // value; otherwise it is the last.
            const auto [first, last] = nearLow ? runs.front() : runs.back();
            // The run spans pixels first to last inclusive, so columns 40 to 49 give a centre of
            // 45.0.
            return (first + last + 1) / 2.0;
        }
    }
    // With no differing row, -1 makes the caller's EXPECT_NEAR fail.
    return -1;
}

} // namespace

// Each scale label stands centred under the handle as the slider shows that value; labels
// that would overlap are thinned; the band's ends are labelled.
TEST_F(MainWindowTest, ScaleLabelsStandUnderTheHandleAtTheirValues) {
    // FM labels are in MHz over a kHz slider, so one caption unit is 1000 slider units. AM labels
    // are already in kHz, giving 1.
    const struct {
        const char* name;
        tModel model;
        const char* ini;
        tBand band;
        double end; // the band's upper end, tuned for the picture
        int unit;   // slider units per caption unit
        const char* first;
        const char* last;
        int atLeast; // labels shown
    } cases[] = {
        {"FM", mRadioTrack, "", bFM, 108.0, 1000, "87", "108", 8},
        {"Japanese FM", mWizard, "JapaneseFM=1\n", bFM, 91.0, 1000, "76", "91", 6},
        {"AM", mRadioMan, "", bAM, 1.62, 1, "531", "1620", 6},
    };
    for (const auto& c : cases) {
        auto w = Make(c.model, QString::fromLatin1(c.ini));
        w->show();
        // Each band is laid out for its own scale before the labels are read.
        w->TuneTo(c.band, false, c.end);
        QSlider* slider = w->sFrequency;
        std::vector<QLabel*> shown;
        for (QLabel* label : w->Freq) {
            if (label->isVisibleTo(w.get())) {
                shown.push_back(label);
            }
        }
        ASSERT_GE(static_cast<int>(shown.size()), c.atLeast) << c.name;
        EXPECT_EQ(shown.front()->text(), c.first) << c.name;
        EXPECT_EQ(shown.back()->text(), c.last) << c.name;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            QLabel* label = shown[i];
            // The label text times unit gives the slider value it marks, for example "87" × 1000 =
            // 87000.
            const int value = label->text().toInt() * c.unit;
            // The label's centre, moved into slider coordinates, must lie within one pixel of the
            // drawn handle.
            const double centre = label->x() + label->width() / 2.0 - slider->x();
            EXPECT_NEAR(centre, HandleCentre(slider, value), 1.0)
                << c.name << " label " << label->text().toStdString();
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
            EXPECT_TRUE(w->gpTuner->rect().contains(label->geometry())) << c.name;
            if (i > 0) {
                // Consecutive shown labels may not touch; the right edge of one must lie left of
                // the next.
                EXPECT_LT(shown[i - 1]->geometry().right(), label->x())
                    << c.name << ": " << shown[i - 1]->text().toStdString() << " runs into "
                    << label->text().toStdString();
            }
        }
        // The band end times 1000 puts the handle at the end for the picture; for AM, lround(1.62
        // × 1000) = 1620.
        slider->setValue(static_cast<int>(std::lround(c.end * 1000)));
        const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            w->grab().save(
                QString::fromLocal8Bit(shots) +
                QStringLiteral("/scale-%1.png").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        }
    }
}

// The tip of the day comes once the window is up: the program shows the window when it is
// made, and the tip follows from the event loop.
TEST_F(MainWindowTest, TheTipOfTheDayComesAfterTheWindowIsShown) {
    // The test runs once with tips on and once with them off.
    for (const bool tips : {true, false}) {
        MainWindowEnv env = EnvFor(mRadioTrack);
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\nTipOfTheDay=%1\n")
                     .arg(tips ? 1 : 0));
        int shown = 0;
        bool windowUp = false;
        tdMain* window = nullptr;
        // The hook records whether the window was already visible. It then unticks show-on-start,
        // which must clear TipOfTheDay afterwards.
        env.showTip = [&](TTipOfTheDayDlg& tip) {
            ++shown;
            windowUp = window != nullptr && window->isVisible();
            EXPECT_TRUE(tip.ShowOnStart());
            EXPECT_EQ(tip.TipFile(), dir.filePath("Veltora.txt"));
            tip.SetShowOnStart(false); // the user unticks "Show Tips at Startup"
        };
        tdMain w(env);
        window = &w;
        EXPECT_EQ(shown, 0) << "the tip came before the window";
        w.show();
        // The constructor never shows the tip; only running the event loop after show lets it
        // come.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, tips ? 1 : 0);
        EXPECT_EQ(windowUp, tips);
        // TipOfTheDay ends false in both runs: unticked in the first, and set off in the INI in
        // the second.
        EXPECT_FALSE(w.TipOfTheDay);
    }
}

// Sep is a one-pixel line on Panel at y 66, from x 5 to 294. It runs from silver 0xC0 at the left
// to gray 0x80 at the right, with a middle pixel strictly between them and red equal to blue.
TEST_F(MainWindowTest, ASilverToGrayLineSeparatesTheReadout) {
    auto w = Make(mRadioTrack);
    ASSERT_EQ(w->Sep->geometry(), QRect(5, 66, 290, 1));
    EXPECT_EQ(w->Sep->parentWidget(), w->Panel);
    const QImage panel = w->Panel->grab().toImage();
    EXPECT_EQ(panel.pixelColor(5, 66), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(panel.pixelColor(294, 66), QColor(0x80, 0x80, 0x80));
    const QColor middle = panel.pixelColor(150, 66);
    EXPECT_GT(middle.red(), 0x80);
    EXPECT_LT(middle.red(), 0xC0);
    EXPECT_EQ(middle.red(), middle.blue());
}
