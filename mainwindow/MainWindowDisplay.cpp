// Display modes, always on top, colours, and the glyphs of buttons and indicators.
#include "mainwindow/MainWindow.h"

namespace veltora {

// Not built yet: each does nothing until its concern is written.
void tdMain::ConnectDisplay() {}
void tdMain::ApplyDisplayMode() {}
void tdMain::ShowFunctionButtons(bool) {}
void tdMain::SetAlwaysOnTop() {}
void tdMain::ApplyColors() {}
void tdMain::RefreshButtonGlyphs(bool) {}
void tdMain::RefreshAlarm() {}
void tdMain::RefreshSleep() {}
void tdMain::RefreshScriptMode() {}
void tdMain::RefreshMemButton() {}
void tdMain::RefreshClrButton() {}
void tdMain::RefreshStrButton() {}
void tdMain::Display_Complete() {}
void tdMain::Display_Minimal() {}
void tdMain::Display_MinTuner() {}
void tdMain::Display_MinPresets() {}
void tdMain::Display_MinVolBtn() {}
void tdMain::Display_MinVolBtnPre() {}
void tdMain::Display_AlwaysOnTop() {}

} // namespace veltora
