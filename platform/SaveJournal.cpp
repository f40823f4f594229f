#include "platform/SaveJournal.h"

#include "platform/StoreSteps.h"

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace veltora {

using namespace store;

namespace {

constexpr char kKeptSuffix[] = ".before-save";

// The line after the old content begins so, then the number of its form: 2 names the file's
// save mark as well, 1 (of the tuner before) did not.
constexpr char kIdentity[] = "\nVeltora-before-save ";
constexpr char kForm[] = "2";

// Every completed save gives the file a new random value here (any user who may write a file may
// set a user attribute of it), so a copy made before it no longer fits the file, whatever bytes
// that save wrote. A file system that keeps no user attribute has no mark: "-".
constexpr char kMark[] = "user.veltora.save";
constexpr char kNoMark[] = "-";

// What is being written is compared block by block: a write cut short leaves each block of the
// file old or new (the kernel writes whole pages, the disk whole sectors).
constexpr qsizetype kBlock = 512;

// Larger than any copy of a file the tuner keeps: not one of its copies.
constexpr qint64 kMaxCopyBytes = 64 * 1024 * 1024;

QByteArray BlockDigest(const QByteArray& bytes, qsizetype at) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes).sliced(at, std::min(kBlock, bytes.size() - at)),
               QCryptographicHash::Sha256)
        .toHex()
        .left(16);
}

QByteArray Digest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// What a copy says of the file and of the write it was made for.
struct Kept {
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray old;
    qsizetype written = 0;
    QList<QByteArray> blocks; // the digest of each block of what was being written
    QByteArray mark;          // the file's save mark when the copy was made
};

// The open file's save mark, in hexadecimal, or kNoMark.
QByteArray MarkOf(int fd) {
    QByteArray value(64, '\0');
    const ssize_t n = ::fgetxattr(fd, kMark, value.data(), static_cast<size_t>(value.size()));
    return n > 0 ? value.left(n).toHex() : QByteArray(kNoMark);
}

QByteArray IdentityLine(const struct stat& file, const QByteArray& old, const QByteArray& bytes,
                        const QByteArray& mark) {
    QList<QByteArray> blocks;
    for (qsizetype at = 0; at < bytes.size(); at += kBlock) {
        blocks << BlockDigest(bytes, at);
    }
    return kIdentity + (kForm + (" device=" + QByteArray::number(quint64(file.st_dev))) +
                        " inode=" + QByteArray::number(quint64(file.st_ino)) +
                        " size=" + QByteArray::number(old.size()) + " sha256=" + Digest(old) +
                        " written=" + QByteArray::number(bytes.size()) +
                        " blocks=" + blocks.join(',') + " mark=" + mark + '\n');
}

// The value of "key=value"; false when the field is not that key's.
bool Field(const QByteArray& field, const char* key, QByteArray& value) {
    const QByteArray prefix = QByteArray(key) + '=';
    if (!field.startsWith(prefix)) {
        return false;
    }
    value = field.mid(prefix.size());
    return true;
}

bool Number(const QByteArray& field, const char* key, quint64& number) {
    QByteArray value;
    bool ok = false;
    number = Field(field, key, value) ? value.toULongLong(&ok) : 0;
    return ok;
}

