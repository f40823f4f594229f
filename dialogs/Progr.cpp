// The script editor's opening, the panels of the selected action, Store and Restore, the time
// fields, Ok and the close check.
#include "dialogs/Progr.h"

#include "controls/FloatEdit.h"
#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "dialogs/DialogHost.h"
#include "dialogs/ProgrList.h"
#include "platform/ProgramFolder.h"
#include "radiocard/RadioCard.h"
#include "tunerdata/ScriptTimeRules.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace veltora {

namespace {

// The question the close check asks when the dialog closes without Ok and the script differs from
// the window's; a carriage return separates its two sentences.
const QString kCloseQuestion = QStringLiteral("Script is changed!\rAre you sure ?");
// Both the FM panel's lowest value and the low end of the grid ActionFrequency snaps to, so any
// frequency of either FM band can be entered and stored.
constexpr double kFMPanelLow = kJapaneseFMLowerLimit; // the panel spans both FM bands

// The kinds of the palette, in its order; "Preset" only while a preset is used.
constexpr std::uint8_t kPaletteKinds[] = {kActionPreset, kActionMuteOn, kActionMuteOff, kActionBeep,
                                          kActionVolume, kActionJumpTo, kActionOff};

// Signals are blocked so that no handler connected to the spin runs while the code itself writes a
// value; HoldTimeFields relies on this, since it writes the fields that call it when they change.
void SetSpin(QSpinBox* spin, int value) {
    const QSignalBlocker block(spin);
    spin->setValue(value);
}

// Null when the action is not a T, so ShowFields and SaveClick can chain these casts to find the
// action's kind.
template <class T> T* As(zAction* action) {
    return dynamic_cast<T*>(action);
}

template <class T> const T* As(const zAction* action) {
    return dynamic_cast<const T*>(action);
}

} // namespace

// An empty ProgramFolder in the opening falls back to ProgramFolder().
tdProgr::tdProgr(tDialogHost& host, const tScript& script, const tFavorites& presets,
                 const Opening& opening, QWidget* parent)
    : QDialog(parent)
    , host_(host)
    , script_(script)
    , presets_(presets)
    , checkIfTunedST_(opening.CheckIfTunedST)
    , programFolder_(opening.ProgramFolder.isEmpty() ? ProgramFolder() : opening.ProgramFolder)
    , now_(opening.Now)
    , tone_(opening.Tone)
    , closeCheck_(*this, host,
                  {.caption = QStringLiteral("Exit without save"),
                   .text = kCloseQuestion,
                   .icon = MsgIcon::Error,
                   .beep = true}) {
    Beep = [] { QApplication::beep(); };
    FileName = opening.ScriptFileName;
    // The form must be built and connected before the card's band is shown on it below.
    BuildForm();
    ConnectForm();

    // The card's station is kept here so that done can tune the card back to it after previews
    // have retuned it.
    const TRadioCard& card = host_.RadioCard();
    SavedFrequency = card.Frequency();
    SavedBand = card.Band();
    SavedStereo = card.Stereo();
    PanelBand = card.Band();
    if (PanelBand == bAM) {
        btAM->setChecked(true);
        SetAMPanel();
    } else {
        btFM->setChecked(true);
        SetFMPanel();
    }
    // Open comes last: showing the first action may switch the panel to that action's band.
    Open();
}

tdProgr::~tdProgr() = default;

