#include "platform/PortGrant.h"

#include "platform/CapabilitySets.h"
#include "platform/PortIo.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace veltora {

namespace {

int LastError() {
    return errno != 0 ? errno : EIO;
}

int DropCapabilities() {
    errno = 0;
    const Caps own(cap_get_proc());
    if (!own) {
        return LastError();
    }
    // The bounding set only where the process may change it (CAP_SETPCAP: run as root), so
    // that no later execve gives root's capabilities back. A process started by an ordinary
    // user regains nothing on execve anyway.
    if (CAP_IS_SUPPORTED(CAP_SETPCAP) && Has(own.get(), CAP_SETPCAP, CAP_EFFECTIVE)) {
        for (cap_value_t v = 0; v < cap_max_bits(); ++v) {
            if (cap_get_bound(v) == 1 && cap_drop_bound(v) != 0) {
                return LastError();
            }
        }
    }
    // Ambient capabilities would pass on to programs started later; kernels before 4.3 have
    // none and answer EINVAL.
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
        return LastError();
    }
    const Caps none(cap_init());
    if (!none) {
        return ENOMEM;
    }
    if (cap_set_proc(none.get()) != 0) {
        return LastError();
    }
    const Caps now(cap_get_proc());
    return now && Empty(now.get()) ? 0 : EPERM;
}

struct ChildRelease {
    std::vector<PortRange> ranges;
    std::function<int(PortRange)> release;
};

ChildRelease& Children() {
    static ChildRelease children;
    return children;
}

} // namespace

void GiveUpPortsInChildren(std::vector<PortRange> ranges, std::function<int(PortRange)> release) {
    // Registered once, at the program's start: child handlers run in the order they were
    // registered, so ours comes before those of what Qt loads later.
    static const bool registered = pthread_atfork(nullptr, nullptr, ReleasePortsInChild) == 0;
    (void)registered;
    Children() = {std::move(ranges), std::move(release)};
}

void ReleasePortsInChild() {
    const ChildRelease& children = Children();
    for (const PortRange& range : children.ranges) {
        if (!children.release || children.release(range) != 0) {
            ::_exit(127);
        }
    }
}

std::vector<PortRange> JoinRanges(std::vector<PortRange> ranges) {
    std::erase_if(ranges, [](const PortRange& r) { return r.count == 0; });
    std::sort(ranges.begin(), ranges.end(),
              [](const PortRange& a, const PortRange& b) { return a.first < b.first; });
    std::vector<PortRange> joined;
    for (const PortRange& r : ranges) {
        if (!joined.empty() && r.first <= joined.back().first + joined.back().count) {
            PortRange& last = joined.back();
            const unsigned end = std::max<unsigned>(last.first + last.count, r.first + r.count);
            last.count = static_cast<std::uint16_t>(end - last.first);
        } else {
            joined.push_back(r);
        }
    }
    return joined;
}

PortGrantCalls KernelPortGrantCalls() {
    return {[](PortRange range) { return SetPortAccess(range, true); }, DropCapabilities,
            [](PortRange range) { return SetPortAccess(range, false); }};
}

PortGrantAnswer TakePortGrant(const std::vector<PortRange>& ranges, const PortGrantCalls& calls) {
    PortGrantAnswer answer;
    answer.complete = !ranges.empty();
    for (const PortRange& range : ranges) {
        if (calls.allowPorts(range) == 0) {
            answer.granted.push_back(range);
        } else {
            answer.complete = false;
        }
    }
    GiveUpPortsInChildren(answer.granted, calls.releasePorts);
    answer.dropError = calls.dropCapabilities();
    return answer;
}

} // namespace veltora
