// Scanning the FM band: a real window over an emulated card whose station list answers the
// status polls; the scan's nested loop runs for real, driven by timers that fire inside it.
#include "mainwindow/MainWindow.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "tunerdata/Script.h"
#include "tunerdata/TunerTypes.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>

using namespace veltora;
using namespace veltora::test;

namespace {

// Helpers shared by the scan tests; `rig` and `Make` come from MainWindowFixture, and every test
// builds its own window so no scan state carries over between them.
class MainWindowScanTest : public MainWindowFixture {
protected:
    // Looks an action up among the window's children by object name. A missing one is recorded as
    // a failed expectation that carries the name, and the null pointer is still returned to the
    // caller.
    QAction* Item(tdMain& w, const char* name) {
        auto* item = w.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(item, nullptr) << name;
        return item;
    }

    // Counter of frames the emulated tuner has received. Tests take the difference across a call
    // to count how many tuning steps it sent to the card.
    int Frames() const { return rig->Tuner().frames; }

    // Runs `between` each time the scan lets the window's events through, until it answers
    // false; then the scan is left to go on or end by itself.
    static void EachPause(QTimer& ticker, std::function<bool()> between) {
        // With an interval of zero the timer fires each time the loop it was started in, or one
        // nested inside it, processes events. That is once per pause the scan makes.
        ticker.setInterval(0);
        // The ticker is captured by reference, so it must outlive the scan; each test keeps it as
        // a local that lives past the scan call.
        QObject::connect(&ticker, &QTimer::timeout, [&ticker, between] {
            if (!between()) {
                // Once stopped, later pauses no longer call `between`, and the scan goes on or
                // ends by its own logic.
                ticker.stop();
            }
        });
        ticker.start();
    }
};

TEST_F(MainWindowScanTest, AScanStopsAtTheNextStationInStepsOfTheTuneStep) {
    struct Case {
        const char* what;
        double from;
        bool up;
        int stepCount; // TuneStep in card steps of 25 kHz
        double station;
        const char* status;
        // Expected frames sent: the distance over the step. For example (98.5 - 90.0) / 0.025 =
        // 340, or 340 / 4 = 85 with the 100 kHz step. Going down, 101.2 to 98.5 is 108. Starting
        // on the 98.5 station, the scan passes it and stops at 101.3 after 112 steps.
        int steps;
    } const cases[] = {
        {"up to a stereo station", 90.0, true, 1, 98.5, "Stereo", 340},
        {"up with a 100 kHz step", 90.0, true, 4, 98.5, "Stereo", 85},
        {"down", 101.2, false, 1, 98.5, "Stereo", 108},
        {"up from a station to a mono one", 98.5, true, 1, 101.3, "Mono", 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = Make(mRadioTrack, QStringLiteral("[Frequency]\nTuneStep=%1\n").arg(c.stepCount));
        w->TuneTo(bFM, false, c.from);
        // Taken after TuneTo, so the frames of the initial tune are not counted as scan steps.
        const int before = Frames();
        c.up ? w->Actions_ScanNext() : w->Actions_ScanPrev();
        // Both the emulated hardware and the window's card object must agree on where the scan
        // stopped.
        EXPECT_NEAR(rig->radioTrack.tunedMHz, c.station, 1e-9);
        EXPECT_NEAR(w->RadioCard->Frequency(), c.station, 1e-9);
        EXPECT_EQ(Frames() - before, c.steps);
        EXPECT_EQ(w->Tuned->text(), c.status);
        // At rest again.
        EXPECT_FALSE(w->Busy);
        // Zero means the scan's nested event loop has fully unwound once the scan call returns.
        EXPECT_EQ(w->NestedLoopDepth(), 0);
        EXPECT_TRUE(w->btScanPrev->isVisibleTo(w.get()));
        EXPECT_TRUE(w->btScanNext->isVisibleTo(w.get()));
        EXPECT_TRUE(w->btScanPrev->isEnabled());
        EXPECT_TRUE(w->btScanNext->isEnabled());
        EXPECT_FALSE(w->btStopScan->isVisibleTo(w.get()));
        EXPECT_FALSE(w->icScan->isVisibleTo(w.get()));
        EXPECT_TRUE(w->Tuned->isVisibleTo(w.get()));
        EXPECT_FALSE(Item(*w, "msStopScan")->isEnabled());
        EXPECT_FALSE(Item(*w, "tsmStopScan")->isEnabled());
        // The frequency slider follows the card again, and moves it again.
        EXPECT_EQ(w->sFrequency->value(), qRound(c.station * 1000));
        // Moving the slider must retune the card, which shows the slider is reconnected after the
        // scan.
        w->sFrequency->setValue(95000);
        EXPECT_NEAR(rig->radioTrack.tunedMHz, 95.0, 1e-9);
    }
}

TEST_F(MainWindowScanTest, AScanWithoutAStationEndsAtTheBandLimitWithThatSideDisabled) {
    for (const bool up : {false, true}) {
        SCOPED_TRACE(up ? "up" : "down");
        auto w = Make(mRadioTrack);
        // With no stations in the list, no status poll ever reports one, so the scan can only stop
        // at the band edge.
        rig->Tuner().stations.clear();
        w->TuneTo(bFM, false, up ? 106.0 : 89.0);
        up ? w->Actions_ScanNext() : w->Actions_ScanPrev();
        // The scan ends at the FM band limit in its direction: 108.0 going up, 87.0 going down.
        EXPECT_NEAR(rig->radioTrack.tunedMHz, up ? 108.0 : 87.0, 1e-9);
        EXPECT_EQ(w->Tuned->text(), "?????");
        EXPECT_FALSE(w->Busy);
        QToolButton* closed = up ? w->btScanNext : w->btScanPrev;
        QToolButton* open = up ? w->btScanPrev : w->btScanNext;
        EXPECT_FALSE(closed->isEnabled());
        EXPECT_TRUE(open->isEnabled());
        const char* closedItems[] = {up ? "msScanRight" : "msScanLeft",
                                     up ? "tsmScanRight" : "tsmScanLeft"};
        const char* openItems[] = {up ? "msScanLeft" : "msScanRight",
                                   up ? "tsmScanLeft" : "tsmScanRight"};
        for (const char* name : closedItems) {
            EXPECT_FALSE(Item(*w, name)->isEnabled()) << name;
        }
        for (const char* name : openItems) {
            EXPECT_TRUE(Item(*w, name)->isEnabled()) << name;
        }
    }
}

TEST_F(MainWindowScanTest, AScanAtItsLimitOrOnAmOnlyRefreshesTheLimitControls) {
    {
        auto w = Make(mRadioTrack);
        w->TuneTo(bFM, false, 87.0);
        // The left-hand controls are forced on first, so the test can see the click turn them off
        // again.
        for (QAction* item : {w->msScanLeft, w->tsmScanLeft}) {
            item->setEnabled(true);
        }
        w->btScanPrev->setEnabled(true);
        const int before = Frames();
        w->btScanPrev->click();
        // Already at 87.0, the scan sends no step at all.
        EXPECT_EQ(Frames(), before);
        EXPECT_FALSE(w->btScanPrev->isEnabled());
        EXPECT_FALSE(w->msScanLeft->isEnabled());
        EXPECT_FALSE(w->tsmScanLeft->isEnabled());
        EXPECT_TRUE(w->btScanNext->isEnabled());
    }
    {
        auto w = Make(mRadioMan);
        w->TuneTo(bAM, false, 0.999);
        bool eventsRan = false;
        // This single shot can only run if some event loop processes events. Its staying false
        // shows neither scan call entered a loop.
        QTimer::singleShot(0, [&eventsRan] { eventsRan = true; });
        w->Actions_ScanNext();
        w->Actions_ScanPrev();
        EXPECT_FALSE(eventsRan) << "no scan loop ran";
        EXPECT_NEAR(w->RadioCard->Frequency(), 0.999, 1e-9);
        // Runs the pending single shot now, while `eventsRan` still exists, so it cannot fire
        // later into a destroyed variable.
        QCoreApplication::processEvents();
    }
}

TEST_F(MainWindowScanTest, WhileItRunsTheStopButtonStandsInForTheScanButtons) {
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 90.0);
    // Shown so that isVisible() reflects the widgets' real state; the earlier tests only use
    // isVisibleTo.
    w->show();
    QTimer ticker;
    int pauses = 0;
    double stoppedAt = 0;
    int framesAtStop = 0;
    EachPause(ticker, [&] {
        // The first four pauses are let through so the scan has made several steps before the
        // checks.
        if (++pauses < 5) {
            return true;
        }
        EXPECT_TRUE(w->Busy);
        EXPECT_EQ(w->NestedLoopDepth(), 1);
        EXPECT_TRUE(w->btStopScan->isVisible());
        // The stop button takes the place of the left scan button.
        EXPECT_EQ(w->btStopScan->x(), w->btScanPrev->x());
        EXPECT_FALSE(w->btScanPrev->isVisible());
        EXPECT_FALSE(w->btScanNext->isVisible());
        EXPECT_TRUE(w->icScan->isVisible());
        EXPECT_EQ(w->icScan->property("Glyph").toString(), "SCAN7R");
        EXPECT_FALSE(w->Tuned->isVisible());
        EXPECT_EQ(w->Tuned->text(), "?????");
        EXPECT_EQ(w->StationNum->text(), "??");
        EXPECT_TRUE(Item(*w, "msStopScan")->isEnabled());
        EXPECT_TRUE(Item(*w, "tsmStopScan")->isEnabled());
        // Every step refreshes the limit controls; the scan commands stay off all the same.
        for (const char* name : {"msScanLeft", "msScanRight", "tsmScanLeft", "tsmScanRight"}) {
            EXPECT_FALSE(Item(*w, name)->isEnabled()) << name;
        }
        // An optional screenshot of the scanning window, taken only when the environment variable
        // names a directory.
        const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/main-scanning.png"));
        }
        // Frequency and frame count are recorded just before the stop, to check afterwards that no
        // further step was tuned.
        stoppedAt = w->RadioCard->Frequency();
        framesAtStop = Frames();
        w->btStopScan->click();
        return false;
    });
    w->Actions_ScanNext();
    // Exactly five shows that returning false stopped the ticker and that the scan then returned.
    EXPECT_EQ(pauses, 5);
    EXPECT_GT(stoppedAt, 90.0);
    // Stopped between two steps: nothing more was tuned.
    EXPECT_EQ(Frames(), framesAtStop);
    EXPECT_NEAR(w->RadioCard->Frequency(), stoppedAt, 1e-9);
    EXPECT_FALSE(w->Busy);
    EXPECT_TRUE(w->btScanPrev->isVisible());
    EXPECT_FALSE(w->btStopScan->isVisible());
}

