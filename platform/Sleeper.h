#pragma once

namespace veltora {

// The blocking waits of the hardware protocols go through a sleeper, so that tests can record
// them and return at once.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void Sleep(int milliseconds) = 0;
};

// Sleeps for real on the calling thread.
class SystemSleeper final : public Sleeper {
public:
    void Sleep(int milliseconds) override;
};

Sleeper& SystemSleep();

} // namespace veltora
