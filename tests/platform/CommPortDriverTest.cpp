#include "platform/CommPortDriver.h"
#include "platform/SerialLock.h"

#include "radiocard/ComPorts.h"
#include "support/PtyRadio.h"
#include "support/QtPrinters.h"
#include "support/RunAs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace veltora::test {
namespace {

constexpr int kCom = 3;

class CommPortDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(radio.Ok());
        driver->SetComPort(pnCOM3);
    }

    // Puts bytes into the driver's receive queue, as the far end of the line would.
    void FarEndSends(const QByteArray& bytes) {
        ASSERT_EQ(write(radio.MasterFd(), bytes.constData(), bytes.size()), bytes.size());
    }

    PtyRadio radio;
    ScopedComPortMap map{{{kCom, radio.SlavePath()}}};
    std::unique_ptr<TCommPortDriver> driver = MakeSystemCommPortDriver();
};

// Sets the given environment variables (an absent value unsets one) for the life of the object
// and puts the old values back afterwards.
class ScopedEnv {
public:
    explicit ScopedEnv(const std::map<QByteArray, std::optional<QByteArray>>& values) {
        for (const auto& [name, value] : values) {
            saved_[name] = qEnvironmentVariableIsSet(name.constData())
                               ? std::optional<QByteArray>(qgetenv(name.constData()))
                               : std::nullopt;
            Set(name, value);
        }
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            Set(name, value);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void Set(const QByteArray& name, const std::optional<QByteArray>& value) {
        if (value) {
            qputenv(name.constData(), *value);
        } else {
            qunsetenv(name.constData());
        }
    }
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

// No VELTORA_COM<n> set from outside may leak into the cases below.
std::map<QByteArray, std::optional<QByteArray>> NoPortVariables() {
    std::map<QByteArray, std::optional<QByteArray>> none;
    for (int n = 0; n <= 17; ++n) {
        none["VELTORA_COM" + QByteArray::number(n)] = std::nullopt;
    }
    return none;
}

TEST(ComPortDeviceTest, ComNumberNamesTheMachinesSerialDevice) {
    ScopedEnv clean(NoPortVariables());
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
    EXPECT_EQ(ComPortDevice(8), "/dev/ttyS7");
    EXPECT_EQ(ComPortDevice(16), "/dev/ttyS15");
    EXPECT_TRUE(ComPortDevice(0).isEmpty());
    EXPECT_TRUE(ComPortDevice(17).isEmpty());
}

TEST(ComPortDeviceTest, EnvironmentVariableMapsOnePortOntoAnotherDevice) {
    struct Case {
        const char* variable;
        const char* value;
        int com;
        QString device;
    };
    const Case cases[] = {
        {"VELTORA_COM1", "/dev/ttyUSB0", 1, "/dev/ttyUSB0"},
        {"VELTORA_COM1", "/dev/ttyUSB0", 2, "/dev/ttyS1"},  // only the port it names
        {"VELTORA_COM1", "/dev/ttyUSB0", 10, "/dev/ttyS9"}, // COM10 is not COM1
        {"VELTORA_COM10", "/dev/ttyACM0", 10, "/dev/ttyACM0"},
        {"VELTORA_COM10", "/dev/ttyACM0", 1, "/dev/ttyS0"},
        {"VELTORA_COM16", "/dev/pts/7", 16, "/dev/pts/7"},
        {"VELTORA_COM3", "", 3, "/dev/ttyS2"},          // empty: not mapped
        {"VELTORA_COM0", "/dev/ttyUSB0", 0, QString()}, // no such port, mapped or not
        {"VELTORA_COM17", "/dev/ttyUSB0", 17, QString()},
    };
    for (const Case& c : cases) {
        auto values = NoPortVariables();
        values[c.variable] = QByteArray(c.value);
        ScopedEnv env(values);
        EXPECT_EQ(ComPortDevice(c.com), c.device)
            << c.variable << "=" << c.value << ", COM" << c.com;
    }
}

TEST(ComPortDeviceTest, TestMapGoesBeforeTheEnvironment) {
    ScopedEnv env({{"VELTORA_COM1", "/dev/ttyUSB0"}, {"VELTORA_COM2", "/dev/ttyUSB1"}});
    {
        ScopedComPortMap map{{{1, "/dev/test"}}};
        EXPECT_EQ(ComPortDevice(1), "/dev/test");
        EXPECT_EQ(ComPortDevice(2), ScopedComPortMap::MissingDevice(2));
    }
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyUSB0");
}

// Opening the port, the availability probe behind the settings' port list and the exclusive
// hold all reach the device the variable names.
TEST(ComPortDeviceTest, EveryUserOfThePortFollowsTheEnvironment) {
    PtyRadio radio;
    ASSERT_TRUE(radio.Ok());
    auto values = NoPortVariables();
    values["VELTORA_COM5"] = radio.SlavePath().toLocal8Bit();
    ScopedEnv env(values);

    EXPECT_TRUE(ComPortAvailable(5));
    auto driver = MakeSystemCommPortDriver();
    driver->SetComPort(pnCOM5);
    ASSERT_TRUE(driver->Connect());
    EXPECT_TRUE(radio.SlaveHeld());
    EXPECT_FALSE(ComPortAvailable(5)) << "held by this program";
    EXPECT_TRUE(driver->SendData(QByteArray("\x1D\x23\x02\x23", 4)));
    ASSERT_TRUE(radio.WaitForReceived(4));
    EXPECT_EQ(radio.Muted(), true);
    driver->Disconnect();
    EXPECT_TRUE(ComPortAvailable(5));
}

TEST(ComPortDeviceTest, TestMapsNestAndRestoreTheMachinesDevices) {
    ScopedEnv clean(NoPortVariables());
    {
        ScopedComPortMap outer{{{1, "/dev/outer"}}};
        {
            ScopedComPortMap inner{{{1, "/dev/inner"}}};
            EXPECT_EQ(ComPortDevice(1), "/dev/inner");
        }
        EXPECT_EQ(ComPortDevice(1), "/dev/outer");
        EXPECT_EQ(ComPortDevice(2), ScopedComPortMap::MissingDevice(2));
    }
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
}

TEST_F(CommPortDriverTest, ConnectOpensAt9600EightNoneOneWithoutHandshake) {
    EXPECT_EQ(driver->InputTimeout(), 200);
    EXPECT_EQ(driver->OutputTimeout(), 500);
    EXPECT_FALSE(driver->Connected());

    // A pseudo-terminal refuses DTR and RTS; the open must still succeed.
    ASSERT_TRUE(driver->Connect());
    EXPECT_TRUE(driver->Connected());
    EXPECT_FALSE(driver->Lost());
    EXPECT_TRUE(radio.SlaveHeld());

    termios tio{};
    ASSERT_EQ(tcgetattr(radio.MasterFd(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), B9600);
    EXPECT_EQ(cfgetispeed(&tio), B9600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);

    driver->Disconnect();
    EXPECT_FALSE(driver->Connected());
    EXPECT_FALSE(radio.SlaveHeld());
}

TEST_F(CommPortDriverTest, ConnectFailsForAMissingDevice) {
    driver->SetComPort(pnCOM4);
    EXPECT_FALSE(driver->Connect());
    EXPECT_FALSE(driver->Connected());
}

TEST_F(CommPortDriverTest, PortIsExclusiveUntilDisconnected) {
    auto second = MakeSystemCommPortDriver();
    second->SetComPort(pnCOM3);

    ASSERT_TRUE(driver->Connect());
    EXPECT_FALSE(second->Connect());
    EXPECT_FALSE(ProbeComPortExclusive(kCom));

    driver->Disconnect();
    EXPECT_TRUE(ProbeComPortExclusive(kCom));
    EXPECT_TRUE(second->Connect());
    EXPECT_FALSE(driver->Connect());
}

TEST_F(CommPortDriverTest, ProbeLeavesThePortFree) {
    EXPECT_TRUE(ProbeComPortExclusive(kCom));
    EXPECT_FALSE(radio.SlaveHeld());
    EXPECT_TRUE(driver->Connect());
    EXPECT_FALSE(ProbeComPortExclusive(kCom + 1)); // missing device
}

TEST_F(CommPortDriverTest, SendsAndReadsBytesInOrder) {
    ASSERT_TRUE(driver->Connect());
    const QByteArray command("\x1D\x23\x05\x23", 4);
    EXPECT_TRUE(driver->SendData(command));
    EXPECT_TRUE(driver->SendData("231"));
    ASSERT_TRUE(radio.WaitForReceived(7));
    EXPECT_EQ(radio.Received(), command + "231");

    FarEndSends(QByteArray("\x00\xFFz", 3));
    QByteArray got;
    char byte = 0;
    while (got.size() < 3 && driver->ReadByte(byte)) {
        got.append(byte);
    }
    EXPECT_EQ(got, QByteArray("\x00\xFFz", 3));
}

TEST_F(CommPortDriverTest, ReadTimesOutAndThePortKeepsWorking) {
    ASSERT_TRUE(driver->Connect());
    char byte = 0;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(driver->ReadByte(byte));
    EXPECT_GE(timer.elapsed(), 150);
    EXPECT_FALSE(driver->Lost()) << "a quiet line is no device gone";

    // The time-out must not stick: the next byte is read normally.
    FarEndSends("k");
    ASSERT_TRUE(driver->ReadByte(byte));
    EXPECT_EQ(byte, 'k');
    EXPECT_TRUE(driver->SendData("ok"));
    EXPECT_TRUE(radio.WaitForReceived(2));
}

TEST_F(CommPortDriverTest, PurgeDropsWhatWasReceived) {
    ASSERT_TRUE(driver->Connect());
    FarEndSends("abc");
    char byte = 0;
    ASSERT_TRUE(driver->ReadByte(byte));
    EXPECT_EQ(byte, 'a');
    driver->PurgeRx();
    FarEndSends("d");
    ASSERT_TRUE(driver->ReadByte(byte));
    EXPECT_EQ(byte, 'd');
}

TEST_F(CommPortDriverTest, EveryOperationIsHarmlessWhileDisconnected) {
    char byte = 0;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(driver->SendData("x"));
    EXPECT_FALSE(driver->ReadByte(byte));
    driver->PurgeRx();
    driver->RaiseDTR();
    driver->RaiseRTS();
    driver->Disconnect();
    EXPECT_LT(timer.elapsed(), 100);
    EXPECT_FALSE(radio.SlaveHeld());
}

TEST_F(CommPortDriverTest, SendIsCutShortWhenTheLineDoesNotDrain) {
    ASSERT_TRUE(driver->Connect());
    radio.SetStalled(true);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(driver->SendData(QByteArray(1 << 20, 'x')));
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_LT(timer.elapsed(), 2000);

    // What could not go out is dropped, and the port stays usable.
    radio.SetStalled(false);
    EXPECT_TRUE(driver->Connected());
    EXPECT_TRUE(driver->SendData("end"));
    EXPECT_TRUE(radio.WaitForReceived(1));
    EXPECT_LT(radio.Received().size(), 1 << 20);
}

// The device goes away under the open port (a USB adapter pulled out, its link with it): the
// call that meets it closes the port and lets its descriptor and its lock go; a new device
// under the same name connects again.
TEST_F(CommPortDriverTest, ADeviceThatGoesIsClosedByTheCallThatMeetsIt) {
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    SetSerialLockFolderForTesting(locks.path());
    const struct {
        const char* name;
        std::function<void(TCommPortDriver&)> call;
    } cases[] = {
        {"send", [](TCommPortDriver& d) { EXPECT_FALSE(d.SendData("x")); }},
        {"read",
         [](TCommPortDriver& d) {
             char byte = 0;
             EXPECT_FALSE(d.ReadByte(byte));
         }},
        {"answer", [](TCommPortDriver& d) { EXPECT_TRUE(d.ReadAnswer(16, 1000).isEmpty()); }},
        {"DTR", [](TCommPortDriver& d) { d.RaiseDTR(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_unique<PtyRadio>();
        ASSERT_TRUE(device->Ok());
        const QString path = device->SlavePath();
        ScopedComPortMap named{{{kCom, path}}};
        ASSERT_TRUE(driver->Connect());
        ASSERT_EQ(OpenDescriptorsOf(path), 1);
        ASSERT_TRUE(QFile::exists(SerialLockFile(path)));

        device->Unplug();
        QElapsedTimer timer;
        timer.start();
        c.call(*driver);
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_TRUE(driver->Lost());
        EXPECT_FALSE(driver->Connected());
        EXPECT_EQ(OpenDescriptorsOf(path), 0);
        EXPECT_FALSE(QFile::exists(SerialLockFile(path)));
        EXPECT_FALSE(driver->SendData("y"));

        PtyRadio back;
        ASSERT_TRUE(back.Ok());
        ScopedComPortMap again{{{kCom, back.SlavePath()}}};
        ASSERT_TRUE(driver->Connect());
        EXPECT_FALSE(driver->Lost());
        EXPECT_TRUE(driver->SendData("z"));
        EXPECT_TRUE(back.WaitForReceived(1));
        driver->Disconnect();
    }
    SetSerialLockFolderForTesting({});
}

// The lock files of serial programs, in a lock folder of the test's own.
class SerialLockTest : public CommPortDriverTest {
protected:
    void SetUp() override {
        CommPortDriverTest::SetUp();
        ASSERT_TRUE(locks_.isValid());
        SetSerialLockFolderForTesting(locks_.path());
    }
    void TearDown() override { SetSerialLockFolderForTesting({}); }

    QString LockFile() const { return SerialLockFile(radio.SlavePath()); }
    void Lock(const QByteArray& content) const {
        QFile file(LockFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }
    QByteArray LockContent() const {
        QFile file(LockFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    QTemporaryDir locks_;
};

// A ten-character pid and a line end, as terminal programs write it.
QByteArray AsciiLock(pid_t pid) {
    return QByteArray::number(pid).rightJustified(10, ' ') + '\n';
}

// Another program, running until the test ends it.
pid_t RunningProgram() {
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;) {
            pause();
        }
    }
    return pid;
}

void EndProgram(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The pid of a program that has ended.
pid_t EndedProgram() {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(0);
    }
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST(SerialLockPidTest, ReadsEveryFormOfLock) {
    const std::int32_t binary = 4321;
    struct Case {
        QByteArray content;
        qint64 pid;
    };
    const Case cases[] = {
        {"      4321\n", 4321},
        {"4321\n", 4321},
        {"4321\nminicom\nhost\n", 4321},
        {QByteArray(reinterpret_cast<const char*>(&binary), sizeof binary), 4321},
        {"  12 \n", 12},
        {"", 0},
        {"\n", 0},
        {"junk\n", 0},
        {"123x\n", 0},
        {"-5\n", 0},
        {"12345678901\n", 0}, // beyond any pid
        // Four bytes of digits, with or without a line end, are text, not a binary pid.
        {"100\n", 100},
        {"1000", 1000},
        {"  7\n", 7},
        {"0001", 1},
        // Numbers beyond the range of a pid name none, however a pid would be cast from them.
        {"4294967297\n", 0},
        {"4294967295", 0},
        {"2147483648\n", 0},
        {"99999999999999999999\n", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerialLockPid(c.content), c.pid) << c.content.toHex().toStdString();
    }
    EXPECT_EQ(SerialLockFile("/dev/ttyS0"), SerialLockFolder() + "/LCK..ttyS0");
    EXPECT_EQ(SerialLockFile("/dev/pts/3"), SerialLockFolder() + "/LCK..pts_3");
}

// Four bytes are text only when they are text to their end; with a NUL in them they are the
// binary form, also where their first bytes read as a digit and a blank.
TEST(SerialLockPidTest, FourBytesAreTextOnlyWhenTextToTheirEnd) {
    const auto binary = [](std::int32_t pid) {
        return QByteArray(reinterpret_cast<const char*>(&pid), sizeof pid);
    };
    const struct {
        QByteArray content;
        qint64 pid;
    } cases[] = {
        {binary(2352), 2352},         // 30 09 00 00: "0" and a tab
        {binary(0x2031), 0x2031},     // "1" and a blank
        {binary(0x0A39), 0x0A39},     // "9" and a line end
        {binary(0x0D38), 0x0D38},     // "8" and a carriage return
        {binary(0x0A3231), 0x0A3231}, // "12" and a line end
        {QByteArray("\0\0\0\0", 4), 0}, {"12\n\r", 12}, {"1 \t\n", 1}, {" 42 ", 42}, {"7\n\n\n", 7},
        {"9\nab", 0x62610A39}, // not text to its end: the binary form
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SerialLockPid(c.content), c.pid) << c.content.toHex(' ').toStdString();
    }
}

TEST_F(SerialLockTest, APortLockedByARunningProgramIsNotOpened) {
    const pid_t holder = RunningProgram();
    ASSERT_GT(holder, 0);
    const std::int32_t binary = holder;
    const QByteArray locks[] = {
        AsciiLock(holder),
        QByteArray(reinterpret_cast<const char*>(&binary), sizeof binary),
        QByteArray::number(holder) + "\nminicom\nhost\n",
    };
    for (const QByteArray& lock : locks) {
        SCOPED_TRACE(lock.toHex().toStdString());
        Lock(lock);
        EXPECT_FALSE(driver->Connect());
        EXPECT_FALSE(driver->Connected());
        EXPECT_FALSE(radio.SlaveHeld());
        EXPECT_FALSE(ProbeComPortExclusive(kCom));
        EXPECT_FALSE(ComPortAvailable(kCom));
        EXPECT_EQ(LockContent(), lock) << "the other program's lock stays as it was";
    }
    // Once that program has ended, its lock is stale.
    EndProgram(holder);
    EXPECT_TRUE(driver->Connect());
}

// What a lock names decides: a running process (pid 1 runs in every pid namespace) holds the
// port, and its lock stays; a lock that names no running process is stale, taken away and
// replaced by the tuner's own while it holds the port.
TEST_F(SerialLockTest, OnlyALockNamingARunningProcessHoldsThePort) {
    const std::int32_t one = 1;
    const std::int32_t huge = 0x7FFFFFF0; // no process has it
    const QByteArray kLink = "<a link to nothing>";
    struct Case {
        QByteArray content;
        bool held;
    };
    const Case cases[] = {
        {"0001", true},
        {"001\n", true},
        {"  1\n", true},
        {QByteArray(reinterpret_cast<const char*>(&one), sizeof one), true},
        {QByteArray(reinterpret_cast<const char*>(&huge), sizeof huge), false},
        {"4294967297\n", false}, // cast, it would be pid 1
        {"4294967295", false},   // cast, it would be -1: every process
        {"2147483648\n", false},
        {"", false},
        {"\x01\x02\x03", false},
        {kLink, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toHex().toStdString());
        if (c.content == kLink) {
            ASSERT_TRUE(QFile::link(locks_.filePath(QStringLiteral("nothing")), LockFile()));
        } else {
            Lock(c.content);
        }
        if (c.held) {
            EXPECT_FALSE(SerialPortLock::Free(radio.SlavePath()));
            EXPECT_FALSE(driver->Connect());
            EXPECT_FALSE(radio.SlaveHeld());
            EXPECT_EQ(LockContent(), c.content) << "the other program's lock stays as it was";
            driver->Disconnect();
            QFile::remove(LockFile());
            continue;
        }
        ASSERT_TRUE(driver->Connect());
        EXPECT_FALSE(QFileInfo(LockFile()).isSymLink());
        EXPECT_EQ(LockContent(), AsciiLock(getpid()));
        driver->Disconnect();
        EXPECT_FALSE(QFileInfo::exists(LockFile()));
        EXPECT_FALSE(QFileInfo(LockFile()).isSymLink()) << "the link is left behind";
    }
}

TEST_F(SerialLockTest, AStaleLockIsTakenAndTheTunersOwnLastsWhileItHoldsThePort) {
    for (const QByteArray& stale : {AsciiLock(EndedProgram()), QByteArray("garbage\n")}) {
        SCOPED_TRACE(stale.toStdString());
        Lock(stale);
        ASSERT_TRUE(driver->Connect());
        EXPECT_EQ(LockContent(), AsciiLock(getpid()));

        auto second = MakeSystemCommPortDriver();
        second->SetComPort(pnCOM3);
        EXPECT_FALSE(second->Connect()) << "held by this program";
        EXPECT_EQ(LockContent(), AsciiLock(getpid()));

        driver->Disconnect();
        EXPECT_FALSE(QFile::exists(LockFile()));
        EXPECT_TRUE(ProbeComPortExclusive(kCom));
        EXPECT_FALSE(QFile::exists(LockFile())) << "the probe leaves no lock behind";
    }
}

// A port named by a link (/dev/serial/by-id/...) is locked under the name of the device it
// leads to: a lock another program holds there keeps the tuner out, and the tuner's own lock is
// written, read and removed under that name alone.
TEST_F(SerialLockTest, APortNamedByALinkIsLockedUnderTheDevicesOwnName) {
    QTemporaryDir links;
    ASSERT_TRUE(links.isValid());
    const QString link = links.filePath(QStringLiteral("usb-radio"));
    ASSERT_TRUE(QFile::link(radio.SlavePath(), link));
    ScopedComPortMap named{{{kCom, link}, {kCom + 1, radio.SlavePath()}}};
    EXPECT_EQ(SerialLockFile(link), LockFile());

    const pid_t holder = RunningProgram();
    ASSERT_GT(holder, 0);
    Lock(AsciiLock(holder));
    EXPECT_FALSE(driver->Connect());
    EXPECT_FALSE(radio.SlaveHeld());
    EXPECT_FALSE(ComPortAvailable(kCom));
    EXPECT_EQ(LockContent(), AsciiLock(holder)) << "the other program's lock stays as it was";
    EndProgram(holder);

    ASSERT_TRUE(driver->Connect());
    EXPECT_EQ(LockContent(), AsciiLock(getpid()));
    EXPECT_EQ(QDir(locks_.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList({QFileInfo(LockFile()).fileName()}));
    auto direct = MakeSystemCommPortDriver();
    direct->SetComPort(static_cast<TComPortNumber>(pnCOM1 + kCom));
    EXPECT_FALSE(direct->Connect()) << "the device itself is held through its link";
    EXPECT_FALSE(ComPortAvailable(kCom + 1));

    driver->Disconnect();
    EXPECT_FALSE(QFileInfo::exists(LockFile()));
    EXPECT_TRUE(ComPortAvailable(kCom + 1));
}

} // namespace
} // namespace veltora::test

namespace veltora::test {
namespace {

// What the component and the probe say of COM3 when it cannot be taken.
struct Refused {
    ComPortRefusal component;
    ComPortRefusal probe;
};

QByteArray Serialised(const ComPortRefusal& r) {
    return QStringList({QString::number(static_cast<int>(r.cause)), r.device,
                        QString::number(r.holderPid), r.holderProgram, r.group})
        .join(QChar('\n'))
        .toUtf8();
}

ComPortRefusal Deserialised(const QByteArray& text) {
    const QStringList fields = QString::fromUtf8(text).split(QChar('\n'));
    ComPortRefusal r;
    if (fields.size() != 5) {
        r.device = QStringLiteral("<nothing came back: ") + QString::fromUtf8(text) + ">";
        return r;
    }
    r.cause = static_cast<ComPortRefusal::Cause>(fields[0].toInt());
    r.device = fields[1];
    r.holderPid = fields[2].toLongLong();
    r.holderProgram = fields[3];
    r.group = fields[4];
    return r;
}

Refused RefusalOfCom3() {
    auto driver = MakeSystemCommPortDriver();
    driver->SetComPort(pnCOM3);
    Refused refused;
    if (driver->Connect()) {
        driver->Disconnect();
    } else {
        refused.component = driver->Refusal();
    }
    ProbeComPortExclusive(kCom, &refused.probe);
    return refused;
}

// The same, in a child process that runs as `uid` in the given groups only.
Refused RefusalOfCom3As(uid_t uid, const std::vector<gid_t>& groups) {
    int channel[2] = {-1, -1};
    if (::pipe(channel) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (!BecomeUser(uid, uid, groups)) {
            ::_exit(3);
        }
        const Refused refused = RefusalOfCom3();
        const QByteArray text = Serialised(refused.component) + '\0' + Serialised(refused.probe);
        const bool written = ::write(channel[1], text.constData(), text.size()) == text.size();
        ::_exit(written ? 0 : 4);
    }
    ::close(channel[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t n = 0; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with " << status;
    const QList<QByteArray> parts = text.split('\0');
    return {Deserialised(parts.value(0)), Deserialised(parts.value(1))};
}

// `when` names the case in a failure.
void ExpectRefusal(const char* when, const Refused& refused, ComPortRefusal::Cause cause,
                   const QString& device, qint64 pid, const QString& program,
                   const QString& group) {
    const std::pair<const char*, const ComPortRefusal&> told[] = {
        {"the component", refused.component}, {"the probe", refused.probe}};
    for (const auto& [who, r] : told) {
        SCOPED_TRACE(std::string(when) + ": " + who);
        EXPECT_EQ(static_cast<int>(r.cause), static_cast<int>(cause));
        EXPECT_EQ(r.device, device);
        EXPECT_EQ(r.holderPid, pid);
        EXPECT_EQ(r.holderProgram, program);
        EXPECT_EQ(r.group, group);
    }
}

using Cause = ComPortRefusal::Cause;

} // namespace

// A port that cannot be taken says why: no such device, a file that is no serial device, or a
// lock that names a running program, with that program.
TEST_F(SerialLockTest, TheRefusalSaysWhetherTheDeviceIsMissingOrHeldAndByWhom) {
    ExpectRefusal("free", RefusalOfCom3(), Cause::None, QString(), 0, QString(), QString());

    const QString missing = ScopedComPortMap::MissingDevice(kCom);
    QFile file(locks_.filePath(QStringLiteral("not-a-tty")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& device : {missing, file.fileName()}) {
        SCOPED_TRACE(device.toStdString());
        ScopedComPortMap map{{{kCom, device}}};
        ExpectRefusal("not there", RefusalOfCom3(), Cause::Missing, device, 0, QString(),
                      QString());
    }

    const pid_t holder = RunningProgram();
    ASSERT_GT(holder, 0);
    Lock(AsciiLock(holder));
    ExpectRefusal(
        "locked by a running program", RefusalOfCom3(), Cause::Held, radio.SlavePath(), holder,
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', -1).left(15),
        QString());
    EndProgram(holder);
    ExpectRefusal("its program ended", RefusalOfCom3(), Cause::None, QString(), 0, QString(),
                  QString());
}

// A user outside the group that owns the device may not open it: that is told apart from a
// device another program opened for itself alone, which the same access rights would let the
// user open. The group is named where it may open the device.
TEST_F(SerialLockTest, ADeviceThisUserMayNotOpenIsToldApartFromAHeldOne) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the device must belong to another user than the one who opens it: the "
                        "test plays both as root, and runs as uid "
                     << ::geteuid();
    }
    constexpr uid_t kUser = 47410;
    const struct group* dialout = ::getgrnam("dialout");
    const gid_t deviceGroup = dialout != nullptr ? dialout->gr_gid : 47419;
    const QString groupName =
        dialout != nullptr ? QStringLiteral("dialout") : QStringLiteral("47419");
    // The lock folder may be read, as the system's is; the user may write no lock there.
    ASSERT_EQ(::chmod(QFile::encodeName(locks_.path()).constData(), 0755), 0);
    const QByteArray slave = QFile::encodeName(radio.SlavePath());
    const auto give = [&slave](uid_t owner, gid_t group, mode_t mode) {
        return ::chown(slave.constData(), owner, group) == 0 &&
               ::chmod(slave.constData(), mode) == 0;
    };

    ASSERT_TRUE(give(0, deviceGroup, 0660));
    ExpectRefusal("outside the group", RefusalOfCom3As(kUser, {}), Cause::Denied, radio.SlavePath(),
                  0, QString(), groupName);
    ExpectRefusal("in the group", RefusalOfCom3As(kUser, {deviceGroup}), Cause::None, QString(), 0,
                  QString(), QString());

    // Closed to its group as well: there is no group to join.
    ASSERT_TRUE(give(0, deviceGroup, 0600));
    ExpectRefusal("closed to the group", RefusalOfCom3As(kUser, {deviceGroup}), Cause::Denied,
                  radio.SlavePath(), 0, QString(), QString());

    // The user's own device, opened for itself alone by another program (this one).
    ASSERT_TRUE(give(kUser, deviceGroup, 0600));
    const int exclusive = ::open(slave.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(exclusive, 0);
    ASSERT_EQ(::ioctl(exclusive, TIOCEXCL), 0);
    ExpectRefusal("opened for itself alone by another program", RefusalOfCom3As(kUser, {}),
                  Cause::Held, radio.SlavePath(), 0, QString(), QString());
    ASSERT_EQ(::ioctl(exclusive, TIOCNXCL), 0); // the far end keeps the flag past a close
    ::close(exclusive);
    ExpectRefusal("let go", RefusalOfCom3As(kUser, {}), Cause::None, QString(), 0, QString(),
                  QString());
}

} // namespace veltora::test
