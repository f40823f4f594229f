/*
 * Drives one notification-area icon: TTrayIcon95 owns a shell, a timer manager, a message window
 * and an animation, and the last two add their timer items to the manager when built. Mouse
 * messages from the shell go to TTrayIconMsgWindow, which tells single clicks from double clicks
 * with a timer and detects leaving by polling the cursor. State changes go through SetState and
 * UpdateIcon, which picks the icon, loads animation frames and re-sends it to the shell while
 * active. The application-hiding methods act on the TrayApplication singleton, park its window and
 * defer work through PostCall's single slot; trayIconCount and updateLockCount are shared by all
 * icons.
 */
#include "controls/Tray95.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>

namespace veltora {

// Read when each message window is built and again on every button press, so a change takes effect
// at the next press.
int TrayDoubleClickInterval = 400;

namespace {

int updateLockCount = 0;

// Tray icons alive, and the application's quit-on-last-window setting from before the first.
int trayIconCount = 0;
// Captured only when the count goes from 0 to 1, so later icons never capture the false that the
// first one set.
bool quitOnLastWindowClosedBefore = true;

// Runs before the QObject base is built, so a null owner, a non-widget or a child widget throws
// before the icon has any state.
QObject* RequireForm(QObject* owner) {
    const auto* form = qobject_cast<QWidget*>(owner);
    if (form == nullptr || !form->isWindow()) {
        throw EInvalidOperation("TrayIcons must be owned by a Form !");
    }
    return owner;
}

// The tip buffer holds 63 characters; a surrogate pair is never split.
QString TipText(const QString& hint) {
    // A hint of exactly kTipLength units is returned whole; a longer one is cut to that length,
    // and one more unit is dropped when the last kept unit is a high surrogate.
    if (hint.size() <= TrayNotifyData::kTipLength) {
        return hint;
    }
    QString tip = hint.left(TrayNotifyData::kTipLength);
    if (tip.back().isHighSurrogate()) {
        tip.chop(1);
    }
    return tip;
}

} // namespace

int UpdateLockCount() {
    return updateLockCount;
}

// ---- animation ----

TTrayIconAnimation::TTrayIconAnimation(TTrayIcon95& owner)
    : owner_(owner)
    , timerItem_(owner.TimerManager().AddItem(false, 1000, [this](TTrayTimerItem&) { Step(); })) {}

// Changing the interval while animating restarts from frame 0 via Start; while not animating the
// value is only stored for the next Start.
void TTrayIconAnimation::SetInterval(int milliseconds) {
    if (milliseconds == interval_) {
        return;
    }
    interval_ = milliseconds;
    if (owner_.Active() && owner_.State() == tsAnimated) {
        Start();
    }
}

// When not animating frameIndex_ is kept even if it now lies past the list; LoadAnimationFrame
// ignores such an index and Step wraps it.
void TTrayIconAnimation::SetIcons(const QStringList& icons) {
    icons_ = icons;
    if (owner_.Active() && owner_.State() == tsAnimated) {
        frameIndex_ = 0;
    }
}

// Step shows frame 0 at once and advances to 1, and the timer shows the rest. The state is checked
// again because Step's OnAnimation handler may have changed it.
void TTrayIconAnimation::Start() {
    Stop();
    frameIndex_ = 0;
    Step();
    if (owner_.State() == tsAnimated) {
        timerItem_.SetInterval(interval_);
        timerItem_.SetEnabled(true);
    }
}

void TTrayIconAnimation::Stop() {
    timerItem_.SetEnabled(false);
}

// OnAnimation runs before the frame loads, so it sees the index about to be shown. With 3 icons it
// shows 0, 1, 2, and index 3 wraps to 0; with an empty list the index stays 0.
void TTrayIconAnimation::Step() {
    if (owner_.OnAnimation) {
        owner_.OnAnimation(owner_);
    }
    owner_.UpdateIcon();
    ++frameIndex_;
    if (frameIndex_ >= icons_.size()) {
        frameIndex_ = 0;
    }
}

// ---- mouse and clicks ----

TTrayIconMsgWindow::TTrayIconMsgWindow(TTrayIcon95& owner)
    : owner_(owner)
    , clickTimer_(owner.TimerManager().AddItem(false, TrayDoubleClickInterval,
                                               [this](TTrayTimerItem&) { FireClick(); }))
    , exitPollTimer_(owner.TimerManager().AddItem(false, TTrayIcon95::kExitPollInterval,
                                                  [this](TTrayTimerItem&) { PollMouseExit(); })) {}

void TTrayIconMsgWindow::TrayMessage(int mouseMessage) {
    switch (mouseMessage) {
    case tmMouseMove:
        cursorPos_ = owner_.CursorNow();
        // With an enter or exit handler, the first move while outside only reports entry and
        // starts the exit poll; moves are reported from the next message on.
        if ((owner_.OnMouseEnter || owner_.OnMouseExit) && !mouseInside_) {
            MouseEnter();
            return;
        }
        // Without either handler nothing else sets mouseInside_, so it is forced true to let
        // OnMouseMove fire.
        if (!owner_.OnMouseEnter && !owner_.OnMouseExit) {
            mouseInside_ = true;
        }
        // Moves are held back while a single click is still waiting to be told from a double
        // click.
        if (owner_.OnMouseMove && !clickTimer_.Enabled() && mouseInside_) {
            owner_.OnMouseMove(owner_, owner_.ShiftNow(), cursorPos_.x(), cursorPos_.y());
        }
        return;
    case tmLButtonDown:
    case tmRButtonDown:
    case tmMButtonDown:
        button_ = mouseMessage == tmLButtonDown ? 0 : mouseMessage == tmRButtonDown ? 1 : 2;
        // A right press with AutoPopup and a menu opens the menu and starts no click.
        if (button_ == 1 && owner_.AutoPopup() && owner_.PopupMenu() != nullptr) {
            owner_.ShowPopupMenu();
            return;
        }
        doubleClick_ = false;
        // With a double-click handler the single click waits TrayDoubleClickInterval; a
        // double-click message in that time sets doubleClick_ and FireClick stops the timer, so
        // only OnDblClick fires.
        if (owner_.OnDblClick) {
            clickTimer_.SetInterval(TrayDoubleClickInterval);
            clickTimer_.SetEnabled(true);
        } else {
            // Uses the icon's single deferred slot: OnClick runs after this message, unless a
            // later PostCall replaces it first.
            owner_.PostCall([this] { FireClick(); });
        }
        return;
    case tmLButtonDblClk:
    case tmRButtonDblClk:
    case tmMButtonDblClk:
        doubleClick_ = true;
        FireClick();
        return;
    default:
        return; // button up and anything else
    }
}

void TTrayIconMsgWindow::FireClick() {
    clickTimer_.SetEnabled(false);
    // doubleClick_ is set by a double-click message and cleared by each press.
    const TTrayIcon95::NotifyEvent& handler = doubleClick_ ? owner_.OnDblClick : owner_.OnClick;
    if (handler) {
        const TTrayIcon95::NotifyEvent call = handler; // the handler may reassign itself
        call(owner_);
    }
}

// Exit is judged by distance from the position of the last move. Last move at (100,50), poll at
// (103,50): 3 > kExitDistance of 2, so MouseExit.
void TTrayIconMsgWindow::PollMouseExit() {
    try {
        const QPoint now = owner_.CursorNow();
        if (std::abs(now.x() - cursorPos_.x()) > TTrayIcon95::kExitDistance ||
            std::abs(now.y() - cursorPos_.y()) > TTrayIcon95::kExitDistance) {
            MouseExit();
        }
    } catch (...) {
        // A failed poll must not stop the shared timer.
    }
}

// The poll runs every kExitPollInterval until MouseExit stops it.
void TTrayIconMsgWindow::MouseEnter() {
    mouseInside_ = true;
    exitPollTimer_.SetEnabled(true);
    if (owner_.OnMouseEnter) {
        owner_.OnMouseEnter(owner_, owner_.ShiftNow(), cursorPos_.x(), cursorPos_.y());
    }
}

// The exit handler gets the last position seen over the icon, not where the cursor is now.
void TTrayIconMsgWindow::MouseExit() {
    mouseInside_ = false;
    if (owner_.OnMouseExit) {
        owner_.OnMouseExit(owner_, owner_.ShiftNow(), cursorPos_.x(), cursorPos_.y());
    }
    exitPollTimer_.SetEnabled(false);
}

// ---- the icon ----

TTrayIcon95::TTrayIcon95(QObject* owner, std::unique_ptr<TrayShell> shell, TrayTickSource clock)
    : QObject(RequireForm(owner))
    , ownerForm_(static_cast<QWidget*>(owner))
    , shell_(shell ? std::move(shell) : std::make_unique<QtTrayShell>()) {
    TrayApplication& app = TrayApplication::Instance();
    // An existing parking window leads to the application window being made invisible and
    // unparented.
    if (ParkingWindowExists()) {
        app.SetAppWindowVisible(false);
        app.SetAppWindowParent(nullptr);
    }
    // The program's first tray owner is its main form unless one was named.
    if (app.MainForm() == nullptr) {
        app.SetMainForm(ownerForm_);
    }
    // A program that lives in the tray must not end when its last window is hidden or closed;
    // the last icon to go gives the setting back.
    if (trayIconCount++ == 0) {
        quitOnLastWindowClosedBefore = QApplication::quitOnLastWindowClosed();
    }
    // Set on every construction, so it stays false while any icon lives.
    QApplication::setQuitOnLastWindowClosed(false);

    // Must exist before msgWindow_ and animation_, whose constructors add their timer items to it.
    timerManager_ = std::make_unique<TTrayTimerManager>(std::move(clock));
    timerManager_->SetEnabled(true);
    msgWindow_ = std::make_unique<TTrayIconMsgWindow>(*this);
    animation_ = std::make_unique<TTrayIconAnimation>(*this);
    shell_->onMouse = [this](int message) { msgWindow_->TrayMessage(message); };

    // Each new icon replaces the application's hooks, so only the most recently built icon gets
    // minimize and restore; the QPointer turns a call after its destruction into nothing.
    const QPointer<TTrayIcon95> self(this);
    app.OnMinimize = [self] {
        if (self) {
            self->AppMinimizeHook();
        }
    };
    app.OnRestore = [self] {
        if (self) {
            self->AppRestoreHook();
        }
    };
}

// The icon is removed while the shell and animation still exist; the timers are stopped and the
// shell's callback cleared so no message reaches the message window while members are destroyed.
TTrayIcon95::~TTrayIcon95() {
    RemoveIcon();
    timerManager_->SetEnabled(false);
    shell_->onMouse = {};
    // The last icon to go restores the setting captured by the first.
    if (--trayIconCount == 0) {
        QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosedBefore);
    }
}

