#pragma once

// A notification area the test rules: a tray host is there or not, and the menus the icon
// offered to the desktop are kept in order.
#include "controls/TrayShell.h"

#include <QList>
#include <QMenu>
#include <QPointer>

namespace veltora::test {

class FakeTrayShell final : public TrayShell {
public:
    explicit FakeTrayShell(bool hostPresent = true)
        : hostPresent(hostPresent) {}

    bool Notify(TrayShellMessage message, const TrayNotifyData&) override {
        if (message == TrayShellMessage::Add) {
            added = true;
        } else if (message == TrayShellMessage::Delete) {
            added = false;
        }
        return true;
    }
    bool IconShown() const override { return added && hostPresent; }
    void SetMenu(QMenu* menu) override { menus.append(menu); }

    // The menu the desktop offers now; null: none.
    QMenu* Menu() const { return menus.isEmpty() ? nullptr : menus.constLast().data(); }

    bool hostPresent;
    bool added = false;
    QList<QPointer<QMenu>> menus;
};

} // namespace veltora::test