TEST_F(MainWindowScanTest, AStepOnAPresetMakesItCurrentAndTheScanGoesOn) {
    auto w = Make(mRadioTrack);
    // Presets 3 and 7 sit at 90.0 and 98.5. The scan from 89.0 passes over 90.0 and ends on the
    // 98.5 station.
    w->Favorites[3] = {QStringLiteral("Quiet"), 90.0, bFM, false, true};
    w->Favorites[7] = {QStringLiteral("Loud"), 98.5, bFM, false, true};
    w->TuneTo(bFM, false, 89.0);
    QTimer ticker;
    int currentAt90 = -1;
    QString captionAt90;
    EachPause(ticker, [&] {
        // The comparison uses a three-decimal string, so a frequency reached by repeated 25 kHz
        // additions still matches 90 despite rounding.
        if (QString::number(w->RadioCard->Frequency(), 'f', 3) == QLatin1String("90.000")) {
            currentAt90 = w->CurrentPreset;
            captionAt90 = w->windowTitle();
        }
        return true;
    });
    w->Actions_ScanNext();
    EXPECT_EQ(currentAt90, 3);
    EXPECT_EQ(captionAt90, "Veltora - Quiet (90. MHz)");
    EXPECT_NEAR(w->RadioCard->Frequency(), 98.5, 1e-9);
    // When the scan stops on 98.5, preset 7 becomes current and its name is shown.
    EXPECT_EQ(w->CurrentPreset, 7);
    EXPECT_EQ(w->Station->text(), "Loud");
}