void TTrayIcon95::SetInputForTesting(std::function<QPoint()> cursor,
                                     std::function<TShiftState()> shift) {
    cursorSource_ = std::move(cursor);
    shiftSource_ = std::move(shift);
}

// Qt's live cursor position and key and button state unless a test source was set.
QPoint TTrayIcon95::CursorNow() const {
    return cursorSource_ ? cursorSource_() : QCursor::pos();
}

TShiftState TTrayIcon95::ShiftNow() const {
    if (shiftSource_) {
        return shiftSource_();
    }
    return {QGuiApplication::queryKeyboardModifiers(), QGuiApplication::mouseButtons()};
}

// AddIcon and RemoveIcon return at once when already in that state, so repeated calls do nothing.
void TTrayIcon95::SetActive(bool active) {
    if (active) {
        AddIcon();
    } else {
        RemoveIcon();
    }
}

void TTrayIcon95::SetAutoPopup(bool autoPopup) {
    autoPopup_ = autoPopup;
    GiveShellTheMenu();
}

void TTrayIcon95::SetPopupMenu(QMenu* menu) {
    popupMenu_ = menu;
    GiveShellTheMenu();
}

// Called after both setters so the shell's menu follows both; with AutoPopup off the shell gets
// null even when a menu is set.
void TTrayIcon95::GiveShellTheMenu() {
    shell_->SetMenu(autoPopup_ ? popupMenu_.data() : nullptr);
}

