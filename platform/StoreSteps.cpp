/*
 * Implements the steps of a store write: writes and reads that retry on EINTR, content written,
 * synced and read back, folder flushes and new uniquely named files. Each step's outcome goes
 * through Failed or FaultAt, where a test hook can force an EIO failure. FaultsOff clears that
 * hook for its lifetime and then puts it back.
 */
#include "platform/StoreSteps.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

namespace veltora {

namespace {

std::function<bool(StoreStep)>& Fault() {
    static std::function<bool(StoreStep)> fault;
    return fault;
}

GroupUsers& GroupsForTesting() {
    static GroupUsers users;
    return users;
}

} // namespace

void SetStoreFaultForTesting(std::function<bool(StoreStep step)> fails) {
    Fault() = std::move(fails);
}

void SetGroupUsersForTesting(GroupUsers users) {
    GroupsForTesting() = std::move(users);
}

namespace store {

// The forced failure sets errno as a real one would, so callers report both the same way.
bool FaultAt(StoreStep step) {
    if (Fault() && Fault()(step)) {
        errno = EIO;
        return true;
    }
    return false;
}

// A real failure short-circuits, so the hook is asked only about steps that succeeded.
bool Failed(bool ok, StoreStep step) {
    return !ok || FaultAt(step);
}

FaultsOff::FaultsOff()
    : saved_(std::exchange(Fault(), {})) {}

FaultsOff::~FaultsOff() {
    Fault() = std::move(saved_);
}

const GroupUsers& UsersOfGroups() {
    static const GroupUsers system = SystemGroupUsers();
    return GroupsForTesting() ? GroupsForTesting() : system;
}

bool WriteAt(int fd, const QByteArray& bytes, off_t offset) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(left), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes ends the loop as a failure instead of spinning.
        if (n <= 0) {
            return false;
        }
        data += n;
        left -= n;
        offset += n;
    }
    return true;
}

bool ReadAll(int fd, QByteArray& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    // Sized by fstat, so bytes added after this point are not read.
    QByteArray bytes(static_cast<qsizetype>(st.st_size), '\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                                  static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            bytes.truncate(done); // the file got shorter meanwhile
            break;
        }
        done += n;
    }
    out = bytes;
    return true;
}

bool PutContent(int fd, const QByteArray& bytes) {
    QByteArray back;
    // Each step runs only after the earlier ones passed; the truncate cuts old bytes past the new
    // end, which the read-back would otherwise catch.
    return !Failed(WriteAt(fd, bytes, 0), StoreStep::Write) &&
           !Failed(::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0, StoreStep::Truncate) &&
           !Failed(::fsync(fd) == 0, StoreStep::Sync) &&
           !Failed(ReadAll(fd, back) && back == bytes, StoreStep::ReadBack);
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return ".";
    }
    // For example, "a/b" gives "a", "/b" gives "/", and "b" gives ".".
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

bool FlushFolder(const QByteArray& path) {
    Fd folder(::open(FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened counts as flushed, as does an fsync refused with EINVAL or
    // EROFS.
    return folder.get() < 0 || ::fsync(folder.get()) == 0 || errno == EINVAL || errno == EROFS;
}

int CreateUnique(const QByteArray& base, mode_t mode, QByteArray& name) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Only a taken name (EEXIST) tries again; any other error returns -1 at once, and so do 100
    // taken names in a row.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = base + '.';
        for (int i = 0; i < 6; ++i) {
            name += kLetters[QRandomGenerator::system()->bounded(int(sizeof(kLetters) - 1))];
        }
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

} // namespace store

} // namespace veltora
