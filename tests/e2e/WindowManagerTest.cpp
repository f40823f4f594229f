// The program under a real window manager (openbox), which minimises a window's dialog with the
// window: the program itself must bring the dialog back; and a log-out without a session manager,
// which ends the X server under the program. A desktop of its own, so that the other journeys
// keep their bare display.
#include "Desktop.h"
#include "DesktopEnvironment.h"
#include "Journey.h"
#include "Tuner.h"
#include "platform/SerialLock.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

const QString kAbout = QStringLiteral("About"); // the dialog's caption, trimmed

class WindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        QString missing = Desktop::MissingTools();
        if (missing.isEmpty()) {
            missing = Desktop::MissingWindowManager();
        }
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "E2E-SKIPPED: missing: " << missing.toStdString();
        }
        ASSERT_TRUE(radio.Ok());
        logs = JourneyFolder(QStringLiteral("WindowManager"));
        ASSERT_FALSE(logs.isEmpty());
        QString error;
        ASSERT_TRUE(desktop.Start(logs, error)) << error.toStdString();
        ASSERT_TRUE(desktop.StartWindowManager(logs, error)) << error.toStdString();
        folder = std::make_unique<TunerFolder>(QDir(logs).filePath(QStringLiteral("tuner")));
        ASSERT_TRUE(folder->Ok()) << folder->Folder().toStdString();
        folder->WriteIni(QStringLiteral("[Configuration]\nHardware=4\nPort=1\nHideMainForm=0\n"
                                        "TipOfTheDay=0\n"));
        tuner = std::make_unique<Tuner>(desktop, *folder);
        ASSERT_TRUE(tuner->Start(radio.SlavePath()));
    }

    void TearDown() override {
        if (tuner && tuner->Process().Running()) {
            if (HasFailure()) {
                ReportFailure(desktop, *tuner);
            }
            tuner->Process().Signal(SIGKILL);
        }
        tuner.reset();
    }

    // What the window manager tells of a window: "Normal", "Iconic", or empty when it does
    // not manage it (a window that was hidden).
    QString WmState(const XWindow& window) const {
        const QString state = desktop
                                  .Run(QStringLiteral("xprop"), {QStringLiteral("-id"), window.id,
                                                                 QStringLiteral("WM_STATE")})
                                  .value_or(QString());
        for (const char* name : {"Normal", "Iconic"}) {
            if (state.contains(QStringLiteral("window state: ") + QLatin1String(name))) {
                return QString::fromLatin1(name);
            }
        }
        return {};
    }

    // The window that has the focus, as the window manager reports it.
    QString ActiveWindow() const {
        return desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")})
            .value_or(QString())
            .trimmed();
    }

    // What a minimise button asks of the window manager.
    void Minimise(const XWindow& window) const {
        desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), window.id});
    }

    // The About dialog opened with its key, on a window that has the focus.
    std::optional<XWindow> OpenAbout(const XWindow& main) {
        if (!desktop.KeyTo(main, QStringLiteral("6"))) {
            return std::nullopt;
        }
        return tuner->WaitForWindow(kAbout);
    }

    void ClickTray() const { ASSERT_TRUE(tuner->ClickTrayIcon()) << "no icon in the tray"; }

    // Whether the screen is black where the window was: nothing of it is drawn any more.
    bool NothingDrawnAt(const QRect& area) const {
        const QImage shot = desktop.Screenshot().copy(area);
        return !shot.isNull() && shot.pixel(shot.rect().center()) == qRgb(0, 0, 0);
    }

    QString logs;
    test::PtyRadio radio;
    Desktop desktop;
    std::unique_ptr<TunerFolder> folder;
    std::unique_ptr<Tuner> tuner;
};

