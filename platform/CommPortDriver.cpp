#include "platform/CommPortDriver.h"

#include "platform/SerialLock.h"

#include <QDeadlineTimer>
#include <QSerialPort>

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

// The lock file, not the open() of the device (which succeeds for root regardless), is what
// keeps a second owner out. QSerialPort takes one as it opens the device, but it reads only its
// own form of lock and overwrites the lock a running terminal program holds in the common forms
// (ten ASCII characters, a binary int). So the lock is looked at first, in every form, and held
// as long as the port is open.
bool OpenExclusive(QSerialPort& port, SerialPortLock& lock, int comNumber) {
    const QString device = ComPortDevice(comNumber);
    if (device.isEmpty() || !SerialPortLock::Free(device)) {
        return false;
    }
    port.setPortName(device);
    ApplyRadioSettings(port);
    if (!port.open(QIODevice::ReadWrite)) {
        port.clearError();
        return false;
    }
    if (!lock.Hold(device)) {
        port.close();
        port.clearError();
        return false;
    }
    return true;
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
        if (!OpenExclusive(port_, lock_, static_cast<int>(comPort_) + 1)) {
            return false;
        }
        // DTR comes up with the open and RTS is held on.
        RaiseDTR();
        RaiseRTS();
        return true;
    }

    void Disconnect() override {
        if (port_.isOpen()) {
            port_.close();
        }
        port_.clearError();
        lock_.Release();
    }

    bool Connected() const override { return port_.isOpen(); }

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
        if (!sent) {
            // Cut short: what did not go out in time is dropped rather than sent later.
            port_.clear(QSerialPort::Output);
            port_.clearError();
        }
        return sent;
    }

    bool ReadByte(char& byte) override {
        if (!port_.isOpen()) {
            return false;
        }
        if (port_.bytesAvailable() == 0 && !port_.waitForReadyRead(kInputTimeoutMs)) {
            // A time-out leaves an error behind that would otherwise stick to the port.
            port_.clearError();
            return false;
        }
        return port_.getChar(&byte);
    }

    void PurgeRx() override {
        if (port_.isOpen()) {
            port_.clear(QSerialPort::Input);
            port_.clearError();
        }
    }

    // A pseudo-terminal has no modem lines (UnsupportedOperationError); that is no failure.
    void RaiseDTR() override {
        if (port_.isOpen() && !port_.setDataTerminalReady(true)) {
            port_.clearError();
        }
    }

    void RaiseRTS() override {
        if (port_.isOpen() && !port_.setRequestToSend(true)) {
            port_.clearError();
        }
    }

private:
    QSerialPort port_;
    SerialPortLock lock_;
    TComPortNumber comPort_ = pnCOM1;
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

bool ProbeComPortExclusive(int comNumber) {
    QSerialPort port;
    SerialPortLock lock;
    if (!OpenExclusive(port, lock, comNumber)) {
        return false;
    }
    port.close();
    lock.Release();
    return true;
}

} // namespace veltora
