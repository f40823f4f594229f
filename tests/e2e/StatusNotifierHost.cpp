/*
 * Stands in for a tray panel on the StatusNotifierItem protocol, over a bus connection named for
 * each instance. Items come from the watcher's RegisteredStatusNotifierItems property, and each
 * item's ToolTip, IconPixmap and Menu properties are read through org.freedesktop.DBus.Properties
 * at /StatusNotifierItem. The menu is read with com.canonical.dbusmenu GetLayout and decoded into
 * a DBusMenuItem tree. Clicks go back as Activate, ContextMenu or a dbusmenu Event, and every call
 * but ContextMenu blocks until its reply comes.
 */
#include "StatusNotifierHost.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariantMap>

#include <atomic>

namespace veltora::e2e {

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Each host needs a name of its own, because connectToBus with a name already in use hands back
// that connection, and one destructor's disconnect would cut the other host off. The atomic
// counter keeps names apart across threads, starting at 1.
QString ConnectionName() {
    static std::atomic<int> count{0};
    return QStringLiteral("veltora-e2e-host-%1").arg(++count);
}

// A mnemonic's underscore goes; a doubled one stands for itself.
QString ShownLabel(QString label) {
    // Doubled underscores are parked as \x01 so that removing the single ones spares them: "E_xit"
    // gives "Exit" and "a__b" gives "a_b".
    label.replace(QStringLiteral("__"), QStringLiteral("\x01"));
    label.remove(QLatin1Char('_'));
    label.replace(QStringLiteral("\x01"), QStringLiteral("_"));
    return label;
}

// (i a{sv} av): the item, its properties, its children each in a variant.
DBusMenuItem ReadMenuItem(const QDBusArgument& in) {
    DBusMenuItem item;
    QVariantMap properties;
    // The properties map is read before the children but applied only once the structure is
    // closed. Each child's variant holds a QDBusArgument of the same shape, which is read by
    // recursion.
    in.beginStructure();
    in >> item.id >> properties;
    in.beginArray();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        item.children << ReadMenuItem(child.variant().value<QDBusArgument>());
    }
    in.endArray();
    in.endStructure();
    item.label = ShownLabel(properties.value(QStringLiteral("label")).toString());
    // A missing "enabled" counts as enabled. toggle-state is taken only for items with a
    // toggle-type, as 0 when absent, so all other items keep -1.
    item.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    item.separator =
        properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    if (properties.contains(QStringLiteral("toggle-type"))) {
        item.toggleState = properties.value(QStringLiteral("toggle-state"), 0).toInt();
    }
    return item;
}

// a(iiay): pictures, each its width, height and ARGB pixels; the pixels of all in a row.
QByteArray ReadPixmaps(const QDBusArgument& in) {
    QByteArray all;
    in.beginArray();
    while (!in.atEnd()) {
        // Width and height are read only to pass over them. For a 16x16 and a 32x32 picture at 4
        // bytes a pixel, the result is 1024 + 4096 = 5120 bytes, with no boundary kept between
        // them.
        int width = 0, height = 0;
        QByteArray pixels;
        in.beginStructure();
        in >> width >> height >> pixels;
        in.endStructure();
        all += pixels;
    }
    in.endArray();
    return all;
}

} // namespace

QStringList DBusMenuItem::Labels() const {
    QStringList labels;
    for (const DBusMenuItem& child : children) {
        if (!child.separator) {
            labels << child.label;
        }
    }
    return labels;
}

