// Storing, clearing and renaming presets, and loading preset and script files.
#include "mainwindow/MainWindow.h"

#include "controls/FileChooser.h"
#include "controls/FormParts.h"
#include "controls/MessageBox.h"
#include "mainwindow/AskName.h"
#include "tunerdata/PresetsFile.h"
#include "tunerdata/ScriptFile.h"
#include "tunerdata/TunerTypes.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace veltora {

namespace {

const QString kLoadPresetsQuestion = QStringLiteral(
    "If you load a new presets set, the\rcurrent presets will be erased.\rAre you sure ?");
const QString kLoadScriptQuestion =
    QStringLiteral("If you load a new script, the\rcurrent script will be erased.\rAre you sure ?");

// An entry without a preset; whether it was the current one stays as it was.
void EmptyEntry(tFavorite& preset) {
    preset.Name.clear();
    preset.Frequency = 0;
    preset.Band = bFM;
    preset.Used = false;
}

// True for a file that was read; otherwise the user is told why it was refused.
bool FileRead(QWidget* parent, std::uint8_t result, const QString& corruptMessage) {
    if (result == kFileRead) {
        return true;
    }
    ShowWarning(parent, result == kFileInvalid ? corruptMessage : kReadErrorMessage, MsgIcon::Error,
                true);
    return false;
}

// The question when the load would erase something, then the chooser of an existing file of
// the kind, opened where the last one came from; empty when the user declined either.
QString ChooseFileToLoad(QWidget* parent, bool erases, const QString& question, const QString& kind,
                         const QString& suffix, const QString& lastFile,
                         const QString& programFolder) {
    if (erases && !Confirm(parent, QStringLiteral("Warning"), question, MsgIcon::Information)) {
        return {};
    }
    FileRequest request;
    request.filter = kind + QStringLiteral(";;Plain text (*.txt);;All files (*)");
    request.defaultSuffix = suffix;
    request.folder = lastFile.isEmpty() ? programFolder : QFileInfo(lastFile).absolutePath();
    return ChooseFile(parent, request);
}

} // namespace

void tdMain::ConnectPresets() {
    for (QToolButton* button : btRadio) {
        connect(button, &QToolButton::clicked, this, [this, button] { btRadioClick(button); });
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button](const QPoint& pos) {
                    btMenuPopup(button);
                    btMenu->popup(button->mapToGlobal(pos));
                });
    }
    const auto item = [this](const char* name) {
        return findChild<QAction*>(QString::fromLatin1(name));
    };
    connect(btMem, &QToolButton::clicked, this, &tdMain::Stations_Memory);
    connect(btClr, &QToolButton::clicked, this, &tdMain::btClrClick);
    for (const char* name : {"msMemory", "tmMemory"}) {
        connect(item(name), &QAction::triggered, this, &tdMain::Stations_Memory);
    }
    for (const char* name : {"msClear", "tmClear"}) {
        connect(item(name), &QAction::triggered, this, &tdMain::Stations_Clear);
    }
    for (const char* name : {"msClearAll", "tmClearAll", "pmClearAll"}) {
        connect(item(name), &QAction::triggered, this, &tdMain::Stations_ClearAll);
    }
    for (const char* name : {"msRename", "tmRename"}) {
        connect(item(name), &QAction::triggered, this, &tdMain::Stations_Rename);
    }
    connect(pmMemory, &QAction::triggered, this, &tdMain::Popup_Memory);
    connect(pmClear, &QAction::triggered, this, &tdMain::Popup_Clear);
    connect(pmRename, &QAction::triggered, this, &tdMain::Popup_Rename);
    connect(item("msLoadPresets"), &QAction::triggered, this, &tdMain::File_LoadPresets);
    connect(item("msLoadScript"), &QAction::triggered, this, &tdMain::File_LoadScript);
}

bool tdMain::AskPresetName(QString& name) {
    tdAskName dAskName(*this);
    dAskName.SetName(name);
    // Not under the dialog protocol: the clock, the alarm and a script go on meanwhile.
    if (ExecDialog(dAskName, DialogPlace::OverOwner) != QDialog::Accepted) {
        return false;
    }
    name = TrimText(dAskName.Name());
    return true;
}

void tdMain::ShowEmptyPresetButton(int n) {
    if (PresetRowOf(n) != PresetRow) {
        return;
    }
    QToolButton* button = btRadio[static_cast<std::size_t>(PresetColumnOf(n) - 1)];
    button->setProperty("Hint", QString());
    button->setToolTip(QString());
    SetButtonGlyph(button, PresetGlyphOff(n));
}

