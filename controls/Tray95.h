#pragma once

#include "controls/TrayAppWindow.h"
#include "controls/TrayShell.h"
#include "controls/TrayTimers.h"

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace veltora {

class TTrayIcon95;

enum TTrayIconState : std::uint8_t { tsEnabled = 0, tsDisabled = 1, tsAnimated = 2 };

enum TTrayIconOption : std::uint8_t {
    toMinimizeToTray = 0,
    toUnclutterLegacyTaskBar = 1, // kept, has no effect
    toCloseFormsOnHideApp = 2,
    toHideTaskBarIconOnShowApp = 3,
};

// A set of TTrayIconOption in one byte.
class TTrayIconOptions {
public:
    constexpr TTrayIconOptions() = default;
    constexpr TTrayIconOptions(std::initializer_list<TTrayIconOption> options) {
        for (const TTrayIconOption o : options) {
            bits_ = static_cast<std::uint8_t>(bits_ | (1u << o));
        }
    }
    static constexpr TTrayIconOptions FromByte(std::uint8_t bits) {
        TTrayIconOptions o;
        o.bits_ = bits;
        return o;
    }
    constexpr bool Has(TTrayIconOption o) const { return (bits_ >> o) & 1u; }
    constexpr std::uint8_t Byte() const { return bits_; }
    constexpr bool operator==(const TTrayIconOptions&) const = default;

private:
    std::uint8_t bits_ = 0;
};

enum TTrayIconAnimationOptions : std::uint8_t { aoIconsInExe = 0, aoIconsAreFiles = 1 };

// Current keys and mouse buttons at the moment of a mouse event.
struct TShiftState {
    Qt::KeyboardModifiers keys;
    Qt::MouseButtons buttons;
};

// The wait between a button going down and its report as a single click, in ms. The tuner sets
// it from its settings.
extern int TrayDoubleClickInterval;

// The global count of update locks held by all tray icons.
int UpdateLockCount();

// The icon's animation: steps through a list of icons, one per Interval.
class TTrayIconAnimation {
public:
    explicit TTrayIconAnimation(TTrayIcon95& owner);

    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    const QStringList& Icons() const { return icons_; }
    void SetIcons(const QStringList& icons);
    TTrayIconAnimationOptions Options() const { return options_; }
    void SetOptions(TTrayIconAnimationOptions options) { options_ = options; }
    int FrameIndex() const { return frameIndex_; }

    void Start();
    void Stop();
    void Step();
    TTrayTimerItem& TimerItem() const { return timerItem_; }

private:
    TTrayIcon95& owner_;
    TTrayTimerItem& timerItem_;
    int frameIndex_ = 0;
    int interval_ = 1000;
    QStringList icons_;
    TTrayIconAnimationOptions options_ = aoIconsAreFiles;
};

// Mouse and click state of the icon; the shell's notifications arrive in TrayMessage.
class TTrayIconMsgWindow {
public:
    explicit TTrayIconMsgWindow(TTrayIcon95& owner);

    void TrayMessage(int mouseMessage);
    void FireClick();
    void PollMouseExit();

    int Button() const { return button_; }
    bool DoubleClick() const { return doubleClick_; }
    bool ClickPending() const { return clickTimer_.Enabled(); }
    bool MouseInside() const { return mouseInside_; }
    QPoint CursorPos() const { return cursorPos_; }
    TTrayTimerItem& ClickTimer() const { return clickTimer_; }
    TTrayTimerItem& ExitPollTimer() const { return exitPollTimer_; }

private:
    void MouseEnter();
    void MouseExit();

    TTrayIcon95& owner_;
    std::uint8_t button_ = 0;
    bool doubleClick_ = false;
    TTrayTimerItem& clickTimer_;
    TTrayTimerItem& exitPollTimer_;
    QPoint cursorPos_;
    bool mouseInside_ = false;
};

// An icon in the desktop's notification area with its own click rules (single click told apart
// from a double click by a wait), mouse enter, move and exit, a right-button menu, three states
// (icon, disabled icon, animation), a tip, and hiding of the whole application into the area.
class TTrayIcon95 : public QObject {
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(TTrayIcon95&)>;
    using MouseEvent = std::function<void(TTrayIcon95&, TShiftState, int x, int y)>;
    using StateChangingEvent = std::function<void(TTrayIcon95&, TTrayIconState& newState)>;

    static constexpr int kExitPollInterval = 70;
    static constexpr int kExitDistance = 2;

    // The owner must be a form (a top-level widget), else EInvalidOperation. Tests give their
    // own shell and clock; the defaults are the desktop's notification area and the system tick.
    explicit TTrayIcon95(QObject* owner, std::unique_ptr<TrayShell> shell = nullptr,
                         TrayTickSource clock = {});
    ~TTrayIcon95() override;

    bool Active() const { return active_; }
    void SetActive(bool active);
    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool autoPopup);
    const QIcon& Icon() const { return icon_; }
    void SetIcon(const QIcon& icon);
    const QIcon& DisabledIcon() const { return disabledIcon_; }
    void SetDisabledIcon(const QIcon& icon);
    const QIcon& CurrentIcon() const { return currentIcon_; }
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);
    TTrayIconState State() const { return state_; }
    void SetState(TTrayIconState state);
    TTrayIconOptions Options() const { return options_; }
    void SetOptions(TTrayIconOptions options) { options_ = options; }
    QMenu* PopupMenu() const { return popupMenu_; }
    // Not owned; forgotten when deleted. With AutoPopup it is also the menu the desktop is
    // given, so that a desktop that draws the menu itself offers the same items.
    void SetPopupMenu(QMenu* menu);
    QWidget* OwnerForm() const { return ownerForm_; }
    TTrayIconAnimation& Animation() { return *animation_; }
    TTrayTimerManager& TimerManager() { return *timerManager_; }
    TTrayIconMsgWindow& MsgWindow() { return *msgWindow_; }
    const TrayNotifyData& NotifyData() const { return notifyData_; }
    TrayShell& Shell() { return *shell_; }
    // Whether the desktop really shows the icon (false without a tray host).
    bool InNotificationArea() const { return shell_->IconShown(); }

    NotifyEvent OnAnimation, OnClick, OnDblClick, OnAppMinimize, OnAppRestore;
    MouseEvent OnMouseMove, OnMouseEnter, OnMouseExit;
    StateChangingEvent OnStateChanging;

    // Application hiding.
    virtual void ShowApplication();
    virtual void HideApplication();
    virtual void LockUpdate(bool lock);
    void HideForm(QWidget* form);
    bool AppWindowHidden() const;
    bool HookFormClose(QWidget* form);
    void AppMinimizeHook();
    void AppRestoreHook();

    // Runs the call after the current event has been handled; one slot, a later call replaces
    // one that has not run yet.
    void PostCall(std::function<void()> call);

    // Opens PopupMenu at the cursor, unless the desktop has opened its menu on the press.
    void ShowPopupMenu();

    // Where the cursor is and which keys are down; tests give their own.
    void SetInputForTesting(std::function<QPoint()> cursor, std::function<TShiftState()> shift);

