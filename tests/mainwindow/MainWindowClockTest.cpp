// The clock, the alarm, the sleep timer and the scripts of the main window, on a clock of the
// test's own: hours and days pass in a few milliseconds.
#include "dialogs/Alarm.h"
#include "dialogs/Progr.h"
#include "dialogs/Snooze.h"
#include "mainwindow/MainWindow.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "tunerdata/Script.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace veltora;
using namespace veltora::test;

namespace {

// Tests for the main window's clock, alarm, sleep timer and script mode, all driven by a clock
// that the test controls. ClockTest builds each window through MakeAt, which routes the window's
// time, tones and dialogs into the fixture's fields. Run then moves that clock one second at a
// time and fires the Clock, Beeper and TSleep timers by hand whenever their interval has elapsed.
// The helpers Jump, Beep, Preset and Volume build script actions that StartScript loads and
// switches on. AnswerAlarm, AnswerSleep and RefuseClose stand in for the user's answers to the
// dialogs and to the close question.
const QDate kDay(2024, 5, 6);

// Builds a time on kDay shifted by whole days, so day -1 is the evening before and day 1 is the
// next morning.
QDateTime At(int hour, int minute, int second = 0, int day = 0) {
    return QDateTime(kDay.addDays(day), QTime(hour, minute, second));
}

// Presets 5 (98.5 MHz) and 7 (101.3 MHz); the card starts at the FM band's start.
const QString kPresets =
    QStringLiteral("[Presets]\nList=5,7,\nStation05=M 098.500 One\nStation07=M 101.300 Two\n");

// Builds a jump action on the FM band; the stereo flag is passed through to the action.
std::unique_ptr<zAction> Jump(int hour, int minute, double mhz, bool stereo = false) {
    auto a = std::make_unique<zJumpTo>(TimeOfDay(hour, minute), tCardStation{});
    a->Frequency = mhz;
    a->Band = bFM;
    a->Stereo = stereo;
    return a;
}

// The beep count is stored in a byte, so counts are only meaningful up to 255.
std::unique_ptr<zAction> Beep(int hour, int minute, int count, int hz, int ms) {
    auto a = std::make_unique<zBeep>(TimeOfDay(hour, minute));
    a->Count = static_cast<std::uint8_t>(count);
    a->Frequency = hz;
    a->Duration = ms;
    return a;
}

// Builds an action that tunes preset n; a preset number missing from the ini makes it do nothing,
// as JumpAndPresetActionsWithTheirStereoStep checks.
std::unique_ptr<zAction> Preset(int hour, int minute, int n, bool stereo = false) {
    auto a = std::make_unique<zPreset>(TimeOfDay(hour, minute), tCardStation{});
    a->Preset = static_cast<std::uint8_t>(n);
    a->Stereo = stereo;
    return a;
}

// Builds a volume action; its level is read as a share of 20 by the volume test, so 20 is the
// slider's maximum.
std::unique_ptr<zAction> Volume(int hour, int minute, int level) {
    auto a = std::make_unique<zVolume>(TimeOfDay(hour, minute));
    a->Volume = static_cast<std::uint8_t>(level);
    return a;
}

// Stands for the exit question answered with "Not exit".
class RefuseClose : public QObject {
protected:
    // Swallows every Close event so the window never receives it; all other events pass through
    // untouched.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return false;
    }
};

// Runs a window with its time, tones and dialogs redirected into this fixture, and with its timers
// stepped by Run instead of the event loop.
class ClockTest : public MainWindowFixture {
protected:
    // One tone the window asked for, stamped with the test clock's time at that moment.
    struct Tone {
        QDateTime at;
        int hz;
        int ms;
    };

