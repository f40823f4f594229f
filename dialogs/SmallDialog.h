#pragma once

#include <QLineEdit>
#include <QObject>
#include <QSpinBox>

class QDialog;
class QLabel;
class QPixmap;
class QPushButton;

namespace veltora {

// The frame of a small fixed dialog: its picture at the left, its group to the right above the
// "Help", Cancel and "OK" buttons, OK the default button. Cancel rejects; Help and OK are the
// dialog's to bind, so that OK can read its fields before it closes.
struct tSmallDialog {
    QLabel* Picture = nullptr;
    QPushButton* Help = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Ok = nullptr;
};
tSmallDialog LayOutSmallDialog(QDialog* dialog, const QPixmap& picture, QWidget* group);

// Runs the handler at every change of the edit's text: the values the spin box takes and what
// the user types, a field emptied included, which the spin box itself does not report.
template <class Receiver>
void OnSpinEditText(QSpinBox* edit, Receiver* receiver, void (Receiver::*handler)()) {
    QObject::connect(edit, &QSpinBox::textChanged, receiver, handler);
    QObject::connect(edit->findChild<QLineEdit*>(), &QLineEdit::textChanged, receiver, handler);
}

} // namespace veltora
