#pragma once

// How a step of a journey waits. The machine the tests run on may be slow or loaded, and the
// program reacts in its own time, so a step never sleeps a fixed time to be ready:
// - it drives only what is there: a window shown (Tuner::WaitForWindow, MainWindow) before a
//   click on it, a window holding the focus before keys go to it (KeyTo, TypeTo, Focus), a menu
//   mapped before its keys (WaitForMenu, Tuner::OpenMenu), the tray icon embedded before a click
//   on it (Tuner::ClickTrayIcon);
// - it waits for what the input does before the next step: the outcome itself (WaitUntil on the
//   radio, the caption, a picture), a dialog gone (Tuner::WaitForWindowGone), a menu closed
//   (WaitForMenusGone);
// - "nothing happens" is watched for a while once the input was handled (HoldsFor).
// Bounds are written for a release build; WaitUntil and HoldsFor stretch them by the build's
// slowness (test::kSlowBuildFactor). The display repeats no held key: a key whose release is late
// on a loaded machine is still one key.
#include <QImage>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace veltora::e2e {

// A child process started with an environment of its own, its output in a log file. The
// destructor kills and reaps what is still running, so a failed test leaves nothing behind.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path. keepFd stays open in the child (-1: none).
    bool Start(const QStringList& argv, const QProcessEnvironment& env, const QString& logFile,
               int keepFd = -1);
    // Starts the child with the write end of a pipe, whose number argv puts among the
    // arguments, and waits for the line the child writes down it once it is ready (Xvfb its
    // display, dbus-daemon its address): the line without its end; nothing when the child did
    // not start or wrote no whole line in time.
    std::optional<QByteArray> StartAndReadLine(const std::function<QStringList(int fd)>& argv,
                                               const QProcessEnvironment& env,
                                               const QString& logFile,
                                               std::chrono::milliseconds timeout);
    pid_t Pid() const { return pid_; }
    bool Running();
    void Signal(int signal) const;
    // Waits for the end; the exit status as waitpid reports it, nothing on time-out.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // The status of the ended process (valid once Running() answered false).
    int Status() const { return status_; }
    // Peak resident memory of the child in kB, read while it runs.
    long PeakMemoryKb() const;

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

// One line a child writes down a pipe (Xvfb its display, dbus-daemon its address), with its
// line end; what came before the time ran out or the pipe closed otherwise.
QByteArray ReadLineFromPipe(int fd, std::chrono::milliseconds timeout);

// Polls until the condition holds or the time runs out; the time is stretched by the build's
// slowness.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds period = std::chrono::milliseconds(20));
// Whether the condition holds all through the time (stretched alike); false as soon as it fails.
bool HoldsFor(const std::function<bool()>& condition, std::chrono::milliseconds time,
              std::chrono::milliseconds period = std::chrono::milliseconds(20));
// A bound for this build: the time a release build is given, stretched by the build's slowness.
std::chrono::milliseconds ForThisBuild(std::chrono::milliseconds releaseTime);

// A window of the X display.
struct XWindow {
    QString id;
    QString name;
    QRect geometry; // on the screen
    // Never handled by a window manager: a menu, a tool tip, or the tray icon (which the
    // toolkit names after the program, as the main window is named before it has a station).
    bool overrideRedirect = false;
};

// How a desktop is set up: the size of its screen, and whether its tray host (trayer) starts
// with the display or later (StartTray) or never.
struct DesktopOptions {
    QSize screen{1280, 1024};
    bool trayAtStart = true;
};

// An X display of our own (Xvfb) with a tray host beside it, and the xdotool, xprop and
// ImageMagick commands that drive and read it.
class Desktop {
public:
    // Why the desktop cannot run here (a missing program); empty: it can.
    static QString MissingTools();

