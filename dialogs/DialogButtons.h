#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace veltora {

// The "Help", Cancel and "OK" row of a small dialog, OK the default button. The buttons only
// sit in the box: each dialog binds their clicks itself, so OK can read its fields first.
struct tHelpCancelOk {
    QDialogButtonBox* Box = nullptr;
    QPushButton* Help = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Ok = nullptr;
};
tHelpCancelOk MakeHelpCancelOk(QDialog* dialog);

// Puts a dialog in the middle of its screen.
void CentreOnScreen(QDialog* dialog);

} // namespace veltora
