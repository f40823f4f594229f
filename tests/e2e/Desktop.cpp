/*
 * Runs a headless X desktop for end-to-end tests and drives it from outside. ChildProcess forks
 * and execs a program with its output in a log file, optionally passes one descriptor to it, and
 * reaps it by polling. Desktop starts Xvfb and reads its display number through such a descriptor,
 * then optionally starts openbox and trayer on that display. Desktop inspects and drives windows
 * by running xdotool, xwininfo, xprop and ImageMagick's import with DISPLAY set to the display.
 * Start must succeed before anything else, because display_ is empty until then.
 * StartWindowManager changes how deep window searches go and how the focus is set.
 */
#include "Desktop.h"

#include "support/BuildSpeed.h"
#include "support/OwnDisplay.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace veltora::e2e {

// A child still running is killed and then reaped within 5 s; a child already reaped has a
// negative pid_ and is left alone.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && Running()) {
        ::kill(pid_, SIGKILL);
        Wait(std::chrono::seconds(5));
    }
}

// execve does no PATH search, so argv's first entry must be a full path. The call returns true
// once the fork succeeds; a failed exec shows only later, as exit status 127.
bool ChildProcess::Start(const QStringList& argv, const QProcessEnvironment& env,
                         const QString& logFile, int keepFd) {
    // Everything the child needs is prepared before the fork: only async-signal-safe calls
    // follow it.
    std::vector<QByteArray> args;
    for (const QString& a : argv) {
        args.push_back(QFile::encodeName(a));
    }
    std::vector<char*> argp;
    for (QByteArray& a : args) {
        argp.push_back(a.data());
    }
    argp.push_back(nullptr);
    std::vector<QByteArray> vars;
    for (const QString& v : env.toStringList()) {
        vars.push_back(v.toLocal8Bit());
    }
    std::vector<char*> envp;
    for (QByteArray& v : vars) {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    const QByteArray log = QFile::encodeName(logFile);
    // The log is opened with O_CLOEXEC, but the child's dup2 copies on 1 and 2 lose that flag and
    // stay open. If the open fails, the child keeps the test's own stdout and stderr.
    const int logFd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

    const pid_t pid = ::fork();
    if (pid < 0) {
        if (logFd >= 0) {
            ::close(logFd);
        }
        return false;
    }
    if (pid == 0) {
        // The child's stdin is /dev/null, so it never reads the test's input.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) {
            ::dup2(null, 0);
        }
        if (logFd >= 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
        }
        // Only the descriptor the child is meant to have survives the exec.
        for (int fd = 3; fd < 1024; ++fd) {
            // A keepFd of -1 keeps none. A log descriptor of 3 or above is closed here too, since
            // its copies on 1 and 2 remain.
            if (fd != keepFd) {
                ::close(fd);
            }
        }
        ::setpgid(0, 0); // its own group: a signal to the test does not reach it
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes its copy of the log, so the child alone holds the file.
    if (logFd >= 0) {
        ::close(logFd);
    }
    // status_ is cleared so that no status of an earlier child is reported for this one.
    pid_ = pid;
    status_ = 0;
    return true;
}

// The argv callback is given the pipe's write end so that it can put the number on the command
// line, as with Xvfb's -displayfd. Returns the first line without its newline: "99\n" gives "99".
std::optional<QByteArray>
ChildProcess::StartAndReadLine(const std::function<QStringList(int fd)>& argv,
                               const QProcessEnvironment& env, const QString& logFile,
                               std::chrono::milliseconds timeout) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return std::nullopt;
    }
    const bool started = Start(argv(pipeFds[1]), env, logFile, pipeFds[1]);
    ::close(pipeFds[1]); // the child's alone: the pipe closes when the child ends
    const QByteArray line = started ? ReadLineFromPipe(pipeFds[0], timeout) : QByteArray();
    ::close(pipeFds[0]);
    // A line cut off by the timeout, or by the child closing the pipe early, has no newline and
    // counts as failure.
    if (!line.endsWith('\n')) {
        return std::nullopt;
    }
    return line.trimmed();
}

// waitpid with WNOHANG never blocks. Once the child is reaped its status is kept, and pid_ turns
// negative, so later calls and Signal do nothing.
bool ChildProcess::Running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = status;
        pid_ = -pid_; // ended and reaped; the number is kept for the record
        return false;
    }
    // 0 means the child still runs. -1, an error, also reports not running but leaves pid_ as it
    // is.
    return r == 0;
}

