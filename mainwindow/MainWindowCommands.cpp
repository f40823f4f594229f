// The command surface: menus, keys, the tray, hiding and showing, help, and the close.
#include "mainwindow/MainWindow.h"

#include "controls/Tray95.h"

#include <QAction>

namespace veltora {

void tdMain::SetTrayDoubleClick() {
    TrayDoubleClickInterval = DoubleClick;
}

void tdMain::SetSignalStrengthMenus() {
    for (QAction* item : findChildren<QAction*>()) {
        if (item->objectName() == QLatin1String("msSetSignalStrenght") ||
            item->objectName() == QLatin1String("tsmSetSignalStrenght")) {
            item->setEnabled(RadioCard->Cap.SignalStrength);
        }
    }
}

void tdMain::File_Exit() {
    StopRequest = true; // a running scan ends
    close();
}

void tdMain::HideMainWindow() {
    MainHidden = true;
    hide();
}

void tdMain::ShowMainWindow() {
    MainHidden = false;
    show();
}

// Not built yet: each does nothing until its concern is written.
void tdMain::ConnectCommands() {}
void tdMain::KeyPress(QObject*, const QString&) {}
void tdMain::Help_About() {}
void tdMain::Help_Topics() {}
void tdMain::Actions_Jump() {}
void tdMain::Options_SetSignalStrenght() {}
void tdMain::TrayIcon951Click() {}
void tdMain::TrayIcon951DblClick() {}
void tdMain::Do_Hide() {}
void tdMain::Do_Show() {}
void tdMain::AppMinimize() {}
void tdMain::AppRestore() {}
void tdMain::FormResize() {}
void tdMain::amExitClick() {}
void tdMain::FormCloseQuery(bool&) {}
void tdMain::WMQueryEndSession() {}
void tdMain::WMEndSession() {}
void tdMain::TODShutdown() {}
void tdMain::AppException() {}

} // namespace veltora
