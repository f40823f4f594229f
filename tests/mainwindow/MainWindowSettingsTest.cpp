/*
 * Tests what the main window does when its settings dialog closes. A fixture writes an ini naming
 * a model and builds the window, and a test-supplied function drives the dialog, clicks controls,
 * then presses OK or Cancel. Each test calls Options_Settings or triggers a menu action, then
 * checks the window's fields and its radio card's model, port, band, frequency and volume line. It
 * also checks the serial sends or waits the card recorded. OrderedSleeper pairs each wait with the
 * number of sends made so far, which lets a test prove that tuning came after a wait.
 */
#include "controls/ColorGrid.h"
#include "controls/ComPortCombo.h"
#include "controls/Display.h"
#include "controls/Tray95.h"
#include "dialogs/Setup.h"
#include "controls/Glyphs.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Startup.h"
#include "platform/Sleeper.h"
#include "radiocard/Mixer.h"
#include "support/EmulatedSerialLine.h"
#include "support/MainWindowFixture.h"
#include "support/PtyRadio.h"
#include "support/QtPrinters.h"
#include "support/SetupDialogDriver.h"
#include "tunerdata/Configuration.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

// Records each wait with the number of serial sends that came before it.
class OrderedSleeper final : public Sleeper {
public:
    // Sleeps not at all; stores the requested length with how many sends the attached line held at
    // that moment, or 0 while no line is attached.
    void Sleep(int milliseconds) override {
        waits.push_back({milliseconds, line != nullptr ? line->sent.size() : 0});
    }
    // Attached by the test only after the window exists and its card's serial line is known.
    EmulatedSerialLine* line = nullptr;
    // Each entry is (milliseconds, sends before the wait), so a send at index i came after a wait
    // whose second value is at most i.
    std::vector<std::pair<int, std::size_t>> waits;
};

class MainWindowSettingsTest : public MainWindowFixture {
protected:
    // IsWinNT is a global, so its value is saved and forced false for every test here, and
    // TearDown puts it back for later tests.
    void SetUp() override {
        MainWindowFixture::SetUp();
        savedNT_ = IsWinNT;
        IsWinNT = false;
    }
    void TearDown() override {
        IsWinNT = savedNT_;
        MainWindowFixture::TearDown();
    }

    // The window's settings dialog is driven by `drive`, which answers OK (true) or Cancel.
    void Drive(MainWindowEnv& env, std::function<bool(tdSetup&)> drive) {
        // Stands in for the modal exec. It counts the opening and casts the dialog, which throws
        // std::bad_cast if the window opened anything but tdSetup. It lets drive set controls,
        // then clicks OK or Cancel so the dialog's own accept or reject code runs, and returns the
        // result that click left.
        env.execDialog = [this, drive = std::move(drive)](QDialog& dialog) {
            ++opened;
            auto& setup = dynamic_cast<tdSetup&>(dialog);
            if (drive(setup)) {
                setup.btOk->click();
            } else {
                setup.btCancel->click();
            }
            return setup.result();
        };
    }

    // The ini names the model's hardware value and port 1, and extra is appended verbatim. So
    // extra can continue the Configuration section, as "VolumeLine=1\n" does, or open new
    // sections; the constructor reads it.
    std::unique_ptr<tdMain> Window(MainWindowEnv& env, tModel model, const QString& extra = {}) {
        WriteIni(
            QStringLiteral("[Configuration]\nHardware=%1\nPort=1\n").arg(ModelToConfig(model)) +
            extra);
        return std::make_unique<tdMain>(env);
    }

    // The index of the first FM tuning command sent; the count of sends when there is none.
    static std::size_t FirstTune(const EmulatedSerialLine& line) {
        // The explicit length keeps all four bytes in the array; any send that starts with them
        // counts as a tuning command.
        const QByteArray tune("\x1D\x23\x05\x23", 4);
        for (std::size_t i = 0; i < line.sent.size(); ++i) {
            if (line.sent[i].startsWith(tune)) {
                return i;
            }
        }
        // Returning the send count lets callers read "result < sent.size()" as "a tuning command
        // was sent".
        return line.sent.size();
    }

