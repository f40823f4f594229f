#pragma once

#include "Desktop.h"

#include <QString>

namespace veltora::e2e {

// A D-Bus session bus of the test's own (dbus-daemon), so that no bus of the machine decides
// what the program finds there; ended with the object.
class PrivateBus {
public:
    // Why no bus can be started here (dbus-daemon missing); empty: it can.
    static QString Missing();

    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Start(const QString& logFolder, QString& error);
    // The address for DBUS_SESSION_BUS_ADDRESS.
    QString Address() const { return address_; }

private:
    ChildProcess daemon_;
    QString address_;
};

} // namespace veltora::e2e