    // Sets the clock before the window is built, so any reading of the clock from the constructor
    // onward returns start. The caller owns the returned window, and the fixture keeps a raw
    // pointer to it for Run.
    std::unique_ptr<tdMain> MakeAt(const QDateTime& start, const QString& ini = kPresets,
                                   tModel model = mRadioTrack) {
        now = start;
        MainWindowEnv env = EnvFor(model);
        // The window reads the time only through this lambda, so assigning to now moves the
        // window's clock.
        env.now = [this] { return now; };
        env.tone = [this](int hz, int ms) { tones.push_back({now, hz, ms}); };
        // Counts every dialog the window runs. Without a runDialog answer a dialog is reported as
        // rejected, so an unexpected dialog cannot block the test.
        env.execDialog = [this](QDialog& d) {
            ++dialogsRun;
            return runDialog ? runDialog(d) : int(QDialog::Rejected);
        };
        // The volume and mute on the card itself, the volume above 0, which would keep it muted.
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nVolumeLine=1\n")
                     .arg(ModelToConfig(model)) +
                 ini + QStringLiteral("[Audio]\nVolume=128\n"));
        auto w = std::make_unique<tdMain>(env);
        window_ = w.get();
        // A new window has new timers, so due times kept for the previous window's timers must not
        // carry over to it.
        due_.clear();
        return w;
    }

    // Lets the clock run for so many seconds, one second a step, firing each of the window's
    // timers as the event loop would: once its interval has passed since it was started. The
    // timers count elapsed time, which a clock set back or forward does not change.
    void Run(int seconds) {
        // The timers are listed in the order they fire within a single step: Clock, then Beeper,
        // then TSleep.
        const std::pair<QTimer*, void (tdMain::*)()> timers[] = {
            {window_->Clock, &tdMain::ClockTimer},
            {window_->Beeper, &tdMain::BeeperTimer},
            {window_->TSleep, &tdMain::TSleepTimer},
        };
        // Removes a stopped timer from due_, so that starting it again begins a fresh interval. A
        // newly active timer gets its first due time one interval from now; for example, TSleep at
        // 60000 ms started at elapsed 5000 first fires at 65000.
        const auto notice = [&] {
            for (const auto& [timer, tick] : timers) {
                if (!timer->isActive()) {
                    due_.erase(timer);
                } else if (!due_.contains(timer)) {
                    due_[timer] = elapsed_ + timer->interval();
                }
            }
        };
        notice();
        for (int s = 0; s < seconds; ++s) {
            now = now.addSecs(1);
            elapsed_ += 1000;
            for (const auto& [timer, tick] : timers) {
                // The due time is advanced before the slot is called, so a timer stopped inside
                // its slot is dropped by the following notice(). A timer whose interval is not a
                // multiple of 1000 fires at the first whole second after it is due.
                if (timer->isActive() && due_.contains(timer) && due_[timer] <= elapsed_) {
                    due_[timer] += timer->interval();
                    (window_->*tick)();
                }
            }
            notice();
        }
    }
    // A target earlier than now gives a negative count, so no steps run and the clock stays where
    // it is.
    void RunUntil(const QDateTime& t) { Run(static_cast<int>(now.secsTo(t))); }

    // Moves each action out of its unique_ptr, leaving that pointer null, so an action can be
    // given to only one script. The script is cleared first, so the mode runs exactly the listed
    // actions.
    void StartScript(std::initializer_list<std::unique_ptr<zAction>*> actions) {
        window_->Script.Clear();
        for (auto* a : actions) {
            window_->Script.Add(std::move(*a));
        }
        window_->ScriptOn = true; // as a loaded script or the editor's OK switch it on
    }

    // The frequency the fake RadioTrack card is tuned to; it starts at 87.0, the start of the FM
    // band.
    double Tuned() const { return rig->radioTrack.tunedMHz; }

    QDateTime now;
    std::vector<Tone> tones;
    std::function<int(QDialog&)> runDialog;
    int dialogsRun = 0;

private:
    tdMain* window_ = nullptr;
    // Elapsed time in milliseconds as the window's timers would count it; it only ever grows, even
    // when now jumps.
    qint64 elapsed_ = 0; // ms
    // The elapsed time at which each active timer next fires.
    std::map<QTimer*, qint64> due_;
};

// The alarm dialog answered with the given time and preset.
std::function<int(QDialog&)> AnswerAlarm(int hour, int minute, int preset, bool ok = true) {
    // Shows the alarm dialog, sets its hour, minute and preset, then presses OK or Cancel and
    // returns the dialog's result. findData returns -1 for a preset that is not listed, which
    // leaves the combo box with no selection.
    return [=](QDialog& d) {
        auto& alarm = dynamic_cast<tdAlarm&>(d);
        alarm.show();
        alarm.HH->setValue(hour);
        alarm.MM->setValue(minute);
        alarm.Favorites->setCurrentIndex(alarm.Favorites->findData(preset));
        (ok ? alarm.btOk : alarm.btCancel)->click();
        return alarm.result();
    };
}

std::function<int(QDialog&)> AnswerSleep(int minutes, bool ok = true) {
    // Shows the sleep dialog, sets its minutes, presses OK or Cancel and returns the dialog's
    // result.
    return [=](QDialog& d) {
        auto& sleep = dynamic_cast<tdSnooze&>(d);
        sleep.show();
        sleep.sMinutes->setValue(minutes);
        (ok ? sleep.btOk : sleep.btCancel)->click();
        return sleep.result();
    };
}

} // namespace