void ChildProcess::Signal(int signal) const {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

// Polls Running every 5 ms within the scaled timeout. Returns the raw waitpid status, read with
// WIFEXITED and the like, or nullopt if the child still runs.
std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (WaitUntil([this] { return !Running(); }, timeout, std::chrono::milliseconds(5))) {
        return status_;
    }
    return std::nullopt;
}

// VmHWM is the peak resident memory in kB. "VmHWM:\t  5120 kB" gives 5120. Once the child is
// reaped, pid_ is negative, the file is missing and -1 comes back.
long ChildProcess::PeakMemoryKb() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid_));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Every wait in these helpers goes through this scaling, so a timeout is given as the time it
// takes a release build.
std::chrono::milliseconds ForThisBuild(std::chrono::milliseconds releaseTime) {
    return releaseTime * test::kSlowBuildFactor;
}

// Reads one byte at a time, so nothing past the newline is taken from the pipe. The 100 ms poll
// means the deadline is checked at least that often.
QByteArray ReadLineFromPipe(int fd, std::chrono::milliseconds timeout) {
    QByteArray line;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!line.endsWith('\n') && std::chrono::steady_clock::now() < end) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (::read(fd, &c, 1) != 1) {
            // End of file, when the writer has closed, or a read error ends the line as it stands.
            break;
        }
        line.append(c);
    }
    return line;
}

// The condition is tried before the first sleep and once more after the last one. A zero timeout
// therefore still checks it once.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds period) {
    const auto end = std::chrono::steady_clock::now() + ForThisBuild(timeout);
    while (true) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(period);
    }
}

// The mirror of WaitUntil: it fails at the first false, and succeeds only if the condition held at
// every check until the scaled time ran out.
bool HoldsFor(const std::function<bool()>& condition, std::chrono::milliseconds time,
              std::chrono::milliseconds period) {
    const auto end = std::chrono::steady_clock::now() + ForThisBuild(time);
    while (true) {
        if (!condition()) {
            return false;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return true;
        }
        std::this_thread::sleep_for(period);
    }
}

namespace {

const char* const kRequiredTools[] = {"Xvfb", "xdotool"};

QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

} // namespace

// Returns the missing names joined by ", ", and an empty string when every tool is found on the
// PATH.
QString Desktop::MissingTools() {
    QStringList missing;
    for (const char* tool : kRequiredTools) {
        if (Tool(tool).isEmpty()) {
            missing << QString::fromLatin1(tool);
        }
    }
    return missing.join(QStringLiteral(", "));
}

QString Desktop::MissingWindowManager() {
    return Tool("openbox").isEmpty() ? QStringLiteral("openbox (scripts/setup.sh installs it)")
                                     : QString();
}

