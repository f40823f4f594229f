#include "platform/SerialLock.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora {

namespace {

const QString kDefaultLockFolder = QStringLiteral("/var/lock");
constexpr qsizetype kMaxLockBytes = 128; // far more than any lock file's first line

QString& LockFolderOverride() {
    static QString folder;
    return folder;
}

enum class Holder { None, Pid, Dangling, Unknown };

// Who the lock file names: None when there is no lock file, Dangling for a symbolic link to
// nothing in its place (it names no pid), Unknown when it cannot be read.
Holder ReadHolder(const QByteArray& path, qint64& pid) {
    pid = 0;
    // Not blocking: a pipe in the lock's place must not stop the open.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        if ((error == ENOENT || error == ELOOP) && ::lstat(path.constData(), &link) == 0 &&
            S_ISLNK(link.st_mode)) {
            return Holder::Dangling;
        }
        return error == ENOENT ? Holder::None : Holder::Unknown;
    }
    QByteArray content(kMaxLockBytes, '\0');
    ssize_t n = -1;
    do {
        n = ::read(fd, content.data(), static_cast<size_t>(content.size()));
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0) {
        return Holder::Unknown;
    }
    content.truncate(n);
    pid = SerialLockPid(content);
    return Holder::Pid;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The ASCII forms: blanks, the digits, then the end, a line end or a blank; end is where the
// digits stop. False when the content has no such form; pid is then 0, as it is for a number
// beyond the range of a pid.
bool ReadTextPid(const QByteArray& content, qint64& pid, qsizetype& end) {
    pid = 0;
    qsizetype i = 0;
    while (i < content.size() && IsBlank(content.at(i))) {
        ++i;
    }
    const qsizetype digits = i;
    bool beyond = false;
    for (; i < content.size() && content.at(i) >= '0' && content.at(i) <= '9'; ++i) {
        if (!beyond) {
            pid = pid * 10 + (content.at(i) - '0');
            beyond = pid > std::numeric_limits<pid_t>::max();
        }
    }
    end = i;
    const bool ended = i == content.size() || IsLineEnd(content.at(i)) || IsBlank(content.at(i));
    if (i == digits || !ended) {
        pid = 0;
        return false;
    }
    if (beyond) {
        pid = 0;
    }
    return true;
}

// Nothing but blanks and line ends from `from` on.
bool OnlyBlanksFrom(const QByteArray& content, qsizetype from) {
    for (qsizetype i = from; i < content.size(); ++i) {
        if (!IsBlank(content.at(i)) && !IsLineEnd(content.at(i))) {
            return false;
        }
    }
    return true;
}

// A process that exists, ours or another user's; a zombie counts until it is reaped.
bool Running(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QByteArray LockPath(const QString& device) {
    return QFile::encodeName(SerialLockFile(device));
}

} // namespace

QString SerialLockFolder() {
    return LockFolderOverride().isEmpty() ? kDefaultLockFolder : LockFolderOverride();
}

void SetSerialLockFolderForTesting(const QString& folder) {
    LockFolderOverride() = folder;
}

QString SerialDevicePath(const QString& device) {
    const QString real = QFileInfo(device).canonicalFilePath();
    return real.isEmpty() ? device : real;
}

// Named after the device itself, as the serial port's own open of that device names it, so
// that a link (/dev/serial/by-id/...) and the device it leads to mean one lock.
QString SerialLockFile(const QString& device) {
    const QString path = SerialDevicePath(device);
    QString name = path.startsWith(QStringLiteral("/dev/")) ? path.mid(5) : path;
    name.replace(QChar('/'), QChar('_'));
    return SerialLockFolder() + QStringLiteral("/LCK..") + name;
}

qint64 SerialLockPid(const QByteArray& content) {
    // Four bytes are the binary form, one int, unless they are text to their end: a pid stays
    // below 2^22, so its last byte is 0, but its first two may read as a digit and a blank
    // (2352 is 30 09 00 00).
    const bool fourBytes = content.size() == static_cast<qsizetype>(sizeof(std::int32_t));
    qint64 pid = 0;
    qsizetype end = 0;
    if (ReadTextPid(content, pid, end) && (!fourBytes || OnlyBlanksFrom(content, end))) {
        return pid;
    }
    if (fourBytes) {
        std::int32_t binary = 0;
        std::memcpy(&binary, content.constData(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    return 0;
}

QString ProgramOfProcess(qint64 pid) {
    if (pid <= 0) {
        return {};
    }
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLocal8Bit(comm.readLine(kMaxLockBytes)).trimmed();
}

bool SerialPortLock::Free(const QString& device, qint64* holderPid) {
    const QByteArray path = LockPath(device);
    qint64 pid = 0;
    if (holderPid != nullptr) {
        *holderPid = 0;
    }
    switch (ReadHolder(path, pid)) {
    case Holder::None:
        return true;
    case Holder::Unknown:
        return false; // a lock this user may not read is another program's
    case Holder::Pid:
    case Holder::Dangling:
        break;
    }
    if (Running(pid)) {
        if (holderPid != nullptr) {
            *holderPid = pid;
        }
        return false;
    }
    ::unlink(path.constData()); // stale
    return true;
}

bool SerialPortLock::Hold(const QString& device) {
    Release();
    const QByteArray path = LockPath(device);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // The form of HDB UUCP: ten characters and a line end.
            const QByteArray text =
                QByteArray::number(static_cast<qint64>(::getpid())).rightJustified(10, ' ') + '\n';
            const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) ==
                                 static_cast<ssize_t>(text.size());
            ::close(fd);
            if (!written) {
                ::unlink(path.constData());
                return true; // a full disk: held without a lock
            }
            written_ = path;
            return true;
        }
        if (errno != EEXIST) {
            return true;
        }
        qint64 pid = 0;
        const Holder holder = ReadHolder(path, pid);
        if (holder == Holder::Pid && pid == ::getpid()) {
            return true; // the port's own open wrote it, and removes it at the close
        }
        // A lock without a pid yet may be another program's, still being written.
        if (holder != Holder::Dangling && (Running(pid) || pid == 0)) {
            return false;
        }
        ::unlink(path.constData());
    }
    return false;
}

void SerialPortLock::Release() {
    if (written_.isEmpty()) {
        return;
    }
    qint64 pid = 0;
    if (ReadHolder(written_, pid) == Holder::Pid && pid == ::getpid()) {
        ::unlink(written_.constData());
    }
    written_.clear();
}

} // namespace veltora
