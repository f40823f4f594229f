#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>

#include <cstdint>
#include <functional>
#include <memory>

namespace veltora {

// The shell's mouse notifications for a notification-area icon.
enum TrayMouseMessage : int {
    tmMouseMove = 0x200,
    tmLButtonDown = 0x201,
    tmLButtonUp = 0x202,
    tmLButtonDblClk = 0x203,
    tmRButtonDown = 0x204,
    tmRButtonUp = 0x205,
    tmRButtonDblClk = 0x206,
    tmMButtonDown = 0x207,
    tmMButtonUp = 0x208,
    tmMButtonDblClk = 0x209,
};

enum class TrayShellMessage : int { Add = 0, Modify = 1, Delete = 2 };

// What the icon hands to the shell on every add and modify.
struct TrayNotifyData {
    static constexpr std::uint32_t kSize = 88;
    static constexpr std::uint32_t kIconId = 42;
    static constexpr std::uint32_t kCallbackMessage = 0x400 + 100;
    static constexpr std::uint32_t kFlagsAll = 7; // message, icon and tip valid
    static constexpr int kTipLength = 63;         // characters before the terminating zero

    std::uint32_t flags = 0;
    QIcon icon;
    QString tip;
};

// The notification area: receives the icon and reports the mouse on it.
class TrayShell {
public:
    virtual ~TrayShell() = default;
    // Returns whether the shell took the request.
    virtual bool Notify(TrayShellMessage message, const TrayNotifyData& data) = 0;
    // Whether the icon is in a real notification area now.
    virtual bool IconShown() const = 0;
    // The menu in force for the desktop's own use (many desktops draw it themselves); none: the
    // icon offers no menu.
    virtual void SetMenu(QMenu* menu) { (void)menu; }
    // Whether the desktop has opened the menu itself, on the press it reports.
    virtual bool MenuOpen() const { return false; }
    // Set by the tray icon: every mouse notification goes through it.
    std::function<void(int mouseMessage)> onMouse;
};

// The desktop's notification area through QSystemTrayIcon. Its activations become the shell's
// button messages (each preceded by a move to the cursor), so that the tray icon's own rules,
// not Qt's, decide what is a click. The icon is made at once and stays, so that a tray host
// that comes later takes it; without a tray host nothing is shown and IconShown is false.
class QtTrayShell final : public QObject, public TrayShell {
    Q_OBJECT

public:
    QtTrayShell();
    ~QtTrayShell() override;
    bool Notify(TrayShellMessage message, const TrayNotifyData& data) override;
    bool IconShown() const override;
    void SetMenu(QMenu* menu) override;
    bool MenuOpen() const override;
    // The menu the desktop is given.
    const QMenu& DesktopMenu() const { return desktopMenu_; }
    // The screen rectangle of the icon, empty when it is not shown.
    QRect IconGeometry() const;
    // One activation of the desktop's icon.
    void Activated(QSystemTrayIcon::ActivationReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply(const TrayNotifyData& data);
    // The desktop's menu takes the items of the menu in force.
    void MirrorMenu();

    // The one menu the desktop is given: Qt exports a menu over D-Bus only once without fault,
    // so the menus in force lend it their items in turn. Made before the icon, so that it
    // outlives it.
    QMenu desktopMenu_;
    // Held as an object: it may be on its way out, no longer a menu, when it is asked.
    QPointer<QObject> menuInForce_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QElapsedTimer lastPress_;
};

} // namespace veltora
