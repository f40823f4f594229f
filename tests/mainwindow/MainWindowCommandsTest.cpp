/*
 * Exercises the main window's commands: its menu items and buttons, the tray icon, the protocol
 * that runs around every modal dialog, and the close with its exit question. CommandsTest builds a
 * tdMain from a fixture-written ini and replaces each dialog's exec with a hook. The hook records
 * the dialog's form name in `opened` and returns whatever `answer` yields, so a test steers a
 * dialog by setting `answer` before it triggers the command. NestedCloseTest leaves exec alone and
 * runs real modal and nested loops instead, driving them from zero-delay timers. Its guard timer
 * closes any modal widget still open after two seconds.
 */
#include "controls/FloatEdit.h"
#include "controls/Help.h"
#include "controls/Tray95.h"
#include "dialogs/About.h"
#include "dialogs/JumpTo.h"
#include "dialogs/SigStr.h"
#include "mainwindow/Exit.h"
#include "mainwindow/MainWindow.h"
#include "platform/IniFile.h"
#include "platform/SessionEnd.h"
#include "support/BuildSpeed.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "support/Services.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace veltora;
using namespace veltora::test;

namespace {

// A window whose dialogs are answered by the test: each dialog is recorded by its form name
// and handed to `answer`, whose result is the dialog's.
class CommandsTest : public MainWindowFixture {
protected:
    // Resets state that outlives one window: the session-end singleton, the refused ini write and
    // the tray double-click wait. Without this, one test's settings would reach the next test.
    void TearDown() override {
        SessionEnd::Instance().ResetForTesting();
        SetIniWriteRefusedForTesting(false);
        // The window sets this global from the DoubleClick key, as the zero-time test checks, so
        // it is put back to 400 before the next window opens.
        TrayDoubleClickInterval = 400;
        MainWindowFixture::TearDown();
    }

    // The volume is set on the card itself (1) unless another line is named.
    std::unique_ptr<tdMain> Open(tModel model, const QString& extraIni = {}, int volumeLine = 1) {
        MainWindowEnv env = EnvFor(model);
        // The name is recorded before `answer` runs, so a dialog still counts as opened when its
        // answer throws. With no `answer` set, every dialog returns Rejected.
        env.execDialog = [this](QDialog& dialog) {
            opened << dialog.objectName();
            return answer ? answer(dialog) : int(QDialog::Rejected);
        };
        // The ini has to exist before the constructor reads it. `extraIni` is appended after the
        // [Configuration] lines, so bare keys such as "HideMainForm=1" land in that section, while
        // text that begins with a header such as "[Audio]" opens a new section.
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nVolumeLine=%2\n")
                     .arg(ModelToConfig(model))
                     .arg(volumeLine) +
                 extraIni);
        // The window is built on the hooked environment, so every dialog it execs goes through the
        // recorder above.
        return std::make_unique<tdMain>(env);
    }

    // The exit question answered with one of its buttons (or its close box: null).
    static std::function<int(QDialog&)> AnswerExit(QPushButton* tdExit::*button) {
        // Dialogs other than the exit question are rejected untouched. The result is read back
        // after the click, so the caller gets whatever code the chosen button left on the
        // question.
        return [button](QDialog& dialog) {
            auto* question = qobject_cast<tdExit*>(&dialog);
            if (question == nullptr) {
                return int(QDialog::Rejected);
            }
            // A null member pointer stands for the close box, which rejects without pressing any
            // button.
            if (button == nullptr) {
                question->reject();
            } else {
                (question->*button)->click();
            }
            return question->result();
        };
    }

    // Returns null when no action has that object name; the first test relies on this to fall back
    // to a button of the same name.
    static QAction* Item(const tdMain& w, const char* name) {
        return w.findChild<QAction*>(QString::fromLatin1(name));
    }

    // The order is Clock, Test, Beeper, TSleep. Tests compare whole snapshots, so each timer must
    // come back to its own earlier state, not simply be started again.
    static std::array<bool, 4> TimersRunning(const tdMain& w) {
        return {w.Clock->isActive(), w.Test->isActive(), w.Beeper->isActive(),
                w.TSleep->isActive()};
    }

    // A single click on the tray icon, reported at once instead of after the double-click wait.
    static void TrayClick(tdMain& w) {
        // FireClick delivers the pending single click at once, so the test does not wait out
        // TrayDoubleClickInterval.
        w.TrayIcon951->MsgWindow().TrayMessage(tmLButtonDown);
        w.TrayIcon951->MsgWindow().FireClick();
    }
    static void TrayDoubleClick(tdMain& w) {
        // No FireClick follows, so the pending single click is never reported. The tray test
        // checks that a double click does not also mute.
        w.TrayIcon951->MsgWindow().TrayMessage(tmLButtonDown);
        w.TrayIcon951->MsgWindow().TrayMessage(tmLButtonDblClk);
    }

