// The tuner as a user drives it: the built program on a display of its own with a tray host, a
// serial radio on a pseudo-terminal mapped to COM1, real pointer and key input. What happened
// is read from the radio, from the window (captions, pictures) and from the files at exit.
#include "Desktop.h"
#include "DesktopEnvironment.h"
#include "PingProbe.h"
#include "Tuner.h"
#include "support/AlsaTestCard.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <iostream>
#include <memory>
#include <sys/wait.h>
#include <thread>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

// The frequency as the caption gives it: no insignificant zeros, the point kept.
QString FrequencyCaption(int number) {
    QString text = QString::number(FMFrequency(number), 'f', 3);
    while (text.endsWith('0')) {
        text.chop(1);
    }
    return text + QStringLiteral(" MHz");
}
// The readout: three places, the point, three decimals.
QString Readout(int number) {
    return QString::number(FMFrequency(number), 'f', 3).rightJustified(7, ' ');
}

// Places in the main window's client area (design coordinates).
constexpr QPoint kTuner{301, -2}; // the tuner group
constexpr QPoint kTunePrev = kTuner + QPoint(236, 59);
constexpr QPoint kTuneNext = kTuner + QPoint(256, 59);
constexpr QPoint kStepUp = kTuner + QPoint(89, 51); // the step spin button's upper half
constexpr QPoint kScanNext = kTuner + QPoint(300, 59);
constexpr QPoint kSliderLow = kTuner + QPoint(4 + 7, 11 + 9); // the thumb at the band's start
constexpr QPoint kSliderMiddle = kTuner + QPoint(4 + 153, 11 + 9);
constexpr QPoint kMem{481 + 21, 99 + 10};
constexpr QPoint kSleep{526 + 21, 78 + 10};
constexpr QPoint kOff{571 + 21, 99 + 10};
constexpr QPoint kSleepIndicator{19, 4 + 21}; // in the readout panel
constexpr QPoint kSleepButton{526, 78};       // its lamp is at the left
QPoint PresetButton(int column) {
    return {4 + 27 * (column - 1) + 13, 73 + 14 + 15};
}

// The first row of the settings' model list, in the dialog.
constexpr QPoint kSetupModelList{76 + 4 + 8 + 40, 6 + 26 + 2 + 30 + 6};

// A serial radio on COM1, as the settings dialog writes it.
const QString kSerialRadioOnCom1 = QStringLiteral("[Configuration]\nHardware=4\nPort=1\n");

