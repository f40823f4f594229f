#include "platform/FileStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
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

// The name of the copy of a file's old content kept while the file is written in place.
constexpr char kKeptSuffix[] = ".before-save";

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

// Makes the folder's entries (a rename or a removal in it) reach the disk. A folder that cannot
// be opened for reading, or a file system that does not sync folders, has nothing to do.
bool FlushFolder(const QByteArray& path) {
    Fd folder(::open(FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() < 0 || ::fsync(folder.get()) == 0 || errno == EINVAL || errno == EROFS;
}

bool SyncFolder(const QByteArray& path) {
    return !Failed(FlushFolder(path), StoreStep::SyncFolder);
}

// Makes a new file named base + "." + six random letters and digits, where nothing of that name
// is (no link followed). The mode is narrowed by the umask, as for every file the user makes.
int CreateUnique(const QByteArray& base, mode_t mode, QByteArray& name) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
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
    // A new file takes its mode from the umask as the kernel applies it; one that stands in for
    // an old file is the user's alone until it has the old file's mode.
    QByteArray temp;
    Fd file(CreateUnique(name, old != nullptr ? 0600 : 0666, temp));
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
        if (::fchmod(file.get(), old->st_mode & 07777) != 0) {
            return giveUp(Stored::Failed);
        }
    }
    if (Failed(WriteAt(file.get(), bytes, 0), StoreStep::Write) ||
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

// The user's own folder for the copies of files written in place whose folder takes no new
// file: $XDG_STATE_HOME/Veltora, else ~/.local/state/Veltora; made (0700) when asked. Empty when
// there is none, or when it is not a folder that only the user can write.
QByteArray StateFolder(bool make) {
    QByteArray base = qgetenv("XDG_STATE_HOME");
    if (!base.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) {
            return {};
        }
        base = home + "/.local/state";
    }
    const QByteArray folder = base + "/Veltora";
    if (make) {
        for (qsizetype slash = folder.indexOf('/', 1); slash >= 0;
             slash = folder.indexOf('/', slash + 1)) {
            ::mkdir(folder.left(slash).constData(), 0700);
        }
        ::mkdir(folder.constData(), 0700);
    }
    struct stat st {};
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return {};
    }
    return folder;
}

// The places where the copy of the file's old content may lie while it is written in place:
// beside it, and in the state folder under its name and a digest of its whole path.
QByteArray KeptBeside(const QByteArray& name) {
    return name + kKeptSuffix;
}

QByteArray KeptInState(const QByteArray& name, const QByteArray& stateFolder) {
    char real[PATH_MAX];
    if (stateFolder.isEmpty() || ::realpath(name.constData(), real) == nullptr) {
        return {};
    }
    const QByteArray path(real);
    const QByteArray digest =
        QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(16);
    return stateFolder + '/' + path.mid(path.lastIndexOf('/') + 1).left(64) + '.' + digest +
           kKeptSuffix;
}

// Writes a copy of the old content where it is found again should the write in place be cut
// short: beside the file, or where its folder takes no new file, in the state folder. The copy
// is on the disk under its own name before the file is touched; false when it could be put
// nowhere.
bool KeepOld(const QByteArray& name, const QByteArray& old, QByteArray& kept) {
    for (const bool beside : {true, false}) {
        const QByteArray place = beside ? KeptBeside(name) : KeptInState(name, StateFolder(true));
        if (place.isEmpty()) {
            continue;
        }
        QByteArray temp;
        Fd copy(CreateUnique(place, 0600, temp));
        const bool made = copy.get() >= 0;
        // A folder that takes no new file (a failed CreateTemporary) is the file's own.
        if (beside ? Failed(made, StoreStep::CreateTemporary) : !made) {
            if (made) {
                copy.Close();
                ::unlink(temp.constData());
            }
            continue;
        }
        if (!WriteAt(copy.get(), old, 0) || ::fsync(copy.get()) != 0 || !copy.Close() ||
            ::rename(temp.constData(), place.constData()) != 0) {
            ::unlink(temp.constData());
            continue;
        }
        if (!FlushFolder(place) || Failed(true, StoreStep::KeepOld)) {
            ::unlink(place.constData());
            return false;
        }
        kept = place;
        return true;
    }
    return false;
}

// Removes the copy once the file holds its new content on the disk.
bool DropKept(const QByteArray& kept) {
    return !Failed(::unlink(kept.constData()) == 0 && FlushFolder(kept), StoreStep::DropOld);
}