void tdProgr::Open() {
    FirstUsedPreset = 0;
    PreviewItem = -1;

    // Without a file the first Save asks for a name; the caption names a known file.
    AskFileName = FileName.isEmpty();
    if (!AskFileName) {
        ShowFileCaption();
    }

    // Presets are numbered from 1; entry 0 of the table is never listed. The lookups below read an
    // entry's number back from its first two characters, compared with PresetNumberText.
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& preset = presets_[static_cast<std::size_t>(n)];
        if (!preset.Used) {
            continue;
        }
        Presets->addItem(PresetNumberText(n) + QStringLiteral(" - ") + preset.Name);
        // The loop rises, so this keeps the lowest used number.
        if (FirstUsedPreset == 0) {
            FirstUsedPreset = static_cast<std::uint8_t>(n);
        }
    }
    if (Presets->count() > 0) {
        Presets->setCurrentIndex(0);
    }

    // The kind is stored on each palette row because the row's position no longer matches
    // kPaletteKinds once "Preset" is skipped.
    for (std::uint8_t kind : kPaletteKinds) {
        if (kind == kActionPreset && FirstUsedPreset == 0) {
            continue;
        }
        auto* row = new QListWidgetItem(ActionKeyword(kind), Actions);
        row->setData(kActionKindRole, kind);
    }
    // The list fits its rows exactly, with the frame at the top and the bottom; for example,
    // without "Preset" it is six rows high.
    Actions->setFixedHeight(Actions->count() * kActionRowHeight + 2 * Actions->frameWidth());

    Title->setText(script_.Title);
    // Clones: the rows are edited freely, and the window's script changes only through
    // HandedScript after Ok.
    for (const auto& action : script_.Actions) {
        InsertRow(ActionCount(), action->Clone());
    }

    UpdateControls();
    if (ActionCount() > 0) {
        SelectAction(0);
        Script->setFocus();
    } else {
        Actions->setFocus();
    }
}

// ---- The selected action ----

int tdProgr::Selected() const {
    // currentRow may be -1 or lie past the actions; both read as no selection.
    const int row = Script->currentRow();
    return row >= 0 && row < ActionCount() ? row : -1;
}

void tdProgr::SelectAction(int i) {
    {
        // The selection signal is blocked so that ShowAction runs once, called directly below, not
        // again from a handler.
        const QSignalBlocker block(Script);
        Script->setCurrentRow(i);
    }
    Script->viewport()->update();
    ShowAction();
}

void tdProgr::ScriptClick() {
    ShowAction();
}

QFrame* tdProgr::PanelOf(std::uint8_t kind) const {
    switch (kind) {
    case kActionVolume:
        return gVolume;
    case kActionJumpTo:
        return gFreq;
    case kActionPreset:
        return gPreset;
    case kActionBeep:
        return gBeep;
    default:
        return nullptr;
    }
}

void tdProgr::ShowPanelOf(std::uint8_t kind) {
    QFrame* shown = PanelOf(kind);
    // Every panel but the shown one is also disabled, so its controls take no focus.
    for (QFrame* panel : {gVolume, gFreq, gPreset, gBeep}) {
        panel->setVisible(panel == shown);
        panel->setEnabled(panel == shown);
    }
}

void tdProgr::FocusIfShown(QWidget* widget) {
    // At open the dialog is not on screen yet: the focus stays where the opening put it.
    if (isVisible()) {
        widget->setFocus();
    }
}

void tdProgr::ShowAction() {
    const int i = Selected();
    if (i < 0) {
        // Kind 0 has no panel, so with no selection every panel is hidden.
        ShowPanelOf(0);
        return;
    }
    const zAction& a = *rows_.Item(i);
    ShowPanelOf(a.Kind);
    ShowFields(a);
    switch (a.Kind) {
    case kActionBeep:
        FocusIfShown(Times);
        break;
    case kActionVolume:
        FocusIfShown(Volume);
        break;
    case kActionPreset:
        FocusIfShown(Presets);
        break;
    case kActionJumpTo:
        break;
    default:
        FocusIfShown(TimeHH);
        break;
    }
    // A preview that belongs to another row is ended once the selection leaves that row.
    if (PreviewItem >= 0 && PreviewItem != i) {
        EndPreviews();
    }
}

void tdProgr::ShowTime(const zAction& a) {
    SetTimeWindow(Selected());
    {
        const QSignalBlocker blockHour(TimeHH);
        const QSignalBlocker blockMinute(TimeMM);
        // The full day is opened first so the stored time is not clamped by the previous action's
        // window. For example, after a 10:00–11:00 window, an action at 14:30 would otherwise show
        // hour 11. ApplyTimeWindow narrows the ranges afterwards.
        TimeHH->setRange(0, 23);
        TimeMM->setRange(0, 59);
        TimeHH->setValue(HourOfTime(a.Time));
        TimeMM->setValue(MinuteOfTime(a.Time));
    }
    ApplyTimeWindow();
}

