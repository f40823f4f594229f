#include "PrivateBus.h"

#include <QDir>
#include <QStandardPaths>

#include <chrono>
#include <csignal>
#include <unistd.h>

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
    daemon_.Signal(SIGTERM);
    daemon_.Wait(std::chrono::seconds(2));
}

bool PrivateBus::Start(const QString& logFolder, QString& error) {
    // The daemon writes its address down the pipe once it listens.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        error = QStringLiteral("no pipe for dbus-daemon");
        return false;
    }
    const bool started = daemon_.Start(
        {Daemon(), QStringLiteral("--session"), QStringLiteral("--nofork"),
         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=%1").arg(pipeFds[1])},
        QProcessEnvironment::systemEnvironment(),
        QDir(logFolder).filePath(QStringLiteral("dbus-daemon.log")), pipeFds[1]);
    ::close(pipeFds[1]);
    const QByteArray line =
        started ? ReadLineFromPipe(pipeFds[0], std::chrono::seconds(20)) : QByteArray();
    ::close(pipeFds[0]);
    if (!line.endsWith('\n')) {
        error =
            QStringLiteral("dbus-daemon did not start (see dbus-daemon.log in %1)").arg(logFolder);
        return false;
    }
    address_ = QString::fromLocal8Bit(line.trimmed());
    return true;
}

} // namespace veltora::e2e