private:
    friend class TTrayIconAnimation;
    friend class TTrayIconMsgWindow;

    void NotifyShell(TrayShellMessage message);
    void AddIcon();
    void RemoveIcon();
    void ModifyIcon();
    void UpdateIcon();
    void LoadAnimationFrame(int index);
    void RunPendingCall();
    void ShowApplicationNow();
    void MinimizeApplicationNow();
    void HideAppWindow();
    void MainFormClosing(QWidget* form);
    void ParkAppWindow();
    // The right button's menu, as the desktop is to offer it.
    void GiveShellTheMenu();
    QPoint CursorNow() const;
    TShiftState ShiftNow() const;

    QPointer<QWidget> ownerForm_;
    std::unique_ptr<TrayShell> shell_;
    std::unique_ptr<TTrayTimerManager> timerManager_;
    std::unique_ptr<TTrayIconMsgWindow> msgWindow_;
    std::unique_ptr<TTrayIconAnimation> animation_;
    bool active_ = false;
    bool autoPopup_ = false;
    QIcon disabledIcon_;
    QString hint_;
    QIcon icon_;
    TTrayIconState state_ = tsEnabled;
    TTrayIconOptions options_{toMinimizeToTray, toUnclutterLegacyTaskBar, toCloseFormsOnHideApp};
    QPointer<QMenu> popupMenu_;
    bool showHint_ = true;
    QIcon currentIcon_;
    TrayNotifyData notifyData_;
    std::function<void()> pendingCall_;
    bool announcingState_ = false;
    bool minimizeReported_ = false;
    std::function<QPoint()> cursorSource_;
    std::function<TShiftState()> shiftSource_;
};

// Holds one update lock for a scope, released also when an exception passes.
class TrayUpdateLock {
public:
    explicit TrayUpdateLock(TTrayIcon95& icon)
        : icon_(icon) {
        icon_.LockUpdate(true);
    }
    ~TrayUpdateLock() { icon_.LockUpdate(false); }
    TrayUpdateLock(const TrayUpdateLock&) = delete;
    TrayUpdateLock& operator=(const TrayUpdateLock&) = delete;

private:
    TTrayIcon95& icon_;
};

} // namespace veltora
