#include "platform/PortAccessService.h"

#include "platform/CapabilitySets.h"
#include "platform/PortIo.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace veltora {

namespace {

constexpr cap_value_t kRawIo = CAP_SYS_RAWIO;

int LastError() {
    return errno != 0 ? errno : EIO;
}

// The file's capabilities; a file without any reads as an empty set.
int ReadFileCaps(int fd, Caps* caps) {
    errno = 0;
    caps->reset(cap_get_fd(fd));
    if (*caps) {
        return 0;
    }
    if (errno != ENODATA) {
        return LastError();
    }
    caps->reset(cap_init());
    return *caps ? 0 : ENOMEM;
}

void Put(cap_t caps, cap_value_t value, cap_flag_t set, bool on) {
    cap_set_flag(caps, set, 1, &value, on ? CAP_SET : CAP_CLEAR);
}

bool AnyEffective(cap_t caps) {
    for (cap_value_t v = 0; v < cap_max_bits(); ++v) {
        if (Has(caps, v, CAP_EFFECTIVE)) {
            return true;
        }
    }
    return false;
}

// A file has one effective bit for all its capabilities, so libcap takes an effective set only
// when it is empty or covers everything permitted and inheritable.
void SetFileEffective(cap_t caps, bool on) {
    for (cap_value_t v = 0; v < cap_max_bits(); ++v) {
        Put(caps, v, CAP_EFFECTIVE,
            on && (Has(caps, v, CAP_PERMITTED) || Has(caps, v, CAP_INHERITABLE)));
    }
}

int WriteFileCaps(int fd, cap_t caps) {
    errno = 0;
    // No capability left: the attribute itself goes.
    return cap_set_fd(fd, Empty(caps) ? nullptr : caps) == 0 ? 0 : LastError();
}

// Reads the file's capabilities, lets `edit` change them (or refuse with an error) and writes
// them back in one step, so a refused change leaves the file as it was.
int EditFileCaps(int fd, const std::function<int(cap_t)>& edit) {
    Caps caps;
    if (const int error = ReadFileCaps(fd, &caps); error != 0) {
        return error;
    }
    if (const int error = edit(caps.get()); error != 0) {
        return error;
    }
    return WriteFileCaps(fd, caps.get());
}

int RequireInstalled(cap_t caps) {
    return Has(caps, kRawIo, CAP_PERMITTED) ? 0 : ENOENT;
}

// EditFileCaps for a file that carries the service; any other file is left alone.
int EditInstalledCaps(int fd, const std::function<void(cap_t)>& edit) {
    return EditFileCaps(fd, [&edit](cap_t caps) {
        if (const int error = RequireInstalled(caps); error != 0) {
            return error;
        }
        edit(caps);
        return 0;
    });
}

// The owner and mode the file had before it became root's alone ("<uid> <octal mode>"), in a
// namespace only root may write.
constexpr const char* kFormerOwner = "trusted.veltora.former-owner";

constexpr mode_t kWriteByOthers = S_IWGRP | S_IWOTH;

// Makes the file root's and writable by root alone, noting what it was. A set-user-ID or
// set-group-ID bit does not come along: root's would be another grant altogether.
int MakeRootsAlone(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return LastError();
    }
    const mode_t mode = st.st_mode & 0777;
    if (st.st_uid == 0 && (st.st_mode & (kWriteByOthers | S_ISUID | S_ISGID)) == 0) {
        return 0;
    }
    const QByteArray former =
        QByteArray::number(st.st_uid) + ' ' + QByteArray::number(static_cast<uint>(mode), 8);
    errno = 0;
    // A file system that keeps no such note keeps no file capability either.
    if (::fsetxattr(fd, kFormerOwner, former.constData(), static_cast<size_t>(former.size()), 0) !=
        0) {
        return LastError();
    }
    if ((st.st_uid != 0 && ::fchown(fd, 0, static_cast<gid_t>(-1)) != 0) ||
        ::fchmod(fd, mode & ~kWriteByOthers) != 0) {
        return LastError();
    }
    return 0;
}

// The file has no name but the one it is used by: every other name would carry the capability.
int OneName(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return LastError();
    }
    return st.st_nlink == 1 ? 0 : EMLINK;
}

std::function<void(InstallStep)>& InstallStepAct() {
    static std::function<void(InstallStep)> act;
    return act;
}

void AtStep(InstallStep step) {
    if (InstallStepAct()) {
        InstallStepAct()(step);
    }
}

// A program that opened the file for writing before it became root's (a shared mapping among
// them) could still change it. A read lease is refused while any such descriptor exists.
int NoWriters(int fd) {
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        // Where leases are not kept at all there is nothing more to learn.
        return errno == EAGAIN ? kFileOpenForWriting : 0;
    }
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    return 0;
}

class TimerSpeakerGrant final : public PortGrant {
public:
    ~TimerSpeakerGrant() override {
        ReleasePorts(kTimerCounter2Port, 2);
        ReleasePorts(kSpeakerPort, 1);
    }
};

int GrantTimerAndSpeaker(std::unique_ptr<PortGrant>* grant) {
    static_assert(kTimerControlPort == kTimerCounter2Port + 1, "granted as one range");
    errno = 0;
    if (!GrantPorts(kTimerCounter2Port, 2)) {
        return errno != 0 ? errno : EPERM;
    }
    if (!GrantPorts(kSpeakerPort, 1)) {
        const int error = errno != 0 ? errno : EPERM;
        ReleasePorts(kTimerCounter2Port, 2);
        return error;
    }
    *grant = std::make_unique<TimerSpeakerGrant>();
    return 0;
}

} // namespace

void SetInstallStepForTesting(std::function<void(InstallStep step)> act) {
    InstallStepAct() = std::move(act);
}