    // The ini written by Open has no [WinPos] section, so finding one means the window wrote its
    // settings back while closing.
    bool IniWritten() const { return ReadIni().contains(QStringLiteral("[WinPos]")); }

    QStringList opened;
    // Empty means every dialog is rejected without being touched; tests assign it just before the
    // command they drive.
    std::function<int(QDialog&)> answer;
    // Collects the help topics the window asks for, so help commands can be checked without a help
    // viewer.
    HelpRecorder help;
};

// ---- menus and buttons ----

TEST_F(CommandsTest, MenuItemsAndButtonsOpenTheirWindows) {
    // Each case names either an action or a button, plus the dialogs and help topics that one
    // trigger must produce, in order.
    struct Case {
        const char* item; // an action's name, or a button's
        QStringList dialogs;
        QStringList topics;
    } const cases[] = {
        {"msAbout", {"dAbout"}, {}},
        {"tmAbout", {"dAbout"}, {}},
        {"msHelpTopics", {}, {"Welcome"}},
        {"tmHelpTopics", {}, {"Welcome"}},
        {"msJump", {"dJumpTo"}, {}},
        {"tsmJump", {"dJumpTo"}, {}},
        {"btJump", {"dJumpTo"}, {}},
        {"msSetSignalStrenght", {"dSigStr"}, {}},
        {"tsmSetSignalStrenght", {"dSigStr"}, {}},
    };
    auto w = Open(mRadioTrack);
    // The threshold items stay disabled on a card without signal strength, and triggering a
    // disabled QAction does nothing. The capability is therefore set and the menus refreshed
    // first.
    w->RadioCard->Cap.SignalStrength = true;
    w->SetSignalStrengthMenus();
    for (const Case& c : cases) {
        // Both recorders are cleared per case, so a case only sees what its own trigger caused.
        opened.clear();
        help.topics.clear();
        // btJump has no action of that name, so it falls back to the button. The ASSERT stops the
        // test if a name matches neither.
        if (QAction* action = Item(*w, c.item)) {
            action->trigger();
        } else {
            auto* button = w->findChild<QPushButton*>(QString::fromLatin1(c.item));
            ASSERT_NE(button, nullptr) << c.item;
            button->click();
        }
        EXPECT_EQ(opened, c.dialogs) << c.item;
        EXPECT_EQ(help.topics, c.topics) << c.item;
    }
    opened.clear();
    // A real double click on the LScan label is a third way to open the threshold dialog.
    QTest::mouseDClick(w->LScan, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"dSigStr"}) << "double click on Scan";
}

// Openers are called directly rather than through menus, so only their own checks decide. Going by
// the cases, About and Jump refuse while Busy, and the threshold dialog needs both the strength
// capability and FM but still opens during a scan.
TEST_F(CommandsTest, OpenersObeyTheirConditions) {
    struct Case {
        const char* what;
        bool busy;
        bool signalStrength;
        tBand band;
        void (tdMain::*opener)();
        bool opens;
    } const cases[] = {
        {"about at rest", false, false, bFM, &tdMain::Help_About, true},
        {"about during a scan", true, false, bFM, &tdMain::Help_About, false},
        {"jump during a scan", true, false, bFM, &tdMain::Actions_Jump, false},
        {"threshold on a card without strength", false, false, bFM,
         &tdMain::Options_SetSignalStrenght, false},
        {"threshold on AM", false, true, bAM, &tdMain::Options_SetSignalStrenght, false},
        {"threshold during a scan", true, true, bFM, &tdMain::Options_SetSignalStrenght, true},
    };
    auto w = Open(mRadioMan);
    for (const Case& c : cases) {
        opened.clear();
        // Each case is tuned onto its own band before the opener runs, because the threshold
        // opener looks at the band.
        w->TuneTo(c.band, false, c.band == bFM ? 98.5 : 0.999);
        w->Busy = c.busy;
        w->RadioCard->Cap.SignalStrength = c.signalStrength;
        ((*w).*c.opener)();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.what;
    }
}

TEST_F(CommandsTest, SignalStrengthItemsFollowTheCard) {
    auto w = Open(mRadioTrack);
    EXPECT_FALSE(Item(*w, "msSetSignalStrenght")->isEnabled());
    EXPECT_FALSE(Item(*w, "tsmSetSignalStrenght")->isEnabled());
    w->RadioCard->Cap.SignalStrength = true;
    w->SetSignalStrengthMenus();
    EXPECT_TRUE(Item(*w, "msSetSignalStrenght")->isEnabled());
    EXPECT_TRUE(Item(*w, "tsmSetSignalStrenght")->isEnabled());
}

