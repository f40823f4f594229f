#include "controls/TrayShell.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QStyleHints>
#include <QSystemTrayIcon>

namespace veltora {

QtTrayShell::QtTrayShell()
    : icon_(std::make_unique<QSystemTrayIcon>()) {
    noMenu_.setObjectName(QStringLiteral("NoTrayMenu"));
    // Shown, the icon waits for a tray host: Qt docks it when one appears later.
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &QtTrayShell::Activated);
}

QtTrayShell::~QtTrayShell() = default;

bool QtTrayShell::Notify(TrayShellMessage message, const TrayNotifyData& data) {
    switch (message) {
    case TrayShellMessage::Add:
        Apply(data);
        icon_->show();
        return true;
    case TrayShellMessage::Modify:
        if (!icon_->isVisible()) {
            return false;
        }
        Apply(data); // also while no host shows it: a host that comes gets it as it is now
        return true;
    case TrayShellMessage::Delete:
        if (!icon_->isVisible()) {
            return false;
        }
        icon_->hide();
        return true;
    }
    return false;
}

void QtTrayShell::SetMenu(QMenu* menu) {
    if (menu != nullptr) {
        icon_->setContextMenu(menu);
        return;
    }
    // Qt keeps exporting the last menu it was given over D-Bus: there an empty one stands for
    // none. Where Qt opens the menu itself (XEmbed) nothing may open at all.
    QMenu* current = icon_->contextMenu();
    const bool exported = current != nullptr && current->platformMenu() != nullptr;
    icon_->setContextMenu(exported ? &noMenu_ : nullptr);
}

void QtTrayShell::Activated(QSystemTrayIcon::ActivationReason reason) {
    int button = 0;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // Hosts that report presses only: a second press within the desktop's double-click
        // time is a double click, as other shells report it.
        if (lastPress_.isValid() &&
            lastPress_.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
            lastPress_.invalidate();
            button = tmLButtonDblClk;
        } else {
            lastPress_.start();
            button = tmLButtonDown;
        }
        break;
    case QSystemTrayIcon::DoubleClick:
        lastPress_.invalidate();
        button = tmLButtonDblClk;
        break;
    case QSystemTrayIcon::Context:
        button = tmRButtonDown;
        break;
    case QSystemTrayIcon::MiddleClick:
        button = tmMButtonDown;
        break;
    default:
        return;
    }
    if (onMouse) {
        onMouse(tmMouseMove); // the cursor is where the press happened
        onMouse(button);
    }
}

bool QtTrayShell::IconShown() const {
    // Qt keeps a shown icon shown even while no host takes it.
    return icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QRect QtTrayShell::IconGeometry() const {
    return IconShown() ? icon_->geometry() : QRect();
}

void QtTrayShell::Apply(const TrayNotifyData& data) {
    if (data.icon.isNull()) {
        // An empty icon still takes its place in the area, as on other desktops.
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        icon_->setIcon(QIcon(blank));
    } else {
        icon_->setIcon(data.icon);
    }
    icon_->setToolTip(data.tip);
}

} // namespace veltora
