#pragma once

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

// Polls until the condition holds or the time runs out.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds period = std::chrono::milliseconds(20));

// A window of the X display.
struct XWindow {
    QString id;
    QString name;
    QRect geometry; // on the screen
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
    bool HasTray() const { return trayStarted_; }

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
    // The tray host's icon area.
    std::optional<QRect> TrayArea() const;
    // A window's place on the screen; nothing when it is gone.
    std::optional<QRect> WindowArea(const QString& id) const;

    // Real input: the pointer moved and clicked, keys typed to whatever has the focus.
    void Click(QPoint at, int button = 1) const;
    void Drag(QPoint from, QPoint to) const;
    void Focus(const XWindow& window) const;
    void Key(const QString& keys) const; // xdotool key names, e.g. "Return", "alt+f"
    void Type(const QString& text) const;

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
