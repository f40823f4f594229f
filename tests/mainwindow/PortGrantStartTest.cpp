// The program's first step: the card models' ports, then the capabilities, then the rest.
#include "mainwindow/PortGrantStart.h"
#include "platform/PortIo.h"

#include <QStringList>
#include <cerrno>
#include <gtest/gtest.h>

using namespace veltora;

namespace {

// A kernel whose answers the test chooses; it records every call, and the program's own run
// as "application". Like the real one it opens ports only while the capability is held.
struct FakeKernel {
    int portError = 0; // ENOSYS: no port I/O; EPERM: no capability
    int dropError = 0;
    bool holdsCapability = true;
    QStringList calls;

    PortGrantCalls Calls() {
        PortGrantCalls c;
        c.allowPorts = [this](PortRange r) {
            calls << QStringLiteral("ports %1+%2").arg(r.first, 0, 16).arg(r.count);
            if (portError != 0) {
                return portError;
            }
            return holdsCapability ? 0 : EPERM;
        };
        c.dropCapabilities = [this] {
            calls << QStringLiteral("drop");
            if (dropError == 0) {
                holdsCapability = false;
            }
            return dropError;
        };
        return c;
    }
};

// Every port of the system ports that is not one of the models' windows, near them or not.
constexpr std::uint16_t kPortsOutside[] = {0x00,  0x20,  0x42,  0x60,  0x70,  0x20B,
                                           0x210, 0x30B, 0x310, 0x34F, 0x360, 0x3FF};

class PortGrantStart : public ::testing::Test {
protected:
    // The process's own record of the grant is left as a test found it: no port open.
    void TearDown() override { KeepStartupPortGrant({}); }

    int Run(FakeKernel& kernel, const std::function<void()>& inApplication = {}) {
        char name[] = "veltora";
        char* argv[] = {name, nullptr};
        return RunWithPortGrant(1, argv, kernel.Calls(), [&](int argc, char**) {
            kernel.calls << QStringLiteral("application");
            EXPECT_EQ(argc, 1);
            if (inApplication) {
                inApplication();
            }
            return 7;
        });
    }
};

} // namespace

// The ports of every address of every port-driven model, nothing else, and all of them before
// the capability goes; the application object comes after both.
TEST_F(PortGrantStart, OpensTheModelsPortsThenDropsTheCapabilitiesBeforeTheApplication) {
    FakeKernel kernel;
    bool granted = false;
    EXPECT_EQ(Run(kernel, [&] { granted = PortAccessGranted(); }), 7);
    EXPECT_EQ(kernel.calls,
              QStringList({"ports 20c+4", "ports 30c+4", "ports 350+16", "drop", "application"}));
    // The start-up check reads the answer taken while the capability was still held.
    EXPECT_TRUE(granted);
    EXPECT_FALSE(kernel.holdsCapability);
}

// Granted or not, a port outside the windows is refused without a port instruction.
TEST_F(PortGrantStart, PortsOutsideTheGrantRaiseThePrivilegeFault) {
    FakeKernel kernel;
    Run(kernel, [] {
        for (const std::uint16_t port : kPortsOutside) {
            EXPECT_THROW(SystemPorts().In(port), EPrivilege) << std::hex << port;
            EXPECT_THROW(SystemPorts().Out(port, 0), EPrivilege) << std::hex << port;
        }
    });
}

// Without the capability (or without port I/O) the ports are refused as before; the capability
// is dropped all the same and the program runs on to its notice.
TEST_F(PortGrantStart, RefusedPortsLeaveTheProgramRunningWithoutTheGrant) {
    for (const int error : {EPERM, ENOSYS}) {
        FakeKernel kernel;
        kernel.portError = error;
        bool granted = true;
        bool refused = false;
        EXPECT_EQ(Run(kernel,
                      [&] {
                          granted = PortAccessGranted();
                          try {
                              SystemPorts().In(0x350);
                          } catch (const EPrivilege&) {
                              refused = true;
                          }
                      }),
                  7)
            << error;
        EXPECT_EQ(kernel.calls.mid(3), QStringList({"drop", "application"})) << error;
        EXPECT_FALSE(granted) << error;
        EXPECT_TRUE(refused) << error;
    }
}

// A process that cannot give its capabilities up does not run at all.
TEST_F(PortGrantStart, ACapabilityThatCannotBeDroppedStopsTheProgram) {
    FakeKernel kernel;
    kernel.dropError = EPERM;
    EXPECT_EQ(Run(kernel), 1);
    EXPECT_FALSE(kernel.calls.contains(QStringLiteral("application")));
    EXPECT_FALSE(PortAccessGranted());
}
