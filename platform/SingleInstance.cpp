#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora {

namespace {

enum class LockAnswer { Taken, OtherCopy, NotOurs };

// A regular file of this user's that nobody else may open (and so hold a lock on).
bool OwnPrivateFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// Opens or makes the lock file `name` in the folder `dirFd` without following a link (a link
// planted in a shared folder must not redirect the open) and locks it when it is this user's.
LockAnswer TryLock(int dirFd, const QByteArray& name, int* lockFd) {
    const int fd = ::openat(dirFd, name.constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return LockAnswer::NotOurs; // a link, a folder, a file this user may not open
    }
    if (!OwnPrivateFile(fd)) {
        ::close(fd);
        return LockAnswer::NotOurs;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool otherCopy = errno == EWOULDBLOCK;
        ::close(fd);
        return otherCopy ? LockAnswer::OtherCopy : LockAnswer::NotOurs;
    }
    *lockFd = fd;
    return LockAnswer::Taken;
}

// The folder, made 0700 when missing; -1 unless it is this user's and no one else may write
// into it.
int OpenOwnFolder(const QString& folder) {
    const QByteArray parent = QFile::encodeName(QFileInfo(folder).path());
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(parent.constData(), 0700); // the cache folder, one level; an existing one stays
    ::mkdir(path.constData(), 0700);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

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

QString SingleInstanceLock::OwnLockPath(const QString& identifier) {
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty() || host.contains('/')) {
        host = QStringLiteral("localhost");
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(identifier + QStringLiteral("/") + host + QStringLiteral(".lock"));
}

bool SingleInstanceLock::Acquire(const QString& identifier) {
    if (fd_ >= 0) {
        return true;
    }
    switch (TryLock(AT_FDCWD, QFile::encodeName(LockPath(identifier)), &fd_)) {
    case LockAnswer::Taken:
        return true;
    case LockAnswer::OtherCopy:
        return false;
    case LockAnswer::NotOurs:
        break;
    }
    const QFileInfo own(OwnLockPath(identifier));
    const int folder = OpenOwnFolder(own.path());
    if (folder < 0) {
        return true; // no lock can be made: that is no sign of another copy
    }
    const LockAnswer answer = TryLock(folder, QFile::encodeName(own.fileName()), &fd_);
    ::close(folder);
    return answer != LockAnswer::OtherCopy;
}

} // namespace veltora