TEST_F(ClockTest, ThePanelClockShowsTheLocalesTimeWithoutAZoneAndTicksEverySecond) {
    const struct {
        QLocale locale;
        const char* shown;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "07:05:09"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "7:05:09\u202FAM"},
        {QLocale(QLocale::German, QLocale::Germany), "07:05:09"},
    };
    // Holds the default locale so it can be restored after the cases and cannot leak into later
    // tests.
    const QLocale saved;
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        auto w = MakeAt(At(7, 5, 9));
        // Some locale data put a plain blank before AM where others put a narrow one.
        EXPECT_EQ(w->HHMMSS->text().replace(QChar(' '), QChar(0x202F)), QString::fromUtf8(c.shown))
            << c.locale.name().toStdString();
        EXPECT_EQ(w->HHMMSS->toolTip(), "Current time");
    }
    QLocale::setDefault(saved);

    // This part relies on the real event loop rather than Run: qWaitFor waits up to five seconds
    // for the window's own Clock timer to show the new time.
    auto w = MakeAt(At(7, 5, 9));
    EXPECT_TRUE(w->Clock->isActive());
    EXPECT_EQ(w->Clock->interval(), 1000);
    now = At(21, 0, 0);
    // The window's own timer, within its second (later on a loaded machine).
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->HHMMSS->text().startsWith("21:00:00"); }, 5000))
        << w->HHMMSS->text().toStdString();
}

TEST_F(ClockTest, TheAlarmFiresOnceAtItsMinuteTunesItsPresetAndDisarms) {
    // The alarm is armed one minute before it is due.
    auto w = MakeAt(At(6, 29, 0));
    runDialog = AnswerAlarm(6, 30, 5);
    w->Actions_Alarm();
    ASSERT_TRUE(w->AlarmOn);
    EXPECT_EQ(w->AlarmStation, 5);
    EXPECT_NEAR(Tuned(), 87.0, 1e-9);

    // At 06:29:59 the hour and minute are still 6:29, so the card stays at the band start.
    RunUntil(At(6, 29, 59));
    EXPECT_NEAR(Tuned(), 87.0, 1e-9) << "not before its minute";
    Run(1);
    EXPECT_NEAR(Tuned(), 98.5, 1e-9);
    EXPECT_EQ(w->CurrentPreset, 5);
    EXPECT_FALSE(w->AlarmOn);

    // Retuning by hand after the alarm checks that no later tick tunes the preset again.
    w->TuneTo(bFM, false, 101.3);
    RunUntil(At(6, 31, 0));
    EXPECT_NEAR(Tuned(), 101.3, 1e-9) << "once";
}

