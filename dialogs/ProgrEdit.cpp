// The script editor's list of actions: adding, inserting, moving and deleting them by the time
// rules, the two previews, and the script files.
#include "controls/FileChooser.h"
#include "controls/FloatEdit.h"
#include "controls/MessageBox.h"
#include "dialogs/DialogHost.h"
#include "dialogs/Progr.h"
#include "dialogs/ProgrList.h"
#include "radiocard/RadioCard.h"
#include "tunerdata/ScriptFile.h"
#include "tunerdata/ScriptTimeRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace veltora {

namespace {

const QString kWarning = QStringLiteral("Warning");
const QString kNewQuestion = QStringLiteral("This script will be erased.\rAre you sure ?");
const QString kLoadQuestion =
    QStringLiteral("If you load a new script, the\rcurrent script will be erased.\rAre you sure ?");
const QString kScriptFilter =
    QStringLiteral("Veltora scripts (*.vts);;Plain text (*.txt);;All files (*)");
const QString kScriptSuffix = QStringLiteral("vts");
const QString kDefaultScriptName = QStringLiteral("NoName.Vts");
constexpr int kFrequencyPreviewMsecs = 5000;
constexpr int kBeepPreviewMsecs = 1000;

void PopUp(QToolButton* button) {
    const QSignalBlocker block(button);
    // Unchecks the button with its signals blocked, so ending a preview from code does not call
    // btPrFreqClick or btPrBeepClick again with down false.
    button->setChecked(false);
}

QString TimeText(const zAction& action) {
    // Each part goes through PresetNumberText. The same text is the visible row text and is also
    // stored under kActionTimeRole, where the row delegate reads it.
    return PresetNumberText(HourOfTime(action.Time)) + QChar(':') +
           PresetNumberText(MinuteOfTime(action.Time));
}

} // namespace

// ---- The rows ----

void tdProgr::InsertRow(int i, std::unique_ptr<zAction> action) {
    // Keeps rows_.Actions and the Script list aligned index by index: the action and an empty item
    // go in at the same i (0 to ActionCount()), and RefreshRow fills the item. Signals stay
    // blocked so currentRowChanged cannot reach ScriptClick before the item has its text and data.
    rows_.Actions.insert(rows_.Actions.begin() + i, std::move(action));
    const QSignalBlocker block(Script);
    Script->insertItem(i, new QListWidgetItem);
    RefreshRow(i);
}

std::unique_ptr<zAction> tdProgr::TakeRow(int i) {
    const QSignalBlocker block(Script);
    // The item is removed first, with signals blocked, and then the action is moved out of its
    // slot. The caller owns the result: MoveAction puts it back, and LeftClick lets it drop.
    delete Script->takeItem(i);
    std::unique_ptr<zAction> action = std::move(rows_.Actions[static_cast<std::size_t>(i)]);
    rows_.Actions.erase(rows_.Actions.begin() + i);
    return action;
}

void tdProgr::ClearRows() {
    const QSignalBlocker block(Script);
    Script->clear();
    rows_.Clear();
}

void tdProgr::RefreshRow(int i) {
    const zAction& action = *rows_.Item(i);
    QListWidgetItem* row = Script->item(i);
    // The row delegate paints from the two roles rather than from this text. The kind picks the
    // icon and keyword, and the time fills the second column.
    row->setText(ActionKeyword(action.Kind) + QChar(' ') + TimeText(action));
    row->setData(kActionKindRole, action.Kind);
    row->setData(kActionTimeRole, TimeText(action));
}

std::uint8_t tdProgr::PaletteKind(int row) const {
    const QListWidgetItem* item = Actions->item(row);
    // A row that does not exist (item returns null) gives kind 0, which AppendAction and
    // InsertAction refuse with a beep.
    return item ? static_cast<std::uint8_t>(item->data(kActionKindRole).toInt()) : 0;
}

tCardStation tdProgr::CardStation() const {
    const TRadioCard& card = host_.RadioCard();
    return {card.Band(), card.Stereo()};
}

int tdProgr::NowMinute() const {
    const QTime now = now_();
    // Minute of the day, for example 14:35 gives 14*60+35 = 875.
    return now.hour() * 60 + now.minute();
}

// ---- Adding, moving and deleting ----

