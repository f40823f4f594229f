// Storing, clearing and renaming presets, and loading preset and script files.
#include "mainwindow/MainWindow.h"

namespace veltora {

// Not built yet: each does nothing until its concern is written.
void tdMain::ConnectPresets() {}
void tdMain::StorePreset(int) {}
void tdMain::ClearPreset(int) {}
void tdMain::RenamePreset(int) {}
void tdMain::btRadioClick(QToolButton*) {}
void tdMain::btMenuPopup(QToolButton*) {}
void tdMain::Popup_Memory() {}
void tdMain::Popup_Clear() {}
void tdMain::Popup_Rename() {}
void tdMain::Stations_Memory() {}
void tdMain::btClrClick() {}
void tdMain::Stations_Clear() {}
void tdMain::Stations_ClearAll() {}
void tdMain::Stations_Rename() {}
void tdMain::File_LoadPresets() {}
void tdMain::File_LoadScript() {}

} // namespace veltora