// False for a copy without its identity line (an older tuner's) or one that is not whole. A
// line of the first form, made before saves marked the file, reads as made for a file without a
// mark: it fits none that a save of this tuner has marked since.
bool Parse(const QByteArray& copy, Kept& kept) {
    const qsizetype at = copy.lastIndexOf(kIdentity);
    if (at < 0 || !copy.endsWith('\n')) {
        return false;
    }
    QList<QByteArray> fields =
        copy.mid(at + qsizetype(sizeof(kIdentity) - 1)).chopped(1).split(' ');
    const QByteArray form = fields.takeFirst();
    if (form == kForm) {
        if (fields.size() != 7 || !Field(fields.takeLast(), "mark", kept.mark) ||
            kept.mark.isEmpty()) {
            return false;
        }
    } else if (form == "1") {
        kept.mark = kNoMark;
    } else {
        return false;
    }
    quint64 device = 0;
    quint64 inode = 0;
    quint64 size = 0;
    quint64 written = 0;
    QByteArray digest;
    QByteArray blocks;
    if (fields.size() != 6 || !Number(fields[0], "device", device) ||
        !Number(fields[1], "inode", inode) || !Number(fields[2], "size", size) ||
        !Field(fields[3], "sha256", digest) || !Number(fields[4], "written", written) ||
        !Field(fields[5], "blocks", blocks) || size != quint64(at) ||
        written > quint64(kMaxCopyBytes)) {
        return false;
    }
    kept.device = static_cast<dev_t>(device);
    kept.inode = static_cast<ino_t>(inode);
    kept.old = copy.left(at);
    kept.written = static_cast<qsizetype>(written);
    kept.blocks = blocks.isEmpty() ? QList<QByteArray>() : blocks.split(',');
    return Digest(kept.old) == digest && kept.blocks.size() == (kept.written + kBlock - 1) / kBlock;
}

// The old bytes from..to, and zeros beyond them (room reserved for a longer text).
QByteArray OldBytes(const QByteArray& old, qsizetype from, qsizetype to) {
    QByteArray bytes = old.mid(from, to - from);
    return bytes.leftJustified(to - from, '\0');
}

