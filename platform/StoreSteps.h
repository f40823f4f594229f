#pragma once

// The steps that every write of the user's files is made of, shared by the writer (FileStore)
// and the copy of the old content it keeps while it writes a file in place (SaveJournal).

#include "platform/FileStore.h"
#include "platform/ProgramFolderAccess.h"

#include <QByteArray>
#include <functional>
#include <sys/types.h>
#include <unistd.h>

namespace veltora::store {

// The step failed, or a test makes it fail; errno then tells why, as the system would.
bool Failed(bool ok, StoreStep step);

// True when a test makes the step fail (errno EIO), whatever the system did.
bool FaultAt(StoreStep step);

// While it lives, no test makes a step fail: what must be done whatever went wrong before.
class FaultsOff {
public:
    FaultsOff();
    ~FaultsOff();
    FaultsOff(const FaultsOff&) = delete;
    FaultsOff& operator=(const FaultsOff&) = delete;

private:
    std::function<bool(StoreStep)> saved_;
};

// The users of a group as the system lists them, or as a test gives them.
const GroupUsers& UsersOfGroups();

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now; false when the close reports an error (a write the disk could not take).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAt(int fd, const QByteArray& bytes, off_t offset);

// The whole content of the open file; false when it cannot be read.
bool ReadAll(int fd, QByteArray& out);

// The open file holds exactly these bytes, they reached the disk, and they read back as written
// (the steps Write, Truncate, Sync, ReadBack).
bool PutContent(int fd, const QByteArray& bytes);

QByteArray FolderOf(const QByteArray& path);

// Makes the folder's entries (a rename or a removal in it) reach the disk. A folder that cannot
// be opened for reading, or a file system that does not sync folders, has nothing to do.
bool FlushFolder(const QByteArray& path);

// Makes a new file named base + "." + six random letters and digits, where nothing of that name
// is (no link followed). The mode is narrowed by the umask, as for every file the user makes.
int CreateUnique(const QByteArray& base, mode_t mode, QByteArray& name);

} // namespace veltora::store