RawIoCapabilityService::RawIoCapabilityService(QString executable)
    : executable_(std::move(executable)) {
    // Non-blocking, so that a FIFO in its place cannot hold the program; a file of any other
    // kind is refused by the changes below.
    fd_ = ::open(QFile::encodeName(executable_).constData(),
                 O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    openError_ = fd_ < 0 ? LastError() : 0;
}

RawIoCapabilityService::~RawIoCapabilityService() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int RawIoCapabilityService::StillTheSameFile() const {
    if (fd_ < 0) {
        return openError_;
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd_, &opened) != 0) {
        return LastError();
    }
    if (::stat(QFile::encodeName(executable_).constData(), &named) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
        return kFileReplaced;
    }
    return 0;
}

int RawIoCapabilityService::OpenManager() {
    Caps own(cap_get_proc());
    if (!own) {
        return LastError();
    }
    // The capability, and the owner and mode of a file that is not root's.
    for (const cap_value_t needed : {CAP_SETFCAP, CAP_CHOWN, CAP_FOWNER}) {
        if (!Has(own.get(), needed, CAP_EFFECTIVE)) {
            return EPERM;
        }
    }
    return 0;
}

int RawIoCapabilityService::Create() {
    if (const int error = StillTheSameFile(); error != 0) {
        return error;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        return LastError();
    }
    if (!S_ISREG(st.st_mode)) {
        return EINVAL;
    }
    if (const int error = OneName(fd_); error != 0) {
        return error;
    }
    Caps caps;
    if (const int error = ReadFileCaps(fd_, &caps); error != 0) {
        return error;
    }
    if (Has(caps.get(), kRawIo, CAP_PERMITTED)) {
        return EEXIST;
    }
    // The owner change takes every file capability away: the set is written afterwards.
    AtStep(InstallStep::NamesCounted);
    int error = MakeRootsAlone(fd_);
    if (error == 0) {
        AtStep(InstallStep::MadeRootsAlone);
        error = NoWriters(fd_);
    }
    if (error == 0) {
        // Counted again: until the file was root's its owner could still give it another name;
        // now only root can (the kernel's protected hard links).
        error = OneName(fd_);
    }
    if (error == 0) {
        const bool effective = AnyEffective(caps.get());
        Put(caps.get(), kRawIo, CAP_PERMITTED, true);
        // Other capabilities of the file that are already in force stay so.
        SetFileEffective(caps.get(), effective);
        error = WriteFileCaps(fd_, caps.get());
    }
    if (error != 0) {
        GiveBack();
    }
    return error;
}

int RawIoCapabilityService::Start() {
    if (const int error = StillTheSameFile(); error != 0) {
        return error;
    }
    return EditInstalledCaps(fd_, [](cap_t caps) { SetFileEffective(caps, true); });
}

int RawIoCapabilityService::Stop() {
    if (const int error = StillTheSameFile(); error != 0) {
        return error;
    }
    return EditInstalledCaps(fd_, [](cap_t caps) { SetFileEffective(caps, false); });
}

int RawIoCapabilityService::Delete() {
    if (const int error = StillTheSameFile(); error != 0) {
        return error;
    }
    if (const int error = EditInstalledCaps(fd_,
                                            [](cap_t caps) {
                                                const bool effective = AnyEffective(caps);
                                                Put(caps, kRawIo, CAP_PERMITTED, false);
                                                Put(caps, kRawIo, CAP_INHERITABLE, false);
                                                SetFileEffective(caps, effective);
                                            });
        error != 0) {
        return error;
    }
    return GiveBack();
}

// The owner and mode noted when the file became root's come back once it holds no capability:
// a capability of someone else's keeps the file root's alone.
int RawIoCapabilityService::GiveBack() {
    Caps caps;
    if (const int error = ReadFileCaps(fd_, &caps); error != 0) {
        return error;
    }
    char former[64] = {};
    const ssize_t size = ::fgetxattr(fd_, kFormerOwner, former, sizeof former - 1);
    if (!Empty(caps.get()) || size <= 0) {
        return 0;
    }
    const QList<QByteArray> fields = QByteArray(former, static_cast<int>(size)).split(' ');
    bool uidRead = false;
    bool modeRead = false;
    const uint uid = fields.value(0).toUInt(&uidRead);
    const uint mode = fields.value(1).toUInt(&modeRead, 8);
    errno = 0;
    if (fields.size() != 2 || !uidRead || !modeRead || mode > 0777) {
        return EINVAL;
    }
    if (::fchown(fd_, static_cast<uid_t>(uid), static_cast<gid_t>(-1)) != 0 ||
        ::fchmod(fd_, static_cast<mode_t>(mode)) != 0 || ::fremovexattr(fd_, kFormerOwner) != 0) {
        return LastError();
    }
    return 0;
}

int RawIoCapabilityService::Query(bool* running) {
    if (const int error = StillTheSameFile(); error != 0) {
        return error;
    }
    Caps caps;
    if (const int error = ReadFileCaps(fd_, &caps); error != 0) {
        return error;
    }
    if (const int error = RequireInstalled(caps.get()); error != 0) {
        return error;
    }
    if (running != nullptr) {
        *running = Has(caps.get(), kRawIo, CAP_EFFECTIVE);
    }
    return 0;
}

int RawIoCapabilityService::OpenDevice(std::unique_ptr<PortGrant>* grant) {
    grant->reset();
    // Like the driver's device, the access exists only while the service runs.
    bool running = false;
    const int error = Query(&running);
    if (error == kFileReplaced) {
        return error;
    }
    if (error != 0 || !running) {
        return ENODEV;
    }
    return GrantTimerAndSpeaker(grant);
}

} // namespace veltora