class EndToEnd : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(radio.Ok());
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::make_unique<TunerFolder>(QDir(QString::fromLocal8Bit(VELTORA_E2E_FOLDER))
                                                   .filePath(QString::fromLatin1(info->name())));
        ASSERT_TRUE(folder->Ok()) << folder->Folder().toStdString();
    }

    void TearDown() override {
        if (tuner && tuner->Process().Running()) {
            if (HasFailure()) {
                Shot(QStringLiteral("failure"));
                ADD_FAILURE() << "windows at the failure: "
                              << tuner->WindowNames().join(QStringLiteral(" | ")).toStdString();
            }
            tuner->Process().Signal(SIGKILL);
        }
        if (HasFailure() && folder) {
            ADD_FAILURE() << "the program's output: " << folder->Log().toStdString()
                          << "\npictures: " << desktop->ShotFolder().toStdString();
        }
        tuner.reset();
    }

    Tuner& StartTuner(const QStringList& arguments = {}) {
        tuner = std::make_unique<Tuner>(*desktop, *folder);
        EXPECT_TRUE(tuner->Start(radio.SlavePath(), arguments));
        return *tuner;
    }

    QString TestName() const {
        return QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    QImage Shot(const QString& step) {
        return tuner->Shot(TestName() + QStringLiteral("-") + step);
    }

    int RadioNumber() const { return radio.FMNumber().value_or(-1); }
    // The radio, the caption and the readout all on FM tuning number n.
    void ExpectTunedTo(int number, const QString& step, const QString& name = {}) {
        EXPECT_TRUE(WaitUntil([&] { return RadioNumber() == number; }, 5s))
            << step.toStdString() << ": the radio is on " << RadioNumber() << ", not " << number
            << "; it received last: " << radio.Received().right(40).toHex(' ').toStdString();
        const QString caption =
            QStringLiteral("Veltora - ") +
            (name.isEmpty()
                 ? FrequencyCaption(number)
                 : name + QStringLiteral(" (") + FrequencyCaption(number) + QStringLiteral(")"));
        EXPECT_TRUE(tuner->WaitForCaption(caption, 5s))
            << step.toStdString() << ": the caption is \"" << tuner->Caption().toStdString()
            << "\", not \"" << caption.toStdString() << "\"";
        QString readout;
        WaitUntil(
            [&] {
                readout = tuner->ReadoutDigits(Shot(step));
                return readout == Readout(number);
            },
            3s, 100ms);
        EXPECT_EQ(readout.toStdString(), Readout(number).toStdString()) << step.toStdString();
    }

    // The tip of the day, where the settings have the start show it, is closed as a user
    // closes it.
    void CloseTipIfShown() {
        if (folder->IniValue(QStringLiteral("Configuration"), QStringLiteral("TipOfTheDay"))
                .toInt() == 0) {
            return;
        }
        const auto tip = tuner->WaitForWindow(QStringLiteral("Tip of the Day"));
        ASSERT_TRUE(tip) << "no tip of the day at the start";
        ASSERT_TRUE(desktop->KeyTo(*tip, QStringLiteral("Escape")));
        EXPECT_TRUE(tuner->WaitForWindowGone(tip->name));
    }

    test::PtyRadio radio;
    std::unique_ptr<TunerFolder> folder;
    std::unique_ptr<Tuner> tuner;
};

