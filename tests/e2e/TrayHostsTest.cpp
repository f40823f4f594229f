// The program beside each kind of tray a Linux desktop has: a tray host on the D-Bus protocol
// (the tests' own, on a session bus of their own), an XEmbed tray host (trayer) that starts
// after the program, and none at all (openbox alone). Each journey has a desktop and a bus of
// its own.
#include "Desktop.h"
#include "Journey.h"
#include "PrivateBus.h"
#include "StatusNotifierHost.h"
#include "Tuner.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <thread>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

// A serial radio on COM1, its volume set on the radio, with the preset "Alpha" on 101.3 MHz as
// the station at start and the tip of the day away; the radio goes off at the exit without a
// question unless the lines added to the configuration say otherwise.
QString AlphaOnCom1(const QString& configuration = {}) {
    return QStringLiteral("[Configuration]\nHardware=4\nPort=1\nVolumeLine=1\nTipOfTheDay=0\n") +
           (configuration.contains(QLatin1String("ShutDown=")) ? QString()
                                                               : QStringLiteral("ShutDown=0\n")) +
           configuration +
           QStringLiteral("[Presets]\nCurrent=1\nList=1,\nStation01=M 101.300 Alpha\n");
}
const QString kAlphaHint = QStringLiteral("Alpha (101.3 MHz)");
const QString kAbout = QStringLiteral("About"); // the dialog's caption, trimmed
const QString kQuestion = QStringLiteral("Power-off message");

// The bound for what the program does in answer, in a release build: the waits stretch it for
// the slower builds themselves.
constexpr auto kReaction = 5s;
// A user's pause between two presses meant as two clicks: longer than the double-click time
// (400 ms), counted from the first press. The user's timing, not a wait for readiness.
constexpr auto kPressesApart = 800ms;

class TrayHosts : public ::testing::Test {
protected:
    void SetUp() override {
        QString missing = Desktop::MissingTools();
        if (missing.isEmpty()) {
            missing = PrivateBus::Missing();
        }
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "E2E-SKIPPED: missing: " << missing.toStdString();
        }
        ASSERT_TRUE(radio.Ok());
        logs = JourneyFolder(QStringLiteral("TrayHosts"));
        ASSERT_FALSE(logs.isEmpty());
        QString error;
        // A bus of the test's own also where no tray host is on it: the machine's bus, with
        // whatever tray host it has, stays out of the journey.
        ASSERT_TRUE(bus.Start(logs, error)) << error.toStdString();
        folder = std::make_unique<TunerFolder>(QDir(logs).filePath(QStringLiteral("tuner")));
        ASSERT_TRUE(folder->Ok()) << folder->Folder().toStdString();
    }

    void TearDown() override {
        if (tuner && tuner->Process().Running()) {
            if (HasFailure()) {
                ReportFailure(desktop, *tuner);
            }
            tuner->Process().Signal(SIGKILL);
        }
        tuner.reset();
        if (watcher.Running()) {
            watcher.Signal(SIGTERM);
            watcher.Wait(2s);
        }
    }

    void StartDesktop(const DesktopOptions& options) {
        QString error;
        ASSERT_TRUE(desktop.Start(logs, error, options)) << error.toStdString();
    }

    Tuner& StartTuner() {
        tuner = std::make_unique<Tuner>(desktop, *folder);
        tuner->SetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        EXPECT_TRUE(tuner->Start(radio.SlavePath()));
        return *tuner;
    }

    // The ids of the program's windows on the screen now.
    QStringList WindowIds() const {
        QStringList ids;
        for (const XWindow& w : desktop.WindowsOf(tuner->Pid())) {
            ids << w.id;
        }
        return ids;
    }

    void Shot(const QString& name) const {
        desktop.Screenshot().save(
            QDir(desktop.ShotFolder()).filePath(name + QStringLiteral(".png")));
    }

    QString logs;
    test::PtyRadio radio;
    PrivateBus bus;
    ChildProcess watcher;
    Desktop desktop;
    std::unique_ptr<TunerFolder> folder;
    std::unique_ptr<Tuner> tuner;
};

// ---- a tray host on the D-Bus protocol ----

