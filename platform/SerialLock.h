#pragma once

#include <QByteArray>
#include <QString>

namespace veltora {

// The lock files serial programs leave in the lock folder (/var/lock): LCK..<device> holding the
// process id of the program that has the device open, as ASCII (ten characters and a line end,
// or the first line of a longer text, also as short as "100\n" or "1000") or as a binary int of
// four bytes (four bytes are text only when they are text to their end). A device is held while
// the process its lock names runs; a lock that names no running process (its process has ended,
// it names no pid, or a symbolic link to nothing stands in its place) is stale.
QString SerialLockFolder();
// Another lock folder for a test; empty restores /var/lock.
void SetSerialLockFolderForTesting(const QString& folder);

// The device a path leads to, every link resolved (/dev/serial/by-id/usb-X: /dev/ttyUSB0); the
// path as given where it leads nowhere.
QString SerialDevicePath(const QString& device);

// The lock file of the device a path leads to: "/dev/ttyS0" has LCK..ttyS0, "/dev/pts/3"
// LCK..pts_3, a link to /dev/ttyUSB0 LCK..ttyUSB0.
QString SerialLockFile(const QString& device);

// The process id a lock file's content names; 0 when it names none (a number beyond the range
// of a pid names none).
qint64 SerialLockPid(const QByteArray& content);

// The name of the program a process runs (/proc/<pid>/comm); empty where the system does not
// tell it.
QString ProgramOfProcess(qint64 pid);

// This program's hold on one device's lock.
class SerialPortLock {
public:
    SerialPortLock() = default;
    ~SerialPortLock() { Release(); }
    SerialPortLock(const SerialPortLock&) = delete;
    SerialPortLock& operator=(const SerialPortLock&) = delete;

    // Before the device is opened: false when a running program holds its lock (this one
    // included), with `holderPid` the process the lock names (0 for a lock this user may not
    // read); a stale lock is removed.
    static bool Free(const QString& device, qint64* holderPid = nullptr);

    // Once the device is open: the lock names this program, written here unless the open
    // itself wrote it. False when another running program took the lock meanwhile. Where no
    // lock can be written (a folder closed to this user) the device is held without one.
    bool Hold(const QString& device);

    // Removes the lock this object wrote, if it still names this program.
    void Release();

private:
    QByteArray written_; // the lock file this object wrote
};

} // namespace veltora