void tdMain::RenamePresetItems(int n) {
    const QString number = PresetNumberText(n);
    const QString name = LiteralCaption(Favorites[static_cast<std::size_t>(n)].Name);
    if (QAction* f = FindPresetItem(tmPresets, QStringLiteral("f") + number)) {
        f->setText(name);
    }
    if (QAction* m = FindPresetItem(msPresets, QStringLiteral("m") + number)) {
        m->setText(name);
    }
}

void tdMain::StorePreset(int n) {
    if (!ValidPreset(n)) {
        return;
    }
    // The station as the prompt opens (the timers and a script may retune while it is up), as
    // the readout shows it: a card that stayed closed holds no frequency of its band.
    const double frequency = ReadoutFrequency();
    const tBand band = RadioCard->Band();
    const tFavorite& before = Favorites[static_cast<std::size_t>(n)];
    QString name = before.Used ? before.Name : QString();
    if (!AskPresetName(name)) {
        return;
    }

    tFavorite& preset = Favorites[static_cast<std::size_t>(n)];
    const bool wasUsed = preset.Used;
    preset.Name = name;
    preset.Frequency = frequency;
    preset.Band = band;
    preset.Active = true;
    preset.Used = true;

    if (wasUsed) {
        RenamePresetItems(n);
    } else {
        bool usedAbove = false;
        for (int i = n + 1; i <= kPresetCount && !usedAbove; ++i) {
            usedAbove = Favorites[static_cast<std::size_t>(i)].Used;
        }
        if (usedAbove) {
            RebuildPresetMenus(); // the pair goes to its place in the order
        } else {
            AddPresetMenuItems(n);
        }
    }
    // A preset stored over one the card could not receive is receivable now.
    EnablePresetMenus();
    SelectPreset(n, true);
}

void tdMain::ClearPreset(int n) {
    if (!ValidPreset(n)) {
        return;
    }
    EmptyEntry(Favorites[static_cast<std::size_t>(n)]);
    ShowEmptyPresetButton(n);
    if (n == CurrentPreset) {
        TuneTo(RadioCard->Band(), false, 0); // back to the band's last frequency
        SetCurrentPreset(0);
    }
    // An entry that was not used has no items to remove.
    const QString number = PresetNumberText(n);
    delete FindPresetItem(tmPresets, QStringLiteral("f") + number);
    delete FindPresetItem(msPresets, QStringLiteral("m") + number);
}

void tdMain::RenamePreset(int n) {
    if (CurrentPreset == 0 || !ValidPreset(n) || !Favorites[static_cast<std::size_t>(n)].Used) {
        return;
    }
    QString name = Favorites[static_cast<std::size_t>(n)].Name;
    if (!AskPresetName(name)) {
        return;
    }
    tFavorite& preset = Favorites[static_cast<std::size_t>(n)];
    if (!preset.Used) {
        return; // cleared while the prompt was open
    }
    preset.Name = name;
    if (PresetRowOf(n) == PresetRow) {
        QToolButton* button = btRadio[static_cast<std::size_t>(PresetColumnOf(n) - 1)];
        const QString hint = PresetText(n);
        button->setProperty("Hint", hint);
        button->setToolTip(hint);
    }
    if (n == CurrentPreset) {
        Station->setText(name);
    }
    RenamePresetItems(n);
    // The caption and the tray tip keep the old name until the next selection.
}

void tdMain::btRadioClick(QToolButton* sender) {
    if (Refuses(Command::PresetButton)) {
        return;
    }
    const int n = PresetOfButton(sender);
    if (!ValidPreset(n)) {
        return;
    }
    const tFavorite& preset = Favorites[static_cast<std::size_t>(n)];
    const bool receivable = preset.Band == bAM ? RadioCard->Cap.HasAM : RadioCard->Cap.HasFM;
    if (!receivable) {
        return; // in any mode
    }
    if (ClearMode) {
        ClearPreset(n);
        ClearMode = false;
        RefreshClrButton();
    } else if (MemoryMode) {
        StorePreset(n);
        MemoryMode = false;
        RefreshMemButton();
    } else if (preset.Used) {
        Favorites[static_cast<std::size_t>(n)].Active = true;
        SelectPreset(n, true);
    }
}

void tdMain::btMenuPopup(QToolButton* sender) {
    PopupPreset_ = PresetOfButton(sender);
    const bool used =
        ValidPreset(PopupPreset_) && Favorites[static_cast<std::size_t>(PopupPreset_)].Used;
    pmClear->setEnabled(used);
    pmRename->setEnabled(used);
    pmMemory->setEnabled(!FrequencyStored());
}

