#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace veltora {

// An operation that the object's state does not allow.
class EInvalidOperation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parking window: a never-shown window that the application window is moved into while it
// is hidden or shown again. Created on first use, destroyed when the program ends.
bool ParkingWindowExists();
QWidget* GetParkingWindow();
void TrayAppWindowDone();

// The application window that owns the program's task-bar entry, and the application's main
// form with its minimise and restore events. Qt has no such window, so it is kept as state;
// the forms themselves are hidden and shown by Qt.
class TrayApplication final : public QObject {
    Q_OBJECT

public:
    static TrayApplication& Instance();

    bool AppWindowVisible() const { return appWindowVisible_; }
    void SetAppWindowVisible(bool visible) { appWindowVisible_ = visible; }
    bool AppWindowMinimized() const { return minimized_; }
    void SetAppWindowMinimized(bool minimized) { minimized_ = minimized; }
    // The window the application window is parked in, or none.
    QWidget* AppWindowParent() const { return parent_; }
    void SetAppWindowParent(QWidget* parent) { parent_ = parent; }

    // The main form; minimising it minimises the application and restoring it restores it.
    QWidget* MainForm() const { return mainForm_; }
    void SetMainForm(QWidget* form);

    // Minimises the application (once) and reports it to OnMinimize.
    void Minimize();
    // Restores a minimised application and reports it to OnRestore.
    void Restore();

    // The application's minimise and restore events.
    std::function<void()> OnMinimize;
    std::function<void()> OnRestore;

    // The visible forms of the program (windows and dialogs, not menus, tips or the parking
    // window), in the order Qt lists its top-level widgets.
    QList<QPointer<QWidget>> VisibleForms() const;

    // Back to the start state, for tests.
    void ResetForTesting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TrayApplication() = default;

    bool appWindowVisible_ = true;
    bool minimized_ = false;
    QPointer<QWidget> parent_;
    QPointer<QWidget> mainForm_;
};

// Chains a callback into a form's close: the callback runs first, then the form's own close
// handling. A form carries at most one such hook; it lives as long as the form.
class TNotifyOnFormClose final : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void(QWidget*)>;

    // Installs a hook on the form; nothing changes when the form already has one.
    // Returns the form's hook (the earlier one when there was one), or null without a form.
    static TNotifyOnFormClose* Install(QWidget* form, Callback callback);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNotifyOnFormClose(QWidget* form, Callback callback);

    QWidget* form_;
    Callback callback_;
};

} // namespace veltora