// The commands that refuse while a scan runs, and those that stay available, each tried once
// at rest (where every one of them has an effect) and once inside a running scan.
TEST_F(MainWindowScanTest, WhileAScanRunsOnlyTheListedCommandsRefuse) {
    MainWindowEnv env = EnvFor(mAztech);
    env.card.waveOutDeviceCount = [] { return 1; };
    int dialogsRun = 0;
    // Dialogs are counted and rejected at once, so commands that open one change the State without
    // blocking the test.
    env.execDialog = [&dialogsRun](QDialog&) {
        ++dialogsRun;
        return static_cast<int>(QDialog::Rejected);
    };
    WriteIni(QStringLiteral("[Configuration]\nHardware=8\nPort=1\nVolumeLine=1\nHideMainForm=0\n"
                            "[Audio]\nVolume=168\n[Frequency]\nTuneStep=2\n"));
    tdMain w(env);
    w.Favorites[1] = {QStringLiteral("One"), 95.0, bFM, false, true};
    w.Favorites[2] = {QStringLiteral("Two"), 100.0, bFM, false, true};
    w.RefreshRow(1);
    w.RebuildPresetMenus();
    // Collects the checked entries of both preset menus, so a preset selection shows up in the
    // State.
    const auto checkedItems = [&w] {
        QStringList names;
        for (const QMenu* menu : {w.msPresets, w.tmPresets}) {
            for (const QAction* item : menu->actions()) {
                if (item->isChecked()) {
                    names << item->objectName();
                }
            }
        }
        return names;
    };

    // A snapshot of everything the listed commands can change. The defaulted == compares every
    // field, so a command has taken effect exactly when the snapshots differ.
    struct State {
        double frequency;
        double tuneStep;
        int volume;
        bool muted;
        bool stereo;
        int dialogs;
        int scans;
        int current;
        bool memoryMode;
        bool clearMode;
        QStringList checkedItems;
        bool operator==(const State&) const = default;
    };
    // Counts scans that did enter a deeper loop; in the at-rest pass that is how a started scan
    // registers a change.
    int nestedScans = 0;
    const auto now = [&] {
        return State{w.RadioCard->Frequency(),
                     w.TuneStep,
                     w.RadioCard->Volume(),
                     w.Muted,
                     w.StereoOn,
                     dialogsRun,
                     nestedScans,
                     w.CurrentPreset,
                     w.MemoryMode,
                     w.ClearMode,
                     checkedItems()};
    };
    struct Case {
        const char* what;
        std::function<void()> act;
        bool refused;
        // Runs after the comparison and turns the memory and clear modes off again, so they do not
        // change how later commands behave.
        std::function<void()> undo = [] {}; // after the check: back to where it was
    } const cases[] = {
        {"mute", [&] { w.Volume_Mute(); }, false},
        {"volume up", [&] { w.Volume_Up(); }, false},
        {"volume down", [&] { w.Volume_Down(); }, false},
        {"volume slider", [&] { w.sVolume->setValue(w.sVolume->value() == 84 ? 168 : 84); }, false},
        {"stereo", [&] { w.Actions_Stereo(); }, false},
        {"mixer", [&] { w.Volume_Mixer(); }, false},
        {"tune left", [&] { w.Actions_TunePrev(); }, true},
        {"tune right", [&] { w.Actions_TuneNext(); }, true},
        {"step up", [&] { w.Actions_StepDec(); }, true},
        {"step down", [&] { w.Actions_StepInc(); }, true},
        {"step slider", [&] { w.sStep->setValue(w.sStep->value() == 1 ? 3 : 1); }, true},
        {"scan",
         [&] {
             // A scan that starts enters a loop of its own, one deeper; it is stopped there.
             const int depth = w.NestedLoopDepth();
             // Fires inside whichever loop processes events first. If the new scan entered a
             // deeper loop, the scan is counted and stopped there; if it was refused, the timer
             // fires at the processEvents below and does nothing.
             QTimer::singleShot(0, [&w, &nestedScans, depth] {
                 if (w.NestedLoopDepth() > depth) {
                     ++nestedScans;
                     w.Actions_StopScan();
                 }
             });
             w.Actions_ScanNext();
             // Makes the single shot run even when the scan was refused, so it is not left
             // pending.
             QCoreApplication::processEvents();
         },
         true},
        {"memory button", [&] { w.btMem->click(); }, true, [&] { w.MemoryMode = false; }},
        {"clear button", [&] { w.btClr->click(); }, true, [&] { w.ClearMode = false; }},
        {"preset button", [&] { w.btRadio[0]->click(); }, true},
        {"presets menu", [&] { Item(w, "m02")->trigger(); }, true},
        {"tray presets menu", [&] { Item(w, "f01")->trigger(); }, true},
        {"volume to 0", [&] { w.Volume_0(); }, true},
    };

    // The at-rest pass proves that each command changes something, so an unchanged State during
    // the scan means a refusal and not a no-op.
    w.TuneTo(bFM, false, 90.0);
    for (const Case& c : cases) {
        const State before = now();
        c.act();
        EXPECT_FALSE(before == now()) << "at rest: " << c.what;
        c.undo();
    }

    w.TuneTo(bFM, false, 90.0);
    // Puts the volume back to 168 after the at-rest pass, so volume down, the slider toggle and
    // volume to 0 each have a change to make during the scan.
    w.sVolume->setValue(168);
    // This runs at the scan's first pause, inside its nested loop, where Busy must be set.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(w.Busy);
        for (const Case& c : cases) {
            const State before = now();
            c.act();
            EXPECT_EQ(before == now(), c.refused) << "during a scan: " << c.what;
            c.undo();
        }
        // Still one deep: no case left a loop of its own running.
        EXPECT_EQ(w.NestedLoopDepth(), 1);
        w.Actions_StopScan();
    });
    w.Actions_ScanNext();
    EXPECT_FALSE(w.Busy);
}