    int opened = 0;
    // No COM port is mapped unless a test installs its own map in scope, as the serial tests do
    // for port 3.
    ScopedComPortMap noPorts{{}};

private:
    bool savedNT_ = false;
};

TEST_F(MainWindowSettingsTest, ANewSerialModelIsOpenedWaitedForAndTuned) {
    PtyRadio com3;
    ASSERT_TRUE(com3.Ok());
    // Port 3 leads to the pseudo-terminal, so the new serial model can open it and the dialog
    // lists it as Com3.
    ScopedComPortMap map{{{3, com3.SlavePath()}}};
    MainWindowEnv env = EnvFor(mRadioTrack);
    OrderedSleeper sleeper;
    env.card.sleeper = &sleeper;
    Drive(env, [](tdSetup& d) {
        Choose(d, mWizard);
        EXPECT_EQ(d.Port_Serial->currentText(), "Com3");
        return true;
    });
    auto w = Window(env, mRadioTrack, QStringLiteral("[Frequency]\nFrequency=M 098.500\n"));
    // Confirms the start tuned the stored 98.5 on the old card before any change.
    ASSERT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-9);
    auto* line = dynamic_cast<EmulatedSerialLine*>(w->RadioCard->SerialPort.get());
    ASSERT_NE(line, nullptr);
    // Attaching and clearing only now makes the recorded waits belong to the settings change
    // alone.
    sleeper.line = line;
    sleeper.waits.clear();

    w->Options_Settings();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(rig->radioTrack.muted) << "the old card was switched off";
    EXPECT_EQ(w->RadioCard->Model(), mWizard);
    EXPECT_EQ(w->RadioCard->Port(), 3);
    EXPECT_TRUE(w->RadioCard->Active);
    EXPECT_EQ(w->Model, mWizard);
    EXPECT_EQ(w->Port, 3);
    // Finds the 600 ms wait. If it was recorded after 2 sends, a first tuning send at index 2 or
    // later passes the check below, while index 1 fails it.
    const auto wait = std::find_if(sleeper.waits.begin(), sleeper.waits.end(),
                                   [](const auto& entry) { return entry.first == 600; });
    ASSERT_NE(wait, sleeper.waits.end());
    EXPECT_LT(FirstTune(*line), line->sent.size()) << "tuned";
    EXPECT_GE(FirstTune(*line), wait->second) << "not before the wait";
    EXPECT_NEAR(w->RadioCard->Frequency(), 98.5, 1e-9);
    EXPECT_EQ(Digits(*w), " 98500");
    EXPECT_NEAR(w->TuneStep, 0.05, 1e-12);
    EXPECT_FALSE(w->InDialog);
    EXPECT_EQ(w->TrayIcon951->PopupMenu(), w->TrayMenu);
}

TEST_F(MainWindowSettingsTest, APortChangeAloneReopensTheCardOnTheNewPort) {
    MainWindowEnv env = EnvFor(mRadioTrack);
    Drive(env, [](tdSetup& d) {
        d.Port_020C->click();
        return true;
    });
    auto w = Window(env, mRadioTrack);
    // Clearing the rig's records makes the mute state and wait count below come only from
    // Options_Settings.
    rig->Clear();
    w->Options_Settings();
    EXPECT_EQ(w->RadioCard->Port(), 2);
    EXPECT_EQ(w->Port, 2);
    EXPECT_TRUE(w->RadioCard->Active);
    EXPECT_TRUE(rig->radioTrack.muted) << "switched off on the old port";
    // Counts 600 ms entries in the rig's own sleeper, since no OrderedSleeper is installed here.
    EXPECT_EQ(std::count(rig->sleeper.waits.begin(), rig->sleeper.waits.end(), 600), 0)
        << "no wait for a port card";
}

