#pragma once

#include <QString>

namespace veltora {

// One copy per user: an exclusive flock on a file named by the identifier in the user's runtime
// folder, held for the life of the object. The kernel drops it even after a crash.
class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False only when another process holds the lock. A lock file that cannot be made or
    // locked tells nothing about other copies: the caller goes on, without the lock held.
    bool Acquire(const QString& identifier);
    bool Held() const { return fd_ >= 0; }

    // The lock file used for an identifier: $XDG_RUNTIME_DIR, else the temporary folder with
    // the user id in the name.
    static QString LockPath(const QString& identifier);

private:
    int fd_ = -1;
};

} // namespace veltora
