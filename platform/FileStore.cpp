#include "platform/FileStore.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace veltora {

namespace {

// As the kernel follows them: a longer chain is a loop.
constexpr int kMaxLinks = 40;

std::function<bool(StoreStep)>& Fault() {
    static std::function<bool(StoreStep)> fault;
    return fault;
}

// The step failed, or a test makes it fail; errno then tells why, as the system would.
bool Failed(bool ok, StoreStep step) {
    if (ok && Fault() && Fault()(step)) {
        errno = EIO;
        return true;
    }
    return !ok;
}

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

bool WriteAt(int fd, const QByteArray& bytes, off_t offset) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(left), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        left -= n;
        offset += n;
    }
    return true;
}

// The whole content of the open file; false when it cannot be read.
bool ReadAll(int fd, QByteArray& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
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

// The file holds exactly these bytes and they reached the disk.
bool PutContent(int fd, const QByteArray& bytes) {
    return !Failed(WriteAt(fd, bytes, 0), StoreStep::Write) &&
           !Failed(::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0, StoreStep::Truncate) &&
           !Failed(::fsync(fd) == 0, StoreStep::Sync);
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return ".";
    }
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// Makes the folder's entries (a rename in it) reach the disk. A folder that cannot be opened
// for reading, or a file system that does not sync folders, has nothing to do.
bool SyncFolder(const QByteArray& path) {
    Fd folder(::open(FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        return !Failed(true, StoreStep::SyncFolder);
    }
    const bool synced = ::fsync(folder.get()) == 0 || errno == EINVAL || errno == EROFS;
    return !Failed(synced, StoreStep::SyncFolder);
}

// Puts the temporary in the target's place. Where the file system can, the two are exchanged,
// so the old file lives on under the temporary's name until the new one is safe.
bool Exchange(const QByteArray& temp, const QByteArray& target, bool& exchanged) {
    exchanged = false;
    if (Fault() && Fault()(StoreStep::Rename)) {
        errno = EIO;
        return false;
    }
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) ==
        0) {
        exchanged = true;
        return true;
    }
    return ::rename(temp.constData(), target.constData()) == 0;
}

enum class Stored { Done, Failed, NotHere };

// Writes the bytes into a new file beside the target and puts it in the target's place only
// when every byte reached the disk; otherwise the target is left as it was. NotHere when a new
// file cannot stand in for the target: the folder takes no new file, the target has other hard
// links, or the new file cannot have the target's owner and group.
Stored ReplaceWhole(const QByteArray& name, const QByteArray& bytes, const struct stat* old) {
    if (old != nullptr && old->st_nlink > 1) {
        return Stored::NotHere;
    }
    QByteArray temp = name + ".XXXXXX";
    Fd file(::mkostemp(temp.data(), O_CLOEXEC));
    if (Failed(file.get() >= 0, StoreStep::CreateTemporary)) {
        if (file.get() >= 0) {
            file.Close();
            ::unlink(temp.constData());
        }
        return Stored::NotHere;
    }
    const auto giveUp = [&](Stored result) {
        file.Close();
        ::unlink(temp.constData());
        return result;
    };
    if (old != nullptr) {
        struct stat made {};
        if (::fstat(file.get(), &made) != 0) {
            return giveUp(Stored::Failed);
        }
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            ::fchown(file.get(), old->st_uid, old->st_gid) != 0) {
            return giveUp(Stored::NotHere);
        }
    }
    const mode_t mode =
        old != nullptr ? (old->st_mode & 07777) : (S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    if (::fchmod(file.get(), mode) != 0 ||
        Failed(WriteAt(file.get(), bytes, 0), StoreStep::Write) ||
        Failed(::fsync(file.get()) == 0, StoreStep::Sync) ||
        Failed(file.Close(), StoreStep::Close)) {
        return giveUp(Stored::Failed);
    }
    bool exchanged = false;
    if (!Exchange(temp, name, exchanged)) {
        return giveUp(Stored::Failed);
    }
    if (!SyncFolder(name)) {
        // The rename may not last: the old file goes back, where it still exists.
        if (exchanged) {
            ::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, name.constData(), RENAME_EXCHANGE);
        } else if (old == nullptr) {
            ::unlink(name.constData());
        }
        return giveUp(Stored::Failed);
    }
    if (exchanged) {
        ::unlink(temp.constData()); // the old file
    }
    return Stored::Done;
}

// Writes the bytes over the existing target itself, which keeps its links, owner and
// permissions. The old text is read first; when the new one cannot be written whole, or does not
// read back as written, the old text is put back.
bool WriteInPlace(const QByteArray& name, const QByteArray& bytes) {
    Fd file(::open(name.constData(), O_RDWR | O_CLOEXEC));
    QByteArray old;
    if (file.get() < 0 || !ReadAll(file.get(), old)) {
        return false;
    }
    // Room first: a full disk then refuses before the old text is touched.
    if (bytes.size() > old.size()) {
        const int err = ::posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
        if (err == ENOSPC || err == EFBIG || err == EIO) {
            return false;
        }
    }
    if (Failed(true, StoreStep::Reserve)) {
        return false;
    }
    QByteArray back;
    const bool ok = PutContent(file.get(), bytes) &&
                    !Failed(ReadAll(file.get(), back) && back == bytes, StoreStep::ReadBack);
    if (!ok) {
        // Put back as it was, whatever a test makes fail.
        const auto fault = std::exchange(Fault(), {});
        PutContent(file.get(), old);
        Fault() = fault;
        return false;
    }
    return file.Close();
}

// The file a path stands for once every symbolic link on the way is followed; the path itself
// when it is no link. A link to nothing gives the path it points to.
QByteArray LinkedPath(QByteArray path) {
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            break;
        }
        QByteArray to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), to.data(), static_cast<size_t>(to.size()));
        if (n <= 0 || n >= to.size()) {
            break;
        }
        to.truncate(n);
        // A relative link is read from the folder it lies in.
        path = to.startsWith('/') ? to : FolderOf(path) + '/' + to;
    }
    return path;
}

} // namespace

bool StoreFile(const QString& fileName, const QByteArray& bytes) {
    const QByteArray name = LinkedPath(QFile::encodeName(fileName));
    struct stat old {};
    const bool exists = ::stat(name.constData(), &old) == 0;
    if (!exists && errno != ENOENT) {
        return false;
    }
    // A file the user made read-only stays as it is, although the folder would let us replace
    // it; what is no plain file is never replaced by one.
    if (exists && (!S_ISREG(old.st_mode) || ::access(name.constData(), W_OK) != 0)) {
        return false;
    }
    switch (ReplaceWhole(name, bytes, exists ? &old : nullptr)) {
    case Stored::Done:
        return true;
    case Stored::Failed:
        return false;
    case Stored::NotHere:
        return exists && WriteInPlace(name, bytes);
    }
    return false;
}

void SetStoreFaultForTesting(std::function<bool(StoreStep step)> fails) {
    Fault() = std::move(fails);
}

} // namespace veltora