// ---- the jump-to and signal-strength openers ----

TEST_F(CommandsTest, JumpToTunesOnlyAfterOk) {
    // The [Frequency] line starts the card at 98.5, the value Cancel must leave in place.
    auto w = Open(mRadioTrack, QStringLiteral("[Frequency]\nFrequency=M 098.500\n"));
    answer = [](QDialog& dialog) {
        auto* jump = qobject_cast<tdJumpTo*>(&dialog);
        // Typing 95.03 must move the slider to 95025 exactly (tolerance 0); after OK the card
        // tunes to 95.025 MHz, the same snapped value.
        jump->Freq->setText(QStringLiteral("95.03"));
        EXPECT_NEAR(jump->sFreq->value(), 95025, 0) << "the slider shows the snapped value";
        // Returns Rejected without pressing OK, which is how Cancel looks to the opener.
        return int(QDialog::Rejected);
    };
    w->Actions_Jump();
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-9) << "Cancel tunes nothing";
    answer = [](QDialog& dialog) {
        auto* jump = qobject_cast<tdJumpTo*>(&dialog);
        jump->Freq->setText(QStringLiteral("95.03"));
        // Clicking btOk sets the dialog's result, and returning result() passes that code on as
        // the exec value.
        jump->btOk->click();
        return jump->result();
    };
    w->Actions_Jump();
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 95.025, 1e-9);
    EXPECT_EQ(w->windowTitle(), "Veltora - 95.025 MHz");
}

TEST_F(CommandsTest, TheThresholdIsHandedInAndTakenBackOnOk) {
    // The key lands in [Configuration], so the window starts with a threshold of 2.
    auto w = Open(mRadioTrack, QStringLiteral("CheckIfTunedST=2\n"));
    w->RadioCard->Cap.SignalStrength = true;
    int shown = -1;
    // Builds an answer that records the slider's starting value, moves it to 0 and presses OK or
    // Cancel. Only OK may copy the 0 back into CheckIfTunedST.
    const auto moveToZero = [&shown](bool ok) {
        return [&shown, ok](QDialog& dialog) {
            auto* threshold = qobject_cast<tdSigStr*>(&dialog);
            shown = threshold->SStrenght->value();
            threshold->SStrenght->setValue(0);
            (ok ? threshold->btOk : threshold->btCancel)->click();
            return threshold->result();
        };
    };
    answer = moveToZero(false);
    w->Options_SetSignalStrenght();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(w->CheckIfTunedST, 2) << "Cancel keeps the threshold";
    answer = moveToZero(true);
    w->Options_SetSignalStrenght();
    EXPECT_EQ(w->CheckIfTunedST, 0);
}

// ---- the modal-dialog protocol ----

TEST_F(CommandsTest, TheProtocolSuspendsAndRestoresAroundADialog) {
    // Three combinations: hidden for the dialog by setting, left visible, and already hidden
    // beforehand.
    struct Case {
        bool hideMainForm;
        bool startHidden;
    } const cases[] = {{true, false}, {false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "HideMainForm " << c.hideMainForm << ", hidden " << c.startHidden);
        auto w = Open(mRadioTrack, QStringLiteral("HideMainForm=%1\n").arg(int(c.hideMainForm)));
        if (c.startHidden) {
            w->Do_Hide();
        }
        // A mixed pattern of timers (Clock on, Beeper off, TSleep on for a minute) shows that each
        // timer is restored to its own state after the dialog.
        w->Clock->start();
        w->Beeper->stop();
        w->TSleep->start(60000);
        const std::array<bool, 4> before = TimersRunning(*w);
        bool checked = false;
        // Inside the dialog all four timers are stopped, InDialog is set and the tray shows the
        // reduced TrayMenuAlt. The window is hidden if it was already hidden or HideMainForm asks
        // for it.
        answer = [&](QDialog&) {
            EXPECT_EQ(TimersRunning(*w), (std::array<bool, 4>{false, false, false, false}));
            EXPECT_TRUE(w->InDialog);
            EXPECT_EQ(w->TrayIcon951->PopupMenu(), w->TrayMenuAlt);
            const bool hidden = c.startHidden || c.hideMainForm;
            EXPECT_EQ(w->MainHidden, hidden);
            EXPECT_EQ(w->isVisible(), !hidden);
            checked = true;
            return int(QDialog::Accepted);
        };
        w->Help_About();
        EXPECT_TRUE(checked);
        // After the dialog every earlier state is back, including a window that was hidden before
        // it.
        EXPECT_EQ(TimersRunning(*w), before);
        EXPECT_FALSE(w->InDialog);
        EXPECT_EQ(w->TrayIcon951->PopupMenu(), w->TrayMenu);
        EXPECT_EQ(w->MainHidden, c.startHidden);
        EXPECT_EQ(w->isVisible(), !c.startHidden);
    }
}

