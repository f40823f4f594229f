// The station dialogs: organiser, presets editor and scanner.
#include "mainwindow/MainWindow.h"

#include "dialogs/EditFavorites.h"
#include "dialogs/Scanner.h"

#include <QAction>

namespace veltora {

void tdMain::ConnectStations() {
    ConnectStationEditors();
}

void tdMain::Stations_Organize() {}

void tdMain::ConnectStationEditors() {
    for (const char* name : {"msEditPresets", "tmEditPresets"}) {
        connect(findChild<QAction*>(QString::fromLatin1(name)), &QAction::triggered, this,
                &tdMain::Stations_EditPresets);
    }
    for (const char* name : {"msScanner", "tmScanner"}) {
        connect(findChild<QAction*>(QString::fromLatin1(name)), &QAction::triggered, this,
                &tdMain::Stations_Scanner);
    }
}

void tdMain::Stations_EditPresets() {
    if (Busy) {
        return;
    }
    bool anyUsed = false;
    for (int n = 1; n <= kPresetCount && !anyUsed; ++n) {
        anyUsed = Favorites[static_cast<std::size_t>(n)].Used;
    }
    if (!anyUsed) {
        return;
    }
    RunDialog(DialogKind::Station, [this] {
        tdEditFavorites dialog(*this);
        return ExecDialog(dialog) == QDialog::Accepted;
    });
}

void tdMain::Stations_Scanner() {
    if (RadioCard->Band() == bAM) {
        return;
    }
    RunDialog(DialogKind::Scanner, [this] {
        tdScanner dialog(*this);
        return ExecDialog(dialog) == QDialog::Accepted;
    });
}

} // namespace veltora