// From the first start to the second: configure, tune, store, scan, mute, organise, sleep, exit.
TEST_F(EndToEnd, FirstStartToSecondStart) {
    // First start: no Veltora.ini; the settings open; a serial radio on COM1; OK tunes.
    ASSERT_FALSE(folder->IniExists());
    Tuner& t = StartTuner();
    const auto settings = t.WaitForWindow(QStringLiteral("Settings"), 15s);
    ASSERT_TRUE(settings) << "no settings at the first start; windows: "
                          << t.WindowNames().join(" | ").toStdString();
    EXPECT_FALSE(t.MainWindow(0ms)) << "the main window waits for the settings";
    // The model list is the first control: a click on its first row, then the model's
    // name typed picks it.
    const QImage shown = desktop->Shot(*settings, TestName() + QStringLiteral("-0-settings"));
    desktop->Click(settings->geometry.topLeft() + kSetupModelList);
    ASSERT_TRUE(desktop->TypeTo(*settings, QStringLiteral("Gemtek RadioMan")));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return desktop->Shot(*settings, TestName() + QStringLiteral("-0-settings-chosen")) !=
                   shown;
        },
        5s, 100ms))
        << "the list shows no choice";
    desktop->Key(QStringLiteral("Return"));
    EXPECT_TRUE(t.WaitForWindowGone(settings->name));
    const int bandStart = FMNumber(87.0);
    ExpectTunedTo(bandStart, QStringLiteral("1-started"));
    EXPECT_TRUE(radio.SlaveHeld());
    EXPECT_EQ(radio.Muted(), false) << "the radio plays once it is tuned";

    // The slider: the thumb dragged from the band's start to the middle of the scale.
    desktop->Drag(t.ClientPoint(kSliderLow.x(), kSliderLow.y()),
                  t.ClientPoint(kSliderMiddle.x(), kSliderMiddle.y()));
    ASSERT_TRUE(WaitUntil([&] { return RadioNumber() > FMNumber(95.0); }, 5s))
        << "the drag left the radio on " << RadioNumber();
    const int dragged = RadioNumber();
    EXPECT_LT(dragged, FMNumber(100.0));
    ExpectTunedTo(dragged, QStringLiteral("2-slider"));

    // The fine tuning buttons, one 50 kHz step each way; then the step made 100 kHz.
    t.ClickClient(kTuneNext.x(), kTuneNext.y());
    ExpectTunedTo(dragged + 1, QStringLiteral("3-tune-next"));
    t.ClickClient(kTunePrev.x(), kTunePrev.y());
    ExpectTunedTo(dragged, QStringLiteral("4-tune-prev"));
    t.ClickClient(kTunePrev.x(), kTunePrev.y());
    ExpectTunedTo(dragged - 1, QStringLiteral("4-tune-prev"));
    t.ClickClient(kStepUp.x(), kStepUp.y());
    t.ClickClient(kTuneNext.x(), kTuneNext.y());
    const int stored = dragged + 1;
    ExpectTunedTo(stored, QStringLiteral("5-step-100kHz"));

    // A preset: MEM, then the first preset button; the name asked for and typed.
    t.ClickClient(kMem.x(), kMem.y());
    t.ClickClient(PresetButton(1).x(), PresetButton(1).y());
    const auto prompt = t.WaitForWindow(QStringLiteral("Asking for station name"));
    ASSERT_TRUE(prompt) << "no name prompt; windows: " << t.WindowNames().join(" | ").toStdString();
    desktop->Shot(*prompt, TestName() + QStringLiteral("-6-name-prompt"));
    ASSERT_TRUE(desktop->TypeTo(*prompt, QStringLiteral("Jazz FM")));
    desktop->Key(QStringLiteral("Return"));
    EXPECT_TRUE(t.WaitForWindowGone(prompt->name));
    ExpectTunedTo(stored, QStringLiteral("6-stored"), QStringLiteral("Jazz FM"));
    // Away and back through the preset button.
    t.ClickClient(kTuneNext.x(), kTuneNext.y());
    ExpectTunedTo(stored + 2, QStringLiteral("7-away"));
    t.ClickClient(PresetButton(1).x(), PresetButton(1).y());
    ExpectTunedTo(stored, QStringLiteral("8-preset"), QStringLiteral("Jazz FM"));

    // The scan finds the next station.
    const int station = stored + 6; // three steps of 100 kHz up
    radio.AddStation(false, station);
    t.ClickClient(kScanNext.x(), kScanNext.y());
    ExpectTunedTo(station, QStringLiteral("9-scanned"));
    // Back to the preset, which the organiser's close selects again.
    t.ClickClient(PresetButton(1).x(), PresetButton(1).y());
    ExpectTunedTo(stored, QStringLiteral("9-preset-again"), QStringLiteral("Jazz FM"));

    // One click on the tray icon mutes the radio, a second one plays it again.
    const auto tray = desktop->TrayArea();
    ASSERT_TRUE(tray);
    const QImage playing = desktop->Screenshot().copy(*tray);
    ASSERT_TRUE(t.ClickTrayIcon()) << "no icon in the tray";
    EXPECT_TRUE(WaitUntil([&] { return radio.Muted() == true; }, 5s))
        << "the tray click did not mute";
    // The icon shows it.
    QImage muted;
    EXPECT_TRUE(WaitUntil(
        [&] {
            muted = desktop->Screenshot().copy(*tray);
            return muted != playing;
        },
        3s, 100ms))
        << "the tray icon does not show the mute";
    muted.save(desktop->ShotFolder() + QStringLiteral("/") + TestName() +
               QStringLiteral("-9-tray-muted.png"));
    // Two clicks, not a double click: a user's pause between them, longer than the double-click
    // time of the program and of the toolkit.
    std::this_thread::sleep_for(800ms);
    ASSERT_TRUE(t.ClickTrayIcon());
    EXPECT_TRUE(WaitUntil([&] { return radio.Muted() == false; }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return desktop->Screenshot().copy(*tray) == playing; }, 3s, 100ms))
        << "the tray icon still shows the mute";

    // The organiser opens from the Stations menu and closes again; the radio stays tuned.
    ASSERT_TRUE(t.OpenMenu(QStringLiteral("alt+s"))) << "no Stations menu";
    desktop->Key(QStringLiteral("Return"));
    const auto organiser = t.WaitForWindow(QStringLiteral("Channels organizer"));
    ASSERT_TRUE(organiser) << t.WindowNames().join(" | ").toStdString();
    EXPECT_TRUE(desktop->WaitForMenusGone(t.Pid()));
    desktop->Shot(*organiser, TestName() + QStringLiteral("-10-organiser"));
    ASSERT_TRUE(desktop->KeyTo(*organiser, QStringLiteral("Escape")));
    EXPECT_TRUE(t.WaitForWindowGone(organiser->name));
    ASSERT_TRUE(t.MainWindow()) << "the main window is back";
    ExpectTunedTo(stored, QStringLiteral("10-after-organiser"), QStringLiteral("Jazz FM"));

    // The sleep timer.
    const QImage before = Shot(QStringLiteral("11-before-sleep"));
    t.ClickClient(kSleep.x(), kSleep.y());
    const auto sleep = t.WaitForWindow(QStringLiteral("Sleep"));
    ASSERT_TRUE(sleep) << t.WindowNames().join(" | ").toStdString();
    desktop->Shot(*sleep, TestName() + QStringLiteral("-11-sleep-dialog"));
    ASSERT_TRUE(desktop->KeyTo(*sleep, QStringLiteral("ctrl+a")));
    desktop->Type(QStringLiteral("45"));
    desktop->Key(QStringLiteral("Return"));
    EXPECT_TRUE(t.WaitForWindowGone(sleep->name));
    ASSERT_TRUE(t.MainWindow());
    // The sleep indicator in the readout and the lamp of SLP light up.
    const QPoint origin = t.ClientPoint(0, 0) - t.MainWindow()->geometry.topLeft();
    const QRect indicator(origin + kSleepIndicator, QSize(11, 11));
    const QRect lamp(origin + kSleepButton, QSize(14, 20));
    QImage after;
    EXPECT_TRUE(WaitUntil(
        [&] {
            after = Shot(QStringLiteral("11-sleeping"));
            return after.copy(indicator) != before.copy(indicator) &&
                   after.copy(lamp) != before.copy(lamp);
        },
        3s, 100ms))
        << "the sleep timer shows nowhere";
    ExpectTunedTo(stored, QStringLiteral("11-sleeping"), QStringLiteral("Jazz FM"));

    // OFF asks whether the music stays on; "&No" switches the radio off and saves.
    t.ClickClient(kOff.x(), kOff.y());
    const auto question = t.WaitForWindow(QStringLiteral("Power-off message"));
    ASSERT_TRUE(question) << t.WindowNames().join(" | ").toStdString();
    desktop->Shot(*question, TestName() + QStringLiteral("-11-exit-question"));
    ASSERT_TRUE(desktop->KeyTo(*question, QStringLiteral("alt+n")));
    const auto status = t.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    // A serial radio is powered from the port's lines: closing the port switches it off.
    EXPECT_TRUE(WaitUntil([&] { return !radio.SlaveHeld(); }, 2s)) << "the radio is still on";
    EXPECT_EQ(folder->IniValue(QStringLiteral("Configuration"), QStringLiteral("Hardware")), "4");
    EXPECT_EQ(folder->IniValue(QStringLiteral("Configuration"), QStringLiteral("Port")), "1");
    EXPECT_TRUE(folder->IniValue(QStringLiteral("Presets"), QStringLiteral("Station01"))
                    .contains("Jazz FM"))
        << folder->IniValue(QStringLiteral("Presets"), QStringLiteral("Station01")).toStdString();
    EXPECT_EQ(folder->IniValue(QStringLiteral("Presets"), QStringLiteral("Current")), "1");
    const QString last = folder->IniValue(QStringLiteral("Frequency"), QStringLiteral("Frequency"));
    EXPECT_TRUE(last.startsWith(QStringLiteral("M ")) &&
                last.endsWith(QString::number(FMFrequency(stored), 'f', 3)))
        << "the last station: " << last.toStdString();

    // The second start tunes the last station.
    radio.SetSilent(false);
    Tuner& second = StartTuner();
    ASSERT_TRUE(second.MainWindow());
    CloseTipIfShown();
    ExpectTunedTo(stored, QStringLiteral("12-second-start"), QStringLiteral("Jazz FM"));
}