void tdProgr::WholeDayForLoneAction() {
    // Runs after an add or a delete leaves exactly one action: the time window is reset with -1,
    // applied to the fields, and the hours field gets focus.
    SetTimeWindow(-1);
    ApplyTimeWindow();
    FocusIfShown(TimeHH);
}

void tdProgr::ShowAdded(int i) {
    UpdateControls();
    SelectAction(i);
    if (ActionCount() == 1) {
        WholeDayForLoneAction();
    }
}

namespace {

// A new action of the kind; a "Preset" action starts on the first used preset, as a script
// file can hold no preset 0.
std::unique_ptr<zAction> NewAction(std::uint8_t kind, int minute, const tCardStation& card,
                                   std::uint8_t firstUsedPreset) {
    std::unique_ptr<zAction> action = CreateAction(kind, TimeOfMinuteNumber(minute), card);
    // Only a Preset action gets FirstUsedPreset; every other kind keeps the fields CreateAction
    // gave it.
    if (auto* preset = dynamic_cast<zPreset*>(action.get())) {
        preset->Preset = firstUsedPreset;
    }
    return action;
}

} // namespace

void tdProgr::AppendAction(std::uint8_t kind) {
    // NextActionTime picks a minute from the existing times and the clock; an empty result means
    // no minute fits. That, or kind 0, beeps and changes nothing. Previews end before the rows
    // change, which clears PreviewItem.
    const std::optional<int> time = NextActionTime(ActionMinutes(rows_), NowMinute());
    if (!time || kind == 0) {
        Beep();
        return;
    }
    EndPreviews();
    InsertRow(ActionCount(), NewAction(kind, *time, CardStation(), FirstUsedPreset));
    ShowAdded(ActionCount() - 1);
}

void tdProgr::InsertAction(std::uint8_t kind, int c) {
    // InsertionTime finds a minute that fits before the row now at c; the new action takes index c
    // and that row moves down one.
    const std::optional<int> time = InsertionTime(ActionMinutes(rows_), c);
    if (!time || kind == 0) {
        Beep();
        return;
    }
    EndPreviews();
    InsertRow(c, NewAction(kind, *time, CardStation(), FirstUsedPreset));
    ShowAdded(c);
}

void tdProgr::MoveAction(int s, int target) {
    // MoveTime gives both the new minute and the landing index. The index is applied after TakeRow
    // has removed the row, so it counts the rows without the moved action.
    const std::optional<tMovedAction> moved = MoveTime(ActionMinutes(rows_), s, target);
    if (!moved) {
        Beep();
        return;
    }
    EndPreviews();
    std::unique_ptr<zAction> action = TakeRow(s);
    action->Time = TimeOfMinuteNumber(moved->Time);
    InsertRow(moved->Index, std::move(action));
    SelectAction(moved->Index);
}

void tdProgr::RightClick() {
    const int row = Actions->currentRow();
    // With no palette row current (-1), row 0 is used.
    AppendAction(PaletteKind(row < 0 ? 0 : row));
}

void tdProgr::LeftClick() {
    const int i = Selected();
    if (i < 0) {
        return;
    }
    EndPreviews();
    TakeRow(i);
    if (ActionCount() > 0) {
        // The selection stays at the same index, or moves to the new last row. Deleting row 4 of 5
        // leaves 4 rows and selects min(4, 3) = 3.
        SelectAction(std::min(i, ActionCount() - 1));
    } else {
        ShowAction(); // no panel without an action
    }
    UpdateControls();
    if (ActionCount() == 1) {
        WholeDayForLoneAction();
    }
}

bool tdProgr::ProgDragOver(QWidget* source, int sourceRow) const {
    if (source == Actions) {
        // A palette kind can always be dropped, except Preset when the preset box is empty. A
        // script row can only be moved when there are at least two rows.
        return PaletteKind(sourceRow) != kActionPreset || Presets->count() > 0;
    }
    return source == Script && ActionCount() > 1;
}

void tdProgr::ProgDragDrop(QWidget* source, int sourceRow, int targetRow) {
    if (!ProgDragOver(source, sourceRow)) {
        return;
    }
    if (source == Script) {
        // DropRow gives count() for a drop below the last row; the clamp keeps any target in
        // 0..ActionCount().
        MoveAction(sourceRow, std::clamp(targetRow, 0, ActionCount()));
    } else if (targetRow >= ActionCount()) {
        AppendAction(PaletteKind(sourceRow));
    } else {
        InsertAction(PaletteKind(sourceRow), std::max(targetRow, 0));
    }
}

