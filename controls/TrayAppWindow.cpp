/*
 * Keeps the process-wide state the tray code relies on: a hidden parking window made on first
 * request and deleted at aboutToQuit, a TrayApplication singleton that watches its main form's
 * window-state changes through an event filter and raises OnMinimize or OnRestore once per
 * transition, a list of visible forms, and a per-form close notifier.
 */
#include "controls/TrayAppWindow.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWindowStateChangeEvent>

namespace veltora {

namespace {

QPointer<QWidget>& parkingWindow() {
    // The QPointer becomes null when the window is deleted, so a later GetParkingWindow builds a
    // new one.
    static QPointer<QWidget> window;
    return window;
}

bool IsForm(const QWidget* w) {
    if (w == nullptr || !w->isWindow() || w == parkingWindow().data()) {
        return false;
    }
    const Qt::WindowType type = w->windowType();
    // Popups, tool tips and other transient windows are not forms.
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

} // namespace

bool ParkingWindowExists() {
    return !parkingWindow().isNull();
}

QWidget* GetParkingWindow() {
    if (parkingWindow()) {
        return parkingWindow();
    }
    auto* window = new QWidget(nullptr, Qt::Popup);
    window->setObjectName(QStringLiteral("TTrayApplication"));
    window->setAttribute(Qt::WA_DontShowOnScreen);
    QRect area(0, 0, 100, 100);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->geometry();
    }
    // Centred on the primary screen; without one, a 100x100 area puts it at (50,50); a 1920x1080
    // screen gives (960,540).
    window->setGeometry(area.width() / 2, area.height() / 2, 50, 50);
    parkingWindow() = window;
    // Gone with the application object, before Qt's own teardown.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { TrayAppWindowDone(); });
    return window;
}

void TrayAppWindowDone() {
    // Deleting null does nothing, so this can run with no parking window.
    delete parkingWindow().data();
}

TrayApplication& TrayApplication::Instance() {
    // Never deleted, so it is still valid while the application exits.
    static TrayApplication* instance = new TrayApplication;
    return *instance;
}

void TrayApplication::SetMainForm(QWidget* form) {
    // The filter moves from the old main form to the new one; null just removes it.
    if (mainForm_) {
        mainForm_->removeEventFilter(this);
    }
    mainForm_ = form;
    if (form != nullptr) {
        form->installEventFilter(this);
    }
}

void TrayApplication::Minimize() {
    // Only the transition fires the hook; a second Minimize, or a Restore while not minimized,
    // does nothing.
    if (minimized_) {
        return;
    }
    minimized_ = true;
    if (OnMinimize) {
        OnMinimize();
    }
}

void TrayApplication::Restore() {
    if (!minimized_) {
        return;
    }
    minimized_ = false;
    if (OnRestore) {
        OnRestore();
    }
}

QList<QPointer<QWidget>> TrayApplication::VisibleForms() const {
    QList<QPointer<QWidget>> forms;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (IsForm(w) && w->isVisible()) {
            // Kept in topLevelWidgets order as QPointers, so callers can skip forms deleted while
            // walking the list.
            forms.append(w);
        }
    }
    return forms;
}

void TrayApplication::ResetForTesting() {
    SetMainForm(nullptr);
    appWindowVisible_ = true;
    minimized_ = false;
    parent_ = nullptr;
    OnMinimize = {};
    OnRestore = {};
}

bool TrayApplication::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainForm_.data() && event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
        const bool isMinimized = mainForm_->isMinimized();
        if (isMinimized && !wasMinimized) {
            Minimize();
        } else if (!isMinimized && wasMinimized) {
            Restore();
        }
    }
    // The base result is returned, so the state change still reaches the form.
    return QObject::eventFilter(watched, event);
}

TNotifyOnFormClose* TNotifyOnFormClose::Install(QWidget* form, Callback callback) {
    if (form == nullptr) {
        return nullptr;
    }
    // At most one notifier per form; a second Install returns the first and drops the new
    // callback.
    if (auto* existing =
            form->findChild<TNotifyOnFormClose*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new TNotifyOnFormClose(form, std::move(callback));
}

TNotifyOnFormClose::TNotifyOnFormClose(QWidget* form, Callback callback)
    : QObject(form)
    , form_(form)
    , callback_(std::move(callback)) {
    // The filter sees the close before the form's own close handler runs.
    form->installEventFilter(this);
}

bool TNotifyOnFormClose::eventFilter(QObject* watched, QEvent* event) {
    if (watched == form_ && event->type() == QEvent::Close && callback_) {
        callback_(form_);
    }
    // The close is only observed, never consumed or cancelled.
    return QObject::eventFilter(watched, event);
}

} // namespace veltora
