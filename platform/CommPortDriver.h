#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace veltora {

// The serial component's port identifiers pnCOM1..pnCOM16 (ordinals 0..15).
enum TComPortNumber : int {
    pnCOM1 = 0,
    pnCOM2,
    pnCOM3,
    pnCOM4,
    pnCOM5,
    pnCOM6,
    pnCOM7,
    pnCOM8,
    pnCOM9,
    pnCOM10,
    pnCOM11,
    pnCOM12,
    pnCOM13,
    pnCOM14,
    pnCOM15,
    pnCOM16,
};

// Why a serial port could not be taken: its device is not there (no such device, or one that
// does not work as a serial port), another program holds it, or this user may not open it.
struct ComPortRefusal {
    enum class Cause { None, Missing, Held, Denied };
    Cause cause = Cause::None;
    QString device;        // the device the port names, its links resolved
    qint64 holderPid = 0;  // Held: the process the device's lock names; 0 where it names none
    QString holderProgram; // Held: that process's program, where the system tells it
    QString group;         // Denied: the group that owns the device, where that group may open it

    static ComPortRefusal Of(Cause cause, const QString& device) {
        ComPortRefusal refusal;
        refusal.cause = cause;
        refusal.device = device;
        return refusal;
    }
};

// What the serial radios need of a serial-port component: 9600 baud, 8 data bits, no parity,
// one stop bit, an exclusive open, time-outs on sending and reading one byte.
class TCommPortDriver {
public:
    virtual ~TCommPortDriver() = default;

    virtual void SetComPort(TComPortNumber port) = 0;
    virtual TComPortNumber ComPort() const = 0;
    virtual int InputTimeout() const = 0;  // ms, 200 by default
    virtual int OutputTimeout() const = 0; // ms, 500 by default

    // Opens the port exclusively with the settings above; false when it cannot be opened.
    virtual bool Connect() = 0;
    // Why the last Connect failed; Cause::None after one that succeeded.
    virtual ComPortRefusal Refusal() const = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;

    // Never raise: a send that cannot complete within the output time-out is cut short,
    // a read that finds no byte within the input time-out reports false.
    virtual bool SendData(const QByteArray& bytes) = 0;
    virtual bool ReadByte(char& byte) = 0;
    // The answer to a request: bytes as they come until the line stays quiet for the input
    // time-out, maxBytes have come, or limitMs have passed since the call, when it ends as a
    // time-out does.
    virtual QByteArray ReadAnswer(int maxBytes, int limitMs) = 0;
    virtual void PurgeRx() = 0;
    virtual void RaiseDTR() = 0;
    virtual void RaiseRTS() = 0;

    // The device went away under the open port (a USB adapter pulled out, a hang-up): the port
    // is closed, its descriptor and its lock let go, and it stays so until the next Connect or
    // Disconnect.
    virtual bool Lost() const = 0;
};

// The device that COM n (1..16) names: the environment variable VELTORA_COM<n> where it is set
// and not empty, else /dev/ttyS(n-1); a test's own mapping goes before both. Empty for any
// other n. Everything that opens, probes or names a serial port goes through it.
QString ComPortDevice(int comNumber);
void SetComPortDeviceMapForTesting(std::function<QString(int comNumber)> map);

// A serial-port component over the machine's serial ports.
std::unique_ptr<TCommPortDriver> MakeSystemCommPortDriver();

// Opens COM n exclusively, through the same lock the component takes, and closes it again at
// once. False when the device is missing or held, by another program or by this one, or closed
// to this user; `refusal` then says which.
bool ProbeComPortExclusive(int comNumber, ComPortRefusal* refusal = nullptr);

} // namespace veltora