TEST_F(MainWindowScanTest, AScanKeyDuringAScanDoesNothing) {
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 90.0);
    QTimer ticker;
    int depthInside = -1;
    int pauses = 0;
    EachPause(ticker, [&] {
        if (++pauses == 3) {
            const double f = w->RadioCard->Frequency();
            const int frames = Frames();
            // Both directions are tried while the first scan is paused; neither may tune or nest a
            // loop.
            w->Actions_ScanPrev();
            w->Actions_ScanNext();
            depthInside = w->NestedLoopDepth();
            EXPECT_EQ(Frames(), frames);
            EXPECT_NEAR(w->RadioCard->Frequency(), f, 1e-9);
            return false;
        }
        return true;
    });
    w->Actions_ScanNext();
    EXPECT_EQ(depthInside, 1);
    EXPECT_NEAR(w->RadioCard->Frequency(), 98.5, 1e-9); // the first scan went on
}

TEST_F(MainWindowScanTest, ExitDuringAScanEndsTheScanAndClosesTheWindow) {
    auto w = Make(mRadioTrack, QStringLiteral("ShutDown=0\n"));
    w->TuneTo(bFM, false, 90.0);
    w->show();
    QTimer ticker;
    int pauses = 0;
    int framesAtExit = -1;
    EachPause(ticker, [&] {
        if (++pauses < 4) {
            return true;
        }
        framesAtExit = Frames();
        w->OnOff->click(); // File_Exit
        return false;
    });
    // The scan is started from within the application's main loop, so the exit clicked inside the
    // scan has a loop to end.
    QTimer::singleShot(0, w.get(), &tdMain::Actions_ScanNext);
    // A hang fails the test; the timer ends with the test, so it never ends a later test's loop.
    const QObject testScope;
    QTimer::singleShot(5000, &testScope, [] { QCoreApplication::exit(1); });
    // Zero means the main loop was ended by the window's exit and not by the 5-second guard, which
    // exits with 1.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(Frames(), framesAtExit) << "no step after the exit";
    EXPECT_FALSE(w->Busy);
    EXPECT_EQ(w->NestedLoopDepth(), 0);
    EXPECT_FALSE(w->isVisible());
    // Events queued by the exit are processed before and after the window is destroyed, so any
    // left for it would run here.
    QCoreApplication::processEvents();
    w.reset(); // nothing of the scan is left to touch the window
    QCoreApplication::processEvents();
}

