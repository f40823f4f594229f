/*
 * Checks how a stored window position is fitted onto the screens. The table cases drive
 * PlaceOnScreens directly with made-up screen layouts. The fixture cases build a whole main window
 * from an ini text and read back its position or the WinPos section it writes on close. Between
 * them, the platform-name check decides whether the window system reports positions at all; where
 * it does not, the start ignores the stored position and the exit leaves it untouched.
 */
#include "mainwindow/WindowPlace.h"
#include "platform/WindowSystem.h"
#include "support/MainWindowFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// The window as the tuner lays it out, 615 by 160, in its frame.
constexpr QSize kWindow{615, 160};
// The frame adds a border allowance on both sides of the width, but only a title bar above and one
// border below on the height. Cases that push the window back inside subtract these frame sizes
// from the screen's right and bottom edges.
constexpr int kFrameWidth = 615 + 2 * kBorderAllowance;
constexpr int kFrameHeight = 160 + kTitleBarAllowance + kBorderAllowance;

// A default, invalid available rectangle means nothing takes space from the screen, so the whole
// geometry counts as free.
ScreenArea Screen(QRect geometry, QRect available = {}) {
    return {geometry, available.isValid() ? available : geometry};
}

// A position is kept while enough of the window stays reachable. At x=700 most of the window is
// still on the 1024-wide screen, and at y=628 only 12 pixels of title bar show, yet both are kept.
// At x=1004 only 20 pixels show, so x becomes 1024-kFrameWidth. A negative y goes to 0. A place
// past the right screen lands inside that screen's available area, whose bottom is 1050, not 1080.
TEST(WindowPlace, APlaceOnAScreenIsKeptAndOneOffEveryScreenMovesOntoTheNearest) {
    const ScreenArea small = Screen({0, 0, 1024, 640});
    const ScreenArea left = Screen({0, 0, 1280, 1024});
    const ScreenArea right = Screen({1280, 0, 1920, 1080}, {1280, 0, 1920, 1050});
    struct Case {
        const char* what;
        QPoint stored;
        QList<ScreenArea> screens;
        QPoint expected;
    } const cases[] = {
        {"inside", {100, 200}, {small}, {100, 200}},
        {"half beside the right edge", {700, 300}, {small}, {700, 300}},
        {"all but the title bar below the bottom", {100, 640 - 12}, {small}, {100, 628}},
        {"on the second screen", {2000, 500}, {left, right}, {2000, 500}},
        {"saved on a larger screen",
         {1900, 1300},
         {small},
         {1024 - kFrameWidth, 640 - kFrameHeight}},
        {"title bar above the screen", {100, -30}, {small}, {100, 0}},
        {"a screen to the left that is gone", {-900, 100}, {small}, {0, 100}},
        {"beyond the second screen, onto its free area",
         {3500, 1200},
         {left, right},
         {1280 + 1920 - kFrameWidth, 1050 - kFrameHeight}},
        {"only a sliver of the title bar", {1024 - 20, 300}, {small}, {1024 - kFrameWidth, 300}},
    };
    // Streaming c.what names the failing case, since every case shares one EXPECT.
    for (const Case& c : cases) {
        EXPECT_EQ(PlaceOnScreens(c.stored, kWindow, c.screens), c.expected) << c.what;
    }
}

// Each axis is handled on its own. A width of 1200 cannot fit in 1024, so x goes to 0. A height of
// 200 fits in 640, so the stored y of 100 is kept.
TEST(WindowPlace, AWindowLargerThanTheScreenGoesToItsTopLeftCorner) {
    EXPECT_EQ(PlaceOnScreens({2000, 2000}, {1200, 900}, {Screen({0, 0, 1024, 640})}), QPoint(0, 0));
    EXPECT_EQ(PlaceOnScreens({2000, 100}, {1200, 200}, {Screen({0, 0, 1024, 640})}),
              QPoint(0, 100));
}

// Empty subclasses give the fixture cases their own suite names.
class WindowPlaceAtStart : public MainWindowFixture {};

