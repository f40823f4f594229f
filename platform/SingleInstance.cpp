#include "platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
// must not redirect the open) and locks it when it is this user's.
LockAnswer TryLock(int dirFd, const QByteArray& name, int* lockFd) {
    int fd = ::openat(dirFd, name.constData(),
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // A file system mounted read-only (a home on one) refuses even an existing file for writing;
    // flock needs no more than reading.
    if (fd < 0 && (errno == EROFS || errno == EACCES)) {
        fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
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

// The folder itself, not a link; -1 unless it is this user's and its mode has none of `foreign`.
int OpenFolderOfTheUser(const QString& folder, mode_t foreign) {
    if (folder.isEmpty()) {
        return -1;
    }
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & foreign) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder, made 0700 when missing, with its parent (the cache folder, one level); -1 unless
// it is this user's and no one else may write into it.
int OpenOwnFolder(const QString& folder) {
    ::mkdir(QFile::encodeName(QFileInfo(folder).path()).constData(), 0700); // an existing one stays
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return OpenFolderOfTheUser(folder, 022);
}

// TryLock in an open folder, which it closes; no folder (-1) holds no lock.
LockAnswer LockIn(int folder, const QString& name, int* lockFd) {
    if (folder < 0) {
        return LockAnswer::NotOurs;
    }
    const LockAnswer answer = TryLock(folder, QFile::encodeName(name), lockFd);
    ::close(folder);
    return answer;
}

QString HomeOf(uid_t uid) {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    return QFile::decodeName(found->pw_dir);
}

} // namespace

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

void SingleInstanceLock::Release() {
    for (int* fd : {&runtimeFd_, &ownFd_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

tInstancePlaces SingleInstanceLock::UserPlaces() {
    // Tuners that tests run side by side under one user each get a folder of their own.
    const QString own = qEnvironmentVariable(kInstanceFolderVariable);
    if (!own.isEmpty()) {
        return {.runtimeFolder = own, .cacheFolder = {}};
    }
    const uid_t uid = ::geteuid();
    const QString home = HomeOf(uid);
    return {.runtimeFolder = QStringLiteral("/run/user/%1").arg(uid),
            .cacheFolder =
                home.isEmpty() ? QString() : QDir(home).filePath(QStringLiteral(".cache"))};
}

QString SingleInstanceLock::LockPath(const QString& identifier) {
    return LockPath(identifier, UserPlaces());
}

QString SingleInstanceLock::LockPath(const QString& identifier, const tInstancePlaces& places) {
    return QDir(places.runtimeFolder).filePath(identifier + QStringLiteral(".lock"));
}

QString SingleInstanceLock::OwnLockPath(const QString& identifier) {
    return OwnLockPath(identifier, UserPlaces());
}

QString SingleInstanceLock::OwnLockPath(const QString& identifier, const tInstancePlaces& places) {
    QString host = QSysInfo::machineHostName();
    if (host.isEmpty() || host.contains('/')) {
        host = QStringLiteral("localhost");
    }
    return QDir(places.cacheFolder)
        .filePath(identifier + QStringLiteral("/") + host + QStringLiteral(".lock"));
}

bool SingleInstanceLock::Acquire(const QString& identifier) {
    return Acquire(identifier, UserPlaces());
}

bool SingleInstanceLock::Acquire(const QString& identifier, const tInstancePlaces& places) {
    if (Held()) {
        return true;
    }
    // Nobody else may even enter the runtime folder: the system makes it 0700.
    const LockAnswer runtime =
        LockIn(OpenFolderOfTheUser(places.runtimeFolder, 077),
               QFileInfo(LockPath(identifier, places)).fileName(), &runtimeFd_);
    if (runtime == LockAnswer::OtherCopy) {
        return false;
    }
    if (places.cacheFolder.isEmpty()) {
        return true;
    }
    const QFileInfo own(OwnLockPath(identifier, places));
    if (LockIn(OpenOwnFolder(own.path()), own.fileName(), &ownFd_) == LockAnswer::OtherCopy) {
        Release();
        return false;
    }
    return true;
}

} // namespace veltora