// The window manager counts as running once the root window's _NET_SUPPORTING_WM_CHECK property
// holds a window id. It must run after Start, since Environment names the display.
bool Desktop::StartWindowManager(const QString& logFolder, QString& error) {
    windowManager_.Start({Tool("openbox"), QStringLiteral("--sm-disable")}, Environment(),
                         QDir(logFolder).filePath(QStringLiteral("openbox.log")));
    const bool running = WaitUntil(
        [this] {
            return Run(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .value_or(QString())
                .contains(QLatin1String("window id"));
        },
        std::chrono::seconds(10));
    if (!running) {
        error = QStringLiteral("openbox did not start (see openbox.log in %1)").arg(logFolder);
        return false;
    }
    // From now on a client window sits one level deeper, under its frame. This depth limits the
    // WindowsOf searches, and Focus then activates a window instead of focusing it directly.
    windowDepth_ = 2; // root, frame, window
    return true;
}

// Xvfb's clients are ended before Xvfb, which goes last.
Desktop::~Desktop() {
    windowManager_.Signal(SIGTERM);
    windowManager_.Wait(std::chrono::seconds(2));
    tray_.Signal(SIGTERM);
    tray_.Wait(std::chrono::seconds(2));
    xvfb_.Signal(SIGTERM);
    xvfb_.Wait(std::chrono::seconds(5));
}

bool Desktop::Start(const QString& logFolder, QString& error) {
    return Start(logFolder, error, DesktopOptions{});
}

bool Desktop::Start(const QString& logFolder, QString& error, const DesktopOptions& options) {
    shotFolder_ = QDir(logFolder).filePath(QStringLiteral("screenshots"));
    // Only this run's pictures are kept in the folder.
    QDir(shotFolder_).removeRecursively(); // only this run's pictures
    QDir().mkpath(shotFolder_);
    // Xvfb picks a free display itself and writes its number down the pipe. No key repeats
    // (-r): on a loaded machine the release of a key can come late, and a repeat would be a
    // second key.
    const QString screen =
        QStringLiteral("%1x%2x24").arg(options.screen.width()).arg(options.screen.height());
    const auto number = xvfb_.StartAndReadLine(
        [&screen](int fd) {
            return QStringList{Tool("Xvfb"),
                               QStringLiteral("-displayfd"),
                               QString::number(fd),
                               QStringLiteral("-screen"),
                               QStringLiteral("0"),
                               screen,
                               QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"),
                               QStringLiteral("-noreset"),
                               QStringLiteral("-r")};
        },
        QProcessEnvironment::systemEnvironment(),
        QDir(logFolder).filePath(QStringLiteral("xvfb.log")), std::chrono::seconds(20));
    // No newline-terminated display number came within 20 s.
    if (!number) {
        error = QStringLiteral("Xvfb did not start (see xvfb.log in %1)").arg(logFolder);
        return false;
    }
    // Xvfb writes only the number, so the colon is added to make a DISPLAY value such as ":99".
    display_ = QStringLiteral(":") + QString::fromLatin1(*number);

    // The check for import comes after Xvfb has started; on failure the destructor still ends
    // Xvfb.
    if (Tool("import").isEmpty()) {
        error = QStringLiteral("ImageMagick's import is missing (scripts/setup.sh installs it)");
        return false;
    }
    // Without trayAtStart there is no tray host, and TrayArea finds no panel.
    return !options.trayAtStart || StartTray(logFolder, error);
}

// True only if Xvfb was reaped within the scaled timeout.
bool Desktop::EndDisplay(std::chrono::milliseconds timeout) {
    xvfb_.Signal(SIGTERM);
    return xvfb_.Wait(timeout).has_value();
}

bool Desktop::StartTray(const QString& logFolder, QString& error) {
    // The tray host: a panel at the top right that grows with its icons.
    const QString trayer = Tool("trayer");
    if (trayer.isEmpty()) {
        error = QStringLiteral("trayer is missing (scripts/setup.sh installs it)");
        return false;
    }
    tray_.Start({trayer, QStringLiteral("--edge"), QStringLiteral("bottom"),
                 QStringLiteral("--align"), QStringLiteral("right"), QStringLiteral("--widthtype"),
                 QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24"),
                 QStringLiteral("--transparent"), QStringLiteral("false"),
                 QStringLiteral("--SetDockType"), QStringLiteral("true")},
                Environment(), QDir(logFolder).filePath(QStringLiteral("trayer.log")));
    // trayStarted_ lets TrayHostEnd tell a host that ended apart from one that was never started.
    trayStarted_ = WaitUntil([this] { return TrayArea().has_value(); }, std::chrono::seconds(10));
    if (!trayStarted_) {
        error = QStringLiteral("the tray host did not start (see trayer.log in %1)").arg(logFolder);
        return false;
    }
    return true;
}

// Empty while the host runs, or if it never started. Otherwise it says how the host ended, from
// the status that Running kept.
QString Desktop::TrayHostEnd() {
    if (!trayStarted_ || tray_.Running()) {
        return {};
    }
    const int status = tray_.Status();
    return WIFSIGNALED(status)
               ? QStringLiteral("the tray host was killed by signal %1").arg(WTERMSIG(status))
               : QStringLiteral("the tray host ended with exit code %1").arg(WEXITSTATUS(status));
}

// Every helper tool and every started child gets this environment, so they all reach this Xvfb
// display.
QProcessEnvironment Desktop::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

namespace {

// Output comes only from a normal exit with code 0. On a timeout the process is killed and given 1
// s to finish. Standard error is never read.
std::optional<QByteArray> RunBytes(const QProcessEnvironment& env, const QString& program,
                                   const QStringList& arguments, int timeoutMs) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

} // namespace

std::optional<QString> Desktop::Run(const QString& program, const QStringList& arguments,
                                    int timeoutMs) const {
    const auto out = RunBytes(Environment(), program, arguments, timeoutMs);
    if (!out) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(*out);
}

// The search depth keeps to top-level windows: 1 level without a window manager, 2 with its
// frames. --onlyvisible leaves unmapped windows out. Two tools are run for each window found.
QList<XWindow> Desktop::WindowsOf(pid_t pid) const {
    QList<XWindow> windows;
    const auto ids =
        Run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--maxdepth"), QString::number(windowDepth_),
             QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    if (!ids) {
        return windows;
    }
    for (const QString& id : ids->split('\n', Qt::SkipEmptyParts)) {
        XWindow w;
        w.id = id.trimmed();
        w.name = Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), w.id})
                     .value_or(QString())
                     .trimmed();
        // Where the window really is: xdotool misplaces a window inside a frame by the title.
        const auto info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), w.id});
        if (!info) {
            continue; // gone meanwhile
        }
        w.geometry = test::AreaFromXwininfo(*info);
        // Override-redirect windows, such as menus and tool tips, are placed by the toolkit and
        // never framed, and MenusOf picks them by this.
        w.overrideRedirect = info->contains(QLatin1String("Override Redirect State: yes"));
        windows.push_back(w);
    }
    return windows;
}

