#pragma once

#include <QElapsedTimer>
#include <QIcon>
#include <QMenu>
#include <QObject>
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
    // The screen rectangle of the icon, empty when it is not shown.
    QRect IconGeometry() const;
    // One activation of the desktop's icon.
    void Activated(QSystemTrayIcon::ActivationReason reason);

private:
    void Apply(const TrayNotifyData& data);

    // Handed out as the menu while the icon offers none, where the desktop was given a menu.
    // Made before the icon, so that it outlives it.
    QMenu noMenu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QElapsedTimer lastPress_;
};

} // namespace veltora
