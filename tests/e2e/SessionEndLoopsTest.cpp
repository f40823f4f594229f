// The ways out of the shipped program while Qt runs a loop of its own for the user, with real
// input: the end of the session (SIGTERM) with the tray icon's menu open over a dialog or over a
// question, or with a station of the organiser held in mid-drag, ends the program at once with
// the state of every other way out; the tray's "Exit" asks the exit question over the organiser,
// and "Not exit" leaves it and the radio exactly as they were.
#include "Desktop.h"
#include "DesktopEnvironment.h"
#include "Tuner.h"
#include "support/BuildSpeed.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/wait.h>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

// A serial radio on COM1, one preset, the window kept on the screen during dialogs.
const QString kIni = QStringLiteral("[Configuration]\nHardware=4\nPort=1\nShutDown=%1\n"
                                    "HideMainForm=0\nTipOfTheDay=0\n"
                                    "[Presets]\nList=1,\nStation01=M 090.000 One\n");
// One station in the organiser's archive.
const QByteArray kArchive = "[Archive]\nRows=1\nRow1=2 1 0 M 092.000 Talk\n";

// Places in the main window's client area and in the editor's client area (design coordinates).
constexpr QPoint kTuneNext{301 + 256, -2 + 59};
constexpr QPoint kEditorName{150 + 40, 277 + 10};
constexpr int kEditorHeight = 418;
// In the organiser's client area: its tree, and "OK" while a folder is shown.
constexpr QRect kOrganiserTree{4, 4, 230, 240};
constexpr QPoint kOrganiserOk{441 + 37, 330 + 12};
constexpr QPoint kOrganiserCancel{361 + 37, 330 + 12};

// Whether some program of the display runs a drag: its source owns the selection that carries
// the dragged data.
bool DragRunning(const Desktop& desktop) {
    ::Display* x = XOpenDisplay(desktop.Display().toLocal8Bit().constData());
    if (x == nullptr) {
        return false;
    }
    const bool owned = XGetSelectionOwner(x, XInternAtom(x, "XdndSelection", False)) != 0;
    XCloseDisplay(x);
    return owned;
}

bool Highlighted(QRgb p) {
    return qBlue(p) > 150 && qRed(p) < 120;
}

// The middle of the tree's row that is drawn selected, in the picture of the tree.
std::optional<QPoint> SelectedRow(const QImage& tree) {
    for (int y = 2; y + 2 < tree.height(); ++y) {
        if (!Highlighted(tree.pixel(tree.width() / 2, y))) {
            continue;
        }
        int bottom = y;
        while (bottom + 1 < tree.height() &&
               Highlighted(tree.pixel(tree.width() / 2, bottom + 1))) {
            ++bottom;
        }
        return QPoint(40, (y + bottom) / 2);
    }
    return std::nullopt;
}

QString StationText(int number) {
    return QStringLiteral("M ") +
           QString::number(FMFrequency(number), 'f', 3).rightJustified(7, QChar('0'));
}

class SessionEndLoops : public DesktopTest {
protected:
    void TearDown() override { Stop(); }

    // The program in a folder of its own, on a radio of its own, tuned one step up from the
    // band's start by the user; its main window.
    std::optional<XWindow> Start(const QString& name, int shutDown) {
        Stop();
        folder = std::make_unique<TunerFolder>(
            QDir(QString::fromLocal8Bit(VELTORA_E2E_FOLDER)).filePath(name));
        radio = std::make_unique<test::PtyRadio>();
        if (!folder->Ok() || !radio->Ok()) {
            return std::nullopt;
        }
        folder->WriteIni(kIni.arg(shutDown));
        QFile archive(ArchivePath());
        if (!archive.open(QIODevice::WriteOnly) || archive.write(kArchive) != kArchive.size()) {
            return std::nullopt;
        }
        archive.close();
        tuner = std::make_unique<Tuner>(*desktop, *folder);
        if (!tuner->Start(radio->SlavePath())) {
            return std::nullopt;
        }
        const auto window = tuner->MainWindow();
        if (!window || !WaitUntil([&] { return radio->FMNumber() == FMNumber(87.0); }, 5s) ||
            !tuner->WaitForCaption(QStringLiteral("Veltora - 87. MHz"))) {
            return std::nullopt;
        }
        tuner->ClickClient(kTuneNext.x(), kTuneNext.y());
        if (!WaitUntil([&] { return radio->FMNumber() == FMNumber(87.05); }, 5s) ||
            !tuner->WaitForCaption(QStringLiteral("Veltora - 87.05 MHz"))) {
            return std::nullopt;
        }
        return window;
    }

