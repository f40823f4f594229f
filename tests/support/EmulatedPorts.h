#pragma once

#include "platform/PortIo.h"
#include "support/RecordingSleeper.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace veltora::test {

// One step of what a protocol did, in order: a write, a read or a wait.
struct PortOp {
    enum Kind : std::uint8_t { kOut, kIn, kWait };
    Kind kind = kOut;
    std::uint16_t port = 0;
    int value = 0; // the byte written, the byte read (not compared) or the milliseconds waited
};

bool operator==(const PortOp& a, const PortOp& b);
void PrintTo(const PortOp& op, std::ostream* os);

inline PortOp Out(std::uint16_t port, std::uint8_t value) {
    return {PortOp::kOut, port, value};
}
inline PortOp In(std::uint16_t port) {
    return {PortOp::kIn, port, 0};
}
inline PortOp Wait(int milliseconds) {
    return {PortOp::kWait, 0, milliseconds};
}

// A card behind a block of ports. Offsets count from the block's first port; now is the
// emulated time in ms (the sum of the waits so far).
class EmulatedDevice {
public:
    virtual ~EmulatedDevice() = default;
    virtual void Write(std::uint16_t offset, std::uint8_t value, int now) = 0;
    virtual std::uint8_t Read(std::uint16_t offset, int now) = 0;
};

// In-memory I/O ports: each access goes to the card attached at that address and is recorded,
// with the sleeper's waits merged in where they happened. Unattached ports read 0xFF.
class EmulatedPorts final : public PortIo {
public:
    explicit EmulatedPorts(RecordingSleeper* clock = nullptr)
        : clock_(clock) {}

    void Attach(std::uint16_t base, unsigned count, EmulatedDevice& device);

    std::uint8_t In(std::uint16_t port) override;
    void Out(std::uint16_t port, std::uint8_t value) override;

    // Everything since the last ClearTrace, waits included.
    std::vector<PortOp> Trace();
    void ClearTrace();
    // Only the writes (or the accesses of one kind) of the trace.
    std::vector<PortOp> Only(PortOp::Kind kind);
    int Now() const { return clock_ ? clock_->Total() : 0; }

private:
    struct Mapping {
        std::uint16_t base;
        unsigned count;
        EmulatedDevice* device;
    };
    EmulatedDevice* Find(std::uint16_t port, std::uint16_t& offset) const;
    void CatchUpWaits();

    RecordingSleeper* clock_;
    std::vector<Mapping> mappings_;
    std::vector<PortOp> trace_;
    std::size_t waitsSeen_ = 0;
};

} // namespace veltora::test