// UpdateIcon picks by state, so the new icon shows only in tsEnabled, but an active icon is
// re-sent either way.
void TTrayIcon95::SetIcon(const QIcon& icon) {
    icon_ = icon;
    UpdateIcon();
}

void TTrayIcon95::SetDisabledIcon(const QIcon& icon) {
    disabledIcon_ = icon;
    UpdateIcon();
}

// Going through SetShowHint recomputes the cut tip and re-sends it when active; with the tip
// hidden only hint_ changes.
void TTrayIcon95::SetHint(const QString& hint) {
    if (hint == hint_) {
        return;
    }
    hint_ = hint;
    if (showHint_) {
        SetShowHint(true);
    }
}

void TTrayIcon95::SetShowHint(bool show) {
    showHint_ = show;
    notifyData_.tip = show ? TipText(hint_) : QString();
    if (active_) {
        ModifyIcon();
    }
}

void TTrayIcon95::SetState(TTrayIconState state) {
    // A call from inside OnStateChanging clears the flag and throws.
    if (announcingState_) {
        announcingState_ = false;
        throw EInvalidOperation(
            "You cannot modify the state property in the OnStateChanging event !!!");
    }
    // While inactive the state is only stored: no event, no reload, no animation; AddIcon applies
    // it later.
    if (!active_) {
        state_ = state;
        return;
    }
    if (state == state_) {
        return;
    }
    TTrayIconState newState = state;
    // The handler may change newState. Current tsEnabled, request tsAnimated, handler sets
    // tsEnabled: the check below returns with nothing changed.
    if (OnStateChanging) {
        announcingState_ = true;
        try {
            OnStateChanging(*this, newState);
        } catch (...) {
            announcingState_ = false;
            throw;
        }
        announcingState_ = false;
    }
    if (newState == state_) {
        return;
    }
    // The old animation stops before state_ changes; UpdateIcon then loads the new state's icon
    // and Start begins stepping.
    if (state_ == tsAnimated) {
        animation_->Stop();
    }
    state_ = newState;
    UpdateIcon();
    if (state_ == tsAnimated) {
        animation_->Start();
    }
}

