// The compositor of a Wayland session goes away under the running program (the session ends):
// the program ends as at any session end, asking nothing, with the station it played saved and
// the radio switched off. The X11 journey (the X server ending) is among the window manager's.
#include "Desktop.h"
#include "DesktopEnvironment.h"
#include "Journey.h"
#include "Tuner.h"
#include "Weston.h"
#include "platform/SerialLock.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/wait.h>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

TEST(WaylandSession, TheCompositorGoingAwaySavesTheStationAndSwitchesTheRadioOff) {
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

    // Nothing stored yet but the card; the exit question is asked at exit, never at a session end.
    folder.WriteIni(QStringLiteral("[Configuration]\nHardware=4\nPort=1\nShutDown=2\n"
                                   "HideMainForm=0\nTipOfTheDay=0\n"));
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
    ASSERT_TRUE(WaitUntil([&] { return radio.FMNumber() == FMNumber(87.0); }, 5s)) << fail();
    const QString lock = SerialLockFile(radio.SlavePath());
    ASSERT_TRUE(QFileInfo::exists(lock)) << "the radio's port is not locked while it plays";

    ASSERT_TRUE(weston.End(10s)) << "the compositor did not end";
    const auto status = t.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end with the compositor; " << fail();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_EQ(folder.IniValue(QStringLiteral("Frequency"), QStringLiteral("Frequency")),
              QStringLiteral("M 087.000"))
        << "the settings were not saved; " << fail();
    EXPECT_FALSE(QFileInfo::exists(lock)) << "the radio's port was not let go";
    EXPECT_FALSE(radio.SlaveHeld());
    QFile log(folder.Log());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("The Wayland connection broke"))
        << "the toolkit's own account of the end is missing from the output";
}

} // namespace
} // namespace veltora::e2e