TEST_F(ClockTest, AnAlarmArmedAfterItsTimeOfDayFiresTheNextDay) {
    const struct {
        const char* name;
        bool atStart; // armed by the start-up option, else by the dialog
    } cases[] = {{"armed in the dialog at 22:45", false}, {"armed at a start at 22:45", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With atStart set, LaunchAlarm lands in the [Configuration] section, and the [Alarm]
        // section arms the window at construction.
        auto w = MakeAt(At(22, 45), c.atStart ? QStringLiteral("LaunchAlarm=1\n[Alarm]\nStation=5\n"
                                                               "Time=06:30\n") +
                                                    kPresets
                                              : kPresets);
        if (!c.atStart) {
            runDialog = AnswerAlarm(6, 30, 5);
            w->Actions_Alarm();
        }
        ASSERT_TRUE(w->AlarmOn);
        // Through 23:30 and every other minute whose hour and minute pass the alarm's.
        RunUntil(At(6, 29, 59, 1));
        EXPECT_TRUE(w->AlarmOn);
        EXPECT_NEAR(Tuned(), 87.0, 1e-9);
        Run(1);
        EXPECT_NEAR(Tuned(), 98.5, 1e-9);
        EXPECT_FALSE(w->AlarmOn);
    }
}

TEST_F(ClockTest, TheAlarmCommand) {
    auto w = MakeAt(At(6, 0));
    // Cancel leaves it off; the dialog runs with the timers stopped and shows the alarm's time.
    w->AlarmHour = 7;
    w->AlarmMinute = 15;
    bool clockRanInDialog = true;
    QString digitsShown;
    runDialog = [&](QDialog& d) {
        auto& alarm = dynamic_cast<tdAlarm&>(d);
        alarm.show();
        clockRanInDialog = w->Clock->isActive();
        for (TDisplay* digit : {alarm.H1, alarm.H2, alarm.M1, alarm.M2}) {
            digitsShown += QChar(digit->Digit());
        }
        // Answers with a different time and preset but presses Cancel, so none of the dialog's
        // values may reach the window.
        return AnswerAlarm(8, 0, 7, false)(d);
    };
    w->Actions_Alarm();
    EXPECT_FALSE(clockRanInDialog);
    EXPECT_EQ(digitsShown, "0715");
    EXPECT_TRUE(w->Clock->isActive());
    EXPECT_FALSE(w->AlarmOn);
    EXPECT_EQ(w->AlarmHour, 7);
    EXPECT_EQ(w->AlarmStation, 0);

    runDialog = AnswerAlarm(8, 0, 7);
    w->Actions_Alarm();
    EXPECT_TRUE(w->AlarmOn);
    EXPECT_EQ(w->AlarmHour, 8);
    EXPECT_EQ(w->AlarmMinute, 0);
    EXPECT_EQ(w->AlarmStation, 7);

    // Armed: the command disarms without a dialog.
    dialogsRun = 0;
    w->Actions_Alarm();
    EXPECT_FALSE(w->AlarmOn);
    EXPECT_EQ(dialogsRun, 0);
}

TEST_F(ClockTest, TheAlarmCommandWithoutAnyPresetOnlySaysSo) {
    for (bool armed : {false, true}) {
        // An empty ini gives no presets at all.
        auto w = MakeAt(At(6, 0), QString());
        w->AlarmOn = armed;
        // Captures the message box the command raises; exactly one is expected in both the armed
        // and the unarmed state.
        ScriptedMessages boxes;
        w->Actions_Alarm();
        ASSERT_EQ(boxes.requests.size(), 1);
        EXPECT_EQ(boxes.requests[0].caption, "Warning");
        EXPECT_EQ(boxes.requests[0].text, "Presets aren't defined");
        EXPECT_EQ(boxes.requests[0].icon, MsgIcon::Error);
        EXPECT_TRUE(boxes.requests[0].beep);
        EXPECT_EQ(dialogsRun, 0);
        EXPECT_EQ(w->AlarmOn, armed);
        EXPECT_TRUE(w->Clock->isActive());
    }
}

TEST_F(ClockTest, SleepMutesAtItsEndAndTheIndicatorsFollow) {
    auto w = MakeAt(At(23, 0));
    ASSERT_FALSE(rig->radioTrack.muted);
    int shownMinutes = 0;
    // Records the minutes the dialog shows when it opens, then passes control to the given answer.
    const auto shownThen = [&](std::function<int(QDialog&)> answer) {
        return [&shownMinutes, answer](QDialog& d) {
            d.show();
            shownMinutes = dynamic_cast<tdSnooze&>(d).sMinutes->value();
            return answer(d);
        };
    };
    runDialog = shownThen(AnswerSleep(1));
    w->Actions_Sleep();
    EXPECT_EQ(shownMinutes, 20) << "the first opening of a run";
    EXPECT_TRUE(w->SleepOn);
    EXPECT_EQ(w->SleepMinutes, 1);
    EXPECT_TRUE(w->TSleep->isActive());
    EXPECT_EQ(w->TSleep->interval(), 60000);

    // The sleep was set to one minute, so after 59 seconds the radio still plays and the 60th
    // second mutes it.
    Run(59);
    EXPECT_FALSE(rig->radioTrack.muted);
    Run(1);
    EXPECT_TRUE(rig->radioTrack.muted);
    EXPECT_TRUE(w->Muted);
    EXPECT_FALSE(w->SleepOn);
    EXPECT_FALSE(w->TSleep->isActive());

    // The next opening offers the last choice; Cancel leaves the sleep off.
    runDialog = shownThen(AnswerSleep(45, false));
    w->Actions_Sleep();
    EXPECT_EQ(shownMinutes, 1);
    EXPECT_FALSE(w->SleepOn);
    EXPECT_FALSE(w->TSleep->isActive());
}

TEST_F(ClockTest, SleepSwitchedOffDoesNotMute) {
    auto w = MakeAt(At(23, 0));
    runDialog = AnswerSleep(1);
    w->Actions_Sleep();
    // Switches the sleep off halfway through its minute; the next 120 seconds must pass without a
    // mute.
    Run(30);
    w->Actions_Sleep();
    EXPECT_FALSE(w->SleepOn);
    Run(120);
    EXPECT_FALSE(rig->radioTrack.muted);
    EXPECT_FALSE(w->Muted);
}

// The sleep time is minutes of the clock on the wall. A suspend moves the wall clock on while
// the sleep timer counts only the time the machine is awake: the radio mutes at the first tick
// after the resume. A clock set back holds the mute no longer than the timer's own count, also
// over a suspend after it.
TEST_F(ClockTest, TheSleepEndsByTheWallClockOverASuspendAndNoLaterForAClockSetBack) {
    // Each case starts the sleep at 23:00:00 for one minute, so the planned end is 23:01:00.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> steps; // the wall clock jumps so many s, then runs s
        int mutesAfter;                         // s of running after the steps
    } cases[] = {
        {"a suspend of two hours", {{0, 15}, {7200, 0}}, 1},
        {"a suspend of 30 s", {{0, 15}, {30, 0}}, 15},
        {"the clock set back an hour", {{0, 15}, {-3600, 0}}, 45},
        {"set back an hour, then a suspend of half an hour", {{0, 15}, {-3600, 15}, {1800, 0}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = MakeAt(At(23, 0));
        runDialog = AnswerSleep(1);
        w->Actions_Sleep();
        for (const auto& [jump, seconds] : c.steps) {
            // Moves only the wall clock; elapsed_ does not change, just as with a suspend or a
            // clock being set.
            now = now.addSecs(jump);
            Run(seconds);
        }
        Run(c.mutesAfter - 1);
        EXPECT_FALSE(rig->radioTrack.muted);
        EXPECT_TRUE(w->SleepOn);
        Run(1);
        EXPECT_TRUE(rig->radioTrack.muted);
        EXPECT_TRUE(w->Muted);
        EXPECT_FALSE(w->SleepOn);
        EXPECT_FALSE(w->TSleep->isActive());
    }
}

TEST_F(ClockTest, TheProgrammingModeHoldsTheSleepUntilItsFirstTickAfterTheMode) {
    // The script's only action is at 08:00, so the mode ends at the first tick of 08:01. Both
    // sleep ticks that fall inside the mode, at 07:59:30 and 08:00:30, are held.
    auto w = MakeAt(At(7, 58, 30));
    runDialog = AnswerSleep(1);
    w->Actions_Sleep(); // its ticks: 07:59:30, 08:00:30, 08:01:30
    auto a = Jump(8, 0, 101.3);
    StartScript({&a});
    RunUntil(At(8, 0, 59));
    EXPECT_FALSE(rig->radioTrack.muted);
    EXPECT_TRUE(w->SleepOn);
    EXPECT_TRUE(w->TSleep->isActive());
    // The mode has already ended at 08:01:00, yet the sleep waits for TSleep's next tick at
    // 08:01:30.
    RunUntil(At(8, 1, 29));
    ASSERT_FALSE(w->ScriptOn);
    EXPECT_FALSE(rig->radioTrack.muted);
    Run(1);
    EXPECT_TRUE(rig->radioTrack.muted);
    EXPECT_FALSE(w->SleepOn);
}

TEST_F(ClockTest, AScriptRunsEachActionOnceAtItsMinuteAndEndsAfterTheLast) {
    auto w = MakeAt(At(7, 30));
    // The 07:00 action is already past when the mode goes on at 07:30, so it never runs.
    auto a1 = Jump(7, 0, 99.0);
    auto a2 = Jump(8, 0, 101.3);
    auto a3 = Preset(8, 30, 5);
    StartScript({&a1, &a2, &a3});
    Run(1);
    EXPECT_NEAR(Tuned(), 87.0, 1e-9) << "an action before the mode went on does not run";

    RunUntil(At(8, 0, 0));
    EXPECT_NEAR(Tuned(), 101.3, 1e-9) << "at the first tick of its minute";
    // Retuning by hand shows whether the 08:00 action runs again during the rest of its minute.
    w->TuneTo(bFM, false, 89.0);
    RunUntil(At(8, 0, 59));
    EXPECT_NEAR(Tuned(), 89.0, 1e-9) << "not at the minute's other ticks";
    EXPECT_TRUE(w->ScriptOn);

    RunUntil(At(8, 30, 0));
    EXPECT_NEAR(Tuned(), 98.5, 1e-9);
    EXPECT_EQ(w->CurrentPreset, 5);
    RunUntil(At(8, 30, 59));
    EXPECT_TRUE(w->ScriptOn);
    Run(1);
    EXPECT_FALSE(w->ScriptOn) << "the first tick after the last action's minute";
    EXPECT_EQ(w->Script.Count(), 3) << "the script stays";
}

TEST_F(ClockTest, AScriptSwitchedOnAfterItsLastActionEndsAtTheNextTick) {
    auto w = MakeAt(At(9, 0));
    auto a1 = Jump(7, 0, 99.0);
    auto a2 = Jump(8, 0, 101.3);
    StartScript({&a1, &a2});
    Run(1);
    EXPECT_FALSE(w->ScriptOn);
    EXPECT_NEAR(Tuned(), 87.0, 1e-9);
}

TEST_F(ClockTest, ARunEndsWithItsDayAndAnActionAtMidnightRuns) {
    // The run starts on the evening before kDay, 30 seconds before the 23:58 action.
    auto w = MakeAt(At(23, 57, 30, -1));
    auto a1 = Jump(0, 0, 99.0);
    auto a2 = Jump(23, 58, 101.3);
    auto a3 = Jump(23, 59, 89.0);
    StartScript({&a1, &a2, &a3});
    RunUntil(At(23, 58, 0, -1));
    EXPECT_NEAR(Tuned(), 101.3, 1e-9);
    RunUntil(At(23, 59, 59, -1));
    EXPECT_NEAR(Tuned(), 89.0, 1e-9);
    EXPECT_TRUE(w->ScriptOn);
    // The first tick after the day's last minute ends the run instead of starting the script
    // over at 00:00 (and running 23:58 and 23:59 a second time that evening).
    Run(1);
    EXPECT_FALSE(w->ScriptOn);
    EXPECT_NEAR(Tuned(), 89.0, 1e-9);

    // Switched on for a new day at its first tick, the action at 00:00 runs.
    now = At(23, 59, 59);
    w->ScriptOn = true;
    // The tick at 00:00:00 on the following day runs the 00:00 action. The 23:58 and 23:59 actions
    // are still ahead, so the mode stays on.
    Run(1);
    EXPECT_NEAR(Tuned(), 99.0, 1e-9);
    EXPECT_TRUE(w->ScriptOn);
}

TEST_F(ClockTest, AClockSetBackDoesNotRunAnActionTwice) {
    auto w = MakeAt(At(6, 59, 59));
    auto a1 = Jump(7, 0, 99.0);
    auto a2 = Jump(7, 2, 101.3);
    auto a3 = Jump(7, 10, 89.0);
    StartScript({&a1, &a2, &a3});
    RunUntil(At(7, 5, 0));
    ASSERT_NEAR(Tuned(), 101.3, 1e-9);
    w->TuneTo(bFM, false, 95.0);
    // Sets the clock back ten minutes, past both actions that have already run; stepping from
    // 06:55:00 to 07:02:30 takes 450 steps.
    now = At(6, 55, 0);
    RunUntil(At(7, 2, 30));
    EXPECT_NEAR(Tuned(), 95.0, 1e-9) << "07:00 and 07:02 have run";
    RunUntil(At(7, 10, 0));
    EXPECT_NEAR(Tuned(), 89.0, 1e-9) << "the later action still runs";
}

TEST_F(ClockTest, AnActionRunsAgainWhenTheModeGoesOnAgainAnotherDay) {
    auto w = MakeAt(At(6, 59));
    auto a = Jump(7, 0, 99.0);
    StartScript({&a});
    RunUntil(At(7, 1, 0));
    ASSERT_NEAR(Tuned(), 99.0, 1e-9);
    ASSERT_FALSE(w->ScriptOn);

    w->TuneTo(bFM, false, 101.3);
    // The first run has ended at 07:01:00; the mode goes on again at 06:59 on the next day.
    RunUntil(At(6, 59, 0, 1));
    w->ScriptOn = true;
    RunUntil(At(7, 0, 1, 1));
    EXPECT_NEAR(Tuned(), 99.0, 1e-9);
}

TEST_F(ClockTest, SwitchingTheModeOffStopsTheActions) {
    auto w = MakeAt(At(6, 58));
    auto a1 = Jump(6, 59, 99.0);
    // Five beeps at 1000 Hz for 100 ms each; the first two sound at 07:00:01 and 07:00:02.
    auto a2 = Beep(7, 0, 5, 1000, 100);
    auto a3 = Jump(7, 10, 101.3);
    StartScript({&a1, &a2, &a3});
    RunUntil(At(7, 0, 2));
    EXPECT_NEAR(Tuned(), 99.0, 1e-9);
    EXPECT_EQ(tones.size(), 2U);

    // With a script running, the programming command switches the mode off, and it opens no
    // dialog.
    w->Actions_Prog();
    EXPECT_FALSE(w->ScriptOn);
    EXPECT_EQ(w->Script.Count(), 3) << "the script stays";
    RunUntil(At(7, 11, 0));
    EXPECT_EQ(tones.size(), 2U) << "the beeps stop";
    EXPECT_FALSE(w->Beeper->isActive());
    EXPECT_NEAR(Tuned(), 99.0, 1e-9);
}

TEST_F(ClockTest, BeepsSoundOneSecondApartBeginningOneSecondAfterTheAction) {
    // The beeps begin at 07:00:01 and sound a second apart, so three beeps end at 07:00:03, well
    // before 07:00:10.
    auto w = MakeAt(At(6, 59, 55));
    auto a = Beep(7, 0, 3, 5000, 300);
    StartScript({&a});
    RunUntil(At(7, 0, 10));
    ASSERT_EQ(tones.size(), 3U);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tones[i].at, At(7, 0, i + 1));
        EXPECT_EQ(tones[i].hz, 5000);
        EXPECT_EQ(tones[i].ms, 300);
    }
    EXPECT_FALSE(w->Beeper->isActive());
}

