// Every Help button of the program, pressed as a user presses it under a real window manager
// (openbox): the help window opens with all of its frame on the screen's free area, its title
// bar and close box within reach, wherever the dialog that asked for it is; Escape closes it.
// The frame is read from the window manager. One start of the tuner serves the whole table.
#include "Desktop.h"
#include "Journey.h"
#include "Tuner.h"
#include "platform/SoundCards.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

const QString kHelpWindow = QStringLiteral("Veltora Help");

// A serial radio on COM1, one preset (the alarm asks for one), the window kept on the screen
// while its dialogs are open.
const QString kIni = QStringLiteral("[Configuration]\nHardware=4\nPort=1\nHideMainForm=0\n"
                                    "TipOfTheDay=0\n[Presets]\nList=1,\nStation01=M 098.500 One\n");

// Where the dialog is when its Help button is pressed: where it opened, or dragged by its user
// into a corner of the screen.
enum class Place { AsOpened, TopLeft, BottomRight };

struct HelpButton {
    const char* key;     // the main window's key for the dialog
    const char* caption; // the dialog's
    // The centre of its Help button in the dialog's client area; a negative coordinate counts
    // from the right or bottom edge (the dialogs laid out by their contents).
    QPoint button;
    Place place;
};

// Every dialog with a Help button that the main window opens with a key; the threshold dialog
// is left out, as no card model reports a signal strength.
const HelpButton kHelpButtons[] = {
    {"j", "Jump to", {103, 149}, Place::TopLeft},
    {"i", "Settings", {113, 262}, Place::BottomRight},
    {"s", "Sleep", {-52, -23}, Place::AsOpened},
    {"a", "Alarm setting", {-52, -23}, Place::BottomRight},
    {"p", "Programming -", {-222, -23}, Place::TopLeft},
    {"e", "Edit presets - Internal", {453, 365}, Place::AsOpened},
    {"o", "Channels organizer", {41, 342}, Place::BottomRight},
    {"b", "Scanner", {44, 358}, Place::TopLeft},
    {"x", "Mixer control", {285, 219}, Place::BottomRight},
};

const HelpButton& RowOf(const char* caption) {
    for (const HelpButton& row : kHelpButtons) {
        if (QLatin1String(row.caption) == QLatin1String(caption)) {
            return row;
        }
    }
    std::abort(); // not in the table
}

// The settings' OK button, in the dialog.
constexpr QPoint kSettingsOk{466 + 37, 250 + 12};

class WindowManagerHelp : public ::testing::Test {
protected:
    // A desktop of its own with openbox and the tray host, the tuner not yet started.
    void SetUpDesktop(const DesktopOptions& options) {
        if (const QString missing = MissingForWindowManager(); !missing.isEmpty()) {
            GTEST_SKIP() << "E2E-SKIPPED: missing: " << missing.toStdString();
        }
        ASSERT_TRUE(radio.Ok());
        logs = JourneyFolder(QStringLiteral("WindowManagerHelp"));
        ASSERT_FALSE(logs.isEmpty());
        QString error;
        ASSERT_TRUE(desktop.Start(logs, error, options)) << error.toStdString();
        ASSERT_TRUE(desktop.StartWindowManager(logs, error)) << error.toStdString();
        folder = std::make_unique<TunerFolder>(QDir(logs).filePath(QStringLiteral("tuner")));
        ASSERT_TRUE(folder->Ok()) << folder->Folder().toStdString();
        folder->WriteIni(kIni);
        tuner = std::make_unique<Tuner>(desktop, *folder);
    }

    void TearDown() override {
        if (tuner) {
            ReportFailureAtEnd(desktop, *tuner);
        }
        tuner.reset(); // killed, where it still runs
    }

    // The point of a dialog's client area, counted from the right or bottom edge where negative.
    static QPoint At(const XWindow& dialog, QPoint point) {
        const QRect area = dialog.geometry;
        return {point.x() >= 0 ? area.left() + point.x() : area.right() + 1 + point.x(),
                point.y() >= 0 ? area.top() + point.y() : area.bottom() + 1 + point.y()};
    }

    // The dialog dragged to its place; the window manager keeps it on the screen.
    XWindow MoveTo(const XWindow& dialog, Place place) {
        const QRect screen = desktop.WorkArea().value_or(QRect());
        if (place == Place::AsOpened || screen.isEmpty()) {
            return dialog;
        }
        const QPoint to =
            place == Place::TopLeft
                ? screen.topLeft()
                : screen.bottomRight() - QPoint(dialog.geometry.width(), dialog.geometry.height());
        desktop.MoveWindow(dialog.id, to);
        XWindow moved = dialog;
        WaitUntil(
            [&] {
                moved.geometry = desktop.WindowArea(dialog.id).value_or(dialog.geometry);
                return (moved.geometry.topLeft() - to).manhattanLength() < 40;
            },
            3s);
        return moved;
    }