// The host draws the item's tip, picture and menu itself and passes the clicks on: the menu is
// the tray menu in force, and its items run their commands.
TEST_F(TrayHosts, AHostOnTheDBusProtocolShowsTheIconItsTipAndItsMenu) {
    DesktopOptions options;
    options.trayAtStart = false;
    StartDesktop(options);
    StatusNotifierHost host(bus.Address());
    ASSERT_TRUE(host.Connected());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    ASSERT_TRUE(watcher.Start({QString::fromLocal8Bit(VELTORA_SNI_WATCHER)}, env,
                              QDir(logs).filePath(QStringLiteral("watcher.log"))));
    ASSERT_TRUE(WaitUntil(
        [&] { return host.NameOwned(QStringLiteral("org.kde.StatusNotifierWatcher")); }, 10s))
        << "the watcher did not start";

    folder->WriteIni(AlphaOnCom1(QStringLiteral("ShutDown=2\n")));
    Tuner& t = StartTuner();
    QString item;
    ASSERT_TRUE(WaitUntil(
        [&] {
            item = host.Items().value(0);
            return !item.isEmpty();
        },
        3 * kReaction))
        << "no item registered";
    ASSERT_TRUE(t.MainWindow());
    EXPECT_TRUE(WaitUntil([&] { return host.ToolTipTitle(item) == kAlphaHint; }, kReaction))
        << "the tip is \"" << host.ToolTipTitle(item).toStdString() << "\"";
    ASSERT_TRUE(WaitUntil([&] { return radio.Muted() == false; }, kReaction)) << "the radio plays";

    // The menu at rest: the tray menu, its checks and the preset among its items.
    const auto atRest = host.Menu(item);
    ASSERT_TRUE(atRest) << "no menu; the item's menu is " << host.MenuPath(item).toStdString();
    EXPECT_EQ(atRest->Labels(),
              (QStringList{"Actions", "Volume", "Setup", "Set signal strenght", "Display",
                           "Organize", "Edit presets", "Scanner", "Clear", "Clear all", "Memory",
                           "Rename", "Presets", "Help", "Show", "Hide", "Exit"}));
    ASSERT_TRUE(atRest->Find({"Presets", "Alpha"})) << "the preset is offered";
    EXPECT_EQ(atRest->Find({"Presets", "Alpha"})->toggleState, 1) << "and checked, as current";
    ASSERT_TRUE(atRest->Find({"Volume", "Mute"}));
    EXPECT_EQ(atRest->Find({"Volume", "Mute"})->toggleState, 0);
    ASSERT_TRUE(atRest->Find({"Show"}));
    EXPECT_FALSE(atRest->Find({"Show"})->enabled) << "the window is shown";

    // One press: a single click after the double-click wait, which mutes; the picture follows.
    // The next press comes a user's pause after it, so the two are no double click.
    const QByteArray playing = host.IconPixmaps(item);
    ASSERT_FALSE(playing.isEmpty());
    QElapsedTimer sincePress;
    const auto pauseAfterPress = [&] {
        const std::chrono::milliseconds since(sincePress.elapsed());
        std::this_thread::sleep_for(std::max(0ms, kPressesApart - since));
    };
    sincePress.start();
    ASSERT_TRUE(host.Activate(item));
    EXPECT_TRUE(WaitUntil([&] { return radio.Muted() == true; }, kReaction)) << "not muted";
    EXPECT_TRUE(WaitUntil([&] { return host.IconPixmaps(item) != playing; }, kReaction))
        << "the picture did not change";
    pauseAfterPress();
    sincePress.start();
    ASSERT_TRUE(host.Activate(item));
    ASSERT_TRUE(WaitUntil([&] { return radio.Muted() == false; }, kReaction)) << "not unmuted";
    pauseAfterPress();

    // Two presses 200 ms apart: a double click, which hides the window, and again shows it.
    // After a double click, the next press starts a new one at once.
    for (const bool hidden : {true, false}) {
        ASSERT_TRUE(host.Activate(item));
        std::this_thread::sleep_for(200ms); // the user's pace between the presses, under test
        ASSERT_TRUE(host.Activate(item));
        EXPECT_TRUE(WaitUntil([&] { return t.MainWindow(0ms).has_value() != hidden; }, kReaction))
            << (hidden ? "the window was not hidden" : "the window was not shown");
    }
    // Longer than the double-click wait: a single click's command would have run by then.
    EXPECT_TRUE(HoldsFor([&] { return radio.Muted() == false; }, 800ms))
        << "a double click is not also a single click";

    // A host that leaves the menu to the program: the same menu opens, once, at the pointer.
    const QStringList shown = WindowIds();
    const QPoint pointer(900, 600);
    desktop.Run(
        QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())});
    ASSERT_TRUE(host.ContextMenu(item, pointer.x(), pointer.y()));
    const auto popup = desktop.WaitForMenu(t.Pid(), shown, kReaction);
    EXPECT_TRUE(popup) << "no menu opened; windows: " << t.WindowNames().join(" | ").toStdString();
    if (popup) {
        EXPECT_GT(popup->geometry.height(), 200) << "the tray menu has all its items";
        // A corner of it where the pointer is, whichever way it opens to stay on the screen.
        EXPECT_TRUE(popup->geometry.adjusted(-1, -1, 1, 1).contains(pointer))
            << "the menu is at " << popup->geometry.x() << "," << popup->geometry.y();
        EXPECT_TRUE(HoldsFor([&] { return desktop.MenusOf(t.Pid()).size() == 1; }, 500ms))
            << "more than one menu opened";
        Shot(QStringLiteral("dbus-1-context-menu"));
        desktop.Key(QStringLiteral("Escape")); // to the menu that is up
        EXPECT_TRUE(desktop.WaitForMenusGone(t.Pid(), kReaction)) << "the menu did not close";
    }

    // "Mute" clicked in the host's menu mutes, and its check follows.
    const auto beforeMute = host.Menu(item);
    ASSERT_TRUE(beforeMute && beforeMute->Find({"Volume", "Mute"}))
        << "no Mute in the menu; the item's menu is " << host.MenuPath(item).toStdString();
    ASSERT_TRUE(host.Click(item, beforeMute->Find({"Volume", "Mute"})->id));
    EXPECT_TRUE(WaitUntil([&] { return radio.Muted() == true; }, kReaction))
        << "the menu's Mute did not mute";
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto menu = host.Menu(item);
            const DBusMenuItem* mute = menu ? menu->Find({"Volume", "Mute"}) : nullptr;
            return mute != nullptr && mute->toggleState == 1;
        },
        kReaction))
        << "Mute is not checked";

    // "Exit": while the exit question is up the icon has no menu; "Not exit" brings it back.
    const auto beforeExit = host.Menu(item);
    ASSERT_TRUE(beforeExit && beforeExit->Find({"Exit"})) << "no Exit in the menu";
    ASSERT_TRUE(host.Click(item, beforeExit->Find({"Exit"})->id));
    auto question = t.WaitForWindow(kQuestion, kReaction);
    ASSERT_TRUE(question) << t.WindowNames().join(" | ").toStdString();
    std::optional<DBusMenuItem> duringQuestion;
    EXPECT_TRUE(WaitUntil(
        [&] {
            duringQuestion = host.Menu(item);
            return duringQuestion && duringQuestion->children.isEmpty();
        },
        kReaction))
        << "the menu during the exit question: "
        << (duringQuestion ? duringQuestion->Labels().join(", ").toStdString()
                           : std::string("none"));
    ASSERT_TRUE(desktop.KeyTo(*question, QStringLiteral("alt+e"))) << "the question has no focus";
    ASSERT_TRUE(t.WaitForWindowGone(kQuestion, kReaction));
    EXPECT_TRUE(WaitUntil(
        [&] {
            const auto menu = host.Menu(item);
            return menu && menu->Labels() == atRest->Labels();
        },
        kReaction))
        << "the tray menu did not come back";

    // While a dialog is open the menu is "Exit" alone, and it ends the program: its question
    // comes over the dialog.
    const auto main = t.MainWindow();
    ASSERT_TRUE(main);
    ASSERT_TRUE(desktop.KeyTo(*main, QStringLiteral("6"))) << "the window has no focus";
    ASSERT_TRUE(t.WaitForWindow(kAbout)) << t.WindowNames().join(" | ").toStdString();
    std::optional<DBusMenuItem> inDialog;
    EXPECT_TRUE(WaitUntil(
        [&] {
            inDialog = host.Menu(item);
            return inDialog && inDialog->Labels() == QStringList{"Exit"};
        },
        kReaction))
        << "the menu during the dialog: "
        << (inDialog ? inDialog->Labels().join(", ").toStdString() : std::string("none"));
    Shot(QStringLiteral("dbus-2-dialog"));
    ASSERT_TRUE(inDialog);
    ASSERT_TRUE(host.Click(item, inDialog->Find({"Exit"})->id));
    question = t.WaitForWindow(kQuestion, kReaction);
    ASSERT_TRUE(question) << t.WindowNames().join(" | ").toStdString();
    ASSERT_TRUE(desktop.KeyTo(*question, QStringLiteral("alt+n"))) // the radio off
        << "the question has no focus";
    const auto status = t.WaitForExit(3 * kReaction);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_FALSE(folder->IniSection(QStringLiteral("WinPos")).empty())
        << "Veltora.ini was not written";
    EXPECT_TRUE(WaitUntil([&] { return !radio.SlaveHeld(); }, kReaction)) << "the radio is on";
}

