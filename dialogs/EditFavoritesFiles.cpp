// The presets editor's presets files: Open, Save and Save as.
#include "dialogs/EditFavorites.h"

#include "controls/FileChooser.h"
#include "dialogs/EditFavoritesHelpers.h"
#include "dialogs/StationDialogs.h"
#include "tunerdata/PresetsFile.h"

#include <QFileInfo>

namespace veltora {

using namespace editfavorites;

namespace {

// Asked only when the working copy holds stored entries; Yes goes on to the file chooser.
const QString kLoadQuestion = QStringLiteral(
    "If you load a new presets set, the\rcurrent presets will be erased.\rAre you sure ?");

} // namespace

// ---- Presets files

void tdEditFavorites::SetCaptionForFile() {
    // Without a file the caption reads "Edit presets - Internal"; otherwise it shows the file name
    // as stored.
    setWindowTitle(QStringLiteral("Edit presets - ") +
                   (FileName.isEmpty() ? QStringLiteral("Internal") : FileName));
}

QString tdEditFavorites::ChoosePresetsFile(bool save) {
    FileRequest request;
    request.save = save;
    request.filter = QStringLiteral("Veltora presets (*.vtp);;Plain text (*.txt);;All files (*)");
    request.defaultSuffix = QStringLiteral("vtp");
    // The chooser starts in the current file's folder, or in the folder given at open while no
    // file is known.
    request.folder = FileName.isEmpty() ? fileFolder_ : QFileInfo(FileName).absolutePath();
    return ChooseFile(this, request);
}

void tdEditFavorites::btLoadClick() {
    if (StoredCount > 0 &&
        !Confirm(this, QStringLiteral("Warning"), kLoadQuestion, MsgIcon::Information)) {
        return;
    }
    const QString file = ChoosePresetsFile(false);
    if (file.isEmpty()) {
        return;
    }
    // The file is read straight into the working copy. kFileInvalid gets the corrupt-file message,
    // and any other failure gets the read error.
    const std::uint8_t result = LoadPresetsFile(file, WorkFavorites);
    if (result != kFileRead) {
        ShowWarning(this, result == kFileInvalid ? kPresetsCorruptMessage : kReadErrorMessage,
                    MsgIcon::Error, true);
        return;
    }
    // After a load no preset is current (0), and the loaded file becomes the one that Save writes
    // to.
    CurrentPreset = 0;
    FileName = file;
    NeedsFileName = false;
    SetCaptionForFile();
    rowChoice_->SetCurrentRowQuietly(0);
    RefreshAll();
}

// Writes to FileName as it stands. On failure the writer's error text is shown and NeedsFileName
// and the caption stay as they were.
bool tdEditFavorites::SavePresetsFile() {
    QString error;
    if (!veltora::SavePresetsFile(FileName, WorkFavorites, &error)) {
        ShowWarning(this, error, MsgIcon::Error, true);
        return false;
    }
    NeedsFileName = false;
    SetCaptionForFile();
    return true;
}

bool tdEditFavorites::Savable() {
    const QString refusal = PresetsFileRefusal(WorkFavorites);
    if (!refusal.isEmpty()) {
        ShowWarning(this, refusal, MsgIcon::Error,
                    true); // nothing is written: the file keeps what it holds
    }
    return refusal.isEmpty();
}

void tdEditFavorites::btSaveClick() {
    // Duplicates or a refusal stop the save. A known file is written at once; otherwise the user
    // picks one first.
    if (DuplicatesFound() || !Savable()) {
        return;
    }
    if (!NeedsFileName) {
        SavePresetsFile();
        return;
    }
    iSaveAsClick();
}

void tdEditFavorites::iSaveAsClick() {
    if (DuplicatesFound() || !Savable()) {
        return;
    }
    const QString file = ChoosePresetsFile(true);
    if (file.isEmpty()) {
        return;
    }
    // A file that could not be written is not the working copy's file.
    const QString previous = FileName;
    FileName = file;
    // SavePresetsFile writes to FileName, so the chosen name is set first and put back if the
    // write fails.
    if (!SavePresetsFile()) {
        FileName = previous;
    }
}

} // namespace veltora
