#pragma once

class QDialog;
class QPushButton;

namespace veltora {

// Enter in a dialog, as on every desktop: Enter (Return or the keypad's Enter) on a focused
// push or tool button presses that button; anywhere else it presses `defaultButton` (without
// one, nothing), unless the field or list that has the focus takes Enter itself. The button
// that Enter would press is drawn as the default, so its frame moves with the focus. Call it
// once the dialog's buttons are made; their own Enter handling (auto-default) is switched off.
void UseDefaultButton(QDialog& dialog, QPushButton* defaultButton);

} // namespace veltora