// ---- an XEmbed tray host that starts after the program ----

// At login the tuner may start before the panel: the panel that comes 3 s later takes its icon,
// with the picture, and the icon answers clicks and opens its menu, once.
TEST_F(TrayHosts, ATrayHostThatStartsLaterTakesTheIcon) {
    DesktopOptions options;
    options.trayAtStart = false;
    StartDesktop(options);
    folder->WriteIni(AlphaOnCom1());
    Tuner& t = StartTuner();
    const auto main = t.MainWindow();
    ASSERT_TRUE(main) << t.WindowNames().join(" | ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return radio.Muted() == false; }, kReaction)) << "the radio plays";
    // The panel comes 3 s after the program: the login's pace, under test.
    std::this_thread::sleep_for(std::chrono::milliseconds(qMax<qint64>(0, 3000 - t.ElapsedMs())));
    QString error;
    ASSERT_TRUE(desktop.StartTray(logs, error)) << error.toStdString();
    std::optional<XWindow> icon;
    ASSERT_TRUE(WaitUntil(
        [&] {
            icon = desktop.TrayIconOf(t.Pid());
            return icon.has_value();
        },
        kReaction))
        << "the icon did not come into the tray";
    // Drawn: the tray's background is not all that shows there.
    QImage picture;
    EXPECT_TRUE(WaitUntil(
        [&] {
            picture = desktop.Screenshot().copy(icon->geometry);
            const QRgb corner = picture.pixel(0, 0);
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    if (picture.pixel(x, y) != corner) {
                        return true;
                    }
                }
            }
            return false;
        },
        kReaction))
        << "the icon shows no picture";
    Shot(QStringLiteral("late-tray-1-docked"));

    ASSERT_TRUE(t.ClickTrayIcon()) << "the icon left the tray";
    EXPECT_TRUE(WaitUntil([&] { return radio.Muted() == true; }, kReaction))
        << "the click did not mute";

    // The right button: the tray menu, one of it.
    const QStringList before = WindowIds();
    const auto menu = t.OpenTrayMenu(before, QStringLiteral("late-tray-2-menu"));
    ASSERT_TRUE(menu) << "no menu on the right button";
    EXPECT_GT(menu->geometry.height(), 200) << "the tray menu has all its items";
    const auto newWindows = [&] {
        int count = 0;
        for (const QString& id : WindowIds()) {
            count += before.contains(id) ? 0 : 1;
        }
        return count;
    };
    EXPECT_TRUE(HoldsFor([&] { return newWindows() == 1; }, 500ms))
        << "windows: " << t.WindowNames().join(" | ").toStdString();
    desktop.Key(QStringLiteral("Escape")); // to the menu that is up
    EXPECT_TRUE(desktop.WaitForMenusGone(t.Pid(), kReaction)) << "the menu did not close";
}