// Keys typed on the frequency slider after a click on it, as most users type them: each runs
// its command once, also one that runs a loop of its own (a scan, a dialog) while the key's
// release waits in the queue.
TEST_F(EndToEnd, KeysTypedOnTheFocusedSliderRunOnce) {
    folder->WriteIni(kSerialRadioOnCom1);
    Tuner& t = StartTuner();
    const auto window = t.MainWindow();
    ASSERT_TRUE(window);
    CloseTipIfShown();
    const int bandStart = FMNumber(87.0);
    ExpectTunedTo(bandStart, QStringLiteral("1-started"));
    ASSERT_TRUE(desktop->Focus(*window));
    // A click on the thumb gives the slider the focus and leaves the radio where it is.
    t.ClickClient(kSliderLow.x(), kSliderLow.y());
    ExpectTunedTo(bandStart, QStringLiteral("2-slider-focused"));

    // The scan up stops on the first station, not on the one after it.
    const int first = bandStart + 2;
    radio.AddStation(false, first);
    radio.AddStation(false, first + 2);
    ASSERT_TRUE(desktop->TypeTo(*window, QStringLiteral(">")));
    ExpectTunedTo(first, QStringLiteral("3-scanned"));
    // A second scan would have reached the next station meanwhile.
    EXPECT_TRUE(HoldsFor([&] { return RadioNumber() == first; }, 1500ms))
        << "the scan went on past the first station to " << RadioNumber();

    // J opens the jump-to dialog, and it stays closed once closed.
    ASSERT_TRUE(desktop->TypeTo(*window, QStringLiteral("j")));
    const auto jump = t.WaitForWindow(QStringLiteral("Jump to"));
    ASSERT_TRUE(jump) << t.WindowNames().join(" | ").toStdString();
    desktop->Shot(*jump, TestName() + QStringLiteral("-4-jump-to"));
    ASSERT_TRUE(desktop->KeyTo(*jump, QStringLiteral("Escape")));
    EXPECT_TRUE(t.WaitForWindowGone(jump->name));
    EXPECT_FALSE(t.WaitForWindow(jump->name, 1500ms)) << "the jump-to dialog opened again";
    ASSERT_TRUE(t.MainWindow()) << "the main window is back";
    ExpectTunedTo(first, QStringLiteral("5-after-jump-to"));
}