    // The help window, once it is shown with its frame wholly on the free part of the screen;
    // nothing (the failure said why) when it does not come or does not get there.
    std::optional<XWindow> HelpWindowOnScreen(const std::string& from) {
        const auto help = tuner->WaitForWindow(kHelpWindow);
        if (!help) {
            ADD_FAILURE() << from << ": no help window; windows: "
                          << tuner->WindowNames().join(QStringLiteral(" | ")).toStdString();
            return std::nullopt;
        }
        const auto work = desktop.WorkArea();
        if (!work) {
            ADD_FAILURE() << "the window manager tells no free area of the screen";
            return std::nullopt;
        }
        std::optional<QRect> frame;
        const bool inside = WaitUntil(
            [&] {
                frame = desktop.FrameArea(help->id);
                return frame && work->contains(*frame);
            },
            3s, 50ms);
        desktop.Screenshot().save(
            QDir(desktop.ShotFolder())
                .filePath(QString::fromStdString(from) + QStringLiteral(".png")));
        if (!inside) {
            const QRect f = frame.value_or(QRect());
            ADD_FAILURE() << from << ": the help window's frame "
                          << (frame ? QStringLiteral("lies at %1,%2 %3x%4")
                                          .arg(f.x())
                                          .arg(f.y())
                                          .arg(f.width())
                                          .arg(f.height())
                                          .toStdString()
                                    : std::string("is not told"))
                          << ", not inside the free area " << work->x() << "," << work->y() << " "
                          << work->width() << "x" << work->height();
            return std::nullopt;
        }
        return help;
    }

    // Escape, typed to the help window, closes it.
    void CloseWithEscape(const XWindow& help, const std::string& from) {
        EXPECT_TRUE(desktop.KeyTo(help, QStringLiteral("Escape")))
            << from << ": the help window did not get the focus";
        EXPECT_TRUE(tuner->WaitForWindowGone(kHelpWindow))
            << from << ": Escape did not close the help window";
    }

    // The dialog's Help button pressed, wherever the dialog is.
    void PressHelpOf(const XWindow& dialog, const HelpButton& row) {
        desktop.Shot(dialog, QString::fromLatin1(row.caption) + QStringLiteral(" (the dialog)"));
        const XWindow placed = MoveTo(dialog, row.place);
        desktop.Click(At(placed, row.button));
        const std::string from = QString::fromLatin1(row.caption).toStdString();
        if (const auto help = HelpWindowOnScreen(from)) {
            CloseWithEscape(*help, from);
        }
    }

    QString logs;
    test::PtyRadio radio;
    Desktop desktop;
    std::unique_ptr<TunerFolder> folder;
    std::unique_ptr<Tuner> tuner;
};

// The settings at the start (asked for on the command line), then each dialog of the table
// from the main window, then the main window's own help key.
TEST_F(WindowManagerHelp, EveryHelpButtonOpensItsWindowOnTheScreen) {
    SetUpDesktop({});
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(tuner->Start(radio.SlavePath(), {QStringLiteral("\\CONFIGURE")}));
    const HelpButton& settings = RowOf("Settings");
    {
        const auto first = tuner->WaitForWindow(QStringLiteral("Settings"), 15s);
        ASSERT_TRUE(first) << "no settings at the start; windows: "
                           << tuner->WindowNames().join(QStringLiteral(" | ")).toStdString();
        ASSERT_FALSE(tuner->MainWindow(0ms)) << "the main window came before the settings";
        desktop.Click(At(*first, settings.button));
        const std::string from = "Settings at the start";
        if (const auto help = HelpWindowOnScreen(from)) {
            CloseWithEscape(*help, from);
        }
        desktop.Click(At(*first, kSettingsOk));
    }
    const auto main = tuner->MainWindow();
    ASSERT_TRUE(main) << "windows: " << tuner->WindowNames().join(" | ").toStdString();

    for (const HelpButton& row : kHelpButtons) {
        const QString caption = QString::fromLatin1(row.caption);
        if (caption == QLatin1String("Mixer control") && WaveOutDeviceCount() == 0) {
            std::cout << "[ NOTE     ] no sound card on this machine: the mixer does not open\n";
            continue;
        }
        SCOPED_TRACE(row.caption);
        ASSERT_TRUE(desktop.KeyTo(*main, QString::fromLatin1(row.key)));
        const auto dialog = tuner->WaitForWindow(caption);
        ASSERT_TRUE(dialog) << "windows: " << tuner->WindowNames().join(" | ").toStdString();
        PressHelpOf(*dialog, row);
        ASSERT_TRUE(desktop.KeyTo(*dialog, QStringLiteral("Escape")));
        ASSERT_TRUE(tuner->WaitForWindowGone(caption)) << "the dialog stays open";
    }

    ASSERT_TRUE(desktop.KeyTo(*main, QStringLiteral("h")));
    if (const auto help = HelpWindowOnScreen("the main window's help key")) {
        CloseWithEscape(*help, "the main window's help key");
    }
}

// A screen smaller than the help window: it is made smaller, its title bar on the screen, from
// the main window and from a dialog.
TEST_F(WindowManagerHelp, OnASmallScreenTheHelpWindowFits) {
    DesktopOptions small;
    small.screen = {640, 480};
    SetUpDesktop(small);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(tuner->Start(radio.SlavePath()));
    const auto main = tuner->MainWindow();
    ASSERT_TRUE(main) << "windows: " << tuner->WindowNames().join(" | ").toStdString();

    ASSERT_TRUE(desktop.KeyTo(*main, QStringLiteral("h")));
    if (const auto help = HelpWindowOnScreen("the main window's help key, small screen")) {
        CloseWithEscape(*help, "the main window's help key, small screen");
    }
    const HelpButton& jump = RowOf("Jump to");
    ASSERT_TRUE(desktop.KeyTo(*main, QString::fromLatin1(jump.key)));
    const auto dialog = tuner->WaitForWindow(QString::fromLatin1(jump.caption));
    ASSERT_TRUE(dialog);
    PressHelpOf(*dialog, jump);
}

} // namespace
} // namespace veltora::e2e
