/*
 * Runs a headless weston compositor for one journey and puts the program on it. Start launches
 * weston with a 1280 x 1024 headless screen and its socket in the private runtime folder, and
 * waits for that socket to appear. PutOn then sets the Tuner's environment for its next Start so
 * that the program connects to that socket and traces its Wayland calls into its log. WindowShown
 * reads that trace, and End stops the compositor.
 */
#include "Weston.h"

#include "Tuner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <csignal>

namespace veltora::e2e {

namespace {

// A bare socket name: weston makes it under XDG_RUNTIME_DIR, which Start points at runtime_, so
// Socket() gives its full path.
const QString kSocket = QStringLiteral("veltora-wayland-0");

// An unreadable or missing log gives an empty array, so WindowShown returns false.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString Weston::Unavailable() {
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()) {
        return QStringLiteral("weston is missing (scripts/setup.sh installs it)");
    }
    const QString plugin = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath))
                               .filePath(QStringLiteral("platforms/libqwayland-generic.so"));
    if (!QFileInfo::exists(plugin)) {
        return QStringLiteral("Qt's Wayland platform is missing (qt6-wayland; scripts/setup.sh "
                              "installs it)");
    }
    return {};
}

QString Weston::Socket() const {
    return runtime_.filePath(kSocket);
}

bool Weston::Start(const QString& logFolder, QString& error) {
    if (!runtime_.isValid()) {
        error = QStringLiteral("no folder for the compositor's socket");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    // The compositor inherits no display of the calling session.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("DISPLAY"));
    const QString log = QDir(logFolder).filePath(QStringLiteral("weston.log"));
    const bool started =
        weston_.Start({QStandardPaths::findExecutable(QStringLiteral("weston")),
                       QStringLiteral("--backend=headless-backend.so"),
                       QStringLiteral("--use-pixman"), QStringLiteral("--no-config"),
                       QStringLiteral("--socket=") + kSocket, QStringLiteral("--width=1280"),
                       QStringLiteral("--height=1024"), QStringLiteral("--idle-time=0")},
                      env, log);
    // Either event ends the wait of up to 10 s; the last Running() check tells a socket that
    // appeared from a weston that exited.
    if (!started ||
        !WaitUntil([&] { return QFileInfo::exists(Socket()) || !Running(); },
                   std::chrono::seconds(10)) ||
        !Running()) {
        error = QStringLiteral("weston did not start; see ") + log;
        return false;
    }
    return true;
}

void Weston::PutOn(Tuner& tuner) const {
    tuner.SetEnvironment(QStringLiteral("WAYLAND_DISPLAY"), Socket());
    tuner.SetEnvironment(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    tuner.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    // The client-side protocol trace is what WindowShown searches for.
    tuner.SetEnvironment(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
}

bool Weston::WindowShown(const QString& programLog) {
    const QByteArray text = ReadAll(programLog);
    // Only an attach after the first ack_configure counts, so a buffer attached before it does
    // not.
    const qsizetype configured = text.indexOf("ack_configure(");
    return configured >= 0 && text.indexOf(".attach(wl_buffer@", configured) >= 0;
}

// Returns false if weston is still running after the timeout; it is not killed.
bool Weston::End(std::chrono::milliseconds timeout) {
    weston_.Signal(SIGTERM);
    return weston_.Wait(timeout).has_value();
}

} // namespace veltora::e2e
