/*
 * Puts every byte-wide port access behind a process-wide record of usable ports: the start-up
 * grant's ranges, stored by KeepStartupPortGrant, plus single ports that GrantPorts and
 * ReleasePorts add and remove. In and Out raise EPrivilege for any port outside that record. Built
 * for a machine without x86 port instructions, they raise it for every port and SetPortAccess
 * answers ENOSYS.
 */
#include "platform/PortIo.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VELTORA_HAS_PORT_IO 1
#else
#define VELTORA_HAS_PORT_IO 0
#endif

namespace veltora {

namespace {

struct GrantState {
    std::vector<PortRange> startup; // opened at start, for the whole run
    bool complete = false;
    // A set: a port granted twice is recorded once, so a single ReleasePorts takes it out again.
    std::set<std::uint16_t> singles;
};

GrantState& State() {
    static GrantState s;
    return s;
}

bool InStartupGrant(std::uint16_t port) {
    const auto& ranges = State().startup;
    return std::any_of(ranges.begin(), ranges.end(),
                       [port](const PortRange& r) { return r.Contains(port); });
}

bool Granted(std::uint16_t port) {
    return InStartupGrant(port) || State().singles.count(port) != 0;
}

} // namespace

std::uint8_t SystemPortIo::In(std::uint16_t port) {
    if (!Granted(port)) {
        throw EPrivilege();
    }
#if VELTORA_HAS_PORT_IO
    return inb(port);
#else
    throw EPrivilege();
#endif
}

void SystemPortIo::Out(std::uint16_t port, std::uint8_t value) {
    if (!Granted(port)) {
        throw EPrivilege();
    }
#if VELTORA_HAS_PORT_IO
    outb(value, port);
#else
    (void)value;
    throw EPrivilege();
#endif
}

PortIo& SystemPorts() {
    static SystemPortIo ports;
    return ports;
}

int SetPortAccess(PortRange range, bool on) {
#if VELTORA_HAS_PORT_IO
    // Cleared first, so a failure that leaves errno untouched is answered as EIO instead of an
    // older value.
    errno = 0;
    if (ioperm(range.first, range.count, on ? 1 : 0) == 0) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
#else
    (void)range;
    (void)on;
    return ENOSYS;
#endif
}

void KeepStartupPortGrant(const PortGrantAnswer& answer) {
    State().startup = answer.granted;
    State().complete = answer.complete;
}

bool PortAccessGranted() {
    return State().complete;
}

bool GrantPorts(std::uint16_t first, unsigned count) {
    if (SetPortAccess({first, static_cast<std::uint16_t>(count)}, true) != 0) {
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        State().singles.insert(static_cast<std::uint16_t>(first + i));
    }
    return true;
}

bool ReleasePorts(std::uint16_t first, unsigned count) {
    bool released = true;
    // Closed one port at a time so that start-up ports inside the range stay open: with the
    // start-up grant at 97 and 98, ReleasePorts(96, 4) closes only 96 and 99 in the kernel, yet
    // drops all four from the single ports.
    for (unsigned i = 0; i < count; ++i) {
        const auto port = static_cast<std::uint16_t>(first + i);
        State().singles.erase(port);
        // A port of the start-up grant stays open: it cannot be opened again without the
        // capability.
        if (!InStartupGrant(port) && SetPortAccess({port, 1}, false) != 0) {
            released = false;
        }
    }
    return released;
}

} // namespace veltora