    // Whatever the user held is let go, and a program still running is ended.
    void Stop() {
        if (desktop != nullptr) {
            desktop->Run(QStringLiteral("xdotool"),
                         {QStringLiteral("mouseup"), QStringLiteral("1")});
        }
        if (tuner && tuner->Process().Running()) {
            tuner->Process().Signal(SIGKILL);
            tuner->WaitForExit(5s);
        }
        tuner.reset();
    }

    QString ArchivePath() const {
        return QFileInfo(folder->IniPath()).dir().filePath(QStringLiteral("Veltora.db"));
    }

    std::string Fail(const QString& shot) const {
        desktop->Screenshot().save(
            QDir(desktop->ShotFolder()).filePath(shot + QStringLiteral("-failure.png")));
        return tuner ? tuner->FailureReport() : "the program was not started";
    }

    // The organiser opened from the main window's Stations menu, its station chosen by keys
    // (which plays it); where the station's row is on the screen.
    std::optional<QPoint> OrganiserStation(std::optional<XWindow>& dialog) {
        if (!tuner->OpenMenu(QStringLiteral("alt+s"))) {
            return std::nullopt;
        }
        desktop->Key(QStringLiteral("Return"));
        dialog = tuner->WaitForWindow(QStringLiteral("Channels organizer"));
        if (!dialog || !desktop->WaitForMenusGone(tuner->Pid())) {
            return std::nullopt;
        }
        // The root opened, its station chosen.
        if (!desktop->KeyTo(*dialog, QStringLiteral("Right Down"))) {
            return std::nullopt;
        }
        // The dialog grows for the station's tuner panel and is placed anew.
        QPoint row;
        const bool chosen = WaitUntil(
            [&] {
                const auto area = desktop->WindowArea(dialog->id);
                const QRect tree = kOrganiserTree.translated(area.value_or(QRect()).topLeft());
                const auto selected = SelectedRow(desktop->Screenshot().copy(tree));
                row = tree.topLeft() + selected.value_or(QPoint());
                return area && selected && selected->y() > 20;
            },
            5s, 100ms);
        if (!chosen || !WaitUntil([&] { return radio->FMNumber() == FMNumber(92.0); }, 5s)) {
            return std::nullopt;
        }
        return row;
    }

    std::unique_ptr<TunerFolder> folder;
    std::unique_ptr<test::PtyRadio> radio;
    std::unique_ptr<Tuner> tuner;
};

