#include "platform/PortIo.h"

#include <mutex>
#include <set>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VELTORA_HAS_PORT_IO 1
#else
#define VELTORA_HAS_PORT_IO 0
#endif

namespace veltora {

namespace {

constexpr unsigned kGrantedRange = 0x400; // ioperm covers the ISA range below 0x400

struct GrantState {
    std::once_flag asked;
    bool wholeRange = false;
    std::set<std::uint16_t> singles;
};

GrantState& State() {
    static GrantState s;
    return s;
}

bool Granted(std::uint16_t port) {
    GrantState& s = State();
    return (s.wholeRange && port < kGrantedRange) || s.singles.count(port) != 0;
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

bool RequestPortAccess() {
    GrantState& s = State();
    std::call_once(s.asked, [&s] {
#if VELTORA_HAS_PORT_IO
        s.wholeRange = ioperm(0, kGrantedRange, 1) == 0;
#endif
    });
    return s.wholeRange;
}

bool PortAccessGranted() {
    return State().wholeRange;
}

bool GrantPorts(std::uint16_t first, unsigned count) {
#if VELTORA_HAS_PORT_IO
    if (ioperm(first, count, 1) != 0) {
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        State().singles.insert(static_cast<std::uint16_t>(first + i));
    }
    return true;
#else
    (void)first;
    (void)count;
    return false;
#endif
}

bool ReleasePorts(std::uint16_t first, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        State().singles.erase(static_cast<std::uint16_t>(first + i));
    }
#if VELTORA_HAS_PORT_IO
    if (State().wholeRange) {
        return true; // the start-up grant still covers them
    }
    return ioperm(first, count, 0) == 0;
#else
    return false;
#endif
}

} // namespace veltora