TEST_F(CommandsTest, AnExceptionInsideADialogRestoresTheProtocol) {
    // Both kinds are run; only Station also pauses the alarm and sleep.
    for (const tdMain::DialogKind kind : {tdMain::DialogKind::Plain, tdMain::DialogKind::Station}) {
        auto w = Open(mRadioTrack);
        w->Clock->start();
        w->TSleep->start(60000);
        w->AlarmOn = true;
        w->SleepOn = true;
        const std::array<bool, 4> before = TimersRunning(*w);
        // The unreachable return after the throw gives the lambda a bool return type, which
        // RunDialog's body needs.
        EXPECT_THROW(w->RunDialog(kind,
                                  [&] {
                                      // With no HideMainForm key in the ini, the window is hidden
                                      // for the dialog.
                                      EXPECT_FALSE(w->isVisible());
                                      if (kind == tdMain::DialogKind::Station) {
                                          EXPECT_FALSE(w->AlarmOn);
                                          EXPECT_FALSE(w->SleepOn);
                                      }
                                      throw std::runtime_error("dialog failed");
                                      return true;
                                  }),
                     std::runtime_error);
        // Even when the body throws, the protocol undoes everything: timers, InDialog, tray menu,
        // visibility, alarm and sleep.
        EXPECT_EQ(TimersRunning(*w), before);
        EXPECT_FALSE(w->InDialog);
        EXPECT_EQ(w->TrayIcon951->PopupMenu(), w->TrayMenu);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->MainHidden);
        EXPECT_TRUE(w->AlarmOn);
        EXPECT_TRUE(w->SleepOn);
        // The tray works again.
        TrayClick(*w);
        EXPECT_TRUE(w->Muted);
    }
}

TEST_F(CommandsTest, AStationDialogPausesAlarmAndSleepAndSelectsAStationAfterwards) {
    auto w = Open(mRadioTrack, QStringLiteral("[Frequency]\nFrequency=M 098.500\n"));
    w->AlarmOn = true;
    w->SleepOn = true;
    w->TSleep->start(60000);
    // The body returns false, yet a station is still selected once the dialog ends, as the checks
    // after it show.
    w->RunDialog(tdMain::DialogKind::Station, [&] {
        EXPECT_FALSE(w->AlarmOn);
        EXPECT_FALSE(w->SleepOn);
        EXPECT_FALSE(w->TSleep->isActive());
        return false;
    });
    EXPECT_TRUE(w->AlarmOn);
    EXPECT_TRUE(w->SleepOn);
    EXPECT_TRUE(w->TSleep->isActive());
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 87.0, 1e-9) << "no current preset: the band's start";
    EXPECT_FALSE(rig->radioTrack.muted);
}

TEST_F(CommandsTest, AStationDialogThatPlayedTheCardLeavesAMutedWindowMuted) {
    // Volume=128 gives the card a volume, so Volume_Mute has something to mute.
    auto w = Open(mRadioTrack, QStringLiteral("[Audio]\nVolume=128\n"));
    ASSERT_FALSE(rig->radioTrack.muted);
    w->Volume_Mute();
    ASSERT_TRUE(w->Muted);
    ASSERT_TRUE(rig->radioTrack.muted);
    w->RunDialog(tdMain::DialogKind::Station, [&] {
        // The card is unmuted behind the window's back; after RunDialog the window must mute it
        // again to match Muted.
        w->RadioCard->Unmute(); // the organiser plays the station it shows
        return true;
    });
    EXPECT_TRUE(w->Muted);
    EXPECT_TRUE(rig->radioTrack.muted) << "the indicators say muted: so is the radio";
}

// ---- the tray ----

TEST_F(CommandsTest, TrayClicksMuteAndHideExceptDuringADialog) {
    auto w = Open(mRadioTrack);
    ASSERT_FALSE(rig->radioTrack.muted);
    // Each single click toggles mute, on the window flag and on the card alike.
    TrayClick(*w);
    EXPECT_TRUE(w->Muted);
    EXPECT_TRUE(rig->radioTrack.muted);
    TrayClick(*w);
    EXPECT_FALSE(w->Muted);
    EXPECT_FALSE(rig->radioTrack.muted);

    // A double click toggles hiding in the tray and back, without touching mute.
    TrayDoubleClick(*w);
    EXPECT_TRUE(w->MainHidden);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Muted) << "a double click is not also a single click";
    TrayDoubleClick(*w);
    EXPECT_FALSE(w->MainHidden);
    EXPECT_TRUE(w->isVisible());

    // During a dialog both tray gestures are ignored. Since the default hides the window for the
    // dialog, MainHidden stays true.
    answer = [&](QDialog&) {
        TrayClick(*w);
        TrayDoubleClick(*w);
        EXPECT_FALSE(w->Muted);
        EXPECT_TRUE(w->MainHidden) << "hidden for the dialog, and it stays so";
        return int(QDialog::Rejected);
    };
    w->Help_About();
    EXPECT_FALSE(w->Muted);
    EXPECT_FALSE(w->MainHidden);
}