TEST_F(SessionEndLoops, TheSessionEndEndsAMenuOrADragAtOnce) {
    struct Journey {
        const char* name;
        // Takes the user into the loop from the main window; what failed, empty once there.
        std::function<std::string(const XWindow& window)> into;
    };
    const Journey journeys[] = {
        {"tray-menu-over-jump-to",
         [&](const XWindow& window) -> std::string {
             if (!desktop->TypeTo(window, QStringLiteral("j"))) {
                 return "the main window did not get the focus";
             }
             const auto jump = tuner->WaitForWindow(QStringLiteral("Jump to"));
             if (!jump) {
                 return "the jump-to dialog did not open";
             }
             if (!tuner->OpenTrayMenu({window.id, jump->id},
                                      QStringLiteral("session-end-tray-menu-over-jump-to"))) {
                 return "no tray menu over the jump-to dialog";
             }
             return {};
         }},
        {"tray-menu-over-editor-question",
         [&](const XWindow& window) -> std::string {
             // Stations, then its second item once the menu is up.
             if (!tuner->OpenMenu(QStringLiteral("alt+s"))) {
                 return "no Stations menu";
             }
             desktop->Key(QStringLiteral("Down Return"));
             const auto editor = tuner->WaitForWindow(QStringLiteral("Edit presets - Internal"));
             if (!editor) {
                 return "the presets editor did not open";
             }
             if (!desktop->WaitForMenusGone(tuner->Pid())) {
                 return "the Stations menu stayed open";
             }
             // A change to the name, then Escape: the question whether to leave it unsaved.
             const int menuHeight = editor->geometry.height() - kEditorHeight;
             desktop->Click(editor->geometry.topLeft() + QPoint(0, menuHeight) + kEditorName);
             if (!desktop->TypeTo(*editor, QStringLiteral("X"))) {
                 return "the presets editor did not get the focus";
             }
             desktop->Key(QStringLiteral("Escape"));
             const auto question = tuner->WaitForWindow(QStringLiteral("Warning"));
             if (!question) {
                 return "the editor's question did not come";
             }
             if (!tuner->OpenTrayMenu({window.id, editor->id, question->id},
                                      QStringLiteral("session-end-tray-menu-over-question"))) {
                 return "no tray menu over the editor's question";
             }
             return {};
         }},
        {"organiser-drag",
         [&](const XWindow&) -> std::string {
             std::optional<XWindow> organiser;
             const auto from = OrganiserStation(organiser);
             if (!from) {
                 return "the organiser's station could not be chosen";
             }
             desktop->Run(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(from->x()),
                           QString::number(from->y()), QStringLiteral("mousedown"),
                           QStringLiteral("1")});
             // The press selects and plays first: the pointer moves on down the tree, the
             // button held, until the drag is seen to run.
             int step = 0;
             const bool dragging = WaitUntil(
                 [&] {
                     step = step % 8 + 1;
                     const QPoint to = *from + QPoint(6 * step, 6 * step);
                     desktop->Run(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(to.x()),
                                   QString::number(to.y())});
                     return DragRunning(*desktop);
                 },
                 5s, 100ms);
             if (!dragging) {
                 return "the drag did not start";
             }
             desktop->Screenshot().save(
                 QDir(desktop->ShotFolder()).filePath(QStringLiteral("session-end-drag.png")));
             return {};
         }},
    };

    for (const Journey& journey : journeys) {
        SCOPED_TRACE(journey.name);
        const QString name = QStringLiteral("SessionEndLoops-") + QString::fromLatin1(journey.name);
        const auto window = Start(name, 0);
        if (!window) {
            ADD_FAILURE() << "the program did not start as it should; " << Fail(name);
            continue;
        }
        const std::string why = journey.into(*window);
        if (!why.empty()) {
            ADD_FAILURE() << why << "; " << Fail(name);
            continue;
        }
        const int station = radio->FMNumber().value_or(-1);
        QElapsedTimer clock;
        clock.start();
        tuner->Process().Signal(SIGTERM);
        const auto status = tuner->WaitForExit(10s);
        if (!status) {
            ADD_FAILURE() << "the program did not end after SIGTERM; " << Fail(name);
            continue;
        }
        EXPECT_LT(clock.elapsed(), 2000 * test::kSlowBuildFactor) << "the program took its time";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
        EXPECT_TRUE(WaitUntil([&] { return !radio->SlaveHeld(); }, 2s)) << "the radio is still on";
        EXPECT_EQ(radio->FMNumber(), station) << "the radio was tuned after the session end";
        EXPECT_EQ(folder->IniValue(QStringLiteral("Frequency"), QStringLiteral("Frequency")),
                  StationText(station))
            << "not the station the user was on";
        EXPECT_EQ(folder->IniValue(QStringLiteral("Presets"), QStringLiteral("Station01")),
                  QStringLiteral("M 090.000 One"))
            << "the editor's change was kept";
        QFile archive(ArchivePath());
        EXPECT_TRUE(archive.open(QIODevice::ReadOnly) && archive.readAll() == kArchive)
            << "the archive changed";
    }
}

