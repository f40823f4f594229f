// The program's first step: the card models' ports, then the capabilities, then the rest.
#include "mainwindow/PortGrantStart.h"
#include "platform/PortIo.h"

#include <QMap>
#include <QProcess>
#include <QStringList>
#include <cerrno>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veltora;

namespace {

// A kernel whose answers the test chooses; it records every call, and the program's own run
// as "application". Like the real one it opens ports only while the capability is held.
struct FakeKernel {
    int portError = 0; // ENOSYS: no port I/O; EPERM: no capability
    int dropError = 0;
    int releaseError = 0;
    bool holdsCapability = true;
    QStringList calls;
    // Where a forked child's own calls go ("<pid> release 20c+4" lines): the parent cannot see
    // the child's memory, and an exec'd child has none of it left.
    int childCalls = -1;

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
        c.releasePorts = [this](PortRange r) {
            const QByteArray line = QStringLiteral("%1 release %2+%3\n")
                                        .arg(::getpid())
                                        .arg(r.first, 0, 16)
                                        .arg(r.count)
                                        .toLatin1();
            if (childCalls >= 0 && ::write(childCalls, line.constData(), line.size()) < 0) {
                return EIO;
            }
            return releaseError;
        };
        return c;
    }
};

// Everything a pipe's readers get until its last writer is gone.
QByteArray ReadToEnd(int fd) {
    QByteArray all;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            break;
        }
        all.append(buffer, n);
    }
    return all;
}

// The ways a process of the tuner comes to be: its own fork, as libdbus starts dbus-launch, and
// Qt's start of a detached program, as the help and about links start the browser. Each starts
// a program that does nothing and answers the pid of the process that runs it.
struct ChildStart {
    const char* name;
    std::function<pid_t()> start;
};

void PrintTo(const ChildStart& start, std::ostream* os) {
    *os << start.name;
}

const ChildStart kChildStarts[] = {
    {"Fork",
     [] {
         const pid_t pid = ::fork();
         if (pid == 0) {
             ::execl("/bin/true", "true", nullptr);
             ::_exit(126);
         }
         int status = 0;
         ::waitpid(pid, &status, 0);
         return pid;
     }},
    {"QtDetachedStart",
     [] {
         qint64 pid = 0;
         EXPECT_TRUE(QProcess::startDetached(QStringLiteral("/bin/true"), {}, {}, &pid));
         return static_cast<pid_t>(pid);
     }},
};

// Every port of the system ports that is not one of the models' windows, near them or not.
constexpr std::uint16_t kPortsOutside[] = {0x00,  0x20,  0x42,  0x60,  0x70,  0x20B,
                                           0x210, 0x30B, 0x310, 0x34F, 0x360, 0x3FF};

class PortGrantStart : public ::testing::Test {
protected:
    // The process's own record of the grant is left as a test found it: no port open, no
    // child handler calling the test's kernel.
    void TearDown() override {
        KeepStartupPortGrant({});
        GiveUpPortsInChildren({}, {});
    }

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

class PortGrantChildren : public PortGrantStart,
                          public ::testing::WithParamInterface<ChildStart> {};

// A process the tuner starts holds none of the card windows: each process forked on the way
// closes all three itself, before it runs anything, the one that runs the program among them.
TEST_P(PortGrantChildren, EveryProcessTheTunerStartsGivesUpThePortWindows) {
    FakeKernel kernel;
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    kernel.childCalls = pipeFds[1];
    pid_t started = 0;
    Run(kernel, [&] { started = GetParam().start(); });
    ::close(pipeFds[1]);
    const QByteArray written = ReadToEnd(pipeFds[0]);
    ::close(pipeFds[0]);

    // The parent itself keeps its ports.
    EXPECT_EQ(kernel.calls,
              QStringList({"ports 20c+4", "ports 30c+4", "ports 350+16", "drop", "application"}));
    QMap<QString, QStringList> byProcess;
    for (const QByteArray& line : written.split('\n')) {
        if (!line.isEmpty()) {
            byProcess[QString::fromLatin1(line).section(' ', 0, 0)]
                << QString::fromLatin1(line).section(' ', 1);
        }
    }
    ASSERT_TRUE(byProcess.contains(QString::number(started)))
        << "the program's process closed no port: " << written.toStdString();
    for (auto it = byProcess.begin(); it != byProcess.end(); ++it) {
        EXPECT_EQ(it.value(), QStringList({"release 20c+4", "release 30c+4", "release 350+16"}))
            << "process " << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, PortGrantChildren, ::testing::ValuesIn(kChildStarts),
                         [](const ::testing::TestParamInfo<ChildStart>& info) {
                             return std::string(info.param.name);
                         });

// A child that cannot give the ports up runs nothing: it ends at once. Without a grant there is
// nothing to give up, and a child runs as any other.
TEST_F(PortGrantStart, AChildThatCannotGiveUpThePortsEndsAtOnce) {
    for (const int portError : {0, ENOSYS}) {
        FakeKernel kernel;
        kernel.portError = portError;
        kernel.releaseError = ENOMEM;
        int status = -1;
        Run(kernel, [&] {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::_exit(0); // ran
            }
            ::waitpid(pid, &status, 0);
        });
        ASSERT_TRUE(WIFEXITED(status)) << portError;
        EXPECT_EQ(WEXITSTATUS(status), portError == 0 ? 127 : 0) << portError;
    }
}