// Returns the first match in the order xdotool lists the windows.
std::optional<XWindow> Desktop::WindowOf(pid_t pid,
                                         const std::function<bool(const XWindow&)>& match) const {
    for (const XWindow& w : WindowsOf(pid)) {
        if (match(w)) {
            return w;
        }
    }
    return std::nullopt;
}

std::optional<XWindow> Desktop::WindowNamed(pid_t pid, const QString& name) const {
    return WindowOf(pid, [&name](const XWindow& w) { return w.name == name; });
}

QList<XWindow> Desktop::MenusOf(pid_t pid) const {
    // A menu is a window the window manager never handles (override-redirect) that is not a
    // tool tip; the toolkit gives a menu of the menu bar its type, a menu it runs itself none.
    // The tray icon bypasses the window manager too, by a type of its own; on its way into the
    // host's panel it can be a top-level window for a moment.
    QList<XWindow> menus;
    for (const XWindow& w : WindowsOf(pid)) {
        if (!w.overrideRedirect) {
            continue;
        }
        const QString type = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), w.id,
                                                           QStringLiteral("_NET_WM_WINDOW_TYPE")})
                                 .value_or(QString());
        // A type property that is unset or cannot be read leaves an empty string, and the window
        // counts as a menu.
        if (!type.contains(QLatin1String("_NET_WM_WINDOW_TYPE_TOOLTIP")) &&
            !type.contains(QLatin1String("_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"))) {
            menus.push_back(w);
        }
    }
    return menus;
}

// openBefore holds the ids from MenusOf taken before the action, so a menu open already is never
// mistaken for the new one.
std::optional<XWindow> Desktop::WaitForMenu(pid_t pid, const QStringList& openBefore,
                                            std::chrono::milliseconds timeout) const {
    std::optional<XWindow> found;
    WaitUntil(
        [&] {
            for (const XWindow& menu : MenusOf(pid)) {
                if (!openBefore.contains(menu.id)) {
                    found = menu;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

bool Desktop::WaitForMenusGone(pid_t pid, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return MenusOf(pid).isEmpty(); }, timeout);
}

// trayer's window has the class name panel. The anchors make the match exact, and the first hit is
// taken.
std::optional<QRect> Desktop::TrayArea() const {
    const auto ids =
        Run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("^panel$")});
    if (!ids || ids->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return WindowArea(ids->split('\n', Qt::SkipEmptyParts).value(0).trimmed());
}

// The icon is the window of pid with a non-empty area that lies wholly inside the panel. The
// search has no depth limit because the icon is nested in the panel. The name is left empty.
std::optional<XWindow> Desktop::TrayIconOf(pid_t pid) const {
    const auto tray = TrayArea();
    if (!tray) {
        return std::nullopt;
    }
    // Inside the host's panel, so deeper than the top-level windows.
    const auto ids =
        Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(pid)});
    for (const QString& id : ids.value_or(QString()).split('\n', Qt::SkipEmptyParts)) {
        const auto area = WindowArea(id.trimmed());
        if (area && !area->isEmpty() && tray->contains(*area)) {
            return XWindow{id.trimmed(), QString(), *area};
        }
    }
    return std::nullopt;
}

std::optional<QRect> Desktop::WindowArea(const QString& id) const {
    const auto info = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    if (!info) {
        return std::nullopt;
    }
    return test::AreaFromXwininfo(*info);
}

namespace {

// The numbers of a property as xprop prints it: "NAME(CARDINAL) = 1, 2, 3".
QList<int> Cardinals(const QString& xprop) {
    QList<int> numbers;
    if (!xprop.contains('=')) {
        return numbers;
    }
    for (const QString& n : xprop.section('=', 1).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = n.trimmed().toInt(&ok);
        if (!ok) {
            return {};
        }
        numbers << value;
    }
    return numbers;
}

} // namespace

