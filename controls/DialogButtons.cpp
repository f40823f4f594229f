#include "controls/DialogButtons.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace veltora {

namespace {

// Enter as QDialog takes it: Return or Enter without modifiers, the keypad's Enter too.
bool IsEnter(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (modifiers == Qt::NoModifier ||
            (modifiers.testFlag(Qt::KeypadModifier) && key.key() == Qt::Key_Enter));
}

bool IsButton(const QWidget* widget) {
    return qobject_cast<const QPushButton*>(widget) != nullptr ||
           qobject_cast<const QToolButton*>(widget) != nullptr;
}

// Watches the dialog for the Enter that its focused control left alone: a key goes to the
// focused control first and reaches the dialog only when the control did not take it.
class tEnterRule final : public QObject {
public:
    tEnterRule(QDialog& dialog, QPushButton* defaultButton)
        : QObject(&dialog)
        , dialog_(dialog)
        , default_(defaultButton) {
        // Qt's own rule would move the default to a button with the focus and, in a dialog
        // without a default, keep it there once the focus has gone on.
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            button->setAutoDefault(false);
        }
        if (default_ != nullptr) {
            default_->setDefault(true);
        }
        dialog.installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &tEnterRule::FocusChanged);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &dialog_ || event->type() != QEvent::KeyPress ||
            !IsEnter(*static_cast<QKeyEvent*>(event))) {
            return false;
        }
        // What Enter presses is decided here and not by the default marks, which follow the
        // focus only while the dialog is the active window. It acts on the press alone: the
        // release reaches whatever has the focus once the button's command is done.
        QAbstractButton* button = FocusedButton();
        if (button == nullptr) {
            button = default_.data();
        }
        if (button != nullptr && button->isEnabled() && button->isVisible()) {
            button->click(); // may end the dialog: nothing of this object is used after it
        }
        return true;
    }

private:
    QAbstractButton* FocusedButton() const {
        QWidget* focus = dialog_.focusWidget();
        return focus != nullptr && focus->window() == &dialog_ && IsButton(focus)
                   ? static_cast<QAbstractButton*>(focus)
                   : nullptr;
    }

    // The focused push button shows as the default; a focused tool button leaves none shown.
    void FocusChanged(QWidget*, QWidget* now) {
        if (now == nullptr || now->window() != &dialog_) {
            return;
        }
        QPushButton* shown = qobject_cast<QPushButton*>(now);
        if (shown == nullptr && !IsButton(now)) {
            shown = default_;
        }
        if (shown != nullptr) {
            shown->setDefault(true); // the dialog takes the mark off the one that had it
            return;
        }
        for (QPushButton* button : dialog_.findChildren<QPushButton*>()) {
            if (button->window() == &dialog_) {
                button->setDefault(false);
            }
        }
    }

    QDialog& dialog_;
    QPointer<QPushButton> default_;
};

} // namespace

void UseDefaultButton(QDialog& dialog, QPushButton* defaultButton) {
    new tEnterRule(dialog, defaultButton);
}

} // namespace veltora
