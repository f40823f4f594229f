#include "platform/CommPortDriver.h"

#include "platform/ProgramFolderAccess.h"
#include "platform/SerialLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace veltora {

namespace {

constexpr int kComPortCount = 16;
constexpr int kInputTimeoutMs = 200;
constexpr int kOutputTimeoutMs = 500;
constexpr qint64 kInBufSize = 2048; // bytes held unread, e.g. while the event loop runs

std::function<QString(int)>& DeviceMapOverride() {
    static std::function<QString(int)> map;
    return map;
}

// 9600 baud, 8 data bits, no parity, one stop bit, no handshake. Settings given before the
// open are applied by it.
void ApplyRadioSettings(QSerialPort& port) {
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    port.setReadBufferSize(kInBufSize);
}

// The device behind an open descriptor has gone: the kernel reports a hang-up (a USB adapter
// pulled out, a pseudo-terminal whose far end closed) or fails a control call with EIO, ENXIO
// or ENODEV. A pseudo-terminal's missing modem lines and a quiet line are no such sign.
bool DeviceGone(int fd) {
    if (fd < 0) {
        return true;
    }
    pollfd line{fd, POLLIN | POLLOUT, 0};
    if (::poll(&line, 1, 0) > 0 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return true;
    }
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        const int error = errno;
        return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
    }
    return false;
}

// Why the device did not open. The serial port reports a permission error both for a device
// this user may not open and for one that another program opened exclusively; the device's own
// access rights tell the two apart. Any other error (no such device, a port without its
// hardware, no serial device at all) means the device is not there.
ComPortRefusal RefusedOpen(const QString& device, QSerialPort::SerialPortError error) {
    ComPortRefusal refusal = ComPortRefusal::Of(ComPortRefusal::Cause::Missing, device);
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (error != QSerialPort::PermissionError || ::stat(path.constData(), &st) != 0) {
        return refusal;
    }
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM)) {
        refusal.cause = ComPortRefusal::Cause::Denied;
        constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
        if ((st.st_mode & kGroupReadWrite) == kGroupReadWrite) {
            refusal.group = GroupName(st.st_gid);
        }
        return refusal;
    }
    refusal.cause = ComPortRefusal::Cause::Held;
    return refusal;
}

ComPortRefusal HeldBy(const QString& device, qint64 pid) {
    ComPortRefusal refusal = ComPortRefusal::Of(ComPortRefusal::Cause::Held, device);
    refusal.holderPid = pid;
    refusal.holderProgram = ProgramOfProcess(pid);
    return refusal;
}

// The lock file, not the open() of the device (which succeeds for root regardless), is what
// keeps a second owner out. QSerialPort takes one as it opens the device, but it reads only its
// own form of lock and overwrites the lock a running terminal program holds in the common forms
// (ten ASCII characters, a binary int). So the lock is looked at first, in every form, and held
// as long as the port is open. The device is opened under the name its links lead to, so that
// both locks name the device itself. Cause::None when the port is open.
ComPortRefusal OpenExclusive(QSerialPort& port, SerialPortLock& lock, int comNumber) {
    const QString named = ComPortDevice(comNumber);
    if (named.isEmpty()) {
        return ComPortRefusal::Of(ComPortRefusal::Cause::Missing, named);
    }
    const QString device = SerialDevicePath(named);
    qint64 holder = 0;
    if (!SerialPortLock::Free(device, &holder)) {
        return HeldBy(device, holder);
    }
    port.setPortName(device);
    ApplyRadioSettings(port);
    if (!port.open(QIODevice::ReadWrite)) {
        const ComPortRefusal refusal = RefusedOpen(device, port.error());
        port.clearError();
        return refusal;
    }
    if (!lock.Hold(device)) {
        port.close();
        port.clearError();
        return HeldBy(device, 0);
    }
    return {};
}

class SerialCommPortDriver final : public TCommPortDriver {
public:
    ~SerialCommPortDriver() override { Disconnect(); }

    void SetComPort(TComPortNumber port) override { comPort_ = port; }
    TComPortNumber ComPort() const override { return comPort_; }
    int InputTimeout() const override { return kInputTimeoutMs; }
    int OutputTimeout() const override { return kOutputTimeoutMs; }

    bool Connect() override {
        if (port_.isOpen()) {
            return true;
        }
        lost_ = false;
        refusal_ = OpenExclusive(port_, lock_, static_cast<int>(comPort_) + 1);
        if (refusal_.cause != ComPortRefusal::Cause::None) {
            return false;
        }
        // DTR comes up with the open and RTS is held on.
        RaiseDTR();
        RaiseRTS();
        return port_.isOpen();
    }