void tdMain::Popup_Memory() {
    if (!Refuses(Command::PopupMemory)) {
        StorePreset(PopupPreset_);
    }
}

void tdMain::Popup_Clear() {
    if (!Refuses(Command::PopupClear)) {
        ClearPreset(PopupPreset_);
    }
}

void tdMain::Popup_Rename() {
    if (!Refuses(Command::PopupRename)) {
        RenamePreset(PopupPreset_);
    }
}

void tdMain::Stations_Memory() {
    if (Refuses(Command::MemoryButton) || ClearMode) {
        return;
    }
    // A stored frequency refuses only the arming: an armed MEM can always be disarmed.
    if (!MemoryMode && FrequencyStored()) {
        return;
    }
    MemoryMode = !MemoryMode;
    RefreshMemButton();
}

void tdMain::btClrClick() {
    if (Refuses(Command::ClearButton) || MemoryMode) {
        return;
    }
    ClearMode = !ClearMode;
    RefreshClrButton();
}

void tdMain::Stations_Clear() {
    if (Refuses(Command::ClearCurrent) || CurrentPreset == 0) {
        return;
    }
    ClearPreset(CurrentPreset);
}

void tdMain::Stations_Rename() {
    if (!Refuses(Command::Rename)) {
        RenamePreset(CurrentPreset);
    }
}

void tdMain::Stations_ClearAll() {
    if (Refuses(Command::ClearAll) || !Confirm(this, QStringLiteral("Clear all presets"),
                                               QStringLiteral("Are you sure ?"), MsgIcon::Error)) {
        return;
    }
    for (int n = 1; n <= kPresetCount; ++n) {
        EmptyEntry(Favorites[static_cast<std::size_t>(n)]);
    }
    for (int c = 1; c <= 10; ++c) {
        ShowEmptyPresetButton(c + 10 * (PresetRow - 1));
    }
    RebuildPresetMenus(); // no preset is used: both submenus are emptied
    TuneTo(RadioCard->Band(), false, 0);
    SetCurrentPreset(0);
}

void tdMain::File_LoadPresets() {
    if (Refuses(Command::LoadPresets)) {
        return;
    }
    bool anyUsed = false;
    for (int n = 1; n <= kPresetCount && !anyUsed; ++n) {
        anyUsed = Favorites[static_cast<std::size_t>(n)].Used;
    }
    const QString fileName = ChooseFileToLoad(this, anyUsed, kLoadPresetsQuestion,
                                              QStringLiteral("Veltora presets (*.vtp)"),
                                              QStringLiteral("vtp"), PresetsFileName, env_.folder);
    if (fileName.isEmpty()) {
        return;
    }
    if (!FileRead(this, LoadPresetsFile(fileName, Favorites), kPresetsCorruptMessage)) {
        return;
    }
    SetCurrentPreset(0);
    PresetsFileName = fileName;
    RebuildPresetMenus();
    RefreshButtonGlyphs(true);
    // The buttons' hints name the new presets, not those of the table replaced.
    RefreshRow(PresetRow);
    if (RadioCard->Cap.HasFM) {
        TuneTo(bFM, false, kFMLowerLimit);
    } else {
        TuneTo(bAM, false, AMMin());
    }
    if (!Muted) {
        RadioCard->Unmute();
    }
    gpPresets->setToolTip(QStringLiteral("Presets loaded from ") + fileName);
}

void tdMain::File_LoadScript() {
    if (Refuses(Command::LoadScript)) {
        return;
    }
    const QString fileName = ChooseFileToLoad(this, Script.Count() > 0, kLoadScriptQuestion,
                                              QStringLiteral("Veltora scripts (*.vts)"),
                                              QStringLiteral("vts"), ScriptFileName, env_.folder);
    if (fileName.isEmpty()) {
        return;
    }
    ScriptOn = false; // a script that does not load leaves the programming mode off
    std::unique_ptr<tScript> loaded;
    if (FileRead(this, LoadScriptFile(fileName, loaded), kScriptCorruptMessage) && loaded) {
        ScriptFileName = fileName;
        Script.Title = loaded->Title;
        Script.Actions = std::move(loaded->Actions);
        btProg->setToolTip(QStringLiteral("Programming mode on/off (") + fileName +
                           QStringLiteral(")"));
        ScriptOn = true;
    }
    RefreshScriptMode();
}

} // namespace veltora
