// The window beside a tray host and without one: the menu the desktop is offered, and where a
// hidden window goes when no tray icon can bring it back.
#include "controls/Tray95.h"
#include "dialogs/Setup.h"
#include "mainwindow/Exit.h"
#include "mainwindow/MainWindow.h"
#include "support/Fake/FakeTrayShell.h"
#include "support/MainWindowFixture.h"

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

class TrayHostTest : public MainWindowFixture {
protected:
    std::unique_ptr<tdMain> Open(const QString& extraIni = {}) {
        MainWindowEnv env = EnvFor(mRadioTrack);
        env.execDialog = [this](QDialog& dialog) {
            return answer ? answer(dialog) : int(QDialog::Rejected);
        };
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\nVolumeLine=1\n") + extraIni);
        return std::make_unique<tdMain>(env);
    }

    static FakeTrayShell& Shell(tdMain& w) {
        return dynamic_cast<FakeTrayShell&>(w.TrayIcon951->Shell());
    }

    static void TrayDoubleClick(tdMain& w) {
        w.TrayIcon951->MsgWindow().TrayMessage(tmLButtonDown);
        w.TrayIcon951->MsgWindow().TrayMessage(tmLButtonDblClk);
    }

    // Shown and in the window manager's list, but iconified.
    static bool Iconified(const tdMain& w) { return w.isVisible() && w.isMinimized(); }
    static bool Normal(const tdMain& w) { return w.isVisible() && !w.isMinimized(); }

    std::function<int(QDialog&)> answer;
};

TEST_F(TrayHostTest, TheDesktopIsOfferedTheTrayMenuInForce) {
    // The first start: no menu while its settings are open.
    MainWindowEnv env = EnvFor(mRadioTrack);
    QMenu* duringFirstStart = reinterpret_cast<QMenu*>(1);
    env.execDialog = [&duringFirstStart](QDialog& dialog) {
        auto& setup = dynamic_cast<tdSetup&>(dialog);
        duringFirstStart = Shell(*qobject_cast<tdMain*>(setup.parentWidget())).Menu();
        setup.btOk->click();
        return setup.result();
    };
    {
        tdMain first(env);
        EXPECT_EQ(duringFirstStart, nullptr);
        EXPECT_EQ(Shell(first).Menu(), first.TrayMenu);
    }

    auto w = Open(QStringLiteral("ShutDown=2\n"));
    EXPECT_EQ(Shell(*w).Menu(), w->TrayMenu) << "at rest";
    QMenu* duringDialog = nullptr;
    QMenu* duringQuestion = reinterpret_cast<QMenu*>(1);
    answer = [&](QDialog& dialog) {
        if (auto* question = qobject_cast<tdExit*>(&dialog)) {
            duringQuestion = Shell(*w).Menu();
            question->btNoExit->click();
            return question->result();
        }
        duringDialog = Shell(*w).Menu();
        return int(QDialog::Rejected);
    };
    w->Help_About();
    EXPECT_EQ(duringDialog, w->TrayMenuAlt) << "the one-item Exit menu";
    EXPECT_EQ(Shell(*w).Menu(), w->TrayMenu);
    w->File_Exit();
    EXPECT_EQ(duringQuestion, nullptr) << "no menu during the exit question";
    EXPECT_EQ(Shell(*w).Menu(), w->TrayMenu) << "back after Not exit";
}

// With no tray icon shown, each way of hiding the window for the tray iconifies it instead; it
// comes back from the window manager's list. The hide for a dialog stays a hide.
TEST_F(TrayHostTest, WithoutATrayIconTheWindowIsIconifiedInsteadOfHidden) {
    trayHostPresent = false;
    struct Case {
        const char* way;
        std::function<void(tdMain&)> hide;
    };
    const Case cases[] = {
        {"Hide", [](tdMain& w) { w.Do_Hide(); }},
        {"the tray's double click", [](tdMain& w) { TrayDoubleClick(w); }},
        {"the window manager's minimise",
         [](tdMain& w) { w.setWindowState(w.windowState() | Qt::WindowMinimized); }},
    };
    auto w = Open();
    ASSERT_TRUE(Normal(*w));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        c.hide(*w);
        EXPECT_TRUE(Iconified(*w));
        EXPECT_TRUE(w->MainHidden);
        // Activated in the window manager's list.
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        EXPECT_TRUE(Normal(*w));
        EXPECT_FALSE(w->MainHidden);
    }

    bool hiddenForDialog = false;
    answer = [&](QDialog&) {
        hiddenForDialog = !w->isVisible();
        return int(QDialog::Rejected);
    };
    w->Help_About();
    EXPECT_TRUE(hiddenForDialog) << "the dialog still hides the window";
    EXPECT_TRUE(Normal(*w)) << "and brings it back";

    // A tray icon that appears later takes the window again.
    Shell(*w).hostPresent = true;
    w->Do_Hide();
    EXPECT_FALSE(w->isVisible());
    TrayDoubleClick(*w);
    EXPECT_TRUE(Normal(*w));
    w.reset();

    auto minimised = Open(QStringLiteral("StartMinimized=1\n"));
    EXPECT_TRUE(Iconified(*minimised)) << "started minimised";
    EXPECT_TRUE(minimised->MainHidden);
    minimised->Do_Show();
    EXPECT_TRUE(Normal(*minimised));
}

} // namespace