// The file holds these bytes again, whatever a test makes fail, and the copy is gone.
bool PutBack(int fd, const QByteArray& old, const QByteArray& kept) {
    const auto fault = std::exchange(Fault(), {});
    const bool back = PutContent(fd, old) && (::unlink(kept.constData()) == 0 || errno == ENOENT);
    FlushFolder(kept);
    Fault() = fault;
    return back;
}

// Writes the bytes over the existing target itself, which keeps its links, owner and
// permissions. A copy of the old content is kept until the new one is on the disk; when the new
// content cannot be written whole, or does not read back as written, the old one is put back.
bool WriteInPlace(const QByteArray& name, const QByteArray& bytes) {
    Fd file(::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    QByteArray old;
    QByteArray kept;
    if (file.get() < 0 || !ReadAll(file.get(), old) || !KeepOld(name, old, kept)) {
        return false;
    }
    // Room first: a full disk then refuses before the old text is touched.
    if (bytes.size() > old.size()) {
        const int err = ::posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
        if (err == ENOSPC || err == EFBIG || err == EIO) {
            PutBack(file.get(), old, kept);
            return false;
        }
    }
    QByteArray back;
    const bool ok = !Failed(true, StoreStep::Reserve) && PutContent(file.get(), bytes) &&
                    !Failed(ReadAll(file.get(), back) && back == bytes, StoreStep::ReadBack) &&
                    DropKept(kept);
    if (!ok) {
        // A copy left behind would give the file its old content at the next load: the
        // failure leaves it that way now.
        PutBack(file.get(), old, kept);
        return false;
    }
    return file.Close();
}

// Puts the old content kept of the file back into it, from each copy that is the user's own plain
// file, and removes the copy. False when such a copy is left because the file could not be
// written: it would undo a later store at the next load.
bool Recover(const QByteArray& name) {
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return true;
    }
    for (const QByteArray& place : {KeptBeside(name), KeptInState(name, StateFolder(false))}) {
        if (place.isEmpty()) {
            continue;
        }
        Fd copy(::open(place.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat kept {};
        QByteArray old;
        if (copy.get() < 0 || ::fstat(copy.get(), &kept) != 0 || !S_ISREG(kept.st_mode) ||
            kept.st_uid != ::geteuid() || kept.st_nlink != 1 || !ReadAll(copy.get(), old)) {
            continue;
        }
        Fd file(::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (file.get() < 0 || !WriteAt(file.get(), old, 0) ||
            ::ftruncate(file.get(), static_cast<off_t>(old.size())) != 0 ||
            ::fsync(file.get()) != 0 || !file.Close() || ::unlink(place.constData()) != 0) {
            return false;
        }
        FlushFolder(place);
    }
    return true;
}

// Follows the symbolic links that the path names, to the file it stands for, as the kernel
// follows them on an open: a link in a sticky folder that everyone may write only when it
// belongs to the user or to the folder's owner. A link to nothing gives the path it points to.
// False when a link is not to be followed (errno EACCES) or the chain does not end (ELOOP).
bool FollowLinks(QByteArray& path) {
    for (int i = 0;; ++i) {
        struct stat link {};
        if (::lstat(path.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return true;
        }
        if (i == kMaxLinks) {
            errno = ELOOP;
            return false;
        }
        struct stat folder {};
        if (::stat(FolderOf(path).constData(), &folder) != 0) {
            return false;
        }
        if ((folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
            link.st_uid != ::geteuid() && link.st_uid != folder.st_uid) {
            errno = EACCES;
            return false;
        }
        QByteArray to(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), to.data(), static_cast<size_t>(to.size()));
        if (n <= 0 || n >= to.size()) {
            return false;
        }
        to.truncate(n);
        // A relative link is read from the folder it lies in.
        path = to.startsWith('/') ? to : FolderOf(path) + '/' + to;
    }
}

} // namespace

bool StoreFile(const QString& fileName, const QByteArray& bytes) {
    QByteArray name = QFile::encodeName(fileName);
    if (!FollowLinks(name)) {
        return false;
    }
    if (!Recover(name)) {
        return false;
    }
    struct stat old {};
    const bool exists = ::lstat(name.constData(), &old) == 0;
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

void RecoverFile(const QString& fileName) {
    QByteArray name = QFile::encodeName(fileName);
    if (FollowLinks(name)) {
        Recover(name);
    }
}

void SetStoreFaultForTesting(std::function<bool(StoreStep step)> fails) {
    Fault() = std::move(fails);
}

} // namespace veltora
