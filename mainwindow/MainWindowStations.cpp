// The station dialogs: organiser, presets editor and scanner.
#include "mainwindow/MainWindow.h"

#include "dialogs/Organizer.h"

#include <QAction>

namespace veltora {

void tdMain::ConnectStations() {
    for (const char* name : {"msOrganize", "tmOrganize"}) {
        if (auto* item = findChild<QAction*>(QString::fromLatin1(name))) {
            connect(item, &QAction::triggered, this, &tdMain::Stations_Organize);
        }
    }
}

void tdMain::Stations_Organize() {
    if (Busy) {
        return;
    }
    RunDialog(DialogKind::Station, [this] {
        tdOrganizer dialog(*this);
        return ExecDialog(dialog) == QDialog::Accepted;
    });
}

// Not built yet: each does nothing until its concern is written.
void tdMain::Stations_EditPresets() {}
void tdMain::Stations_Scanner() {}

} // namespace veltora
