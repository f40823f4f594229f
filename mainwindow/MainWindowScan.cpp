// Scanning the FM band for the next station.
#include "mainwindow/MainWindow.h"

namespace veltora {

// Not built yet: each does nothing until its concern is written.
void tdMain::ConnectScanning() {}
void tdMain::Actions_ScanPrev() {}
void tdMain::Actions_ScanNext() {}
void tdMain::Actions_StopScan() {}
bool tdMain::AtLowerLimit() const {
    return false;
}
bool tdMain::AtUpperLimit() const {
    return false;
}

} // namespace veltora