// With DoubleClick=0 there is no wait, so only the button-down is sent and no FireClick. qWaitFor
// runs the event loop until the click arrives as a mute, for up to one second times
// kSlowBuildFactor.
TEST_F(CommandsTest, AZeroDoubleClickTimeStillReportsSingleClicks) {
    auto w = Open(mRadioTrack, QStringLiteral("DoubleClick=0\n"));
    EXPECT_EQ(TrayDoubleClickInterval, 0);
    w->TrayIcon951->MsgWindow().TrayMessage(tmLButtonDown);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->Muted; }, 1000 * kSlowBuildFactor));
    EXPECT_TRUE(rig->radioTrack.muted);
}

TEST_F(CommandsTest, TheTrayClickDoesNotClaimMuteWhereTheCardMutesNothing) {
    // The volume line vlNone gives a card that can mute nothing, so a tray click must not set
    // Muted.
    auto w = Open(mRadioTrack, {}, VolumeLineToIndex(vlNone));
    ASSERT_EQ(w->RadioCard->VolumeLine(), vlNone);
    TrayClick(*w);
    EXPECT_FALSE(w->Muted);
    EXPECT_FALSE(rig->radioTrack.muted);
}

TEST_F(CommandsTest, HidingAndShowingTheWindow) {
    auto w = Open(mRadioTrack);
    EXPECT_TRUE(w->isVisible());
    w->Do_Hide();
    EXPECT_TRUE(w->MainHidden);
    EXPECT_FALSE(w->isVisible());
    // tmHide and tmShow are always enabled the opposite way round from each other, following
    // MainHidden.
    EXPECT_FALSE(Item(*w, "tmHide")->isEnabled());
    EXPECT_TRUE(Item(*w, "tmShow")->isEnabled());
    Item(*w, "tmShow")->trigger();
    EXPECT_FALSE(w->MainHidden);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(Item(*w, "tmHide")->isEnabled());
    EXPECT_FALSE(Item(*w, "tmShow")->isEnabled());
    Item(*w, "tmHide")->trigger();
    EXPECT_TRUE(w->MainHidden);

    // Minimised by the desktop, the window goes into the tray and comes back as a normal one.
    w->Do_Show();
    // A desktop minimise sends the window into the tray; a double click brings it back in the
    // normal state, not minimised.
    w->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(w->MainHidden);
    EXPECT_FALSE(w->isVisible());
    TrayDoubleClick(*w);
    EXPECT_FALSE(w->MainHidden);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());

    // StartMinimized=1 makes a new window start hidden in the tray.
    auto hidden = Open(mRadioTrack, QStringLiteral("StartMinimized=1\n"));
    EXPECT_TRUE(hidden->MainHidden);
    EXPECT_FALSE(hidden->isVisible());
}

// ---- the close ----