TEST_F(MainWindowSettingsTest, CancelChangesNothing) {
    MainWindowEnv env = EnvFor(mRadioTrack);
    // Changes the model, a shutdown option, the double-click time and a color, and presses
    // Defaults, then cancels; none of it may reach the window.
    Drive(env, [](tdSetup& d) {
        Choose(d, mAztech);
        d.oMute->click();
        d.DblClk->setValue(900);
        d.gbt[7]->click();
        d.btDefault->click();
        return false;
    });
    auto w = Window(env, mRadioTrack, QStringLiteral("[Frequency]\nFrequency=M 098.500\n"));
    const bool clockWas = w->Clock->isActive();
    // A copy of the window's settings from before the dialog, compared field by field afterwards.
    const MainSettings before = *w;
    rig->Clear();
    w->Options_Settings();
    EXPECT_EQ(opened, 1);
    // An empty port trace shows the card was neither closed nor reopened.
    EXPECT_TRUE(rig->ports.Trace().empty()) << "the card was not touched";
    EXPECT_EQ(w->Model, before.Model);
    EXPECT_EQ(w->ShutDown, before.ShutDown);
    EXPECT_EQ(w->DoubleClick, before.DoubleClick);
    EXPECT_EQ(w->ColorGenericButton, before.ColorGenericButton);
    // The global tray double-click interval must still match the unchanged setting.
    EXPECT_EQ(TrayDoubleClickInterval, before.DoubleClick);
    EXPECT_EQ(w->RadioCard->Model(), mRadioTrack);
    EXPECT_FALSE(w->InDialog);
    EXPECT_EQ(w->TrayIcon951->PopupMenu(), w->TrayMenu);
    EXPECT_EQ(w->Clock->isActive(), clockWas);
}

TEST_F(MainWindowSettingsTest, OkHandsEveryChoiceToTheWindow) {
    MainWindowEnv env = EnvFor(mRadioTrack);
    tdSetup* seen = nullptr;
    QString keys;
    Drive(env, [&seen, &keys](tdSetup& d) {
        d.oLastStation->click();
        d.oMinimized->click();
        d.oShowTOD->click();
        d.oStartAlarm->click();
        d.oStartMuted->click();
        d.oStereoOff->click();
        d.oGenHide->click();
        d.oMute->click();
        d.DblClk->setValue(850);
        // A left click on grid cell 11 sets the foreground and a right click on cell 3 sets the
        // background, as the expectations on Foreground and Background show.
        QTest::mouseClick(d.oDigit, Qt::LeftButton, {}, d.oDigit->CellRect(11).center());
        QTest::mouseClick(d.oDigit, Qt::RightButton, {}, d.oDigit->CellRect(3).center());
        QTest::mouseClick(d.oPanel, Qt::LeftButton, {}, d.oPanel->CellRect(4).center());
        d.oSeg16->click();
        d.tbt[3]->click();
        d.fbt[1]->click();
        d.gbt[6]->click();
        d.abtFM[5]->click();
        d.abtAM[1]->click();
        d.nbt[7]->click();
        d.xCheckIfTuned->click();
        d.StTime->setValue(9);
        QComboBox* scanner = d.findChild<QComboBox*>("cmScanner");
        // Choosing 'W' puts that character in KeyboardCommands at the 1-based position
        // KeyCommandPos(cmScanner), checked below at index position minus one.
        Pick(scanner, 'W');
        // Copied before OK so the window's string can be compared with what the dialog held.
        keys = d.KeyboardCommands;
        seen = &d;
        return true;
    });
    auto w = Window(env, mRadioTrack);
    w->Options_Settings();
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(w->LastStation);
    EXPECT_TRUE(w->StartMinimized);
    EXPECT_TRUE(w->TipOfTheDay);
    EXPECT_TRUE(w->LaunchAlarm);
    EXPECT_TRUE(w->StartMuted);
    EXPECT_TRUE(w->ForceStereoOff);
    EXPECT_FALSE(w->HideMainForm);
    EXPECT_EQ(w->ShutDown, 0);
    EXPECT_EQ(w->DoubleClick, 850);
    EXPECT_EQ(TrayDoubleClickInterval, 850);
    EXPECT_EQ(w->Foreground, 11);
    EXPECT_EQ(w->Background, 3);
    EXPECT_EQ(w->ColorPanel, 4);
    EXPECT_EQ(w->Style, 0);
    EXPECT_EQ(w->Dig[0]->DigitStyle(), ds16Seg) << "the readout takes the new look at once";
    EXPECT_EQ(w->Dig[0]->OnColor(), PaletteQColor(11));
    EXPECT_EQ(w->ColorText, 3);
    EXPECT_EQ(w->ColorFlag, 1);
    EXPECT_EQ(w->ColorGenericButton, 6);
    EXPECT_EQ(w->ColorFavAssButtonFM, 5);
    EXPECT_EQ(w->ColorFavAssButtonAM, 1);
    EXPECT_EQ(w->ColorFavNotAssButton, 7);
    EXPECT_TRUE(w->CheckIfTuned);
    EXPECT_EQ(w->CheckIfTunedSec, 9);
    // The check interval in seconds drives the Test timer in milliseconds, so 9 becomes 9000.
    EXPECT_EQ(w->Test->interval(), 9000);
    EXPECT_EQ(w->KeyboardCommands, keys);
    EXPECT_EQ(w->KeyboardCommands.at(KeyCommandPos(cmScanner) - 1), QChar('W'));
    EXPECT_FALSE(w->RadioCard->MutedStartup());
}