TEST_F(ClockTest, ScriptVolumeLevelsAreShareOfTheSlidersRange) {
    auto w = MakeAt(At(6, 59, 59));
    // The test reads the slider's range from the window rather than assuming it.
    const int max = w->sVolume->maximum();
    const int min = w->sVolume->minimum();
    ASSERT_GT(max, min);
    const struct {
        int level;
        double share;
    } cases[] = {{20, 1.0}, {10, 0.5}, {5, 0.25}, {0, 0.0}};
    int minute = 0;
    // Each case loads a fresh script with its action one minute later, at 07:00, 07:01 and so on,
    // and the clock carries on from the previous case. For level 10 the slider should sit at min
    // plus half the range, rounded.
    for (const auto& c : cases) {
        auto a = Volume(7, minute, c.level);
        StartScript({&a});
        RunUntil(At(7, minute, 0));
        EXPECT_EQ(w->sVolume->value(), min + qRound((max - min) * c.share)) << c.level;
        ++minute;
    }
}

TEST_F(ClockTest, JumpAndPresetActionsWithTheirStereoStep) {
    // The RadioTrack cannot switch stereo: the wish stays the negation of the action's.
    auto w = MakeAt(At(6, 59, 59));
    auto a1 = Jump(7, 0, 99.0, true);
    auto a2 = Preset(7, 1, 7, false);
    auto a3 = Preset(7, 2, 9, true); // preset 9 is not used: nothing, not even the stereo step
    StartScript({&a1, &a2, &a3});
    // The jump asked for stereo, so with this card the flag ends up off.
    Run(1);
    EXPECT_NEAR(Tuned(), 99.0, 1e-9);
    EXPECT_FALSE(w->StereoOn);
    RunUntil(At(7, 1, 0));
    EXPECT_NEAR(Tuned(), 101.3, 1e-9);
    EXPECT_EQ(w->CurrentPreset, 7);
    EXPECT_TRUE(w->StereoOn);
    RunUntil(At(7, 2, 0));
    EXPECT_NEAR(Tuned(), 101.3, 1e-9);
    EXPECT_TRUE(w->StereoOn);
}

