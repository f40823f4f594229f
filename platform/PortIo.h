#pragma once

#include "platform/PortGrant.h"

#include <cstdint>
#include <exception>

namespace veltora {

// Raised when a port instruction would run without the port-access grant.
class EPrivilege : public std::exception {
public:
    const char* what() const noexcept override { return "Privileged instruction"; }
};

// One byte in, one byte out, on a 16-bit I/O port address.
class PortIo {
public:
    virtual ~PortIo() = default;
    virtual std::uint8_t In(std::uint16_t port) = 0;
    virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
};

// The machine's own I/O ports. An access to a port that was not granted raises EPrivilege, so
// no port instruction ever runs unguarded.
class SystemPortIo final : public PortIo {
public:
    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;
};

// The process-wide system ports.
PortIo& SystemPorts();

// Switches the kernel's access to the ports on or off (ioperm): 0 or an errno value, ENOSYS on
// a machine without port I/O. Switching on needs CAP_SYS_RAWIO.
int SetPortAccess(PortRange range, bool on);

// Keeps what the grant at start answered (platform/PortGrant.h) for the rest of the run: the
// system ports then serve exactly the ranges it opened.
void KeepStartupPortGrant(const PortGrantAnswer& answer);

// Whether every port asked for at start was granted.
bool PortAccessGranted();

// Grants access to a few single ports (used by the driver manager's speaker test) and releases
// it again. Both return false when the kernel refuses.
bool GrantPorts(std::uint16_t first, unsigned count);
bool ReleasePorts(std::uint16_t first, unsigned count);

} // namespace veltora