// ---- no tray host at all: a window manager alone ----

class NoTray : public TrayHosts {
protected:
    void SetUp() override {
        TrayHosts::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const QString missing = Desktop::MissingWindowManager();
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "E2E-SKIPPED: missing: " << missing.toStdString();
        }
        DesktopOptions options;
        options.trayAtStart = false;
        options.screen = {1024, 640};
        StartDesktop(options);
        QString error;
        ASSERT_TRUE(desktop.StartWindowManager(logs, error)) << error.toStdString();
    }

    // The main window as the window manager lists it (_NET_CLIENT_LIST), shown or iconified.
    std::optional<QString> ListedMainWindow() const {
        const QString list = desktop
                                 .Run(QStringLiteral("xprop"),
                                      {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")})
                                 .value_or(QString());
        const QString ids = list.section(QLatin1Char('#'), 1);
        for (const QString& raw : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString id = QString::number(raw.trimmed().toULong(nullptr, 16));
            const QString pid =
                desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), id})
                    .value_or(QString())
                    .trimmed();
            const QString name =
                desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id})
                    .value_or(QString())
                    .trimmed();
            if (pid == QString::number(tuner->Pid()) && name.startsWith(QLatin1String("Veltora"))) {
                return id;
            }
        }
        return std::nullopt;
    }

    // "Normal" or "Iconic" as the window manager keeps it; empty when it has let it go.
    QString WmState(const QString& id) const {
        const QString state = desktop
                                  .Run(QStringLiteral("xprop"),
                                       {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")})
                                  .value_or(QString());
        for (const char* name : {"Normal", "Iconic"}) {
            if (state.contains(QStringLiteral("window state: ") + QLatin1String(name))) {
                return QString::fromLatin1(name);
            }
        }
        return {};
    }

    // Iconified and still in the window manager's list: a task bar offers it.
    bool IconifiedAndListed() const {
        const auto id = ListedMainWindow();
        return id && WmState(*id) == QLatin1String("Iconic");
    }

    // What a task bar does with a click on the window's entry.
    void Activate() const {
        const auto id = ListedMainWindow();
        ASSERT_TRUE(id) << "the window is in no list";
        desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), *id});
    }
};

