#include "platform/PortAccessService.h"

#include "platform/CapabilitySets.h"
#include "platform/PortIo.h"

#include <cerrno>
#include <functional>

namespace veltora {

namespace {

constexpr cap_value_t kRawIo = CAP_SYS_RAWIO;

int LastError() {
    return errno != 0 ? errno : EIO;
}

// The file's capabilities; a file without any reads as an empty set.
int ReadFileCaps(const QByteArray& path, Caps* caps) {
    errno = 0;
    caps->reset(cap_get_file(path.constData()));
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

int WriteFileCaps(const QByteArray& path, cap_t caps) {
    errno = 0;
    if (Empty(caps)) {
        // No capability left: remove the attribute itself.
        return cap_set_file(path.constData(), nullptr) == 0 ? 0 : LastError();
    }
    return cap_set_file(path.constData(), caps) == 0 ? 0 : LastError();
}

// Reads the file's capabilities, lets `edit` change them (or refuse with an error) and writes
// them back in one step, so a refused change leaves the file as it was.
int EditFileCaps(const QString& file, const std::function<int(cap_t)>& edit) {
    const QByteArray path = file.toLocal8Bit();
    Caps caps;
    if (const int error = ReadFileCaps(path, &caps); error != 0) {
        return error;
    }
    if (const int error = edit(caps.get()); error != 0) {
        return error;
    }
    return WriteFileCaps(path, caps.get());
}

int RequireInstalled(cap_t caps) {
    return Has(caps, kRawIo, CAP_PERMITTED) ? 0 : ENOENT;
}

// EditFileCaps for a file that carries the service; any other file is left alone.
int EditInstalledCaps(const QString& file, const std::function<void(cap_t)>& edit) {
    return EditFileCaps(file, [&edit](cap_t caps) {
        if (const int error = RequireInstalled(caps); error != 0) {
            return error;
        }
        edit(caps);
        return 0;
    });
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

RawIoCapabilityService::RawIoCapabilityService(QString executable)
    : executable_(std::move(executable)) {}

int RawIoCapabilityService::OpenManager() {
    Caps own(cap_get_proc());
    if (!own) {
        return LastError();
    }
    return Has(own.get(), CAP_SETFCAP, CAP_EFFECTIVE) ? 0 : EPERM;
}

int RawIoCapabilityService::Create() {
    return EditFileCaps(executable_, [](cap_t caps) {
        if (Has(caps, kRawIo, CAP_PERMITTED)) {
            return EEXIST;
        }
        const bool effective = AnyEffective(caps);
        Put(caps, kRawIo, CAP_PERMITTED, true);
        // Other capabilities of the file that are already in force stay so.
        SetFileEffective(caps, effective);
        return 0;
    });
}

int RawIoCapabilityService::Start() {
    return EditInstalledCaps(executable_, [](cap_t caps) { SetFileEffective(caps, true); });
}

int RawIoCapabilityService::Stop() {
    return EditInstalledCaps(executable_, [](cap_t caps) { SetFileEffective(caps, false); });
}

int RawIoCapabilityService::Delete() {
    return EditInstalledCaps(executable_, [](cap_t caps) {
        const bool effective = AnyEffective(caps);
        Put(caps, kRawIo, CAP_PERMITTED, false);
        Put(caps, kRawIo, CAP_INHERITABLE, false);
        SetFileEffective(caps, effective);
    });
}

int RawIoCapabilityService::Query(bool* running) {
    Caps caps;
    if (const int error = ReadFileCaps(executable_.toLocal8Bit(), &caps); error != 0) {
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
    if (Query(&running) != 0 || !running) {
        return ENODEV;
    }
    return GrantTimerAndSpeaker(grant);
}

} // namespace veltora
