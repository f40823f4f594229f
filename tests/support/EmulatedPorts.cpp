/*
 * Implements the recording port bus. Every In and Out first copies the sleeper's new waits into
 * the trace, so waits sit between accesses where they happened. The access then goes to the first
 * attached block holding the port, with its offset and Now(). Unattached ports read 0xFF, and
 * writes to them are only recorded. Equality ignores what a read answered, so expected traces can
 * use In(port).
 */
#include "support/EmulatedPorts.h"

#include <iomanip>

namespace veltora::test {

bool operator==(const PortOp& a, const PortOp& b) {
    if (a.kind != b.kind || a.port != b.port) {
        return false;
    }
    return a.kind == PortOp::kIn || a.value == b.value; // what a read answers is not compared
}

// Ports print in hex and waits in decimal milliseconds.
void PrintTo(const PortOp& op, std::ostream* os) {
    switch (op.kind) {
    case PortOp::kOut:
        *os << "out(" << std::hex << op.port << ", 0x" << std::setw(2) << std::setfill('0')
            << op.value << std::dec << ")";
        break;
    case PortOp::kIn:
        *os << "in(" << std::hex << op.port << std::dec << ")";
        break;
    case PortOp::kWait:
        *os << "wait(" << op.value << " ms)";
        break;
    }
}

// Blocks are searched in the order they were attached, so an earlier block hides any later one
// that overlaps it.
void EmulatedPorts::Attach(std::uint16_t base, unsigned count, EmulatedDevice& device) {
    mappings_.push_back({base, count, &device});
}

EmulatedDevice* EmulatedPorts::Find(std::uint16_t port, std::uint16_t& offset) const {
    for (const Mapping& m : mappings_) {
        if (port >= m.base && port < m.base + m.count) {
            offset = static_cast<std::uint16_t>(port - m.base);
            return m.device;
        }
    }
    return nullptr;
}

void EmulatedPorts::CatchUpWaits() {
    if (!clock_) {
        return;
    }
    // waitsSeen_ indexes the sleeper's waits, so each wait enters the trace once.
    for (; waitsSeen_ < clock_->waits.size(); ++waitsSeen_) {
        trace_.push_back(Wait(clock_->waits[waitsSeen_]));
    }
}

std::uint8_t EmulatedPorts::In(std::uint16_t port) {
    CatchUpWaits();
    std::uint16_t offset = 0;
    EmulatedDevice* device = Find(port, offset);
    const std::uint8_t value = device ? device->Read(offset, Now()) : 0xFF;
    // A read is recorded after the device answers so the trace holds the byte, while a write is
    // recorded before the device sees it.
    trace_.push_back({PortOp::kIn, port, value});
    return value;
}

void EmulatedPorts::Out(std::uint16_t port, std::uint8_t value) {
    CatchUpWaits();
    trace_.push_back(test::Out(port, value));
    std::uint16_t offset = 0;
    if (EmulatedDevice* device = Find(port, offset)) {
        device->Write(offset, value, Now());
    }
}

std::vector<PortOp> EmulatedPorts::Trace() {
    CatchUpWaits();
    return trace_;
}

void EmulatedPorts::ClearTrace() {
    trace_.clear();
    waitsSeen_ = clock_ ? clock_->waits.size() : 0; // also right after the sleeper was cleared
}

std::vector<PortOp> EmulatedPorts::Only(PortOp::Kind kind) {
    std::vector<PortOp> out;
    // Going through Trace() brings in waits not yet copied, which matters when kind is kWait.
    for (const PortOp& op : Trace()) {
        if (op.kind == kind) {
            out.push_back(op);
        }
    }
    return out;
}

} // namespace veltora::test