void TTrayIcon95::NotifyShell(TrayShellMessage message) {
    notifyData_.icon = currentIcon_;
    shell_->Notify(message, notifyData_); // the shell's answer does not change the icon's state
}

void TTrayIcon95::AddIcon() {
    if (active_) {
        return;
    }
    // Runs while active_ is still false, so currentIcon_ is loaded without a Modify before the
    // Add.
    UpdateIcon();
    active_ = true;
    notifyData_.flags = TrayNotifyData::kFlagsAll;
    NotifyShell(TrayShellMessage::Add);
    if (state_ == tsAnimated) {
        animation_->Start();
    }
}

void TTrayIcon95::RemoveIcon() {
    if (!active_) {
        return;
    }
    // Cleared first, so the destructor's call and any later one return early.
    active_ = false;
    if (state_ == tsAnimated) {
        animation_->Stop();
    }
    NotifyShell(TrayShellMessage::Delete);
}

void TTrayIcon95::ModifyIcon() {
    // Each modify sends every field, not only the changed one.
    notifyData_.flags = TrayNotifyData::kFlagsAll;
    NotifyShell(TrayShellMessage::Modify);
}

void TTrayIcon95::UpdateIcon() {
    switch (state_) {
    case tsEnabled:
        currentIcon_ = icon_;
        break;
    case tsDisabled:
        currentIcon_ = disabledIcon_;
        break;
    case tsAnimated:
        // Loads the frame at the animation's current index, which Step reads before advancing.
        LoadAnimationFrame(animation_->FrameIndex());
        break;
    }
    if (active_) {
        ModifyIcon();
    }
}