// Return presses the button that has the focus: J, 95.3 typed, back past OK to Cancel, Return
// leaves the radio where it was; Return in the field itself presses OK, which tunes 95.3 MHz.
TEST_F(EndToEnd, ReturnOnTheFocusedCancelOfJumpToTunesNothing) {
    folder->WriteIni(kSerialRadioOnCom1);
    Tuner& t = StartTuner();
    ASSERT_TRUE(t.MainWindow());
    CloseTipIfShown();
    const int bandStart = FMNumber(87.0);
    ExpectTunedTo(bandStart, QStringLiteral("1-started"));
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Cancel" : "the field");
        const auto window = t.MainWindow();
        ASSERT_TRUE(window) << "the main window is back";
        ASSERT_TRUE(desktop->TypeTo(*window, QStringLiteral("j")));
        const auto jump = t.WaitForWindow(QStringLiteral("Jump to"));
        ASSERT_TRUE(jump) << t.WindowNames().join(" | ").toStdString();
        // The frequency field has the focus; OK comes before it, Cancel before OK.
        ASSERT_TRUE(desktop->KeyTo(*jump, QStringLiteral("ctrl+a")));
        desktop->Type(QStringLiteral("95.3"));
        if (cancel) {
            desktop->Key(QStringLiteral("shift+Tab shift+Tab"));
        }
        desktop->Shot(*jump, TestName() + (cancel ? QStringLiteral("-2-on-cancel")
                                                  : QStringLiteral("-3-in-the-field")));
        desktop->Key(QStringLiteral("Return"));
        EXPECT_TRUE(t.WaitForWindowGone(jump->name));
        if (cancel) {
            EXPECT_TRUE(HoldsFor([&] { return RadioNumber() == bandStart; }, 1500ms))
                << "Cancel tuned the radio to " << RadioNumber();
        } else {
            ExpectTunedTo(FMNumber(95.3), QStringLiteral("3-jumped"));
        }
    }
}