TEST_F(CommandsTest, TheRadioOffPolicyAtExit) {
    // The ShutDown policy: 0 switches the radio off without asking, 1 keeps it on without asking,
    // and 2 asks. In the question, Yes and the close box keep the radio on, No switches it off and
    // NoExit cancels the exit. An unknown 7 acts like 1.
    struct Case {
        int shutDown;
        QPushButton* tdExit::*button; // the answer to the question, when it is asked
        bool asked;
        bool radioOn;
        bool ends;
    } const cases[] = {
        {0, nullptr, false, false, true},
        {1, nullptr, false, true, true},
        {2, &tdExit::btYes, true, true, true},
        {2, &tdExit::btNo, true, false, true},
        {2, &tdExit::btNoExit, true, true, false},
        {2, nullptr, true, true, true}, // the question's close box
        {7, nullptr, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ShutDown " << c.shutDown);
        auto w = Open(mRadioTrack);
        // Assigned straight to the member, since the out-of-range 7 cannot be set through the ini.
        w->ShutDown = static_cast<std::uint8_t>(c.shutDown); // 7 does not come from the file
        w->Clock->start();
        const std::array<bool, 4> before = TimersRunning(*w);
        opened.clear();
        bool checked = false;
        // Unlike other dialogs, the exit question runs with no tray menu at all, as well as with
        // the clock stopped and the window hidden.
        answer = [&](QDialog& dialog) {
            EXPECT_TRUE(w->InDialog);
            EXPECT_EQ(w->TrayIcon951->PopupMenu(), nullptr) << "no tray menu at all";
            EXPECT_FALSE(w->Clock->isActive());
            EXPECT_FALSE(w->isVisible());
            checked = true;
            return AnswerExit(c.button)(dialog);
        };
        // OnOff starts the close, which applies the policy.
        w->OnOff->click();
        EXPECT_EQ(opened, c.asked ? QStringList{"dExit"} : QStringList{});
        EXPECT_EQ(checked, c.asked);
        EXPECT_EQ(w->RadioCard->Active, c.radioOn);
        // The card is muted exactly when the radio ends up off.
        EXPECT_EQ(rig->radioTrack.muted, !c.radioOn);
        // Ending, writing [WinPos] and hiding the window always happen together.
        EXPECT_EQ(w->CloseCompleted(), c.ends);
        EXPECT_EQ(IniWritten(), c.ends);
        EXPECT_EQ(w->isVisible(), !c.ends);
        // NoExit leaves the window as any finished dialog would: timers, tray menu and visibility
        // restored.
        if (!c.ends) {
            EXPECT_FALSE(w->InDialog);
            EXPECT_EQ(w->TrayIcon951->PopupMenu(), w->TrayMenu);
            EXPECT_EQ(TimersRunning(*w), before);
            EXPECT_FALSE(w->MainHidden);
        } else if (c.asked) {
            // After the question, InDialog stays set while the program ends.
            EXPECT_TRUE(w->InDialog) << "the program is ending";
        }
    }
}

TEST_F(CommandsTest, TheExitQuestionOffersYesOnlyForRadiosThatPlayAlone) {
    // Runs over parallel-port and serial cards alike; btYes is disabled only for cards on a serial
    // port.
    for (const tModel model :
         {mRadioTrack, mRA300, mWizard, mRadioMan, mRadionMaru, mRajikoma, mZoltrix, mAztech}) {
        auto w = Open(model);
        // Built directly instead of through the hook, so nothing is recorded and its buttons can
        // be inspected.
        tdExit question(*w);
        const bool serial = w->RadioCard->Cap.PortKind == kPortKindSerial;
        EXPECT_EQ(question.btYes->isEnabled(), !serial) << w->RadioCard->Cap.Name.toStdString();
        EXPECT_TRUE(question.btNo->isEnabled());
        EXPECT_TRUE(question.btNoExit->isEnabled());
        EXPECT_EQ(question.windowTitle(), "Power-off message");
        EXPECT_EQ(question.Question->text(), "Do you want the music to be in background ?");
        // Escape answers nothing: the question has no cancel button.
        question.show();
        // Escape is sent to the shown question and must leave it open.
        QTest::keyClick(&question, Qt::Key_Escape);
        EXPECT_TRUE(question.isVisible());
    }
}

TEST_F(CommandsTest, ExitStopsARunningScanFirst) {
    auto w = Open(mRadioTrack, QStringLiteral("ShutDown=0\n"));
    // ShutDown=0 means no question. Even with no scan running, the exit raises StopRequest and
    // then completes.
    Item(*w, "msExit")->trigger();
    EXPECT_TRUE(w->StopRequest);
    EXPECT_TRUE(w->CloseCompleted());
}

TEST_F(CommandsTest, ASessionEndSwitchesOffAndSavesWithoutAsking) {
    for (const int shutDown : {1, 2}) {
        // Resets the singleton each round, so each window starts with fresh session-end state.
        SessionEnd::Instance().ResetForTesting();
        auto w = Open(mRadioTrack, QStringLiteral("ShutDown=%1\n").arg(shutDown));
        opened.clear();
        // Notify stands for the desktop ending the session: both policies switch off and save
        // without asking.
        SessionEnd::Instance().Notify();
        EXPECT_TRUE(w->SessionEnding);
        EXPECT_TRUE(opened.isEmpty()) << "no question";
        EXPECT_FALSE(w->RadioCard->Active);
        EXPECT_TRUE(rig->radioTrack.muted);
        EXPECT_TRUE(w->CloseCompleted());
        EXPECT_TRUE(IniWritten());
        // The stored policy is written back unchanged, though the radio was switched off
        // regardless of it.
        EXPECT_TRUE(ReadIni().contains(QStringLiteral("ShutDown=%1").arg(shutDown)));
    }
}

TEST_F(CommandsTest, ARefusedSaveIsReportedOnceAndTheProgramStillEnds) {
    auto w = Open(mRadioTrack, QStringLiteral("ShutDown=0\n"));
    const QString before = ReadIni();
    // Every ini write fails from here on, until TearDown clears the flag.
    SetIniWriteRefusedForTesting(true);
    w->close();
    EXPECT_TRUE(w->CloseCompleted());
    EXPECT_FALSE(w->isVisible());
    // `messages` comes from the fixture. Exactly one report is expected, and the second close must
    // not add another.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Unable to write to ")) << messages[0].toStdString();
    EXPECT_EQ(ReadIni(), before) << "the file is left as it was";
    w->close();
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(CommandsTest, AnExceptionInTheExitQuestionLeavesTheWindowUsable) {
    auto w = Open(mRadioTrack);
    // Every dialog now throws. Called directly, FormCloseQuery lets the error through and the
    // close does not complete.
    answer = [](QDialog&) -> int { throw std::runtime_error("question failed"); };
    bool canClose = true;
    EXPECT_THROW(w->FormCloseQuery(canClose), std::runtime_error);
    EXPECT_FALSE(w->CloseCompleted());
    // Through the window's close the error stays inside: the close is refused.
    EXPECT_NO_THROW(w->close());
    EXPECT_FALSE(w->CloseCompleted());
    EXPECT_FALSE(w->InDialog);
    EXPECT_EQ(w->TrayIcon951->PopupMenu(), w->TrayMenu);
    EXPECT_TRUE(w->isVisible());
    answer = AnswerExit(&tdExit::btNo);
    w->close();
    EXPECT_TRUE(w->CloseCompleted());
}

// ---- closes that arrive inside nested loops (real event loops) ----

class NestedCloseTest : public MainWindowFixture {
protected:
    void TearDown() override {
        SessionEnd::Instance().ResetForTesting();
        MainWindowFixture::TearDown();
    }
    // No exec hook, so dialogs run their real modal loops; the card and port are fixed and
    // VolumeLine is left out.
    std::unique_ptr<tdMain> OpenReal(const QString& extraIni) {
        MainWindowEnv env = EnvFor(mRadioTrack);
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\n") + extraIni);
        return std::make_unique<tdMain>(env);
    }
    // Runs the event loop until the condition holds (or a second has passed, longer in a slow
    // build).
    static bool Until(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, 1000 * kSlowBuildFactor);
    }
    // Ends a modal loop that did not end as it should; gone with the test, so that it never
    // fires into a later one.
    static std::unique_ptr<QTimer> CloseModalAfterTwoSeconds() {
        // Returned by owner pointer, so the timer dies with the test's scope and cannot fire into
        // a later test.
        auto timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, [] {
            // Closes whichever modal widget is active when it fires; if none is, it does nothing.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        });
        timer->start(2000);
        return timer;
    }
};

TEST_F(NestedCloseTest, ADialogBlocksTheWindowButNotTheTrayIconsWindow) {
    auto w = OpenReal(QStringLiteral("HideMainForm=0\n"));
    HelpRecorder help;
    // The tray icon's window is a window of the program that no other window owns.
    QPushButton trayWindow(QStringLiteral("tray"));
    trayWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trayWindow));
    QSignalSpy trayClicked(&trayWindow, &QPushButton::clicked);
    QSignalSpy jumpClicked(w->btJump, &QPushButton::clicked);
    // A zero-delay timer runs inside the About box's modal loop once that loop starts processing
    // events.
    QTimer::singleShot(0, w.get(), [&] {
        ASSERT_NE(qobject_cast<QDialog*>(QApplication::activeModalWidget()), nullptr);
        // Input as the display delivers it, to the windows themselves.
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {},
                          w->btJump->mapTo(w.get(), w->btJump->rect().center()));
        // H on the window normally asks for the Welcome help topic, as the check after the dialog
        // shows.
        QTest::keyClick(w->windowHandle(), Qt::Key_H, Qt::NoModifier);
        QTest::mouseClick(trayWindow.windowHandle(), Qt::LeftButton, {},
                          trayWindow.rect().center());
        // Closing the About box lets Help_About return.
        QApplication::activeModalWidget()->close();
    });
    const auto guard = CloseModalAfterTwoSeconds();
    w->Help_About();
    EXPECT_EQ(jumpClicked.count(), 0) << "a click on the window while the dialog is open";
    EXPECT_TRUE(help.topics.isEmpty()) << "a key on the window while the dialog is open";
    EXPECT_EQ(trayClicked.count(), 1) << "the tray icon's window is blocked";
    // Once the dialog is gone the window takes its keys again.
    QTest::keyClick(w->windowHandle(), Qt::Key_H, Qt::NoModifier);
    EXPECT_EQ(help.topics, QStringList{"Welcome"});
    // Destroys the window now, before help and trayWindow, which were declared after it and would
    // otherwise be destroyed first.
    w.reset();
}