    void Disconnect() override {
        if (port_.isOpen()) {
            port_.close();
        }
        port_.clearError();
        lock_.Release();
        lost_ = false;
    }

    ComPortRefusal Refusal() const override { return refusal_; }
    bool Connected() const override { return port_.isOpen(); }
    bool Lost() const override { return lost_; }

    bool SendData(const QByteArray& bytes) override {
        if (!port_.isOpen()) {
            return false;
        }
        if (bytes.isEmpty()) {
            return true;
        }
        // Without an event loop the bytes only leave through waitForBytesWritten.
        const QDeadlineTimer deadline(kOutputTimeoutMs);
        bool sent = port_.write(bytes) == bytes.size();
        while (sent && port_.bytesToWrite() > 0) {
            const auto left = static_cast<int>(deadline.remainingTime());
            sent = left > 0 && port_.waitForBytesWritten(left);
        }
        if (!sent && !LostOnFailure()) {
            // Cut short: what did not go out in time is dropped rather than sent later.
            port_.clear(QSerialPort::Output);
            port_.clearError();
        }
        return sent;
    }

    bool ReadByte(char& byte) override { return ReadByteWithin(byte, kInputTimeoutMs); }

    QByteArray ReadAnswer(int maxBytes, int limitMs) override {
        QByteArray answer;
        const QDeadlineTimer deadline(std::max(limitMs, 0));
        char byte = 0;
        while (answer.size() < maxBytes) {
            const auto left = static_cast<int>(deadline.remainingTime());
            if (left <= 0 || !ReadByteWithin(byte, std::min(kInputTimeoutMs, left))) {
                break;
            }
            answer.append(byte);
        }
        return answer;
    }

    void PurgeRx() override {
        if (port_.isOpen() && !port_.clear(QSerialPort::Input)) {
            LostOnFailure();
        }
    }

    // A pseudo-terminal has no modem lines (UnsupportedOperationError); that is no failure.
    void RaiseDTR() override {
        if (port_.isOpen() && !port_.setDataTerminalReady(true)) {
            LostOnFailure();
        }
    }

    void RaiseRTS() override {
        if (port_.isOpen() && !port_.setRequestToSend(true)) {
            LostOnFailure();
        }
    }

private:
    bool ReadByteWithin(char& byte, int waitMs) {
        if (!port_.isOpen()) {
            return false;
        }
        if (port_.bytesAvailable() == 0 && !port_.waitForReadyRead(waitMs)) {
            // A quiet line, or a device gone.
            LostOnFailure();
            return false;
        }
        if (!port_.getChar(&byte)) {
            LostOnFailure();
            return false;
        }
        return true;
    }

    // After a call on the open port failed: a device that has gone closes the port and lets its
    // lock go; any other failure only clears the error, so that it does not stick to the port.
    bool LostOnFailure() {
        if (!DeviceGone(static_cast<int>(port_.handle()))) {
            port_.clearError();
            return false;
        }
        port_.close();
        port_.clearError();
        lock_.Release();
        lost_ = true;
        return true;
    }

    QSerialPort port_;
    SerialPortLock lock_;
    TComPortNumber comPort_ = pnCOM1;
    bool lost_ = false;
    ComPortRefusal refusal_;
};

} // namespace

QString ComPortDevice(int comNumber) {
    if (DeviceMapOverride()) {
        return DeviceMapOverride()(comNumber);
    }
    if (comNumber < 1 || comNumber > kComPortCount) {
        return {};
    }
    // A USB serial adapter (or any other device) stands in for COM n when the user names it;
    // an empty value is as good as none.
    const QString mapped =
        qEnvironmentVariable(QStringLiteral("VELTORA_COM%1").arg(comNumber).toLatin1().constData());
    if (!mapped.isEmpty()) {
        return mapped;
    }
    return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
}

void SetComPortDeviceMapForTesting(std::function<QString(int comNumber)> map) {
    DeviceMapOverride() = std::move(map);
}

std::unique_ptr<TCommPortDriver> MakeSystemCommPortDriver() {
    return std::make_unique<SerialCommPortDriver>();
}

bool ProbeComPortExclusive(int comNumber, ComPortRefusal* refusal) {
    QSerialPort port;
    SerialPortLock lock;
    const ComPortRefusal refused = OpenExclusive(port, lock, comNumber);
    if (refusal != nullptr) {
        *refusal = refused;
    }
    if (refused.cause != ComPortRefusal::Cause::None) {
        return false;
    }
    port.close();
    lock.Release();
    return true;
}

} // namespace veltora