// A client at (100,100) of size 200x150 with extents 1, 1, 24, 4 gives a frame at (99,76) of size
// 202x178.
std::optional<QRect> Desktop::FrameArea(const QString& id) const {
    const auto client = WindowArea(id);
    const QList<int> extents =
        Cardinals(Run(QStringLiteral("xprop"),
                      {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})
                      .value_or(QString()));
    if (!client || extents.size() != 4) {
        return std::nullopt;
    }
    // left, right, top, bottom
    return client->adjusted(-extents[0], -extents[2], extents[1], extents[3]);
}

// _NET_WORKAREA lists x, y, width and height for each desktop in turn, so fewer than four numbers
// means no area.
std::optional<QRect> Desktop::WorkArea() const {
    const QList<int> area = Cardinals(
        Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")})
            .value_or(QString()));
    if (area.size() < 4) {
        return std::nullopt;
    }
    return QRect(area[0], area[1], area[2], area[3]); // the first desktop's
}

// The move is requested and not checked; the window manager may place the window elsewhere.
void Desktop::MoveWindow(const QString& id, QPoint to) const {
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("windowmove"), id, QString::number(to.x()), QString::number(to.y())});
}

void Desktop::Click(QPoint at, int button) const {
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
         QStringLiteral("click"), QString::number(button)});
}

// The pointer moves in 8 steps, so the toolkit sees a drag and not a jump. The last step, with i
// equal to kSteps, lands exactly on the end point.
void Desktop::Drag(QPoint from, QPoint to) const {
    // No --sync anywhere: it waits for a motion, and a pointer already in place never moves.
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
         QStringLiteral("mousedown"), QStringLiteral("1")});
    constexpr int kSteps = 8;
    for (int i = 1; i <= kSteps; ++i) {
        const QPoint p = from + (to - from) * i / kSteps;
        Run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }
    Run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
}

// Gives the id in the form xdotool search prints it, so it compares directly with an XWindow's id.
QString Desktop::FocusedWindow() const {
    return Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")})
        .value_or(QString())
        .trimmed();
}

bool Desktop::Focus(const XWindow& window) const {
    // A window manager gives the focus to the window it activates; without one it is set
    // directly. No --sync: it would wait for ever on a window that has the focus already. The
    // request is made again now and then: one made while the window was not yet mapped is
    // refused.
    const QString request =
        windowDepth_ > 1 ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus");
    // The deadline starts now, so the first pass sends the request at once.
    auto next = std::chrono::steady_clock::now();
    return WaitUntil(
        [&] {
            if (FocusedWindow() == window.id) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= next) {
                Run(QStringLiteral("xdotool"), {request, window.id});
                // The request is repeated every 500 ms until the focus arrives or the scaled 10 s
                // run out.
                next = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            }
            return FocusedWindow() == window.id;
        },
        std::chrono::seconds(10));
}

// No key is sent unless the window got the focus, so keys never go to another window.
bool Desktop::KeyTo(const XWindow& window, const QString& keys) const {
    if (!Focus(window)) {
        return false;
    }
    Key(keys);
    return true;
}

bool Desktop::TypeTo(const XWindow& window, const QString& text) const {
    if (!Focus(window)) {
        return false;
    }
    Type(text);
    return true;
}

// The keys are xdotool key names separated by spaces, such as "ctrl+s Return", sent 40 ms apart;
// an empty string sends nothing.
void Desktop::Key(const QString& keys) const {
    QStringList args = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    args += keys.split(' ', Qt::SkipEmptyParts);
    Run(QStringLiteral("xdotool"), args);
}

// The whole text goes as one argument and is typed character by character, 40 ms apart.
void Desktop::Type(const QString& text) const {
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
}

QImage Desktop::Screenshot() const {
    const auto png = RunBytes(
        Environment(), QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")}, 20000);
    if (!png) {
        return {};
    }
    // RGB32 gives every shot the same format, whatever import wrote, for pixel comparisons.
    return QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// Crops the full screen to the window's geometry in screen coordinates and saves it as name.png.
// The picture is returned even if saving fails, and a failed screenshot gives a null image.
QImage Desktop::Shot(const XWindow& window, const QString& name) const {
    const QImage screen = Screenshot();
    if (screen.isNull()) {
        return {};
    }
    const QImage picture = screen.copy(window.geometry);
    picture.save(QDir(shotFolder_).filePath(name + QStringLiteral(".png")));
    return picture;
}

} // namespace veltora::e2e