void TTrayIcon95::LoadAnimationFrame(int index) {
    const QStringList& icons = animation_->Icons();
    // An index outside the list, including any index of an empty list, keeps currentIcon_.
    if (index < 0 || index >= icons.size()) {
        return;
    }
    if (animation_->Options() == aoIconsAreFiles) {
        QFile file(icons.at(index));
        if (!file.open(QIODevice::ReadOnly)) {
            return; // a frame that cannot be opened keeps the previous image
        }
        QPixmap image;
        if (image.loadFromData(file.readAll())) {
            currentIcon_ = QIcon(image);
        }
        // A damaged file also keeps the previous image: the timer goes on with the next frame.
        return;
    }
    // Icons built into the program are resources named in upper case.
    const QString resource = QStringLiteral(":/") + icons.at(index).toUpper();
    QPixmap image;
    // A missing resource gives an empty icon, unlike the file branch. An entry "frame1" is looked
    // up as ":/FRAME1".
    currentIcon_ = image.load(resource) ? QIcon(image.scaled(16, 16)) : QIcon();
}

void TTrayIcon95::PostCall(std::function<void()> call) {
    pendingCall_ = std::move(call);
    // Every post queues one run; two posts before the queue runs give two runs, the first runs the
    // later call and the second finds the slot empty.
    QMetaObject::invokeMethod(this, &TTrayIcon95::RunPendingCall, Qt::QueuedConnection);
}

void TTrayIcon95::RunPendingCall() {
    if (!pendingCall_) {
        return; // a later PostCall took this slot and has already run
    }
    // Moved out and cleared before running, so a call that posts again fills the slot for its own
    // queued run instead of being erased.
    const std::function<void()> call = std::move(pendingCall_);
    pendingCall_ = nullptr;
    try {
        call();
    } catch (...) {
        // A deferred call has no caller to report to; the event loop must go on.
    }
}

void TTrayIcon95::ShowPopupMenu() {
    // A desktop that was given the menu opens it on the press itself: one menu, not two.
    if (popupMenu_ == nullptr || shell_->MenuOpen()) {
        return;
    }
    // Pending events run first; a menu deleted meanwhile is seen as null through the QPointer.
    QCoreApplication::processEvents();
    if (popupMenu_ == nullptr) {
        return; // deleted while the pending events ran
    }
    // Blocks until the menu closes; it opens at the position of the last mouse move.
    popupMenu_->exec(msgWindow_->CursorPos());
    // The desktop keeps its own foreground; nothing to give back on X11 or Wayland.
}

// ---- application hiding ----

void TTrayIcon95::LockUpdate(bool lock) {
    // Nothing on the desktop to freeze: the count is kept so nested stretches pair up.
    updateLockCount += lock ? 1 : -1;
}

bool TTrayIcon95::AppWindowHidden() const {
    return !TrayApplication::Instance().AppWindowVisible();
}

void TTrayIcon95::ParkAppWindow() {
    // The parking window is created on first use.
    TrayApplication::Instance().SetAppWindowParent(GetParkingWindow());
}

void TTrayIcon95::ShowApplication() {
    // Deferred, so the form is shown after the current message has been handled.
    PostCall([this] { ShowApplicationNow(); });
}

void TTrayIcon95::ShowApplicationNow() {
    TrayApplication& app = TrayApplication::Instance();
    TrayUpdateLock lock(*this);
    ParkAppWindow();
    if (app.AppWindowMinimized()) {
        app.Restore();
    }
    QWidget* mainForm = app.MainForm();
    if (mainForm != nullptr) {
        if (!mainForm->isVisible()) {
            mainForm->show();
        }
        // A form hidden while minimised would come back as a task-bar entry only.
        if (mainForm->isMinimized()) {
            mainForm->showNormal();
        }
        // The application window stays hidden and the form is raised and hooked, so closing it
        // hides the application window again.
        if (options_.Has(toHideTaskBarIconOnShowApp)) {
            app.SetAppWindowVisible(false);
            mainForm->raise();
            mainForm->activateWindow();
            HookFormClose(mainForm);
        } else {
            app.SetAppWindowVisible(true);
        }
    }
    // Unparented at the end, whatever branch ran.
    app.SetAppWindowParent(nullptr);
}

