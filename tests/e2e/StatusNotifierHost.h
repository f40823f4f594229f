#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace veltora::e2e {

// One item of a menu that a program exports over com.canonical.dbusmenu.
struct DBusMenuItem {
    int id = 0;
    QString label; // as shown: the mnemonic's underscore dropped
    bool enabled = true;
    bool separator = false;
    int toggleState = -1; // -1: no check mark; 0 unchecked, 1 checked
    QList<DBusMenuItem> children;

    // The labels of the items (separators left out).
    QStringList Labels() const;
    // The item reached through these labels, e.g. {"Volume", "Mute"}.
    const DBusMenuItem* Find(const QStringList& path) const;
};

// What a panel on the D-Bus tray protocol does with the items that register: it reads their
// tip, picture and menu and passes clicks on. Talks over its own connection to the given bus.
class StatusNotifierHost {
public:
    explicit StatusNotifierHost(const QString& busAddress);
    ~StatusNotifierHost();
    StatusNotifierHost(const StatusNotifierHost&) = delete;
    StatusNotifierHost& operator=(const StatusNotifierHost&) = delete;

    bool Connected() const { return bus_.isConnected(); }
    bool NameOwned(const QString& name) const;

    // The items registered with the watcher on the bus (their bus names).
    QStringList Items() const;

    // Properties of an item.
    QString ToolTipTitle(const QString& item) const;
    QByteArray IconPixmaps(const QString& item) const; // every size's pixels in a row
    QString MenuPath(const QString& item) const;

    // A click on the item's icon (the host reports one per press).
    bool Activate(const QString& item) const;
    // What a host that does not draw menus itself asks on the right button.
    bool ContextMenu(const QString& item, int x, int y) const;
    // The item's menu as a panel is about to show it; nothing when it cannot be read.
    std::optional<DBusMenuItem> Menu(const QString& item) const;
    // A click on a menu item.
    bool Click(const QString& item, int id) const;

private:
    std::optional<QVariant> ItemProperty(const QString& item, const QString& name) const;

    QString name_;
    QDBusConnection bus_;
};

} // namespace veltora::e2e
