// The compositor of a Wayland session goes away under the running program (the session ends):
// the program ends as at any session end, asking nothing, with the station it played saved and
// the radio switched off. The X11 journey (the X server ending) is among the window manager's.
#include "DesktopEnvironment.h"
#include "WaylandSession.h"
#include "platform/SerialLock.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

TEST_F(WaylandSession, TheCompositorGoingAwaySavesTheStationAndSwitchesTheRadioOff) {
    // Nothing stored yet but the card; the exit question is asked at exit, never at a session end.
    ASSERT_TRUE(StartTuner(QStringLiteral("[Configuration]\nHardware=4\nPort=1\nShutDown=2\n"
                                          "HideMainForm=0\nTipOfTheDay=0\n")));
    ASSERT_EQ(radio.FMNumber(), FMNumber(87.0)) << "not at the band's start";
    const QString lock = SerialLockFile(radio.SlavePath());
    ASSERT_TRUE(QFileInfo::exists(lock)) << "the radio's port is not locked while it plays";

    ASSERT_TRUE(weston.End(10s)) << "the compositor did not end";
    ExpectTheDisplaysEndEndedTheSession(tuner->WaitForExit(10s), *folder, radio,
                                        QStringLiteral("M 087.000"),
                                        "The Wayland connection broke");
}

} // namespace
} // namespace veltora::e2e
