#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace veltora {

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

QString SingleInstanceLock::LockPath(const QString& identifier) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime)).isDir()) {
        return QDir(QString::fromLocal8Bit(runtime)).filePath(identifier + QStringLiteral(".lock"));
    }
    return QDir(QDir::tempPath())
        .filePath(identifier + QStringLiteral("-") + QString::number(::getuid()) +
                  QStringLiteral(".lock"));
}

bool SingleInstanceLock::Acquire(const QString& identifier) {
    if (fd_ >= 0) {
        return true;
    }
    const QByteArray path = QFile::encodeName(LockPath(identifier));
    // O_NOFOLLOW: a link planted in a shared temporary folder must not redirect the open.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return true; // no lock can be made here: that is no sign of another copy
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool otherCopy = errno == EWOULDBLOCK;
        ::close(fd);
        return !otherCopy;
    }
    fd_ = fd;
    return true;
}

} // namespace veltora