bool tdProgr::ActionsDragOver(QWidget* source) const {
    // A script row dropped on the palette is deleted.
    return source == Script && ActionCount() > 0;
}

void tdProgr::ActionsDragDrop(QWidget* source, int sourceRow) {
    if (!ActionsDragOver(source)) {
        return;
    }
    // The dragged row is selected first, so LeftClick deletes it rather than the row that was
    // selected.
    if (sourceRow >= 0 && sourceRow < ActionCount() && sourceRow != Selected()) {
        SelectAction(sourceRow);
    }
    LeftClick();
}

// ---- Previews ----

void tdProgr::btPrFreqClick(bool down) {
    if (!down) {
        EndFrequencyPreview();
        return;
    }
    // Both previews share the Preview timer and previewKind_, so a running beep preview is stopped
    // before tuning.
    StopBeepPreview();
    TRadioCard& card = host_.RadioCard();
    const tJumpToFields fields = JumpToFields();
    const double lo = fields.Band == bFM ? card.FMMin() : AMMin();
    const double hi = fields.Band == bFM ? card.FMMax() : AMMax();
    // Out of the card's range for the band: the button pops back up and nothing is tuned.
    if (fields.Shown < lo || fields.Shown > hi) {
        PopUp(btPrFreq); // outside what this card receives
        return;
    }
    PreviewItem = Selected();
    // The station the action would tune: the frequency on the grid Store puts it on.
    card.Tune(fields.Stereo, fields.Band, fields.Frequency);
    // A non-zero TuneStatus shows "Tuned".
    Tuned->setText(card.TuneStatus(checkIfTunedST_) != 0 ? QStringLiteral("Tuned")
                                                         : QStringLiteral("Not tuned"));
    Tuned->show();
    previewKind_ = PreviewKind::Frequency;
    // One shot after 5 s: PreviewTimer then calls EndFrequencyPreview, which tunes back to the
    // saved station.
    Preview->setSingleShot(true);
    Preview->start(kFrequencyPreviewMsecs);
}

void tdProgr::EndFrequencyPreview() {
    PopUp(btPrFreq);
    // The button always pops up, but the timer and the card are touched only while a frequency
    // preview runs, so EndPreviews can call this at any time.
    if (previewKind_ != PreviewKind::Frequency) {
        return;
    }
    Preview->stop();
    previewKind_ = PreviewKind::None;
    Tuned->hide();
    host_.RadioCard().Tune(SavedStereo, SavedBand, SavedFrequency);
    PreviewItem = -1;
}

void tdProgr::btPrBeepClick(bool down) {
    if (!down) {
        StopBeepPreview();
        return;
    }
    // Switching straight from a frequency preview tunes back to the saved station first.
    if (previewKind_ == PreviewKind::Frequency) {
        EndFrequencyPreview();
    }
    PreviewItem = Selected();
    // The timer repeats every second, and the first beep comes on the first tick.
    BeepCount = 1;
    previewKind_ = PreviewKind::Beep;
    Preview->setSingleShot(false);
    Preview->start(kBeepPreviewMsecs);
}

void tdProgr::StopBeepPreview() {
    PopUp(btPrBeep);
    if (previewKind_ != PreviewKind::Beep) {
        return;
    }
    Preview->stop();
    previewKind_ = PreviewKind::None;
    PreviewItem = -1;
}

void tdProgr::BeepPreviewTick() {
    if (previewKind_ != PreviewKind::Beep) {
        return;
    }
    const tBeepFields fields = BeepFields(); // read anew at every tick
    // With Times = 3, the ticks with BeepCount 1, 2 and 3 beep, and the fourth tick sees 4 > 3 and
    // stops the preview.
    if (BeepCount > fields.Count) {
        StopBeepPreview();
        return;
    }
    tone_(fields.Frequency, fields.Duration);
    ++BeepCount;
}

void tdProgr::PreviewTimer() {
    // When no preview runs, BeepPreviewTick returns at once, so a stray timeout does nothing.
    if (previewKind_ == PreviewKind::Frequency) {
        EndFrequencyPreview();
    } else {
        BeepPreviewTick();
    }
}