void tdProgr::ShowFields(const zAction& a) {
    const zAction* action = &a;
    if (const auto* beep = As<zBeep>(action)) {
        SetSpin(Times, beep->Count);
        SetSpin(BFreq, beep->Frequency);
        SetSpin(MSecs, beep->Duration);
    } else if (const auto* volume = As<zVolume>(action)) {
        // The slider emits no change when the value is already the same, so the percentage label
        // is also updated directly.
        Volume->setValue(volume->Volume);
        VolumeChange(Volume->value());
    } else if (const auto* jump = As<zJumpTo>(action)) {
        // The band panel is set before the frequency, because SetFMPanel and SetAMPanel reset the
        // value to the band's low end; stereo is restored only after SetFMPanel.
        PanelBand = jump->Band;
        if (jump->Band == bAM) {
            btAM->setChecked(true);
            SetAMPanel();
        } else {
            btFM->setChecked(true);
            SetFMPanel();
            FreqStereo->setChecked(jump->Stereo);
        }
        Freq->SetValue(jump->Frequency);
    } else if (const auto* preset = As<zPreset>(action)) {
        Presets->setCurrentIndex(PresetComboIndex(preset->Preset));
        ShowPresetStereo(preset->Stereo);
    }
    ShowTime(a);
}

void tdProgr::ShowPresetStereo(bool stored) {
    // The preset as the list shows it: a preset no longer used shows the first one listed.
    const int n = Presets->count() > 0 ? ComboPresetNumber() : 0;
    const bool am = n != 0 && presets_[static_cast<std::size_t>(n)].Band == bAM;
    PresetStereo->setEnabled(!am);
    PresetStereo->setChecked(!am && stored);
}

void tdProgr::PresetsClick() {
    const int i = Selected();
    // The stereo box reflects the selected Preset action's stored choice, and is false for any
    // other kind.
    const auto* preset = i >= 0 ? dynamic_cast<const zPreset*>(rows_.Item(i)) : nullptr;
    ShowPresetStereo(preset != nullptr && preset->Stereo);
}

int tdProgr::PresetComboIndex(int n) const {
    const QString number = PresetNumberText(n);
    for (int i = 0; i < Presets->count(); ++i) {
        if (Presets->itemText(i).left(2) == number) {
            return i;
        }
    }
    // A preset that is no longer listed maps to the first entry.
    return 0;
}

int tdProgr::ComboPresetNumber() const {
    const int n = Presets->currentText().left(2).toInt();
    // A reading of 0, as from an empty list or from text that is not a number, gives kPresetCount.
    return n == 0 ? kPresetCount : n;
}

void tdProgr::SetFreqRange(double lo, double hi, double value) {
    // For example, switching from FM to AM would otherwise briefly set a maximum below the FM
    // minimum still in place.
    Freq->SetMin(0); // so that the minimum never passes the maximum on the way
    Freq->SetMax(hi);
    Freq->SetMin(lo);
    Freq->SetValue(value);
}

double tdProgr::ActionFrequency(double f) const {
    // FM snaps to the card's step between kFMPanelLow and kFMUpperLimit; AM snaps to kDialogAMStep
    // between the AM limits.
    return PanelBand == bFM
               ? SnapFrequency(f, host_.RadioCard().Cap.FMStep, kFMPanelLow, kFMUpperLimit)
               : SnapFrequency(f, kDialogAMStep, kAMLowerLimit, kAMUpperLimit);
}

void tdProgr::SetFMPanel() {
    // Trying a frequency is only possible when the card has the band.
    btPrFreq->setEnabled(host_.RadioCard().Cap.HasFM);
    PanelBand = bFM;
    SetFreqRange(kFMPanelLow, kFMUpperLimit, kFMPanelLow);
    FreqStereo->setEnabled(true);
}

