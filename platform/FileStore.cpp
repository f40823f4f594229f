#include "platform/FileStore.h"

#include "platform/ProgramFolderAccess.h"
#include "platform/SaveJournal.h"
#include "platform/StoreSteps.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora {

using namespace store;

namespace {

// As the kernel follows them: a longer chain is a loop.
constexpr int kMaxLinks = 40;

bool SyncFolder(const QByteArray& path) {
    return !Failed(FlushFolder(path), StoreStep::SyncFolder);
}

// Puts the temporary in the target's place. Where the file system can, the two are exchanged,
// so the old file lives on under the temporary's name until the new one is safe.
bool Exchange(const QByteArray& temp, const QByteArray& target, bool& exchanged) {
    exchanged = false;
    if (FaultAt(StoreStep::Rename)) {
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
    // A new file, a new save mark (set while the file is the user's own): no copy of the old
    // file fits it.
    SaveJournal::MarkSaved(file.get());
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

// Writes the bytes over the existing target itself, which keeps its links, owner and
// permissions. A copy of the old content is kept until the new one is on the disk; when the new
// content cannot be written whole, or does not read back as written, the old one is put back.
bool WriteInPlace(const QByteArray& name, const QByteArray& bytes) {
    Fd file(::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    QByteArray old;
    SaveJournal journal;
    if (file.get() < 0 || !ReadAll(file.get(), old) ||
        !journal.Keep(name, file.get(), old, bytes)) {
        return false;
    }
    // Room first: a full disk then refuses before the old text is touched.
    if (bytes.size() > old.size()) {
        const int err = ::posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
        if (err == ENOSPC || err == EFBIG || err == EIO) {
            journal.PutBack(file.get());
            return false;
        }
    }
    if (Failed(true, StoreStep::Reserve) || !PutContent(file.get(), bytes) ||
        !journal.Drop(file.get())) {
        // A copy left behind would give the file its old content at the next load: the
        // failure leaves it that way now.
        journal.PutBack(file.get());
        return false;
    }
    return file.Close();
}

// Another user's link in a sticky folder is followed only where nobody but the user, the
// folder's owner and root may write the folder: not where everyone may (the kernel's rule) nor
// where a group that holds another user may, as in a shared group folder.
bool MayFollow(const QByteArray& path, const struct stat& link) {
    char real[PATH_MAX];
    struct stat folder {};
    if (::realpath(FolderOf(path).constData(), real) == nullptr || ::stat(real, &folder) != 0) {
        return false;
    }
    return (folder.st_mode & S_ISVTX) == 0 || link.st_uid == ::geteuid() ||
           link.st_uid == folder.st_uid ||
           WritableByOthers(QFile::decodeName(real), {::geteuid(), folder.st_uid}, UsersOfGroups())
               .isEmpty();
}

// Follows the symbolic links that the path names, to the file it stands for, as the kernel
// follows them on an open, and with the rule above for sticky folders. A link to nothing gives the
// path it points to. False when a link is not to be followed (errno EACCES) or the chain does not
// end (ELOOP).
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
        if (!MayFollow(path, link)) {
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
    if (!SaveJournal::Recover(name)) {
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
    const Stored stored = ReplaceWhole(name, bytes, exists ? &old : nullptr);
    const bool done = stored == Stored::Done ||
                      (stored == Stored::NotHere && exists && WriteInPlace(name, bytes));
    if (done) {
        // A copy of an earlier content, cut short or another user's, must never come back.
        SaveJournal::Forget(name);
    }
    return done;
}

void RecoverFile(const QString& fileName) {
    QByteArray name = QFile::encodeName(fileName);
    if (FollowLinks(name)) {
        SaveJournal::Recover(name);
    }
}

} // namespace veltora
