// The shipped program on a Wayland session (a headless weston, Qt's Wayland platform): the
// compositor places the window and never tells the program where, so the window's place stored
// in Veltora.ini stays as it was, for the next session on X11 to use.
#include "Desktop.h"
#include "Journey.h"
#include "Tuner.h"
#include "Weston.h"
#include "support/PtyRadio.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

TEST(WaylandSession, TheExitKeepsTheStoredWindowPlace) {
    if (const QString why = Weston::Unavailable(); !why.isEmpty()) {
        GTEST_SKIP() << "E2E-SKIPPED: " << why.toStdString();
    }
    test::PtyRadio radio;
    if (!radio.Ok()) {
        GTEST_SKIP() << "E2E-SKIPPED: no pseudo-terminal can be opened";
    }
    const QString logs = JourneyFolder(QStringLiteral("Wayland"));
    ASSERT_FALSE(logs.isEmpty());
    TunerFolder folder(QDir(logs).filePath(QStringLiteral("tuner")));
    ASSERT_TRUE(folder.Ok());
    Weston weston;
    QString error;
    ASSERT_TRUE(weston.Start(logs, error)) << error.toStdString();

    // A place saved in an X11 session; the program started as a Wayland session starts it.
    folder.WriteIni(QStringLiteral("[Configuration]\nHardware=4\nPort=1\nShutDown=0\n"
                                   "HideMainForm=0\nTipOfTheDay=0\n"
                                   "[WinPos]\nX=330\nY=345\n"));
    Desktop noX11; // the session has no X display
    Tuner t(noX11, folder);
    weston.PutOn(t);
    ASSERT_TRUE(t.Start(radio.SlavePath()));
    const auto fail = [&] { return "the program's output: " + folder.Log().toStdString(); };
    ASSERT_TRUE(
        WaitUntil([&] { return Weston::WindowShown(folder.Log()) || !t.Process().Running(); },
                  15s) &&
        t.Process().Running())
        << "the window did not come up on the compositor; " << fail();
    ASSERT_TRUE(WaitUntil([&] { return radio.FMNumber().has_value(); }, 5s)) << fail();

    // The session ends; the settings are saved with the place as the file had it.
    t.Process().Signal(SIGTERM);
    const auto status = t.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end after SIGTERM; " << fail();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_FALSE(
        folder.IniValue(QStringLiteral("Frequency"), QStringLiteral("Frequency")).isEmpty())
        << "the settings were not saved; " << fail();
    EXPECT_EQ(folder.IniValue(QStringLiteral("WinPos"), QStringLiteral("X")),
              QStringLiteral("330"));
    EXPECT_EQ(folder.IniValue(QStringLiteral("WinPos"), QStringLiteral("Y")),
              QStringLiteral("345"));
    EXPECT_EQ(folder.IniSection(QStringLiteral("WinPos")).size(), 2u);
}

} // namespace
} // namespace veltora::e2e