TEST_F(MainWindowScanTest, OnAClosedCardAScanRunsUntilStoppedWithoutPeggingTheWindow) {
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 90.0);
    // With the card closed, the scan sends no frame and the frequency stays at 90.0.
    w->RadioCard->Close();
    const int frames = Frames();
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    // A 20 ms clock over the 400 ms scan would tick about 20 times; at least 5 ticks show that
    // timers still ran during the scan.
    clock.start(20);
    QTimer::singleShot(400, w.get(), &tdMain::Actions_StopScan);
    QElapsedTimer wall;
    wall.start();
    // std::clock measures the process's CPU time, set against the wall time below.
    const std::clock_t cpuStart = std::clock();
    w->Actions_ScanNext();
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const qint64 wallMs = wall.elapsed();
    // The 390 ms bound leaves 10 ms of slack against the 400 ms stop timer.
    EXPECT_GE(wallMs, 390) << "the scan ran until it was stopped";
    EXPECT_GE(ticks, 5) << "the window's timers kept running";
    // Less than half the wall time on the CPU means the scan waited for events instead of
    // busy-looping.
    EXPECT_LT(cpuMs, 0.5 * static_cast<double>(wallMs)) << "the scan waited instead of spinning";
    EXPECT_EQ(Frames(), frames);
    EXPECT_NEAR(w->RadioCard->Frequency(), 90.0, 1e-9);
    EXPECT_FALSE(w->Busy);
}