// The window minimised while its dialog is open goes to the tray and the window manager
// minimises the dialog with it; a click on the tray icon brings the dialog back, active, and
// leaves the window in the tray and the radio playing. Then the dialog's own minimise button.
TEST_F(WindowManager, AClickOnTheTrayIconBringsBackADialogThatWasMinimised) {
    const auto main = tuner->MainWindow();
    ASSERT_TRUE(main) << "windows: " << tuner->WindowNames().join(" | ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return radio.Muted() == false; }, 5s)) << "the radio plays";
    auto about = OpenAbout(*main);
    ASSERT_TRUE(about) << "windows: " << tuner->WindowNames().join(" | ").toStdString();

    Minimise(*main);
    ASSERT_TRUE(WaitUntil([&] { return WmState(*about) == QLatin1String("Iconic"); }, 5s))
        << "the window manager did not minimise the dialog with the window: "
        << WmState(*about).toStdString();
    ASSERT_TRUE(tuner->WaitForWindowGone(main->name)) << "the window went to the tray";
    // The window manager's minimise animation is over.
    EXPECT_TRUE(WaitUntil([&] { return NothingDrawnAt(about->geometry); }, 5s, 100ms))
        << "the dialog is still drawn";
    desktop.Screenshot().save(
        QDir(desktop.ShotFolder()).filePath(QStringLiteral("1-nothing-on-screen.png")));

    ClickTray();
    EXPECT_TRUE(WaitUntil([&] { return WmState(*about) == QLatin1String("Normal"); }, 5s))
        << "the dialog is still " << WmState(*about).toStdString();
    about = tuner->WaitForWindow(kAbout);
    ASSERT_TRUE(about) << "the dialog is not on the screen";
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == about->id; }, 5s))
        << "the active window is " << ActiveWindow().toStdString();
    // Drawn where the window manager put it back: the screen behind it is black.
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto area = desktop.WindowArea(about->id);
            const QImage shot = area ? desktop.Screenshot().copy(*area) : QImage();
            if (shot.isNull() || shot.pixel(shot.rect().center()) == qRgb(0, 0, 0)) {
                return false;
            }
            shot.save(QDir(desktop.ShotFolder()).filePath(QStringLiteral("2-dialog-back.png")));
            return true;
        },
        3s, 100ms))
        << "the dialog is not drawn";
    EXPECT_FALSE(tuner->MainWindow(500ms)) << "the window stays in the tray";
    // Longer than a double click: the single click's own command would have run by then.
    EXPECT_TRUE(HoldsFor([&] { return radio.Muted() == false; }, 800ms)) << "the click muted";

    // The dialog minimised by its own button.
    Minimise(*about);
    ASSERT_TRUE(WaitUntil([&] { return WmState(*about) == QLatin1String("Iconic"); }, 5s));
    ClickTray();
    EXPECT_TRUE(WaitUntil([&] { return WmState(*about) == QLatin1String("Normal"); }, 5s));
    EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == about->id; }, 5s));
    EXPECT_TRUE(HoldsFor([&] { return radio.Muted() == false; }, 800ms)) << "the click muted";

    // It takes the keys again: Return closes it.
    EXPECT_TRUE(WaitUntil([&] { return desktop.FocusedWindow() == about->id; }, 5s))
        << "the focus is on " << desktop.FocusedWindow().toStdString();
    desktop.Key(QStringLiteral("Return"));
    EXPECT_TRUE(tuner->WaitForWindowGone(kAbout));
}

// A log-out from a plain window manager ends the X server while the radio plays the station the
// user jumped to: the program ends as at any session end, asking nothing, with that station saved
// and the radio switched off (its port closed and the port's lock removed).
TEST_F(WindowManager, TheXServerEndingSavesTheStationAndSwitchesTheRadioOff) {
    const auto main = tuner->MainWindow();
    ASSERT_TRUE(main) << "windows: " << tuner->WindowNames().join(" | ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return radio.FMNumber().has_value(); }, 5s)) << "the radio plays";
    ASSERT_TRUE(desktop.KeyTo(*main, QStringLiteral("j")));
    const auto jump = tuner->WaitForWindow(QStringLiteral("Jump to"));
    ASSERT_TRUE(jump) << "windows: " << tuner->WindowNames().join(" | ").toStdString();
    // The field holds the station now: typed over, and Return in it presses OK.
    ASSERT_TRUE(desktop.KeyTo(*jump, QStringLiteral("ctrl+a")));
    desktop.Type(QStringLiteral("95.3"));
    desktop.Key(QStringLiteral("Return"));
    const int station = FMNumber(95.3);
    ASSERT_TRUE(WaitUntil([&] { return radio.FMNumber() == station; }, 5s)) << "not tuned";
    ASSERT_TRUE(tuner->WaitForWindowGone(QStringLiteral("Jump to")));
    ASSERT_TRUE(tuner->WaitForCaption(QStringLiteral("Veltora - 95.3 MHz")))
        << tuner->Caption().toStdString();
    const QString lock = SerialLockFile(radio.SlavePath());
    ASSERT_TRUE(QFileInfo::exists(lock)) << "the radio's port is not locked while it plays";

    desktop.Screenshot().save(
        QDir(desktop.ShotFolder()).filePath(QStringLiteral("before-the-log-out.png")));

    ASSERT_TRUE(desktop.EndDisplay(10s)) << "the X server did not end";
    ExpectTheDisplaysEndEndedTheSession(tuner->WaitForExit(10s), *folder, radio,
                                        QStringLiteral("M 095.300"), "The X11 connection broke");
}

} // namespace
} // namespace veltora::e2e
