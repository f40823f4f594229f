#pragma once

#include "support/RunAs.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace veltora::test {

inline void WriteBytes(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

inline QByteArray ReadBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes every write beyond the given size fail (as a full disk does) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

// Points the user's state folder (where a file written in place keeps the copy of its old
// content when its own folder takes no new file) at a folder of the test's own while it lives.
class ScopedStateFolder {
public:
    ScopedStateFolder()
        : had_(qEnvironmentVariableIsSet("XDG_STATE_HOME"))
        , saved_(qgetenv("XDG_STATE_HOME")) {
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir_.path()));
    }
    ~ScopedStateFolder() {
        if (had_) {
            qputenv("XDG_STATE_HOME", saved_);
        } else {
            qunsetenv("XDG_STATE_HOME");
        }
    }
    ScopedStateFolder(const ScopedStateFolder&) = delete;
    ScopedStateFolder& operator=(const ScopedStateFolder&) = delete;

    QString Path() const { return dir_.path(); }
    // Every file below it.
    QStringList Files() const {
        QStringList files;
        QDirIterator it(dir_.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
        }
        return files;
    }

private:
    QTemporaryDir dir_;
    bool had_;
    QByteArray saved_;
};

// Runs the work in a child process (its files are this test's) and gives its wait status; -1
// when it could not be run.
inline int InChild(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(work());
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child ? status : -1;
}

// Runs the work as the user (in the given groups) in a child process, so that this process
// stays root, and gives its wait status; the work's own exit code 3 when the user could not be
// taken on.
inline int AsUser(uid_t user, const std::vector<gid_t>& groups, const std::function<int()>& work) {
    return InChild([&] { return BecomeUser(user, user, groups) ? work() : 3; });
}

// A file system mounted over a folder, in a mount namespace private to this test process (each
// test runs in a process of its own), for the life of the object: a new one of the type with its
// options (a small tmpfs to fill up, a ramfs that keeps no extended attribute), or, where the
// type is null, the folder itself again, read-only. Mounting needs root: Why() tells what was
// missing where nothing was mounted.
class PrivateMount {
public:
    PrivateMount(const QString& folder, const char* type, const char* options)
        : folder_(QFile::encodeName(folder)) {
        if (::geteuid() != 0) {
            why_ = "mounting needs root";
        } else if (::unshare(CLONE_NEWNS) != 0) {
            why_ = std::string("no private mount namespace: ") + std::strerror(errno);
        } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why_ = std::string("the mounts cannot be made private: ") + std::strerror(errno);
        } else if (type != nullptr ? ::mount(type, folder_.constData(), type, MS_NOSUID | MS_NODEV,
                                             options) != 0
                                   : ::mount(folder_.constData(), folder_.constData(), nullptr,
                                             MS_BIND, nullptr) != 0) {
            why_ = std::string("no ") + (type != nullptr ? type : "bind mount") + ": " +
                   std::strerror(errno);
        } else {
            mounted_ = true;
            if (type == nullptr && ::mount(nullptr, folder_.constData(), nullptr,
                                           MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                why_ = std::string("no read-only mount: ") + std::strerror(errno);
            }
        }
    }
    ~PrivateMount() {
        if (mounted_) {
            ::umount2(folder_.constData(), MNT_DETACH);
        }
    }
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

    bool Mounted() const { return mounted_ && why_.empty(); }
    const std::string& Why() const { return why_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace veltora::test
