#include "controls/TrayShell.h"

#include <QAction>
#include <QGuiApplication>
#include <QPixmap>
#include <QStyleHints>
#include <QSystemTrayIcon>

namespace veltora {

QtTrayShell::QtTrayShell()
    : icon_(std::make_unique<QSystemTrayIcon>()) {
    desktopMenu_.setObjectName(QStringLiteral("DesktopTrayMenu"));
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
    if (menuInForce_) {
        menuInForce_->removeEventFilter(this);
    }
    menuInForce_ = menu;
    if (menu != nullptr) {
        menu->installEventFilter(this); // items added or taken away later follow
    }
    MirrorMenu();
}

void QtTrayShell::MirrorMenu() {
    for (QAction* item : desktopMenu_.actions()) {
        desktopMenu_.removeAction(item);
    }
    const auto* inForce = qobject_cast<const QMenu*>(menuInForce_.data());
    if (inForce != nullptr) {
        desktopMenu_.addActions(inForce->actions());
    }
    // Exported over D-Bus, the menu stays the desktop's, empty while none is in force. Where Qt
    // opens it itself (XEmbed), no menu at all may open then.
    const bool exported = desktopMenu_.platformMenu() != nullptr;
    icon_->setContextMenu(inForce != nullptr || exported ? &desktopMenu_ : nullptr);
}

bool QtTrayShell::MenuOpen() const {
    return desktopMenu_.isVisible();
}

bool QtTrayShell::eventFilter(QObject* watched, QEvent* event) {
    // A menu being destroyed takes its items away as a plain widget: nothing to follow then.
    if (watched == menuInForce_.data() && qobject_cast<QMenu*>(watched) != nullptr &&
        (event->type() == QEvent::ActionAdded || event->type() == QEvent::ActionRemoved)) {
        MirrorMenu();
    }
    return QObject::eventFilter(watched, event);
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