void tdProgr::EndPreviews() {
    EndFrequencyPreview();
    StopBeepPreview();
}

// ---- Script files ----

bool tdProgr::Confirm(const QString& caption, const QString& text, MsgIcon icon) {
    return veltora::Confirm(this, caption, text, icon);
}

void tdProgr::ShowError(const QString& text) {
    MessageRequest request;
    request.caption = kWarning;
    request.text = text;
    request.icon = MsgIcon::Error;
    request.beep = true;
    ShowMessage(this, request);
}

void tdProgr::ShowFileCaption() {
    setWindowTitle(QStringLiteral("Script - (") + FileName + QChar(')'));
}

void tdProgr::btNewClick() {
    // An empty script has nothing to erase, so no question is asked.
    if (ActionCount() == 0 || !Confirm(kWarning, kNewQuestion, MsgIcon::Information)) {
        return;
    }
    EndPreviews();
    ClearRows();
    ShowAction();
    UpdateControls();
}

void tdProgr::btLoadClick() {
    if (ActionCount() > 0 && !Confirm(kWarning, kLoadQuestion, MsgIcon::Information)) {
        return;
    }
    FileRequest request;
    request.filter = kScriptFilter;
    request.defaultSuffix = kScriptSuffix;
    // Before any file is named, the chooser opens in programFolder_; after that, in the folder of
    // the current file.
    request.folder = FileName.isEmpty() ? programFolder_ : QFileInfo(FileName).absolutePath();
    const QString chosen = ChooseFile(this, request);
    if (chosen.isEmpty()) {
        return;
    }
    std::unique_ptr<tScript> loaded;
    const std::uint8_t result = LoadScriptFile(chosen, loaded);
    // A failed load keeps the current rows and file name. kFileInvalid shows the corrupt-script
    // message, and any other failure shows the read error.
    if (result != kFileRead || !loaded) {
        ShowError(result == kFileInvalid ? kScriptCorruptMessage : kReadErrorMessage);
        return;
    }
    EndPreviews();
    FileName = chosen;
    // Once a file is loaded, Save writes back to it without asking.
    AskFileName = false;
    ShowFileCaption();
    Title->setText(loaded->Title);
    ClearRows();
    // The loaded actions are moved in one by one, in file order, each one appended.
    for (auto& action : loaded->Actions) {
        InsertRow(ActionCount(), std::move(action));
    }
    UpdateControls();
    if (ActionCount() > 0) {
        SelectAction(0);
    } else {
        ShowAction();
    }
}

QString tdProgr::ChooseSaveFile() {
    FileRequest request;
    request.save = true;
    request.filter = kScriptFilter;
    request.defaultSuffix = kScriptSuffix;
    if (FileName.isEmpty()) {
        // An unnamed script is offered kDefaultScriptName in programFolder_.
        request.folder = programFolder_;
        request.fileName = kDefaultScriptName;
    } else {
        const QFileInfo file(FileName);
        request.folder = file.absolutePath();
        request.fileName = file.fileName();
    }
    return ChooseFile(this, request);
}

void tdProgr::btSaveClick() {
    if (ActionCount() == 0) {
        return; // a file without actions could not be read again
    }
    QString target = FileName;
    // Only a script without a file yet asks for a name; cancelling the chooser saves nothing.
    if (AskFileName) {
        target = ChooseSaveFile();
        if (target.isEmpty()) {
            return;
        }
    }
    SaveScriptFile(target);
}

void tdProgr::iSaveAsClick() {
    if (ActionCount() == 0) {
        return;
    }
    // Save as always asks, even when the script already has a file.
    const QString target = ChooseSaveFile();
    if (!target.isEmpty()) {
        SaveScriptFile(target);
    }
}

void tdProgr::SaveScriptFile(const QString& fileName) {
    // The trimmed title is copied into rows_ before writing, so it is saved with the actions.
    rows_.Title = TrimText(Title->text());
    QString error;
    if (!veltora::SaveScriptFile(fileName, rows_, presets_, &error)) {
        ShowError(error); // the name stays the file last written or read
        return;
    }
    // The file name, the caption and AskFileName change only after a successful write.
    FileName = fileName;
    AskFileName = false;
    ShowFileCaption();
}

} // namespace veltora