// An empty path returns this item itself. At each level the first non-separator child with the
// label is taken, and any step that is not found gives nullptr.
const DBusMenuItem* DBusMenuItem::Find(const QStringList& path) const {
    const DBusMenuItem* at = this;
    for (const QString& label : path) {
        const DBusMenuItem* next = nullptr;
        for (const DBusMenuItem& child : at->children) {
            if (!child.separator && child.label == label) {
                next = &child;
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        at = next;
    }
    return at;
}

StatusNotifierHost::StatusNotifierHost(const QString& busAddress)
    : name_(ConnectionName())
    , bus_(QDBusConnection::connectToBus(busAddress, name_)) {}

StatusNotifierHost::~StatusNotifierHost() {
    QDBusConnection::disconnectFromBus(name_);
}

bool StatusNotifierHost::NameOwned(const QString& name) const {
    // Without a connection interface() is null, so an unconnected host reports false.
    return bus_.interface() != nullptr && bus_.interface()->isServiceRegistered(name).value();
}

QStringList StatusNotifierHost::Items() const {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcher, QStringLiteral("/StatusNotifierWatcher"), kProperties, QStringLiteral("Get"));
    get.setArguments({kWatcher, QStringLiteral("RegisteredStatusNotifierItems")});
    const QDBusMessage reply = bus_.call(get);
    // An error reply, such as when no watcher is on the bus, gives an empty list. The first
    // argument is the Get's variant wrapping the string list.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().at(0).value<QDBusVariant>().variant().toStringList();
}

std::optional<QVariant> StatusNotifierHost::ItemProperty(const QString& item,
                                                         const QString& name) const {
    QDBusMessage get =
        QDBusMessage::createMethodCall(item, kItemPath, kProperties, QStringLiteral("Get"));
    get.setArguments({kItemInterface, name});
    const QDBusMessage reply = bus_.call(get);
    // Gives nullopt on an error reply or when there are no arguments. Structured properties come
    // back still as a QDBusArgument inside the unwrapped variant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

QString StatusNotifierHost::ToolTipTitle(const QString& item) const {
    // (s a(iiay) s s): icon name, pictures, title, text.
    const auto value = ItemProperty(item, QStringLiteral("ToolTip"));
    if (!value || !value->canConvert<QDBusArgument>()) {
        return {};
    }
    const QDBusArgument in = value->value<QDBusArgument>();
    QString iconName, title, text;
    in.beginStructure();
    in >> iconName;
    // The pictures are read and dropped only so that the stream reaches the title and text behind
    // them.
    ReadPixmaps(in);
    in >> title >> text;
    in.endStructure();
    return title;
}

QByteArray StatusNotifierHost::IconPixmaps(const QString& item) const {
    const auto value = ItemProperty(item, QStringLiteral("IconPixmap"));
    if (!value || !value->canConvert<QDBusArgument>()) {
        return {};
    }
    return ReadPixmaps(value->value<QDBusArgument>());
}

QString StatusNotifierHost::MenuPath(const QString& item) const {
    const auto value = ItemProperty(item, QStringLiteral("Menu"));
    // Empty when the item has no Menu property or the call fails.
    return value ? value->value<QDBusObjectPath>().path() : QString();
}

namespace {

QDBusMessage ItemCall(const QString& item, const QString& method, int x, int y) {
    QDBusMessage call = QDBusMessage::createMethodCall(item, kItemPath, kItemInterface, method);
    call.setArguments({x, y});
    return call;
}

} // namespace

bool StatusNotifierHost::Activate(const QString& item) const {
    return bus_.call(ItemCall(item, QStringLiteral("Activate"), 0, 0)).type() ==
           QDBusMessage::ReplyMessage;
}

bool StatusNotifierHost::ContextMenu(const QString& item, int x, int y) const {
    // The program shows its menu in a loop of its own: the call is not waited for.
    return bus_.send(ItemCall(item, QStringLiteral("ContextMenu"), x, y));
}

std::optional<DBusMenuItem> StatusNotifierHost::Menu(const QString& item) const {
    const QString path = MenuPath(item);
    // Empty means the property could not be read, and "/NO_DBUSMENU" is the path an item gives
    // when it exports no menu.
    if (path.isEmpty() || path == QLatin1String("/NO_DBUSMENU")) {
        return std::nullopt;
    }
    // As a panel opens it: told first, then read whole.
    QDBusMessage aboutToShow =
        QDBusMessage::createMethodCall(item, path, kMenuInterface, QStringLiteral("AboutToShow"));
    aboutToShow.setArguments({0});
    // Id 0 is the root. The reply is ignored, so a failure here does not stop the read.
    bus_.call(aboutToShow);
    QDBusMessage getLayout =
        QDBusMessage::createMethodCall(item, path, kMenuInterface, QStringLiteral("GetLayout"));
    // The arguments are parent 0, depth -1 for every level, and an empty list meaning all
    // properties. The reply is (revision, layout), so the layout is argument 1 and the revision is
    // left unread.
    getLayout.setArguments({0, -1, QStringList()});
    const QDBusMessage reply = bus_.call(getLayout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        return std::nullopt;
    }
    return ReadMenuItem(reply.arguments().at(1).value<QDBusArgument>());
}

bool StatusNotifierHost::Click(const QString& item, int id) const {
    QDBusMessage event = QDBusMessage::createMethodCall(item, MenuPath(item), kMenuInterface,
                                                        QStringLiteral("Event"));
    // The arguments are the item id, the event name, a variant payload and a timestamp, with
    // payload and timestamp left 0. MenuPath is fetched again for each click, which adds one more
    // blocking call.
    event.setArguments({id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    return bus_.call(event).type() == QDBusMessage::ReplyMessage;
}

} // namespace veltora::e2e