void TTrayIcon95::HideApplication() {
    // Without toCloseFormsOnHideApp the application is minimized after this event; with it the
    // forms are hidden now.
    if (!options_.Has(toCloseFormsOnHideApp)) {
        PostCall([this] { MinimizeApplicationNow(); });
        return;
    }
    TrayUpdateLock lock(*this);
    ParkAppWindow();
    const QList<QPointer<QWidget>> forms = TrayApplication::Instance().VisibleForms();
    // Walks the list backwards; HideForm hides the main form and closes the others.
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        if (*it) { // closing one form may have deleted another
            HideForm(*it);
        }
    }
    HideAppWindow();
    // HideAppWindow unparents the window, so it is parked again afterwards.
    ParkAppWindow();
}

void TTrayIcon95::MinimizeApplicationNow() {
    TrayApplication& app = TrayApplication::Instance();
    {
        TrayUpdateLock lock(*this);
        ParkAppWindow();
        app.SetAppWindowMinimized(true);
        // A minimise that came through the application's hook has been reported already.
        const bool reported = std::exchange(minimizeReported_, false);
        // exchange also clears the flag, so the next minimize that does not come through the hook
        // reports again.
        if (OnAppMinimize && !reported) {
            OnAppMinimize(*this);
        }
        app.SetAppWindowVisible(false);
        // The main form is hidden, not minimized, so only the tray icon remains.
        if (QWidget* mainForm = app.MainForm()) {
            mainForm->hide();
        }
    }
    HideAppWindow();
}

// Parking, hiding and unparenting all happen inside one lock.
void TTrayIcon95::HideAppWindow() {
    TrayApplication& app = TrayApplication::Instance();
    TrayUpdateLock lock(*this);
    ParkAppWindow();
    app.SetAppWindowVisible(false);
    app.SetAppWindowParent(nullptr);
}

void TTrayIcon95::HideForm(QWidget* form) {
    if (form == nullptr) {
        throw EInvalidOperation("You cant hide a \"nil\" form !");
    }
    TrayApplication& app = TrayApplication::Instance();
    // Read before the form is touched; a hidden application window is parked and kept hidden
    // across the hide or close.
    const bool wasHidden = AppWindowHidden();
    const bool isMain = form == app.MainForm();
    {
        TrayUpdateLock lock(*this);
        if (wasHidden) {
            ParkAppWindow();
            app.SetAppWindowVisible(false);
        }
        if (isMain) {
            form->hide();
        } else {
            form->close(); // its close handling runs as for the user's close
        }
    }
    // HideAppWindow is deferred until the hide or close has been handled.
    if (wasHidden || isMain) {
        PostCall([this] { HideAppWindow(); });
    }
}

bool TTrayIcon95::HookFormClose(QWidget* form) {
    if (form == nullptr) {
        return false;
    }
    const QPointer<TTrayIcon95> self(this);
    // Install keeps an existing notifier, so a second call leaves the first callback in place and
    // still returns true.
    TNotifyOnFormClose::Install(form, [self](QWidget* closing) {
        if (self) {
            self->MainFormClosing(closing);
        }
    });
    return true;
}

void TTrayIcon95::MainFormClosing(QWidget*) {
    if (AppWindowHidden()) {
        TrayUpdateLock lock(*this);
        ParkAppWindow();
        TrayApplication::Instance().SetAppWindowVisible(false);
    }
    // Deferred so the form's own close handling runs first.
    PostCall([this] { HideAppWindow(); });
}

void TTrayIcon95::AppMinimizeHook() {
    if (active_ && options_.Has(toMinimizeToTray)) {
        HideApplication();
        // Set only on the posted path: OnAppMinimize fires just below, so MinimizeApplicationNow
        // must not fire it again. With toCloseFormsOnHideApp nothing reports later, so it stays
        // false.
        minimizeReported_ = !options_.Has(toCloseFormsOnHideApp);
    }
    if (OnAppMinimize) {
        OnAppMinimize(*this);
    }
}

void TTrayIcon95::AppRestoreHook() {
    // ShowApplication is posted, so OnAppRestore below runs before the application is shown.
    if (active_) {
        ShowApplication();
    }
    if (OnAppRestore) {
        OnAppRestore(*this);
    }
}

} // namespace veltora