TEST_F(MainWindowSettingsTest, AVolumeLineTheCardRefusesFallsBackToItsOwnVolume) {
    // Runs the same steps twice, once with every mixer open succeeding and once with the first
    // refused.
    for (bool refused : {false, true}) {
        MainWindowEnv env = EnvFor(mRadioTrack);
        env.card.waveOutDeviceCount = [] { return 1; };
        // The card opens its mixer first, the window's second: only the card's can fail.
        auto opens = std::make_shared<int>(0);
        MixerDeviceOpener real = soundCard.Opener();
        env.card.mixerOpener = [opens, real, refused](int id, MixerChangeHandler handler,
                                                      std::unique_ptr<MixerDevice>& out) {
            // Post-increment makes the count 0 only on the first call, so only the card's open
            // returns 2 and later opens reach the real opener.
            if (refused && (*opens)++ == 0) {
                return 2;
            }
            return real(id, std::move(handler), out);
        };
        Drive(env, [](tdSetup& d) {
            const auto rows = d.ScList->findItems("Line In", Qt::MatchExactly);
            EXPECT_EQ(rows.size(), 1);
            d.ScList->setCurrentItem(rows.value(0));
            EXPECT_EQ(d.VolumeLine, vlLineIn);
            return true;
        });
        auto w = Window(env, mRadioTrack, QStringLiteral("VolumeLine=1\n[Audio]\nVolume=128\n"));
        // The card lacks a mixer exactly when refused, while the window's own mixer opens either
        // way.
        ASSERT_EQ(w->RadioCard->Mixer == nullptr, refused);
        ASSERT_TRUE(w->fMixer->Active());
        ASSERT_EQ(w->RadioCard->VolumeLine(), vlNative);
        // Set muted so the check after the change shows the card passing sound again.
        rig->radioTrack.muted = true;
        w->Options_Settings();
        EXPECT_EQ(w->VolumeLine, vlLineIn) << refused;
        // With no mixer, the card keeps its native line although the window now holds Line In.
        EXPECT_EQ(w->RadioCard->VolumeLine(), refused ? vlNative : vlLineIn) << refused;
        EXPECT_FALSE(rig->radioTrack.muted) << "the card passes sound again " << refused;
        EXPECT_EQ(w->RadioCard->MaxVolume, 256);
    }
}

TEST_F(MainWindowSettingsTest, TheStationAfterABandChange) {
    {
        // The Japanese band switched on: the card tunes its start.
        MainWindowEnv env = EnvFor(mWizard);
        Drive(env, [](tdSetup& d) {
            d.xJapFM->click();
            return true;
        });
        auto w = Window(env, mWizard, QStringLiteral("[Frequency]\nFrequency=M 098.500\n"));
        w->Options_Settings();
        EXPECT_TRUE(w->JapaneseFM);
        EXPECT_TRUE(w->RadioCard->JapaneseFM());
        EXPECT_NEAR(w->RadioCard->Frequency(), 76.0, 1e-9);
        EXPECT_EQ(Digits(*w), " 76000");
    }
    {
        // From an AM station to a model without AM: the card goes to FM.
        MainWindowEnv env = EnvFor(mRadioMan);
        Drive(env, [](tdSetup& d) {
            Choose(d, mRA300);
            return true;
        });
        auto w = Window(env, mRadioMan, QStringLiteral("[Frequency]\nFrequency=K 000.999\n"));
        // The stored "K" frequency leaves the card on AM before the change; the new model then
        // falls back to FM at 87.0.
        ASSERT_EQ(w->RadioCard->Band(), bAM);
        w->Options_Settings();
        EXPECT_EQ(w->RadioCard->Model(), mRA300);
        EXPECT_EQ(w->RadioCard->Band(), bFM);
        EXPECT_TRUE(w->btFM->isChecked());
        EXPECT_NEAR(w->RadioCard->Frequency(), 87.0, 1e-9);
        EXPECT_EQ(Digits(*w), " 87000");
    }
}

