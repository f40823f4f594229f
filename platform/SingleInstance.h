#pragma once

#include <QString>

namespace veltora {

// Where one user's instance lock lies. It follows from the user alone, never from the start's
// environment: a start from the desktop and one through su, sudo -u or ssh find the same lock.
struct tInstancePlaces {
    // The user's runtime folder, /run/user/<uid>; used while it is a folder of the user's own
    // that nobody else may enter (it exists only while the user has a login session).
    QString runtimeFolder;
    // The user's cache folder in the home folder of the system's user list: <home>/.cache.
    QString cacheFolder;
};

// One copy per user: exclusive flocks, held for the life of the object, on a file named by the
// identifier in the user's runtime folder and on one in a folder of the user's own in the cache
// folder. Both are taken where both can be: the runtime folder comes and goes with the login
// sessions, so a start without a session (sudo -u) and a later one from the desktop still share
// the second. The kernel drops the locks even after a crash.
//
// Only a regular file of this user that no one else may open counts as a lock: a link, a folder
// or another user's file in its place is nobody's instance, and a folder that others may enter
// or write is not used. A lock file from an earlier run is locked through a descriptor opened
// for reading where it cannot be opened for writing (a home on a read-only file system).
class SingleInstanceLock {
public:
    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False only when another copy of this user holds one of the locks. A lock file that cannot
    // be made anywhere tells nothing about other copies: the caller goes on, without a lock held
    // (Held() false), and should say that a second copy is not kept out.
    bool Acquire(const QString& identifier);
    bool Acquire(const QString& identifier, const tInstancePlaces& places);
    bool Held() const { return runtimeFd_ >= 0 || ownFd_ >= 0; }

    // This user's places (the effective user id's, from the system's user list). Only where
    // VELTORA_INSTANCE_DIR names a folder (of the user's own, private) is the lock there alone:
    // the end-to-end tests run several tuners side by side.
    static constexpr const char* kInstanceFolderVariable = "VELTORA_INSTANCE_DIR";
    static tInstancePlaces UserPlaces();
    // The lock file in the runtime folder: <identifier>.lock.
    static QString LockPath(const QString& identifier);
    static QString LockPath(const QString& identifier, const tInstancePlaces& places);
    // The lock file in the cache folder: a 0700 folder named by the identifier, the machine's
    // name in the file's (a home folder may be shared by several machines).
    static QString OwnLockPath(const QString& identifier);
    static QString OwnLockPath(const QString& identifier, const tInstancePlaces& places);

private:
    void Release();

    int runtimeFd_ = -1;
    int ownFd_ = -1;
};

} // namespace veltora