TEST_F(ClockTest, MuteActions) {
    auto w = MakeAt(At(6, 59, 59));
    auto a1 = std::unique_ptr<zAction>(std::make_unique<zMuteOn>(TimeOfDay(7, 0)));
    auto a2 = std::unique_ptr<zAction>(std::make_unique<zMuteOff>(TimeOfDay(7, 1)));
    StartScript({&a1, &a2});
    Run(1);
    EXPECT_TRUE(w->Muted);
    EXPECT_TRUE(rig->radioTrack.muted);
    RunUntil(At(7, 1, 0));
    EXPECT_FALSE(w->Muted);
    EXPECT_FALSE(rig->radioTrack.muted);
}

// Without a volume line the card mutes nowhere: the mute button, the sleep's end and a script's
// Mute leave the indicators as the radio plays; with the card's own line they mute it.
TEST_F(ClockTest, WithoutAVolumeLineNothingClaimsToMute) {
    const std::pair<const char*, std::function<void(tdMain&)>> commands[] = {
        {"mute button", [](tdMain& w) { w.btMute->click(); }},
        {"sleep end",
         [this](tdMain& w) {
             // Forces the sleep's end: the flag is set and TSleep is started at one second, so a
             // single step fires it.
             w.SleepOn = true;
             w.TSleep->setInterval(1000);
             w.TSleep->start();
             Run(1);
         }},
        {"script mute",
         [this](tdMain&) {
             auto a = std::unique_ptr<zAction>(std::make_unique<zMuteOn>(TimeOfDay(7, 0)));
             StartScript({&a});
             Run(1);
         }},
    };
    for (const auto& [name, run] : commands) {
        for (const tVolumeLine line : {vlNone, vlNative}) {
            SCOPED_TRACE(std::string(name) + (line == vlNone ? ", no line" : ", card line"));
            auto w = MakeAt(At(6, 59, 59));
            // The window's setting and the card's own line are both set, so they cannot disagree.
            w->VolumeLine = line;
            w->RadioCard->SetVolumeLine(line);
            run(*w);
            const bool mutes = line != vlNone;
            EXPECT_EQ(rig->radioTrack.muted, mutes);
            EXPECT_EQ(w->Muted, mutes);
            EXPECT_EQ(w->ShownMuted(), mutes);
            EXPECT_EQ(w->findChild<QAction*>("msMute")->isChecked(), mutes);
        }
    }
}

