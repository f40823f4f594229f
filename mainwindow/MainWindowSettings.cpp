// The settings dialog: at the first start, and applying its result.
#include "mainwindow/MainWindow.h"

namespace veltora {

// Not built yet: each does nothing until its concern is written.
void tdMain::Options_Settings() {}
bool tdMain::FirstStartSettings() {
    return true;
}

} // namespace veltora
