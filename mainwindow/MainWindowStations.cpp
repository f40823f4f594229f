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

// Each organiser action found by name is connected; a name with no action is passed over.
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
        // The organiser gets a copy of the window's step, tuning checks, band choice, colours and
        // slider bounds. Its archive folder is the ini file's folder.
        const tOrganizerSettings settings{
            .TuneStep = TuneStep,
            .CheckIfTunedST = CheckIfTunedST,
            .JapaneseFM = JapaneseFM,
            .Colours = {ColorFavAssButtonFM, ColorFavAssButtonAM, ColorFavNotAssButton},
            .ArchiveFolder = QFileInfo(Ini->FileName()).path(),
            .StepMinimum = sStep->minimum(),
            .StepMaximum = sStep->maximum(),
            .FrequencyMaximum = sFrequency->maximum(),
            .FrequencySingleStep = sFrequency->singleStep(),
        };
        // The dialog writes Favorites and CurrentPreset at once; nothing to take back.
        tdOrganizer dialog(DialogHost(), Favorites, settings, this);
        // RunDialog gets whether the organiser was accepted.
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
    // Nothing opens while the command is refused, or while no preset slot is used.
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
        // RunDialog gets the exec result.
        const bool ok = ExecDialog(dialog) == QDialog::Accepted;
        // OkPressed, not that result, decides whether the working presets, chosen preset and file
        // name replace the window's.
        if (dialog.OkPressed) {
            Favorites = dialog.WorkFavorites;
            // The dialog's preset index is narrowed to the window's byte-sized CurrentPreset.
            CurrentPreset = static_cast<std::uint8_t>(dialog.CurrentPreset);
            PresetsFileName = dialog.FileName;
        }
        return ok;
    });
}

void tdMain::Stations_Scanner() {
    // The scanner opens only on FM; on AM the command does nothing.
    if (RadioCard->Band() == bAM) {
        return;
    }
    RunDialog(DialogKind::Scanner, [this] {
        const tScannerSettings settings{
            .TuneStep = TuneStep,
            .CheckIfTunedST = CheckIfTunedST,
            .Colours = {ColorFavAssButtonFM, ColorFavAssButtonAM, ColorFavNotAssButton},
            .StepMinimum = sStep->minimum(),
            .StepMaximum = sStep->maximum(),
        };
        tdScanner dialog(DialogHost(), Favorites, settings, this);
        // A dialog that is not accepted hands nothing back.
        if (ExecDialog(dialog) != QDialog::Accepted) {
            return false;
        }
        // Only an accepted scanner replaces Favorites with its working copy and takes the preset
        // it selected.
        Favorites = dialog.WorkFavorites;
        CurrentPreset = dialog.CurrentPreset;
        return true;
    });
}

} // namespace veltora