void tdProgr::SetAMPanel() {
    btPrFreq->setEnabled(host_.RadioCard().Cap.HasAM);
    PanelBand = bAM;
    SetFreqRange(kAMLowerLimit, kAMUpperLimit, kAMLowerLimit);
    // AM is always mono: the file holds it so, and the box shows it so.
    FreqStereo->setEnabled(false);
    FreqStereo->setChecked(false);
}

void tdProgr::btFMClick() {
    // Nothing happens when the click leaves the button unchecked.
    if (btFM->isChecked()) {
        SetFMPanel();
    }
}

void tdProgr::btAMClick() {
    if (btAM->isChecked()) {
        SetAMPanel();
    }
}

void tdProgr::VolumeChange(int value) {
    // Each slider step is 5%; for example, a value of 7 shows "35%".
    Perc->setText(QString::number(5 * value) + QChar('%'));
}

void tdProgr::UpdateControls() {
    // With no actions the time panel is hidden, and New, Save, Left, Ok and the matching menu
    // items are disabled.
    const bool any = ActionCount() > 0;
    gCommon->setVisible(any);
    gCommon->setEnabled(any);
    for (QWidget* w : std::initializer_list<QWidget*>{btNew, btSave, Left, btOk}) {
        w->setEnabled(any);
    }
    // The menu's items do what their buttons do, and only when they may.
    for (QAction* a : {iNew, iSave, iSaveAs, iDelete}) {
        a->setEnabled(any);
    }
}

// ---- The time fields ----

void tdProgr::SetTimeWindow(int i) {
    // The window is derived from the minutes of every row and the row i; each part is narrowed to
    // a byte.
    const tTimeWindow window = TimeWindowOf(ActionMinutes(rows_), i);
    BeginHour = static_cast<std::uint8_t>(window.BeginHour);
    BeginMinute = static_cast<std::uint8_t>(window.BeginMinute);
    EndHour = static_cast<std::uint8_t>(window.EndHour);
    EndMinute = static_cast<std::uint8_t>(window.EndMinute);
}

void tdProgr::ApplyTimeWindow() {
    const tTimeWindow window{BeginHour, BeginMinute, EndHour, EndMinute};
    const tFieldRange hours = HourFieldRange(window);
    const tFieldRange minutes = MinuteFieldRange(window);
    {
        const QSignalBlocker blockHour(TimeHH);
        const QSignalBlocker blockMinute(TimeMM);
        // Only the ranges change here; the fields' values are clamped explicitly by
        // HoldTimeFields, with signals blocked.
        TimeHH->setRange(hours.Low, hours.High);
        TimeMM->setRange(minutes.Low, minutes.High);
    }
    bTime->setText(WindowBeginText(window));
    eTime->setText(WindowEndText(window));
    HoldTimeFields();
}

void tdProgr::HoldTimeFields() {
    const tTimeWindow window{BeginHour, BeginMinute, EndHour, EndMinute};
    const tTimeFields held = veltora::HoldTimeFields(window, TimeHH->value(), TimeMM->value());
    SetSpin(TimeHH, held.Hour);
    SetSpin(TimeMM, held.Minute);
}

tTimeFields tdProgr::FieldsTime() const {
    const tTimeWindow window{BeginHour, BeginMinute, EndHour, EndMinute};
    // Typed values are used, so a number still being typed is stored too, held inside the window
    // just as the shown fields are.
    return veltora::HoldTimeFields(window, TimeHH->Typed(), TimeMM->Typed());
}

void tdProgr::TimeHHChange() {
    // After either field changes, the hour and minute pair is brought back inside the window;
    // SetSpin keeps this from re-entering.
    HoldTimeFields();
}

void tdProgr::TimeMMChange() {
    HoldTimeFields();
}

// ---- Store and Restore ----

tdProgr::tBeepFields tdProgr::BeepFields() const {
    return {Times->Typed(), BFreq->Typed(), MSecs->Typed()};
}

