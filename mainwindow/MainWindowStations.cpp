// The station dialogs: organiser, presets editor and scanner.
#include "mainwindow/MainWindow.h"

#include "dialogs/EditFavorites.h"
#include "dialogs/Organizer.h"
#include "dialogs/Scanner.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QFileInfo>
#include <QSlider>

namespace veltora {

void tdMain::ConnectStations() {
    for (const char* name : {"msOrganize", "tmOrganize"}) {
        if (auto* item = findChild<QAction*>(QString::fromLatin1(name))) {
            connect(item, &QAction::triggered, this, &tdMain::Stations_Organize);
        }
    }
    ConnectStationEditors();
}

void tdMain::Stations_Organize() {
    if (Refuses(Command::Organize)) {
        return;
    }
    RunDialog(DialogKind::Station, [this] {
        tdOrganizer dialog(*this);
        return ExecDialog(dialog) == QDialog::Accepted;
    });
}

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
    if (Refuses(Command::EditPresets) || !AnyPresetUsed(Favorites)) {
        return;
    }
    RunDialog(DialogKind::Station, [this] {
        tdEditFavorites dialog(DialogHost(), Favorites,
                               {.CurrentPreset = CurrentPreset,
                                .PresetsFileName = PresetsFileName,
                                .FileFolder = QFileInfo(Ini->FileName()).absolutePath(),
                                .TuneStep = TuneStep,
                                .StepMinimum = sStep->minimum(),
                                .StepMaximum = sStep->maximum(),
                                .CheckIfTunedST = CheckIfTunedST},
                               this);
        const bool ok = ExecDialog(dialog) == QDialog::Accepted;
        if (dialog.OkPressed) {
            Favorites = dialog.WorkFavorites;
            CurrentPreset = static_cast<std::uint8_t>(dialog.CurrentPreset);
            PresetsFileName = dialog.FileName;
        }
        return ok;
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
