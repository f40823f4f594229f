// The shipped program on a Wayland session (a headless weston, Qt's Wayland platform): the
// compositor places the window and never tells the program where, so the window's place stored
// in Veltora.ini stays as it was, for the next session on X11 to use.
#include "WaylandSession.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

TEST_F(WaylandSession, TheExitKeepsTheStoredWindowPlace) {
    // A place saved in an X11 session; the program started as a Wayland session starts it.
    ASSERT_TRUE(StartTuner(QStringLiteral("[Configuration]\nHardware=4\nPort=1\nShutDown=0\n"
                                          "HideMainForm=0\nTipOfTheDay=0\n"
                                          "[WinPos]\nX=330\nY=345\n")));

    // The session ends; the settings are saved with the place as the file had it.
    tuner->Process().Signal(SIGTERM);
    const auto status = tuner->WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end after SIGTERM; " << Fail();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_FALSE(
        folder->IniValue(QStringLiteral("Frequency"), QStringLiteral("Frequency")).isEmpty())
        << "the settings were not saved; " << Fail();
    EXPECT_EQ(folder->IniValue(QStringLiteral("WinPos"), QStringLiteral("X")),
              QStringLiteral("330"));
    EXPECT_EQ(folder->IniValue(QStringLiteral("WinPos"), QStringLiteral("Y")),
              QStringLiteral("345"));
    EXPECT_EQ(folder->IniSection(QStringLiteral("WinPos")).size(), 2u);
}

} // namespace
} // namespace veltora::e2e
