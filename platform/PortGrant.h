#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace veltora {

// A block of consecutive I/O ports.
struct PortRange {
    std::uint16_t first = 0;
    std::uint16_t count = 0;

    bool Contains(std::uint16_t port) const { return port >= first && port - first < count; }
    bool operator==(const PortRange&) const = default;
};

// Sorted, with overlapping and touching ranges joined into one.
std::vector<PortRange> JoinRanges(std::vector<PortRange> ranges);

// The system calls of the port-access grant; each answers 0 or an errno value. The program
// uses the kernel's, tests their own.
struct PortGrantCalls {
    // Opens the ports to this process and its threads (ioperm; needs CAP_SYS_RAWIO).
    std::function<int(PortRange)> allowPorts;
    // Drops every capability the process holds, for the rest of its life.
    std::function<int()> dropCapabilities;
    // Closes the ports to the calling thread again (ioperm off; needs no capability).
    std::function<int(PortRange)> releasePorts;
};

PortGrantCalls KernelPortGrantCalls();

// What the grant answered.
struct PortGrantAnswer {
    std::vector<PortRange> granted; // the ranges the kernel opened
    bool complete = false;          // every range asked for was opened
    int dropError = 0;              // 0: the process holds no capability any more
};

// Asks for each range, then drops every capability whatever the kernel answered. The ports
// opened stay open after the drop; nothing that runs later holds a capability, and no process
// forked later keeps them (GiveUpPortsInChildren). Meant for the first thing a program does,
// before any thread or library of the environment is started.
PortGrantAnswer TakePortGrant(const std::vector<PortRange>& ranges, const PortGrantCalls& calls);

// The port bits survive execve, and a port instruction is no system call that a sandbox could
// stop: every process forked from now on (the browser of a help link, dbus-launch, whatever Qt
// or a library starts through fork) first closes these ranges through `release`, before fork
// returns in it; one that cannot ends at once (exit code 127). A later call replaces the ranges.
// Children made without the fork handlers (QProcess::start's clone, posix_spawn, vfork) are not
// covered: such a start must call ReleasePortsInChild itself (QProcess::setChildProcessModifier).
void GiveUpPortsInChildren(std::vector<PortRange> ranges, std::function<int(PortRange)> release);
void ReleasePortsInChild();

} // namespace veltora
