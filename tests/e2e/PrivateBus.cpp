/*
 * Runs a dbus-daemon of the test's own as a child process. Missing checks that the executable can
 * be found on PATH, Start launches it and keeps the address it prints, and the destructor ends it.
 */
#include "PrivateBus.h"

#include <QDir>
#include <QStandardPaths>

#include <chrono>
#include <csignal>

namespace veltora::e2e {

namespace {

QString Daemon() {
    return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
}

} // namespace

QString PrivateBus::Missing() {
    return Daemon().isEmpty() ? QStringLiteral("dbus-daemon (scripts/setup.sh installs it)")
                              : QString();
}

PrivateBus::~PrivateBus() {
    // The daemon gets SIGTERM and then up to 2 s to go.
    daemon_.Signal(SIGTERM);
    daemon_.Wait(std::chrono::seconds(2));
}

bool PrivateBus::Start(const QString& logFolder, QString& error) {
    // The daemon writes its address down the pipe once it listens.
    const auto line = daemon_.StartAndReadLine(
        [](int fd) {
            // --nofork keeps the daemon itself as the child that daemon_ watches, and
            // --print-address writes the address to the descriptor the callback is handed.
            return QStringList{Daemon(), QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--nopidfile"),
                               QStringLiteral("--print-address=%1").arg(fd)};
        },
        QProcessEnvironment::systemEnvironment(),
        QDir(logFolder).filePath(QStringLiteral("dbus-daemon.log")), std::chrono::seconds(20));
    if (!line) {
        error =
            QStringLiteral("dbus-daemon did not start (see dbus-daemon.log in %1)").arg(logFolder);
        return false;
    }
    address_ = QString::fromLocal8Bit(*line);
    return true;
}

} // namespace veltora::e2e