// With no tray icon the window never vanishes: started minimised or minimised, it is iconified
// in the window manager's list and comes back from there; a dialog still hides it for its time.
TEST_F(NoTray, TheWindowIsIconifiedInTheWindowManagersListInsteadOfHidden) {
    folder->WriteIni(AlphaOnCom1(QStringLiteral("StartMinimized=1\n")));
    Tuner& t = StartTuner();
    EXPECT_TRUE(WaitUntil([&] { return IconifiedAndListed(); }, 3 * kReaction))
        << "started minimised, the window is not iconified in the list";
    ASSERT_TRUE(WaitUntil([&] { return radio.Muted() == false; }, kReaction)) << "the radio plays";
    Shot(QStringLiteral("no-tray-1-started-minimised"));
    ASSERT_NO_FATAL_FAILURE(Activate());
    auto main = t.MainWindow(kReaction);
    ASSERT_TRUE(main) << "activated, the window did not come back";

    // Minimised once the window manager has it back as a normal window.
    ASSERT_TRUE(WaitUntil([&] { return WmState(main->id) == QLatin1String("Normal"); }, kReaction));
    desktop.Run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), main->id});
    EXPECT_TRUE(WaitUntil([&] { return IconifiedAndListed(); }, kReaction))
        << "minimised, the window is not iconified in the list";
    ASSERT_NO_FATAL_FAILURE(Activate());
    main = t.MainWindow(kReaction);
    ASSERT_TRUE(main) << "activated again, the window did not come back";
    EXPECT_TRUE(WaitUntil([&] { return WmState(main->id) == QLatin1String("Normal"); }, kReaction));

    // A dialog hides the window while it is open, and brings it back after.
    ASSERT_TRUE(desktop.KeyTo(*main, QStringLiteral("6"))) << "the window has no focus";
    const auto about = t.WaitForWindow(kAbout, kReaction);
    ASSERT_TRUE(about) << t.WindowNames().join(" | ").toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !t.MainWindow(0ms); }, kReaction))
        << "hidden for the dialog";
    Shot(QStringLiteral("no-tray-2-dialog"));
    ASSERT_TRUE(desktop.KeyTo(*about, QStringLiteral("Return"))) << "the dialog has no focus";
    EXPECT_TRUE(t.WaitForWindowGone(kAbout, kReaction));
    EXPECT_TRUE(t.MainWindow(kReaction)) << "the window did not come back after the dialog";
    Shot(QStringLiteral("no-tray-3-after-dialog"));
}

// A place stored on a larger screen (a second screen that is gone) lands on this one.
TEST_F(NoTray, AWindowPlaceFromALargerScreenLandsOnTheScreen) {
    folder->WriteIni(AlphaOnCom1() + QStringLiteral("[WinPos]\nX=1900\nY=1300\n"));
    Tuner& t = StartTuner();
    EXPECT_TRUE(t.WaitForCaption(QStringLiteral("Veltora - ") + kAlphaHint, 3 * kReaction));
    std::optional<XWindow> main;
    ASSERT_TRUE(WaitUntil(
        [&] {
            main = t.MainWindow(0ms);
            return main && QRect(0, 0, 1024, 640).contains(main->geometry);
        },
        3 * kReaction))
        << "the window is at " << (main ? main->geometry.x() : -1) << ","
        << (main ? main->geometry.y() : -1);
    Shot(QStringLiteral("place-1-on-the-screen"));
}

} // namespace
} // namespace veltora::e2e
