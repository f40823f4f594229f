// The clock, the alarm, the sleep timer and the script of the programming mode.
#include "mainwindow/MainWindow.h"

namespace veltora {

// Not built yet: each does nothing until its concern is written.
void tdMain::ConnectClock() {}
int tdMain::FindScriptAction(int, int) const {
    return 0;
}
void tdMain::ExecuteScriptAction(int) {}
void tdMain::ClockTimer() {}
void tdMain::TSleepTimer() {}
void tdMain::BeeperTimer() {}
void tdMain::Actions_Alarm() {}
void tdMain::Actions_Sleep() {}
void tdMain::Actions_Prog() {}

} // namespace veltora