TEST_F(NestedCloseTest, ExitFromTheTrayDuringADialogEndsAfterTheDialog) {
    // Runs once hidden and once visible for the dialog.
    for (const bool hide : {true, false}) {
        auto w = OpenReal(QStringLiteral("ShutDown=0\nHideMainForm=%1\n").arg(int(hide)));
        QTimer::singleShot(0, w.get(), [&] {
            EXPECT_TRUE(w->InDialog);
            // The exit is only marked pending while the dialog's loop runs; the close itself must
            // wait until Help_About returns.
            w->TrayMenuAlt->actions().constFirst()->trigger(); // "Exit" of the reduced menu
            EXPECT_FALSE(w->CloseCompleted()) << "not under the running dialog";
            EXPECT_TRUE(w->ClosePending());
        });
        const auto guard = CloseModalAfterTwoSeconds(); // a hang fails below, not the suite
        w->Help_About(); // runs the real about box until the exit rejects it
        // Once the dialog is gone the protocol is undone, but the radio is still on; the close
        // then completes from the event loop.
        EXPECT_FALSE(w->InDialog);
        EXPECT_TRUE(w->RadioCard->Active) << "the radio is switched off only by the close";
        EXPECT_TRUE(Until([&] { return w->CloseCompleted(); }));
        EXPECT_FALSE(w->RadioCard->Active);
        EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(ReadIni().contains(QStringLiteral("[WinPos]")));
        w.reset(); // nothing of the dialog's loop is left to touch the window
    }
}