TEST_F(ClockTest, OffMutesAndClosesAndAKeptWindowShowsTheRadioMuted) {
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "Not exit" : "closed");
        // ShutDown=1 goes into the [Configuration] section, which makes the Off action close the
        // window.
        auto w = MakeAt(At(6, 59, 59), QStringLiteral("ShutDown=1\n") + kPresets);
        w->show();
        RefuseClose refuse;
        if (kept) {
            w->installEventFilter(&refuse);
        }
        auto a = std::unique_ptr<zAction>(std::make_unique<zOff>(TimeOfDay(7, 0)));
        StartScript({&a});
        Run(1);
        EXPECT_TRUE(rig->radioTrack.muted);
        EXPECT_EQ(w->isVisible(), kept);
        EXPECT_EQ(w->Muted, kept) << "a closed window leaves its flag; a kept one shows muted";
        // w is declared before refuse, so refuse is destroyed first at the end of the iteration;
        // the filter is removed while both still exist.
        w->removeEventFilter(&refuse);
    }
}

TEST_F(ClockTest, CommandsDoNothingDuringAScan) {
    const std::pair<const char*, void (tdMain::*)()> commands[] = {
        {"alarm", &tdMain::Actions_Alarm},
        {"sleep", &tdMain::Actions_Sleep},
        {"programming", &tdMain::Actions_Prog},
    };
    for (const auto& [name, command] : commands) {
        auto w = MakeAt(At(6, 0));
        auto a = Jump(7, 0, 99.0);
        StartScript({&a});
        // Marks the window as busy with a scan; none of the three commands may open a dialog or
        // switch the script off.
        w->Busy = true;
        (w.get()->*command)();
        EXPECT_EQ(dialogsRun, 0) << name;
        EXPECT_TRUE(w->ScriptOn) << name;
    }
}

