#pragma once

#include "platform/PortAccessService.h"
#include "platform/PortIo.h"
#include "platform/Sleeper.h"

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace veltora::test {

// The port-access service in memory. Like the real one, its device opens only while it runs.
class FakePortAccessService final : public PortAccessService {
public:
    enum class State { NotInstalled, Stopped, Running };

    int OpenManager() override { return managerError; }
    int Create() override {
        calls.push_back("create");
        if (replaced) {
            return kFileReplaced;
        }
        if (createError != 0) {
            return createError;
        }
        if (state != State::NotInstalled) {
            return EEXIST;
        }
        state = State::Stopped;
        return 0;
    }
    int Start() override {
        calls.push_back("start");
        if (replaced) {
            return kFileReplaced;
        }
        if (startError != 0 || state == State::NotInstalled) {
            return startError != 0 ? startError : ENOENT;
        }
        state = State::Running;
        return 0;
    }
    int Stop() override {
        calls.push_back("stop");
        if (replaced) {
            return kFileReplaced;
        }
        if (state == State::NotInstalled) {
            return ENOENT;
        }
        state = State::Stopped;
        return 0;
    }
    int Delete() override {
        calls.push_back("delete");
        if (replaced) {
            return kFileReplaced;
        }
        if (deleteError != 0 || state == State::NotInstalled) {
            return deleteError != 0 ? deleteError : ENOENT;
        }
        state = State::NotInstalled;
        return 0;
    }
    int Query(bool* running) override {
        ++queries;
        if (replaced) {
            return kFileReplaced;
        }
        *running = state == State::Running;
        return state == State::NotInstalled ? ENOENT : 0;
    }
    int OpenDevice(std::unique_ptr<PortGrant>* grant) override {
        grant->reset();
        if (replaced) {
            return kFileReplaced;
        }
        if (state != State::Running) {
            return ENODEV;
        }
        if (deviceError != 0) {
            return deviceError; // the kernel refuses ioperm
        }
        *grant = std::make_unique<Grant>(deviceOpen);
        return 0;
    }

    State state = State::NotInstalled;
    int managerError = 0;
    int createError = 0;
    int startError = 0;
    int deleteError = 0;
    int deviceError = 0;
    // The tuner's name leads to another file than the one opened: every operation says so.
    bool replaced = false;
    int queries = 0;
    bool deviceOpen = false;
    std::vector<std::string> calls;

private:
    class Grant final : public PortGrant {
    public:
        explicit Grant(bool& open)
            : open_(open) {
            open_ = true;
        }
        ~Grant() override { open_ = false; }

    private:
        bool& open_;
    };
};

// Decodes what the speaker test writes: timer counter 2 through 0x43/0x42 and the speaker gate
// in 0x61. A refused port raises EPrivilege like the system ports without a grant.
class SpeakerPortEmulator final : public PortIo {
public:
    std::uint8_t In(std::uint16_t port) override {
        Check(port);
        return port == kSpeakerPort ? gate_ : 0xFF;
    }
    void Out(std::uint16_t port, std::uint8_t value) override {
        Check(port);
        if (refuseWrite && *refuseWrite == std::pair{port, writesTo_[port]}) {
            throw EPrivilege();
        }
        ++writesTo_[port];
        writes.emplace_back(port, value);
        if (port == kTimerControlPort) {
            loadingCounter2_ = value == 0xB6; // counter 2, low byte then high byte, mode 3
            lowByteNext_ = true;
        } else if (port == kTimerCounter2Port && loadingCounter2_) {
            divisor_ = lowByteNext_ ? value : static_cast<unsigned>((divisor_ & 0xFF) | value << 8);
            lowByteNext_ = !lowByteNext_;
        } else if (port == kSpeakerPort) {
            gate_ = value;
        }
    }

    bool SpeakerSounds() const { return (gate_ & 0x03) == 0x03; }
    std::uint8_t Gate() const { return gate_; }
    double ToneHz() const { return divisor_ == 0 ? 0.0 : 1193180.0 / divisor_; }

    std::set<std::uint16_t> refusedPorts;
    // (port, index of the write to it) that is refused.
    std::optional<std::pair<std::uint16_t, int>> refuseWrite;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;

private:
    void Check(std::uint16_t port) const {
        if (refusedPorts.count(port) != 0) {
            throw EPrivilege();
        }
    }

    std::uint8_t gate_ = 0x30; // other bits of 0x61 belong to the system and must survive
    unsigned divisor_ = 0;
    bool loadingCounter2_ = false;
    bool lowByteNext_ = true;
    std::map<std::uint16_t, int> writesTo_;
};

// Records the waits and lets a test act in the middle of a step.
class StepSleeper final : public Sleeper {
public:
    void Sleep(int milliseconds) override {
        waits.push_back(milliseconds);
        if (onSleep) {
            onSleep();
        }
    }
    std::vector<int> waits;
    std::function<void()> onSleep;
};

} // namespace veltora::test
