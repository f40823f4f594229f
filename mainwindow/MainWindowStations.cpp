// The station dialogs: organiser, presets editor and scanner.
#include "mainwindow/MainWindow.h"

namespace veltora {

// Not built yet: each does nothing until its concern is written.
void tdMain::ConnectStations() {}
void tdMain::Stations_Organize() {}
void tdMain::Stations_EditPresets() {}
void tdMain::Stations_Scanner() {}

} // namespace veltora
