#pragma once

#include <QString>

namespace veltora {

// One copy per user: an exclusive flock on a file named by the identifier in the user's runtime
// folder, held for the life of the object. The kernel drops it even after a crash.
//
// Only a regular file of this user that no one else may open counts as the lock: a link, a
// folder or another user's file in its place (the temporary folder is shared with everybody)
// is nobody's instance, and the lock then lives in a folder of the user's own that no other
// user can take (OwnLockPath).
class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False only when another copy of this user holds the lock. A lock file that cannot be made
    // anywhere tells nothing about other copies: the caller goes on, without the lock held.
    bool Acquire(const QString& identifier);
    bool Held() const { return fd_ >= 0; }

    // The lock file used for an identifier: $XDG_RUNTIME_DIR, else the temporary folder with
    // the user id in the name (always /tmp for a program with a file capability: the C library
    // drops TMPDIR then).
    static QString LockPath(const QString& identifier);
    // The place of the lock when something else is in the way of LockPath: a 0700 folder
    // named by the identifier in the user's cache folder, the machine's name in the file's
    // (a home folder may be shared by several machines).
    static QString OwnLockPath(const QString& identifier);

private:
    int fd_ = -1;
};

} // namespace veltora