TEST_F(NestedCloseTest, ASessionEndDuringTheExitQuestionEndsWithoutAnAnswer) {
    // ShutDown=2 makes close() ask the exit question in a real modal loop.
    auto w = OpenReal(QStringLiteral("ShutDown=2\n"));
    QTimer::singleShot(0, w.get(), [&] {
        ASSERT_NE(qobject_cast<tdExit*>(QApplication::activeModalWidget()), nullptr);
        // The session end arrives while the question is up and must end it without any button.
        SessionEnd::Instance().Notify();
    });
    const auto guard = CloseModalAfterTwoSeconds();
    w->close(); // the question runs in its own loop until the session end rejects it
    EXPECT_TRUE(w->CloseCompleted());
    EXPECT_FALSE(w->RadioCard->Active) << "a session end switches the radio off";
    EXPECT_TRUE(ReadIni().contains(QStringLiteral("[WinPos]")));
    QCoreApplication::processEvents(); // the close waiting for the question agrees at once
    EXPECT_FALSE(w->isVisible());
    w.reset();
}

TEST_F(NestedCloseTest, ACloseDuringAScanWaitsForTheScanToEnd) {
    auto w = OpenReal(QStringLiteral("ShutDown=0\n"));
    // A scan as the scan loop runs it: steps with the events handled between them.
    w->EnterNestedLoop();
    QTimer::singleShot(0, w.get(), [&] { w->OnOff->click(); });
    int steps = 0;
    while (!w->StopRequest && steps < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ++steps;
    }
    EXPECT_TRUE(w->StopRequest);
    EXPECT_FALSE(w->CloseCompleted()) << "the card is still the scan's";
    EXPECT_TRUE(w->RadioCard->Active);
    // Leaving the loop hands the card back, so the pending close can now complete and switch the
    // radio off.
    w->LeaveNestedLoop();
    EXPECT_TRUE(Until([&] { return w->CloseCompleted(); }));
    EXPECT_FALSE(w->RadioCard->Active);
    w.reset();
}

TEST_F(NestedCloseTest, TwoLoopsEndingAskTheExitQuestionOnce) {
    auto w = OpenReal(QStringLiteral("ShutDown=2\n"));
    int questions = 0;
    QTimer answerer;
    // Every 20 ms, answers No to any exit question that is the active modal widget, counting how
    // many questions appear.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto* question = qobject_cast<tdExit*>(QApplication::activeModalWidget())) {
            ++questions;
            question->btNo->click();
        }
    });
    answerer.start(20);
    // Two nested loops are active when the close is asked for, so the close is only marked
    // pending.
    w->EnterNestedLoop();
    w->EnterNestedLoop();
    w->close();
    EXPECT_TRUE(w->ClosePending());
    w->LeaveNestedLoop();
    w->LeaveNestedLoop();
    // With a close pending, Help_About opens nothing and returns.
    w->Help_About(); // a dialog after the close was asked for does not open, and unwinds too
    EXPECT_TRUE(Until([&] { return w->CloseCompleted(); }));
    // Waits a little longer after the close completes, so a second question would still be
    // counted.
    QTest::qWait(50);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(w->RadioCard->Active);
}

} // namespace