// The file holds what the write the copy was made for could have left: each block as it was or
// as it was being written, and a size between the two.
bool AsTheWriteLeftIt(const QByteArray& now, const Kept& kept) {
    const qsizetype size = now.size();
    if (size < std::min(kept.old.size(), kept.written) ||
        size > std::max(kept.old.size(), kept.written)) {
        return false;
    }
    for (qsizetype at = 0; at < size; at += kBlock) {
        const qsizetype end = std::min(size, at + kBlock);
        if (now.mid(at, end - at) == OldBytes(kept.old, at, end)) {
            continue;
        }
        // Beyond the end of what was written, the old bytes stay until the file is cut there.
        const qsizetype newEnd = std::min(kept.written, at + kBlock);
        if (at < kept.written && end >= newEnd &&
            BlockDigest(now.left(newEnd), at) == kept.blocks[at / kBlock] &&
            now.mid(newEnd, end - newEnd) == OldBytes(kept.old, newEnd, end)) {
            continue;
        }
        return false;
    }
    return true;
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

QByteArray KeptBeside(const QByteArray& name) {
    return name + kKeptSuffix;
}

QByteArray KeptInState(const QByteArray& name, const QByteArray& stateFolder) {
    char real[PATH_MAX];
    if (stateFolder.isEmpty() || ::realpath(name.constData(), real) == nullptr) {
        return {};
    }
    const QByteArray path(real);
    return stateFolder + '/' + path.mid(path.lastIndexOf('/') + 1).left(64) + '.' +
           Digest(path).left(16) + kKeptSuffix;
}

// The places where a copy of the file may lie: beside it, and in the user's state folder.
QList<QByteArray> Places(const QByteArray& name) {
    QList<QByteArray> places{KeptBeside(name)};
    const QByteArray inState = KeptInState(name, StateFolder(false));
    if (!inState.isEmpty()) {
        places << inState;
    }
    return places;
}

// The user could change the file itself (so may be trusted with its copy). With an access
// control list the group bits are its mask, not the group's own right: only the owner counts.
bool MayWrite(uid_t user, const QByteArray& name, const struct stat& file) {
    if (user == ::geteuid() || user == 0 || user == file.st_uid || (file.st_mode & S_IWOTH) != 0) {
        return true;
    }
    if ((file.st_mode & S_IWGRP) == 0 ||
        ::getxattr(name.constData(), "system.posix_acl_access", nullptr, 0) > 0) {
        return false;
    }
    const std::optional<std::set<uid_t>> users = UsersOfGroups()(file.st_gid);
    return users && users->contains(user);
}

// The copy at `place` of the file (looked at as `file`), when it may be used: a plain file of
// one name, of a user who may write the file, made for this very file.
bool ReadKept(const QByteArray& place, const QByteArray& name, const struct stat& file,
              Kept& kept) {
    Fd copy(::open(place.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    QByteArray bytes;
    return copy.get() >= 0 && ::fstat(copy.get(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_nlink == 1 && st.st_size <= kMaxCopyBytes && MayWrite(st.st_uid, name, file) &&
           ReadAll(copy.get(), bytes) && Parse(bytes, kept) && kept.device == file.st_dev &&
           kept.inode == file.st_ino;
}

// The copy can be read by whoever may read the file, by nobody else: its owner's group and all
// get the file's read rights where the copy can have the file's group.
bool ReadableAsTheFile(int fd, const struct stat& file) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        return false;
    }
    mode_t mode = S_IRUSR | S_IWUSR | (file.st_mode & S_IROTH);
    if (made.st_gid == file.st_gid || ::fchown(fd, static_cast<uid_t>(-1), file.st_gid) == 0) {
        mode |= file.st_mode & S_IRGRP;
    }
    return ::fchmod(fd, mode) == 0;
}

} // namespace

bool SaveJournal::Keep(const QByteArray& name, int fd, const QByteArray& old,
                       const QByteArray& bytes) {
    struct stat file {};
    if (::fstat(fd, &file) != 0) {
        return false;
    }
    const QByteArray content = old + IdentityLine(file, old, bytes, MarkOf(fd));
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
        if (!ReadableAsTheFile(copy.get(), file) || !WriteAt(copy.get(), content, 0) ||
            ::fsync(copy.get()) != 0 || !copy.Close() ||
            ::rename(temp.constData(), place.constData()) != 0) {
            ::unlink(temp.constData());
            continue;
        }
        if (!FlushFolder(place) || FaultAt(StoreStep::KeepOld)) {
            ::unlink(place.constData());
            return false;
        }
        place_ = place;
        old_ = old;
        return true;
    }
    return false;
}

bool SaveJournal::Drop(int fd) {
    // The new mark is on the disk before the copy goes.
    MarkSaved(fd);
    return !Failed(::fsync(fd) == 0 && ::unlink(place_.constData()) == 0 && FlushFolder(place_),
                   StoreStep::DropOld);
}

bool SaveJournal::PutBack(int fd) {
    const FaultsOff off;
    const bool back =
        PutContent(fd, old_) && (::unlink(place_.constData()) == 0 || errno == ENOENT);
    FlushFolder(place_);
    return back;
}

bool SaveJournal::Recover(const QByteArray& name) {
    struct stat file {};
    if (::lstat(name.constData(), &file) != 0 || !S_ISREG(file.st_mode)) {
        return true;
    }
    for (const QByteArray& place : Places(name)) {
        Kept kept;
        if (!ReadKept(place, name, file, kept)) {
            continue;
        }
        Fd fd(::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        struct stat now {};
        if (fd.get() < 0 || ::fstat(fd.get(), &now) != 0) {
            return false;
        }
        QByteArray content;
        if (now.st_dev != file.st_dev || now.st_ino != file.st_ino ||
            now.st_size > std::max<qint64>(kept.old.size(), kept.written) ||
            MarkOf(fd.get()) != kept.mark || !ReadAll(fd.get(), content) ||
            !AsTheWriteLeftIt(content, kept)) {
            continue;
        }
        // Once back, the old content is a completed save: no copy made before fits it again.
        if (!PutContent(fd.get(), kept.old)) {
            return false;
        }
        MarkSaved(fd.get());
        if (::fsync(fd.get()) != 0 || !fd.Close()) {
            return false;
        }
        // Another user's copy in a sticky folder stays: it fits the file only until its next
        // save.
        if (::unlink(place.constData()) == 0) {
            FlushFolder(place);
        }
        return true;
    }
    return true;
}

void SaveJournal::MarkSaved(int fd) {
    const QByteArray mark =
        QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
    ::fsetxattr(fd, kMark, mark.constData(), static_cast<size_t>(mark.size()), 0);
}

void SaveJournal::Forget(const QByteArray& name) {
    for (const QByteArray& place : Places(name)) {
        if (::unlink(place.constData()) == 0) {
            FlushFolder(place);
        }
    }
}

} // namespace veltora
