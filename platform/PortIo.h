#pragma once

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

// The machine's own I/O ports. Without the grant every access raises EPrivilege,
// so no port instruction ever runs unguarded.
class SystemPortIo final : public PortIo {
public:
    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;
};

// The process-wide system ports.
PortIo& SystemPorts();

// Asks the kernel once for access to the ports below 0x400 (ioperm). Later calls return the
// first answer. False when the process lacks the privilege or the kernel has no port I/O.
bool RequestPortAccess();

// Whether RequestPortAccess was asked and granted.
bool PortAccessGranted();

// Grants access to a few single ports (used by the driver manager's speaker test) and releases
// it again. Both return false when the kernel refuses.
bool GrantPorts(std::uint16_t first, unsigned count);
bool ReleasePorts(std::uint16_t first, unsigned count);

} // namespace veltora