// A drag refused while a scan runs, of the step slider or of the detached frequency slider,
// puts the slider back: to the step in force, and to the card's frequency once the scan ends.
TEST_F(MainWindowScanTest, ARefusedDragDuringAScanPutsTheSliderBack) {
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 90.0);
    QTimer ticker;
    int pauses = 0;
    EachPause(ticker, [&] {
        if (++pauses < 3) {
            return true;
        }
        // A value of 11 card steps of 25 kHz makes 275 kHz. The drag is refused, so TuneStep stays
        // 0.025 and the slider snaps back to 1.
        w->sStep->setValue(11); // 275 kHz
        EXPECT_NEAR(w->TuneStep, 0.025, 1e-9);
        EXPECT_EQ(w->sStep->value(), 1);
        EXPECT_EQ(w->Step->text(), "25");
        // This frequency drag is refused as well. After the stop, the slider must match the card's
        // frequency, not 104000.
        w->sFrequency->setValue(104000);
        w->btStopScan->click();
        return false;
    });
    w->Actions_ScanNext();
    // A fatal assertion, since the checks below rely on the stop at the third pause.
    ASSERT_EQ(pauses, 3);
    // Stopped at the third pause, the scan is still within the first MHz above its start.
    EXPECT_GT(w->RadioCard->Frequency(), 90.0);
    EXPECT_LT(w->RadioCard->Frequency(), 91.0);
    EXPECT_EQ(w->sFrequency->value(), std::lround(w->RadioCard->Frequency() * 1000));
    EXPECT_EQ(w->sStep->value(), 1);
}

// A script action inside the scan loop that jumps to AM ends the scan there: the clean-up shows
// what AM offers, as a tune to AM does, and AM offers no scan.
TEST_F(MainWindowScanTest, AScanEndedOnAmByAScriptShowsWhatAmOffers) {
    auto w = Make(mRadioMan);
    // The jump action's station starts empty; band, frequency and stereo are then set to land on
    // 0.999 MHz AM.
    auto jump = std::make_unique<zJumpTo>(TimeOfDay(7, 0), tCardStation{});
    jump->Band = bAM;
    jump->Frequency = 0.999;
    jump->Stereo = false;
    w->Script.Add(std::move(jump));
    // Checks that nothing scan-related is offered, while plain tuning stays available.
    const auto expectNoScanOffered = [this, &w](const char* when) {
        EXPECT_TRUE(w->btScanPrev->isHidden()) << when;
        EXPECT_TRUE(w->btScanNext->isHidden()) << when;
        EXPECT_TRUE(w->btStopScan->isHidden()) << when;
        EXPECT_TRUE(w->LScan->isHidden()) << when;
        for (const char* name : {"msScanLeft", "msScanRight", "tsmScanLeft", "tsmScanRight"}) {
            EXPECT_FALSE(Item(*w, name)->isEnabled()) << when << " " << name;
        }
        EXPECT_TRUE(w->btTunePrev->isEnabled()) << when;
    };
    w->TuneTo(bAM, false, 0.999);
    expectNoScanOffered("tuned to AM");

    w->TuneTo(bFM, false, 90.0);
    QTimer ticker;
    EachPause(ticker, [&] {
        // At the first pause the script's jump is run inside the scan loop. Returning false leaves
        // the scan to end on its own.
        w->ExecuteScriptAction(1);
        return false;
    });
    w->Actions_ScanNext();
    EXPECT_FALSE(w->Busy);
    EXPECT_EQ(w->RadioCard->Band(), bAM);
    EXPECT_NEAR(w->RadioCard->Frequency(), 0.999, 1e-9);
    expectNoScanOffered("the scan ended on AM");
}

} // namespace