// While a dialog is open the tray icon's right button offers "Exit" alone; it ends the program
// with the dialog still open (with the window hidden for the dialog, the only way out): the
// close asks its question over the dialog, and the dialog goes with the answer.
TEST_F(EndToEnd, TheTrayExitEndsTheProgramWhileADialogIsOpen) {
    folder->WriteIni(kSerialRadioOnCom1);
    Tuner& t = StartTuner();
    const auto window = t.MainWindow();
    ASSERT_TRUE(window);
    CloseTipIfShown();
    ExpectTunedTo(FMNumber(87.0), QStringLiteral("1-started"));
    ASSERT_TRUE(desktop->TypeTo(*window, QStringLiteral("j")));
    const auto jump = t.WaitForWindow(QStringLiteral("Jump to"));
    ASSERT_TRUE(jump) << t.WindowNames().join(" | ").toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !t.MainWindow(0ms); }, 3s)) << "hidden for the dialog";

    // The menu opens beside the pointer, a window of its own: the main window is hidden.
    const auto menu = t.OpenTrayMenu({jump->id}, TestName() + QStringLiteral("-2-tray-menu"));
    ASSERT_TRUE(menu) << "no menu on the tray icon; windows: "
                      << t.WindowNames().join(" | ").toStdString();
    EXPECT_LT(menu->geometry.height(), 40) << "the menu holds one item";
    desktop->Click(menu->geometry.center());

    const auto question = t.WaitForWindow(QStringLiteral("Power-off message"));
    ASSERT_TRUE(question) << t.WindowNames().join(" | ").toStdString();
    EXPECT_TRUE(t.WindowNames().contains(jump->name)) << "the dialog is gone before the answer";
    ASSERT_TRUE(desktop->KeyTo(*question, QStringLiteral("alt+n")));
    const auto status = t.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_TRUE(WaitUntil([&] { return !radio.SlaveHeld(); }, 2s)) << "the radio is still on";
    EXPECT_TRUE(folder->IniExists());
}

// A session end (SIGTERM) while a dialog is open: the radio is off, the settings are saved, and
// the program ends by itself.
TEST_F(EndToEnd, SessionEndsWhileADialogIsOpen) {
    folder->WriteIni(kSerialRadioOnCom1);
    Tuner& t = StartTuner();
    ASSERT_TRUE(t.MainWindow());
    CloseTipIfShown();
    ExpectTunedTo(FMNumber(87.0), QStringLiteral("1-started"));
    t.ClickClient(kMem.x(), kMem.y());
    t.ClickClient(PresetButton(2).x(), PresetButton(2).y());
    const auto prompt = t.WaitForWindow(QStringLiteral("Asking for station name"));
    ASSERT_TRUE(prompt);
    t.Process().Signal(SIGTERM);
    const auto status = t.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end; windows: "
                        << t.WindowNames().join(" | ").toStdString();
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_FALSE(t.WindowNames().contains(QStringLiteral("Asking for station name")));
    EXPECT_FALSE(radio.SlaveHeld()) << "the radio is still on: its port is held";
    EXPECT_EQ(folder->IniValue(QStringLiteral("Configuration"), QStringLiteral("Hardware")), "4");
    EXPECT_FALSE(
        folder->IniValue(QStringLiteral("Frequency"), QStringLiteral("Frequency")).isEmpty());
}