tdProgr::tJumpToFields tdProgr::JumpToFields() const {
    const auto shown = static_cast<double>(Freq->Value());
    // Stereo counts only on FM. Shown is the raw number, and Frequency is that number snapped to
    // the band's grid.
    return {PanelBand, PanelBand == bFM && FreqStereo->isChecked(), shown, ActionFrequency(shown)};
}

void tdProgr::SaveClick() {
    const int i = Selected();
    if (i < 0) {
        return;
    }
    zAction* action = rows_.Item(i);
    if (As<zPreset>(action) != nullptr && Presets->count() == 0) {
        Beep(); // no preset is used: there is none to store
        return;
    }
    const tTimeFields time = FieldsTime();
    // Seconds are always stored as 0.
    action->Time = TimeOfDay(time.Hour, time.Minute, 0);
    if (auto* beep = As<zBeep>(action)) {
        const tBeepFields fields = BeepFields();
        beep->Count = static_cast<std::uint8_t>(fields.Count);
        beep->Frequency = fields.Frequency;
        beep->Duration = fields.Duration;
    } else if (auto* volume = As<zVolume>(action)) {
        volume->Volume = static_cast<std::uint8_t>(Volume->value());
    } else if (auto* jump = As<zJumpTo>(action)) {
        const tJumpToFields fields = JumpToFields();
        jump->Band = fields.Band;
        jump->Stereo = fields.Stereo;
        jump->Frequency = fields.Frequency;
    } else if (auto* preset = As<zPreset>(action)) {
        preset->Preset = static_cast<std::uint8_t>(ComboPresetNumber());
        // A disabled box, as for an AM preset, always stores mono.
        preset->Stereo = PresetStereo->isEnabled() && PresetStereo->isChecked();
    }
    Script->setFocus();
    // ShowAction re-reads the stored action, so the fields then show what was kept, such as the
    // snapped frequency.
    RefreshRow(i);
    ShowAction();
}

void tdProgr::ReloadClick() {
    const int i = Selected();
    if (i >= 0) {
        // Fields that were edited but not stored are overwritten with the stored values.
        ShowFields(*rows_.Item(i));
    }
}

// ---- Ok and the close check ----

bool tdProgr::ScriptUnchanged() const {
    // The title is compared trimmed, as Ok stores it; the actions must match in count and in
    // order.
    if (TrimText(Title->text()) != script_.Title || script_.Count() != ActionCount()) {
        return false;
    }
    for (int i = 0; i < ActionCount(); ++i) {
        if (!rows_.Item(i)->SameAs(*script_.Item(i))) {
            return false;
        }
    }
    return true;
}

void tdProgr::btOkClick() {
    if (ActionCount() == 0) {
        return; // an empty script is never handed back
    }
    HandedScript.CopyFrom(rows_);
    HandedScript.Title = TrimText(Title->text());
    // This lets done skip the close question.
    okPressed_ = true;
    accept();
}

void tdProgr::done(int result) {
    // Stay and Pending both return and leave the dialog open; the question applies only when Ok
    // was not pressed and the script differs.
    switch (closeCheck_.Check([this] { return !okPressed_ && !ScriptUnchanged(); })) {
    case tCloseCheck::Verdict::Stay:
    case tCloseCheck::Verdict::Pending:
        return;
    case tCloseCheck::Verdict::Close:
        break;
    }
    // The timer is stopped before the card is retuned, so no preview tick follows the close.
    Preview->stop();
    previewKind_ = PreviewKind::None;
    // On a way out of the program the card stays as it plays: that is the station the close
    // saves, and nothing more is sent to it.
    if (!host_.ClosePending()) {
        TRadioCard& card = host_.RadioCard();
        // The card goes back to the station kept at opening, and then to the host's mute state.
        card.Tune(SavedStereo, SavedBand, SavedFrequency);
        if (host_.Muted()) {
            card.Mute();
        } else {
            card.Unmute();
        }
    }
    QDialog::done(result);
}

void tdProgr::btHelpClick() {
    ShowHelpTopic(this, QStringLiteral("Scripting"));
}

} // namespace veltora