    Desktop() = default;
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool Start(const QString& logFolder, QString& error);
    // Start with other options than the usual ones.
    bool Start(const QString& logFolder, QString& error, const DesktopOptions& options);
    // Starts the tray host on a display that has none yet.
    bool StartTray(const QString& logFolder, QString& error);
    QString Display() const { return display_; }
    // The X server ends, as at a log-out without a session manager: every program on the display
    // loses its connection. False when it did not end in time.
    bool EndDisplay(std::chrono::milliseconds timeout);
    bool HasTray() const { return trayStarted_; }
    // How the tray host ended, for a failure's account; empty while it runs or never ran.
    QString TrayHostEnd();

    // Why no window manager can run here; empty: it can.
    static QString MissingWindowManager();
    // Starts openbox on the display once Start has succeeded. The program's windows are then
    // found inside the frames the window manager puts around them.
    bool StartWindowManager(const QString& logFolder, QString& error);

    // Runs an X tool on the display; its standard output, nothing when it failed.
    std::optional<QString> Run(const QString& program, const QStringList& arguments,
                               int timeoutMs = 10000) const;

    // The visible top-level windows of a process, with their names and places.
    QList<XWindow> WindowsOf(pid_t pid) const;
    std::optional<XWindow> WindowOf(pid_t pid,
                                    const std::function<bool(const XWindow&)>& match) const;
    std::optional<XWindow> WindowNamed(pid_t pid, const QString& name) const;
    // The menus of a process on the screen: the windows that pop up over the others (a menu,
    // a list dropped down), tool tips aside.
    QList<XWindow> MenusOf(pid_t pid) const;
    // Waits for a menu of the process that is not one of the given ones (those open before).
    std::optional<XWindow>
    WaitForMenu(pid_t pid, const QStringList& openBefore = {},
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForMenusGone(pid_t pid,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The tray host's icon area.
    std::optional<QRect> TrayArea() const;
    // The icon of a process embedded in the tray host and shown there; nothing when it is not.
    std::optional<XWindow> TrayIconOf(pid_t pid) const;
    // A window's place on the screen; nothing when it is gone.
    std::optional<QRect> WindowArea(const QString& id) const;
    // The window with the frame the window manager put around it (_NET_FRAME_EXTENTS), on the
    // screen; nothing when the window is gone or the window manager tells no frame (yet).
    std::optional<QRect> FrameArea(const QString& id) const;
    // The part of the screen that panels leave free for windows, as the window manager tells it
    // (_NET_WORKAREA); nothing without a window manager.
    std::optional<QRect> WorkArea() const;
    // Moves a window as its user drags it: the window manager takes it there, keeping its frame.
    void MoveWindow(const QString& id, QPoint to) const;

    // Real input: the pointer moved and clicked, keys typed to whatever has the focus.
    void Click(QPoint at, int button = 1) const;
    void Drag(QPoint from, QPoint to) const;
    void Key(const QString& keys) const; // xdotool key names, e.g. "Return", "alt+f"
    void Type(const QString& text) const;
    // Gives the window the focus (through the window manager where one runs) and waits until
    // it has it; false when it did not get it.
    bool Focus(const XWindow& window) const;
    // The window that has the focus; empty when none has.
    QString FocusedWindow() const;
    // Keys and text for a window: sent once it has the focus; false, sending nothing, when it
    // did not get it.
    bool KeyTo(const XWindow& window, const QString& keys) const;
    bool TypeTo(const XWindow& window, const QString& text) const;

    // A picture of the whole screen; null when it could not be taken.
    QImage Screenshot() const;
    // A picture of a window, cut from the screen, saved under the screenshots folder.
    QImage Shot(const XWindow& window, const QString& name) const;
    QString ShotFolder() const { return shotFolder_; }

private:
    QProcessEnvironment Environment() const;

    ChildProcess xvfb_;
    ChildProcess tray_;
    ChildProcess windowManager_;
    int windowDepth_ = 1; // of a program's top-level windows under the root
    QString display_;
    QString shotFolder_;
    bool trayStarted_ = false;
};

} // namespace veltora::e2e