// What a user waits for: the start until the window shows, the memory the program takes, and
// how long one tune and one periodic tuned-status poll of a serial radio keep the window from
// answering. Each status read ends after the line's 200 ms input time-out; nothing may add to
// those waits beyond the time the machine takes to run the code.
TEST_F(EndToEnd, StartMemoryAndBlockedWindow) {
    // The volume on the sound card's line-in, where such a radio is wired: the window's mixer
    // opens on the tests' card (a missing one would be told in a warning).
    folder->WriteIni(kSerialRadioOnCom1 +
                     QStringLiteral("CheckIfTuned=1\nCheckIfTunedSec=1\nCheckIfTunedST=3\n"
                                    "VolumeLine=2\n[Audio]\nVolume=100\n"));
    Tuner& t = StartTuner();
    const auto window = t.MainWindow();
    const qint64 startMs = t.ElapsedMs();
    ASSERT_TRUE(window);
    EXPECT_FALSE(t.WaitForWindow(QStringLiteral("Warning"), 300ms)) << "the mixer did not open";
    ExpectTunedTo(FMNumber(87.0), QStringLiteral("1-started"));

    PingProbe probe(desktop->Display(), window->id);
    ASSERT_TRUE(probe.Ok());
    ASSERT_TRUE(WaitUntil([&] { return probe.Answered() > 10; }, 5s))
        << "the window answers no ping";

    // One tune: the fine tuning button, until the radio and the caption have followed.
    const auto tuneFrom = PingProbe::Clock::now();
    t.ClickClient(kTuneNext.x(), kTuneNext.y());
    ExpectTunedTo(FMNumber(87.05), QStringLiteral("2-tuned"));
    const auto tuneBlocked = probe.LongestAnswer(tuneFrom, PingProbe::Clock::now());

    // The periodic poll, once off a station (the read waits out its time-out) and once on one.
    const auto pollBlocked = [&](bool onStation) {
        if (onStation) {
            radio.AddStation(false, RadioNumber());
        }
        const int polls = radio.StatusQueries();
        const auto from = PingProbe::Clock::now();
        EXPECT_TRUE(WaitUntil([&] { return radio.StatusQueries() >= polls + 2; }, 5s));
        // Until the last poll's read has run out: the window answers again.
        const auto queried = PingProbe::Clock::now();
        EXPECT_TRUE(WaitUntil([&] { return probe.AnsweredSince(queried); }, 5s));
        return probe.LongestAnswer(from, PingProbe::Clock::now());
    };
    const auto pollOff = pollBlocked(false);
    const auto pollOn = pollBlocked(true);
    const long peakKb = t.Process().PeakMemoryKb();

    std::cout << "[ FIGURES  ] start to window shown: " << startMs << " ms\n"
              << "[ FIGURES  ] peak memory (VmHWM): " << peakKb / 1024 << " MiB\n"
              << "[ FIGURES  ] window blocked by one tune: " << tuneBlocked.count() << " ms\n"
              << "[ FIGURES  ] window blocked by one tuned-status poll: " << pollOff.count()
              << " ms off a station, " << pollOn.count() << " ms on one\n";
    RecordProperty("start_ms", static_cast<int>(startMs));
    RecordProperty("peak_kib", static_cast<int>(peakKb));
    RecordProperty("tune_blocked_ms", static_cast<int>(tuneBlocked.count()));
    RecordProperty("poll_blocked_ms", static_cast<int>(std::max(pollOff, pollOn).count()));

    // Bounds far above the figures, for a slow or loaded machine: what they catch is a wait
    // that should not be there (a read that never ends, a tune that polls again and again).
    EXPECT_LT(startMs, 15000);
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 400 * 1024);
    EXPECT_LT(tuneBlocked.count(), 2 * 200 + 1500);
    EXPECT_LT(pollOff.count(), 200 + 1000);
    EXPECT_LT(pollOn.count(), 200 + 1000);
}

} // namespace
} // namespace veltora::e2e
