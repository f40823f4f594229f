#pragma once

namespace veltora {

// Restarting the machine, behind an interface so that tests never reboot.
class SystemRestart {
public:
    virtual ~SystemRestart() = default;
    // 0 when the restart was requested, else an errno value.
    virtual int Restart() = 0;
};

// Asks the init system for an orderly reboot, so that other programs can still save their data.
class InitSystemRestart final : public SystemRestart {
public:
    int Restart() override;
};

} // namespace veltora