TEST_F(MainWindowSettingsTest, BothMenusOpenTheSettingsExceptDuringAScan) {
    MainWindowEnv env = EnvFor(mRadioTrack);
    // Always cancels, so each trigger only adds to opened.
    Drive(env, [](tdSetup&) { return false; });
    auto w = Window(env, mRadioTrack);
    for (const char* name : {"msSettings", "tsmSetup"}) {
        QAction* item = w->findChild<QAction*>(name);
        ASSERT_NE(item, nullptr) << name;
        item->trigger();
    }
    EXPECT_EQ(opened, 2);
    // Busy stands for a scan in progress; the menu trigger must then not open the dialog, so
    // opened stays 2.
    w->Busy = true;
    w->findChild<QAction*>("msSettings")->trigger();
    EXPECT_EQ(opened, 2);
}

TEST_F(MainWindowSettingsTest, TheFirstStartTakesTheChoiceAndTheExitWritesIt) {
    PtyRadio com3;
    ASSERT_TRUE(com3.Ok());
    ScopedComPortMap map{{{3, com3.SlavePath()}}};
    MainWindowEnv env = EnvFor(mRadioTrack);
    tdMain* during = nullptr;
    // Checks the window's state while the dialog is open: InDialog set, no tray popup menu, and
    // the card switched off.
    env.execDialog = [this, &during](QDialog& dialog) {
        ++opened;
        auto& d = dynamic_cast<tdSetup&>(dialog);
        during = qobject_cast<tdMain*>(d.parentWidget());
        EXPECT_TRUE(during->InDialog);
        EXPECT_EQ(during->TrayIcon951->PopupMenu(), nullptr);
        EXPECT_FALSE(during->RadioCard->Active);
        EXPECT_EQ(d.Model, mRadioTrack);
        Choose(d, mWizard);
        EXPECT_EQ(d.Port, 3);
        d.oMute->click();
        Pick(d.findChild<QComboBox*>("cmScanner"), 'W');
        d.btOk->click();
        return d.result();
    };
    // No ini is written in this test, so the constructor itself runs the settings dialog, as
    // opened being 1 right afterwards shows.
    tdMain w(env);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(during, &w);
    EXPECT_FALSE(w.InDialog);
    EXPECT_EQ(w.TrayIcon951->PopupMenu(), w.TrayMenu);
    EXPECT_EQ(w.Model, mWizard);
    EXPECT_EQ(w.Port, 3);
    EXPECT_EQ(w.ShutDown, 0);
    // Although 'W' was picked for the scanner, the first start keeps the default key string.
    EXPECT_EQ(w.KeyboardCommands, DefaultKeyCommands()) << "the first start keeps the keys";
    EXPECT_EQ(w.RadioCard->Model(), mWizard);
    EXPECT_EQ(w.RadioCard->Port(), 3);
    EXPECT_TRUE(w.RadioCard->Active);
    EXPECT_TRUE(messages.isEmpty());

    // What the close writes.
    SaveConfiguration(*w.Ini, w, {w.x(), w.y()},
                      {w.RadioCard->Volume(), w.RadioCard->Band(), w.RadioCard->Frequency(),
                       w.RadioCard->Cap.FMStep});
    // The written text must carry the new model's hardware value, port 3 and the cleared shutdown
    // option.
    const QString ini = ReadIni();
    EXPECT_TRUE(ini.contains("Hardware=3")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Port=3")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("ShutDown=0")) << ini.toStdString();
}

} // namespace
} // namespace veltora::test