TEST_F(ClockTest, ButtonsAndMenuItemsRunTheCommands) {
    auto w = MakeAt(At(6, 0));
    const struct {
        const char* item;
        bool alarm;
    } items[] = {{"btAlarm", true},  {"msAlarm", true},  {"tsmAlarm", true},
                 {"btSleep", false}, {"msSleep", false}, {"tsmSleep", false}};
    for (const auto& item : items) {
        dialogsRun = 0;
        bool alarmDialog = false;
        runDialog = [&](QDialog& d) {
            alarmDialog = dynamic_cast<tdAlarm*>(&d) != nullptr;
            return int(QDialog::Rejected);
        };
        // Some names belong to tool buttons and others to menu actions, so each name is looked up
        // as a button first and as an action otherwise.
        if (auto* button = w->findChild<QToolButton*>(item.item)) {
            button->click();
        } else {
            auto* action = w->findChild<QAction*>(item.item);
            ASSERT_NE(action, nullptr) << item.item;
            action->trigger();
        }
        EXPECT_EQ(dialogsRun, 1) << item.item;
        EXPECT_EQ(alarmDialog, item.alarm) << item.item;
    }
    // With a script running, each item switches the mode off first. The dialog counter is only
    // reset afterwards, so that first press is not checked for dialogs.
    for (const char* item : {"btProg", "msScripting", "tsmScripting"}) {
        w->ScriptOn = true;
        if (auto* button = w->findChild<QToolButton*>(item)) {
            button->click();
        } else {
            w->findChild<QAction*>(item)->trigger();
        }
        EXPECT_FALSE(w->ScriptOn) << item;
        // With no script running the same command opens the script editor.
        dialogsRun = 0;
        bool editor = false;
        runDialog = [&](QDialog& d) {
            editor = dynamic_cast<tdProgr*>(&d) != nullptr;
            return int(QDialog::Rejected);
        };
        if (auto* button = w->findChild<QToolButton*>(item)) {
            button->click();
        } else {
            w->findChild<QAction*>(item)->trigger();
        }
        EXPECT_EQ(dialogsRun, 1) << item;
        EXPECT_TRUE(editor) << item;
        EXPECT_FALSE(w->ScriptOn) << item << ": cancelled";
    }
    EXPECT_EQ(w->btAlarm->toolTip(), "Alarm on/off");
    EXPECT_EQ(w->btSleep->toolTip(), "Sleep on/off");
}