// With the exit question asked at exit: the tray's "Exit" during the organiser asks it while the
// organiser is still open, and "Not exit" leaves the organiser with its unsaved deletion and the
// radio as they were; OK then saves the deletion.
TEST_F(SessionEndLoops, NotExitAfterTheTrayExitLeavesTheOrganiserAsItWas) {
    const QString name = QStringLiteral("SessionEndLoops-not-exit-in-the-organiser");
    const auto window = Start(name, 2);
    ASSERT_TRUE(window) << "the program did not start as it should; " << Fail(name);
    std::optional<XWindow> organiser;
    ASSERT_TRUE(OrganiserStation(organiser)) << Fail(name);

    // The station deleted from the tree's menu: the root is chosen, the tuner panel goes.
    const auto over = desktop->WindowArea(organiser->id);
    ASSERT_TRUE(over) << Fail(name);
    ASSERT_TRUE(desktop->KeyTo(*organiser, QStringLiteral("Menu"))) << Fail(name);
    const auto treeMenu = desktop->WaitForMenu(tuner->Pid());
    ASSERT_TRUE(treeMenu) << "no menu on the tree; " << Fail(name);
    // The menu opens over the organiser (a hint of the main window would open elsewhere).
    ASSERT_TRUE(over->contains(treeMenu->geometry.topLeft()))
        << "the menu opened at " << treeMenu->geometry.x() << "," << treeMenu->geometry.y() << "; "
        << Fail(name);
    desktop->Key(QStringLiteral("Down Down Return")); // "Delete"
    ASSERT_TRUE(desktop->WaitForMenusGone(tuner->Pid())) << "the menu stayed open; " << Fail(name);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto area = desktop->WindowArea(organiser->id);
            const QRect tree = kOrganiserTree.translated(area.value_or(QRect()).topLeft());
            const auto selected = SelectedRow(desktop->Screenshot().copy(tree));
            return area && selected && selected->y() < 20;
        },
        5s, 100ms))
        << "the station was not deleted; " << Fail(name);
    desktop->Screenshot().save(
        QDir(desktop->ShotFolder()).filePath(QStringLiteral("not-exit-1-deleted.png")));
    const QByteArray received = radio->Received();

    // "Exit" from the tray: the question comes with the organiser still open.
    const auto trayMenu =
        tuner->OpenTrayMenu({window->id, organiser->id}, QStringLiteral("not-exit-2-tray-menu"));
    ASSERT_TRUE(trayMenu) << "no tray menu over the organiser; " << Fail(name);
    desktop->Click(trayMenu->geometry.center());
    ASSERT_TRUE(desktop->WaitForMenusGone(tuner->Pid()))
        << "the click on Exit was not taken; " << Fail(name);
    const auto question = tuner->WaitForWindow(QStringLiteral("Power-off message"));
    ASSERT_TRUE(question) << Fail(name);
    desktop->Screenshot().save(
        QDir(desktop->ShotFolder()).filePath(QStringLiteral("not-exit-3-question.png")));
    EXPECT_TRUE(tuner->WindowNames().contains(organiser->name))
        << "the organiser closed before the question; " << Fail(name);

    // The question holds the organiser: its Cancel does nothing meanwhile.
    const auto area = desktop->WindowArea(organiser->id);
    ASSERT_TRUE(area) << Fail(name);
    desktop->Click(area->topLeft() + kOrganiserCancel);

    // "Not exit": the organiser stays with its deletion, and nothing reaches the radio.
    ASSERT_TRUE(desktop->KeyTo(*question, QStringLiteral("alt+e"))) << Fail(name);
    ASSERT_TRUE(tuner->WaitForWindowGone(question->name)) << Fail(name);
    EXPECT_TRUE(HoldsFor([&] { return radio->Received() == received; }, 1s))
        << "the radio was sent " << radio->Received().mid(received.size()).toHex().toStdString();
    const auto stayed = tuner->WaitForWindow(organiser->name, 2s);
    ASSERT_TRUE(stayed) << "the organiser went away; " << Fail(name);
    EXPECT_TRUE(tuner->Process().Running());

    // OK saves the tree as the user left it: without the station.
    desktop->Click(stayed->geometry.topLeft() + kOrganiserOk);
    EXPECT_TRUE(tuner->WaitForWindowGone(organiser->name)) << Fail(name);
    QFile archive(ArchivePath());
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_FALSE(archive.readAll().contains("Talk")) << "the deletion was lost";
}

} // namespace
} // namespace veltora::e2e