// The stored place lies 900 pixels right of and 700 below the primary screen. The whole window
// rectangle, not just its corner, must end up inside the screen geometry.
TEST_F(WindowPlaceAtStart, AStoredPlaceFromALargerScreenLandsOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    auto w = Make(mRadioTrack, QStringLiteral("[WinPos]\nX=%1\nY=%2\n")
                                   .arg(screen.right() + 900)
                                   .arg(screen.bottom() + 700));
    EXPECT_TRUE(screen.contains(QRect(w->pos(), w->size())))
        << "at " << w->pos().x() << "," << w->pos().y();
    // A place already on the screen is applied exactly as stored.
    auto kept = Make(mRadioTrack, QStringLiteral("[WinPos]\nX=40\nY=30\n"));
    EXPECT_EQ(kept->pos(), QPoint(40, 30));
}

TEST(WindowPlace, OnlyAWaylandPlatformKeepsTheWindowsPlaceToItself) {
    const std::pair<const char*, bool> platforms[] = {
        {"xcb", true},      {"offscreen", true},    {"minimal", true},
        {"wayland", false}, {"wayland-egl", false}, {"wayland-xcomposite-glx", false},
    };
    for (const auto& [name, reports] : platforms) {
        EXPECT_EQ(WindowSystemReportsPlaces(QString::fromLatin1(name)), reports) << name;
    }
}

// The WinPos section as the file holds it; empty when it has none.
QString WinPosSection(const QString& ini) {
    // The section runs from its header up to and including the first line end of the blank line
    // after it, or to the end of the text when none follows. For "[WinPos]\nX=1\nY=2\n\n[A]" the
    // result ends with "Y=2\n".
    const qsizetype at = ini.indexOf(QStringLiteral("[WinPos]\n"));
    if (at < 0) {
        return {};
    }
    const qsizetype end = ini.indexOf(QStringLiteral("\n\n"), at);
    return ini.mid(at, end < 0 ? -1 : end - at + 1);
}

class WindowPlaceAtExit : public MainWindowFixture {};

// Where the window system keeps the window's place to itself (Wayland), it answers a place of
// its own making (0,0, or its frame taken off that): the exit leaves the stored place as it
// is, and the start does not apply it.
TEST_F(WindowPlaceAtExit, APlaceTheWindowSystemDoesNotTellLeavesTheStoredOne) {
    // When the place is known, the reported (-3,-30) is written. When it is not known, the stored
    // values come back unchanged, even the text "0345", though the keys are written in X, Y order.
    // A first start with no section writes none.
    const struct {
        const char* what;
        bool known;
        QString stored;
        QString written;
    } cases[] = {
        {"told", true, QStringLiteral("[WinPos]\nX=330\nY=345\n"),
         QStringLiteral("[WinPos]\nX=-3\nY=-30\n")},
        {"not told", false, QStringLiteral("[WinPos]\nX=330\nY=345\n"),
         QStringLiteral("[WinPos]\nX=330\nY=345\n")},
        {"not told, as the file has it", false, QStringLiteral("[WinPos]\nY=0345\nX=330\n"),
         QStringLiteral("[WinPos]\nX=330\nY=0345\n")},
        {"not told, a first start", false, QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowEnv env = EnvFor(mRadioTrack);
        const bool known = c.known;
        // The lambda stands in for the platform check, so each case chooses whether the window
        // system tells the place.
        env.windowPlaceKnown = [known] { return known; };
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nShutDown=0\n")
                     .arg(ModelToConfig(mRadioTrack)) +
                 c.stored);
        auto w = std::make_unique<tdMain>(env);
        // A place the window system does not tell must not be applied at start.
        if (!c.known) {
            EXPECT_NE(w->pos(), QPoint(330, 345)) << "a place it cannot take";
        }
        w->show();
        // Moving the window simulates the place such a window system reports, so the "not told"
        // cases show that this report is ignored.
        w->move(-3, -30); // where such a window system says the window is
        w->close();
        // ASSERT stops the case when the close did not complete, so the ini is read only after the
        // close has written it.
        ASSERT_TRUE(w->CloseCompleted());
        EXPECT_EQ(WinPosSection(ReadIni()), c.written);
    }
}

} // namespace
