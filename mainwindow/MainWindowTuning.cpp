// The tuner panel: the one way the window tunes, the readout, caption and hint, the sliders.
#include "mainwindow/MainWindow.h"

#include "controls/Display.h"
#include "controls/FormParts.h"
#include "controls/Glyphs.h"
#include "controls/Tray95.h"
#include "platform/Locale.h"
#include "radiocard/FrequencyText.h"
#include "tunerdata/TunerTypes.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltora {

namespace {

int RoundToInt(double x) {
    return static_cast<int>(RoundHalfEven(x));
}

// The slider refuses a range whose maximum lies below minimum plus increment, and an increment
// of 0 or less; the range then stays as it was.
void SetSliderRange(QSlider* slider, int minimum, int maximum, int increment) {
    // Both refusals are checked here, before anything on the slider changes, so a refused range
    // leaves minimum, maximum and steps exactly as they were.
    if (increment <= 0 || maximum < minimum + increment) {
        return;
    }
    // With signals blocked, the value clamps caused by the range changes below are not reported
    // through valueChanged.
    const QSignalBlocker detached(slider);
    // Dropping the minimum to 0 first means the new maximum can never fall below the old minimum,
    // so the next two calls leave exactly the new bounds.
    slider->setMinimum(0);
    slider->setMaximum(maximum);
    slider->setMinimum(minimum);
    slider->setSingleStep(increment);
    slider->setPageStep(increment);
}

// The scale under the frequency slider: a label every `step` from `first`, in the slider's
// units (kHz), captioned in `unit`s; one tick mark every `tick`.
struct Scale {
    int first;
    int step;
    int count;
    int unit;
    int tick;
};
// AM labels run 531, 630, ... up to 531 + 99 × 11 = 1620 kHz and are captioned in kHz as they
// stand.
constexpr Scale kAMScale{531, 99, 12, 1, 99};
// FM labels 87000, 90000, ... 108000 kHz are divided by the unit of 1000 and read 87, 90, ... 108.
constexpr Scale kFMScale{87000, 3000, 8, 1000, 1000};
// The Japanese band has six labels, from 76 to 91.
constexpr Scale kJapaneseScale{76000, 3000, 6, 1000, 1000};
constexpr int kScaleGap = 3; // pixels kept free between two labels

} // namespace

// Maps an x in design pixels onto the width in use. For example, x = 196 at twice
// tdMain::kDesignWidth gives 392.
int ScaleX(int x, int designWidth) {
    return RoundToInt(static_cast<double>(x) * designWidth / tdMain::kDesignWidth);
}

int tdMain::ScaleX(int x) const {
    return veltora::ScaleX(x, DesignWidth);
}

// Strips leading zeros always, and trailing zeros only when the text has a decimal separator.
// "98.100" becomes "98.1", while "1000" keeps its zeros because they are significant there.
QString TrimZeros(const QString& text) {
    const int length = static_cast<int>(text.size());
    int first = 0;
    while (first < length && text.at(first) == QChar('0')) {
        ++first;
    }
    // Without this reset a text of only zeros would come back empty; "0" stays "0".
    if (first == length) {
        first = 0; // every character is "0"
    }
    int last = length - 1;
    if (text.contains(DecimalSeparator())) {
        while (last >= 0 && text.at(last) == QChar('0')) {
            --last;
        }
        if (last < 0) {
            last = length - 1;
        }
    }
    return text.mid(first, last - first + 1);
}

bool InFMBand(double f) {
    return f >= kFMLowerLimit && f <= kFMUpperLimit;
}

bool InJapaneseFMBand(double f) {
    return f >= kJapaneseFMLowerLimit && f <= kJapaneseFMUpperLimit;
}

QString BandFrequencyText(tBand band, double mhz) {
    if (band == bFM) {
        // FM is formatted with three decimals and the locale's separator, then trimmed. For
        // example, 98.1 gives "98.100", which becomes "98.1 MHz".
        QString fixed = QString::number(mhz, 'f', 3);
        fixed.replace(QChar('.'), DecimalSeparator());
        return TrimZeros(fixed) + QStringLiteral(" MHz");
    }
    // AM is given in MHz and shown in whole kHz. For example, 0.999 gives "999 kHz".
    return TrimZeros(QString::number(mhz * 1000.0, 'f', 0)) + QStringLiteral(" kHz");
}

QString NamedStationText(const QString& name, const QString& text) {
    return name.isEmpty() ? text : name + QStringLiteral(" (") + text + QStringLiteral(")");
}

double tdMain::ReadoutFrequency() const {
    // A card never tuned holds a frequency outside its band.
    return qBound(RadioCard->BandMin(), ShownFrequency(), RadioCard->BandMax());
}

// An open card reports its own frequency. A closed card shows the last frequency TuneCard stored
// for its band.
double tdMain::ShownFrequency() const {
    if (RadioCard->Active) {
        return RadioCard->Frequency();
    }
    return RadioCard->Band() == bAM ? RadioCard->LastAM : RadioCard->LastFM;
}

QString tdMain::FrequencyHint() const {
    return BandFrequencyText(RadioCard->Band(), ReadoutFrequency());
}

// Blocked signals let the slider show a value without its change handler retuning the card.
void tdMain::SetSliderValue(QSlider* slider, int value) {
    const QSignalBlocker detached(slider);
    slider->setValue(value);
}

double tdMain::SnapToBand(tBand band, double f) const {
    const tCardCap& cap = RadioCard->Cap;
    // The card's step and limits for the band go to SnapFrequency.
    return band == bFM ? SnapFrequency(f, cap.FMStep, RadioCard->FMMin(), RadioCard->FMMax())
                       : SnapFrequency(f, cap.AMStep, AMMin(), AMMax());
}

QString tdMain::ShowSliderFrequency(tBand band) {
    btFM->setChecked(band == bFM);
    btAM->setChecked(band == bAM);
    const QString hint = FrequencyHint();
    // The slider counts in kHz: 98.1 MHz becomes 98100.
    SetSliderValue(sFrequency, RoundToInt(ShownFrequency() * 1000));
    sFrequency->setToolTip(hint);
    return hint;
}

void tdMain::EnableMemoryItems() {
    const bool stored = FrequencyStored();
    // Memory commands are offered only while the shown frequency is not yet stored.
    for (QAction* memory : {msMemory, tmMemory, pmMemory}) {
        memory->setEnabled(!stored);
    }
}

// Every tuning goes through here. The result is the card's tune status (0 to 3), or 0 when the
// band is missing or the lookup is skipped, which a scan takes as "no station".
std::uint8_t tdMain::TuneTo(tBand band, bool skipLookup, double frequency) {
    const tCardCap& cap = RadioCard->Cap;
    if ((band == bAM && !cap.HasAM) || (band == bFM && !cap.HasFM)) {
        return 0;
    }
    // Setting the band controls first gives the slider the band's range before ShowSliderFrequency
    // sets a value on it; otherwise an FM value would be clamped into the AM range.
    if (RadioCard->Band() != band) {
        SetBandControls(band);
    }
    // A frequency of 0 or less (the band buttons pass -1, a reopened card 0) only switches the
    // band, and the shown frequency is snapped instead.
    if (frequency > 0) {
        frequency = SnapToBand(band, frequency);
        TuneCard(band, frequency);
    } else {
        RadioCard->SetBand(band);
        frequency = SnapToBand(band, ShownFrequency());
    }

    std::uint8_t status = 0;
    // A frequency that matches a receivable preset is selected as that preset, which in turn
    // reports its status right away.
    if (!skipLookup) {
        for (int n = 1; n <= kPresetCount; ++n) {
            const tFavorite& preset = Favorites[static_cast<std::size_t>(n)];
            // A preset SelectPreset would refuse tunes its band's lower limit instead, which
            // would move the card off the frequency asked for (or loop back here for ever).
            if (preset.Used && SameFrequency(preset.Frequency, frequency) && PresetReceivable(n)) {
                SelectPreset(n, false);
                status = RadioCard->TuneStatus(CheckIfTunedST);
                ShowTuneStatus(status);
            }
        }
    }
    ShowSliderFrequency(band);

    // The status read here replaces any read inside the preset loop.
    if (!skipLookup) {
        status = RadioCard->TuneStatus(CheckIfTunedST);
        ShowTuneStatus(status);
    }
    UpdateLimitControls();
    ShowFrequencyDigits();
    ShowStation(); // names the station, or clears both labels

    EnableMemoryItems();
    return skipLookup ? 0 : status;
}

void tdMain::TuneCard(tBand band, double f) {
    if (RadioCard->Active) {
        RadioCard->Tune(StereoOn, band, f);
        return;
    }
    // Nothing reaches a closed card: its band and its band's last frequency are what its open
    // returns to.
    RadioCard->SetBand(band);
    if (band == bAM) {
        RadioCard->SetLastAM(f);
    } else {
        RadioCard->SetLastFM(f);
    }
}

void tdMain::ShowTuneStatus(int status) {
    const int bright = DisplayColorIndex(ColorText);
    QString text;
    int colour = bright;
    switch (status) {
    case 0:
        text = QStringLiteral("?????");
        colour = DimColorIndex(bright);
        break;
    case 1:
        text = QStringLiteral("Tuned");
        break;
    case 2:
        text = QStringLiteral("Stereo");
        break;
    case 3:
        text = QStringLiteral("Mono");
        break;
    default:
        return;
    }
    Tuned->setText(text);
    QPalette p = Tuned->palette();
    p.setColor(QPalette::WindowText, PaletteQColor(colour));
    Tuned->setPalette(p);
}

// Scan and step controls exist only on FM, so they are hidden and disabled on AM. The jump button
// stands at design x 196 on FM and 71 on AM.
void tdMain::SetBandControls(tBand band) {
    btAM->setChecked(band == bAM);
    btFM->setChecked(band == bFM);
    const bool fm = band == bFM;
    for (QWidget* w : std::initializer_list<QWidget*>{LScan, btScanPrev, btScanNext, LStep, Step,
                                                      btSpinStep, sStep}) {
        w->setVisible(fm);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{btScanPrev, btScanNext, btSpinStep, sStep}) {
        w->setEnabled(fm);
    }
    btJump->move(ScaleX(fm ? 196 : 71), btJump->y());
    AM_FM->setText(fm ? QStringLiteral("FM") : QStringLiteral("AM"));
    HZ->setText(fm ? QStringLiteral("MHz") : QStringLiteral("kHz"));
    if (fm) {
        SetSliderRange(sFrequency, RoundToInt(RadioCard->FMMin() * 1000),
                       RoundToInt(RadioCard->FMMax() * 1000), 1000);
    } else {
        // The AM increment is the card's AM step in kHz; an AMStep of 0.009 MHz would give 9.
        SetSliderRange(sFrequency, RoundToInt(AMMin() * 1000), RoundToInt(AMMax() * 1000),
                       RoundToInt(RadioCard->Cap.AMStep * 1000));
    }
    PlaceScaleLabels(band);
}

// Labels come from the Freq list; a label past the scale's count or outside the slider's range is
// hidden.
void tdMain::PlaceScaleLabels(tBand band) {
    const Scale& scale = band == bAM               ? kAMScale
                         : RadioCard->JapaneseFM() ? kJapaneseScale
                                                   : kFMScale;
    sFrequency->setTickInterval(scale.tick);

    // Each label centred under the handle as the slider's style places it for that value.
    struct Mark {
        QLabel* label;
        QRect place;
    };
    std::vector<Mark> marks;
    for (int i = 0; i < static_cast<int>(Freq.size()); ++i) {
        QLabel* label = Freq[static_cast<std::size_t>(i)];
        const int value = scale.first + scale.step * i;
        if (i >= scale.count || value < sFrequency->minimum() || value > sFrequency->maximum()) {
            label->setVisible(false);
            continue;
        }
        label->setText(QString::number(value / scale.unit));
        // Two pixels are added to the text width as a margin.
        const int width = label->fontMetrics().horizontalAdvance(label->text()) + 2;
        const double centre = SliderHandleCentre(*sFrequency, value);
        // Each label is kept wholly inside the tuner group box, even at the slider's ends.
        const int left = qBound(0, static_cast<int>(std::lround(centre - width / 2.0)),
                                gpTuner->width() - width);
        marks.push_back({label, QRect(left, label->y(), width, label->height())});
    }

    // Labels that would run into each other are thinned evenly; the band's ends always show.
    const auto chosen = [&marks](std::size_t stride) {
        std::vector<std::size_t> picked;
        for (std::size_t i = 0; i < marks.size(); i += stride) {
            picked.push_back(i);
        }
        if (!marks.empty() && picked.back() != marks.size() - 1) {
            if (picked.size() > 1 &&
                marks[picked.back()].place.right() + kScaleGap >= marks.back().place.left()) {
                picked.pop_back();
            }
            picked.push_back(marks.size() - 1);
        }
        return picked;
    };
    std::vector<std::size_t> shown;
    // The smallest stride whose labels all stand apart wins. With 8 FM labels and stride 2 the
    // picks are 0, 2, 4, 6, 7, and 6 goes if it touches 7. If no stride fits, the last one tried
    // leaves only the two ends.
    for (std::size_t stride = 1; stride <= marks.size(); ++stride) {
        shown = chosen(stride);
        bool apart = true;
        for (std::size_t k = 1; k < shown.size(); ++k) {
            apart = apart &&
                    marks[shown[k - 1]].place.right() + kScaleGap < marks[shown[k]].place.left();
        }
        if (apart) {
            break;
        }
    }
    // Every placed label gets its geometry, even one hidden by thinning.
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const bool visible = std::find(shown.begin(), shown.end(), i) != shown.end();
        marks[i].label->setGeometry(marks[i].place);
        marks[i].label->setVisible(visible);
    }
}

// The frequency slider's range follows the card's present band. FM moves in 1000 kHz, AM in the
// card's band step.
void tdMain::SetTuningRanges() {
    const bool fm = RadioCard->Band() == bFM;
    SetSliderRange(sFrequency, RoundToInt(RadioCard->BandMin() * 1000),
                   RoundToInt(RadioCard->BandMax() * 1000),
                   fm ? 1000 : RoundToInt(RadioCard->BandStep() * 1000));
    PlaceScaleLabels(RadioCard->Band());
    const double fmStep = RadioCard->Cap.FMStep;
    // The step slider counts card steps, so a zero step would divide by zero. For example, FMStep
    // 0.05 gives a maximum of 20, and TuneStep 0.1 shows as 2.
    if (fmStep > 0) {
        const QSignalBlocker detached(sStep);
        sStep->setMaximum(RoundToInt(1 / fmStep));
        sStep->setValue(RoundToInt(TuneStep / fmStep));
    }
    SetStepCaption();
}

void tdMain::SetStepCaption() {
    // The step caption is in kHz: 0.1 MHz reads "100".
    Step->setText(QString::number(RoundToInt(TuneStep * 1000)));
}

void tdMain::SetBandButtons() {
    btAM->setEnabled(RadioCard->Cap.HasAM);
    btFM->setEnabled(RadioCard->Cap.HasFM);
    btAM->setChecked(RadioCard->Band() == bAM);
    btFM->setChecked(RadioCard->Band() == bFM);
}

void tdMain::ShowFrequencyDigits() {
    ShowReadout(Dig, Point, FrequencyText(ReadoutFrequency()));
}

// The previous preset is first unmarked, and its button reset if its row is on show. CurrentPreset
// is zeroed before the search so that no match leaves it at 0.
void tdMain::ShowStation() {
    MarkPresetItems(0);
    if (CurrentPreset != 0 && CurrentPreset <= kPresetCount) {
        Favorites[CurrentPreset].Active = false;
        if (PresetRowOf(CurrentPreset) == PresetRow) {
            SetButtonGlyph(btRadio[static_cast<std::size_t>(PresetColumnOf(CurrentPreset) - 1)],
                           PresetGlyphOff(CurrentPreset));
        }
    }
    QString text = FrequencyHint();
    CurrentPreset = 0;

    // Only the first used preset whose frequency and band both match is taken; the loop returns
    // after it.
    for (int n = 1; n <= kPresetCount; ++n) {
        tFavorite& preset = Favorites[static_cast<std::size_t>(n)];
        if (!preset.Used || !SameFrequency(preset.Frequency, ReadoutFrequency()) ||
            preset.Band != RadioCard->Band()) {
            continue;
        }
        preset.Active = true;
        CurrentPreset = static_cast<std::uint8_t>(n);
        PresetRow = static_cast<std::uint8_t>(PresetRowOf(n));
        Station->setText(preset.Name);
        StationNum->setText(QString::number(n));
        RefreshRow(PresetRow);
        btRadio[static_cast<std::size_t>(PresetColumnOf(n) - 1)]->setText(PresetNumberText(n));
        ShowCurrentPreset(n, NamedStationText(preset.Name, text));
        MarkPresetItems(n);
        return;
    }
    // Without a matching preset, the window title and tray hint carry the frequency alone.
    setWindowTitle(QStringLiteral("Veltora - ") + text);
    TrayIcon951->SetHint(text);
    SetCurrentPreset(0);
    Station->setText(QString());
    StationNum->setText(QStringLiteral("??"));
}

void tdMain::UpdateLimitControls() {
    const double f = ShownFrequency();
    // "below" means there is room to go down: at the band minimum the previous-direction commands
    // are switched off. "above" does the same for the maximum.
    const bool below = RadioCard->BandMin() < f;
    const bool above = RadioCard->BandMax() > f;
    btScanPrev->setEnabled(below);
    btTunePrev->setEnabled(below);
    for (QAction* a : {msTuneLeft, msScanLeft, tsmTuneLeft, tsmScanLeft}) {
        a->setEnabled(below);
    }
    btScanNext->setEnabled(above);
    btTuneNext->setEnabled(above);
    for (QAction* a : {msTuneRight, msScanRight, tsmTuneRight, tsmScanRight}) {
        a->setEnabled(above);
    }
    // AM is never scanned: its scan commands are not offered.
    if (RadioCard->Band() != bFM) {
        for (QAction* a : {msScanLeft, tsmScanLeft, msScanRight, tsmScanRight}) {
            a->setEnabled(false);
        }
        btScanPrev->setEnabled(false);
        btScanNext->setEnabled(false);
    }
    EnableVolumeSteps();
}

void tdMain::UpdateStepMenus() {
    // The step menus follow the step slider's bounds, so each is disabled at its end.
    const bool up = sStep->value() < sStep->maximum();
    const bool down = sStep->value() > sStep->minimum();
    msStepInc->setEnabled(up);
    tmsStepInc->setEnabled(up);
    msStepDec->setEnabled(down);
    tmsStepDec->setEnabled(down);
}

// Widens TuneStep by one card step until the step slider's maximum. The slider, caption and menus
// are updated to match.
void tdMain::Actions_StepDec() {
    const double fmStep = RadioCard->Cap.FMStep;
    if (Refuses(Command::StepButtons) || sStep->value() >= sStep->maximum() || fmStep <= 0) {
        return;
    }
    TuneStep += fmStep;
    ShowStepOnSlider();
    SetStepCaption();
    UpdateStepMenus();
}

// Narrows TuneStep by one card step until the step slider's minimum. It is refused during a scan
// like StepDec.
void tdMain::Actions_StepInc() {
    const double fmStep = RadioCard->Cap.FMStep;
    if (Refuses(Command::StepButtons) || sStep->value() <= sStep->minimum() || fmStep <= 0) {
        return;
    }
    TuneStep -= fmStep;
    ShowStepOnSlider();
    SetStepCaption();
    UpdateStepMenus();
}

void tdMain::ShowStepOnSlider() {
    if (RadioCard->Cap.FMStep > 0) {
        SetSliderValue(sStep, RoundToInt(TuneStep / RadioCard->Cap.FMStep));
    }
}

void tdMain::sStepChange(int value) {
    if (Refuses(Command::StepSlider)) {
        ShowStepOnSlider(); // refused: the slider shows the step in force again
        return;
    }
    // The step is the slider's count of card steps. For example, 4 × 0.05 gives 0.2 MHz.
    TuneStep = value * RadioCard->Cap.FMStep;
    SetStepCaption();
    UpdateStepMenus();
}

void tdMain::Actions_TunePrev() {
    if (Refuses(Command::TuneFine)) {
        return;
    }
    // FM moves by the chosen step and AM by the card's own step. TuneTo snaps the result and then
    // disables commands at the band's limit.
    if (RadioCard->Band() == bFM) {
        TuneTo(bFM, false, ShownFrequency() - TuneStep);
    } else {
        TuneTo(bAM, false, ShownFrequency() - RadioCard->Cap.AMStep);
    }
}

void tdMain::Actions_TuneNext() {
    if (Refuses(Command::TuneFine)) {
        return;
    }
    if (RadioCard->Band() == bFM) {
        TuneTo(bFM, false, ShownFrequency() + TuneStep);
    } else {
        TuneTo(bAM, false, ShownFrequency() + RadioCard->Cap.AMStep);
    }
}

void tdMain::sFrequencyChange(int value) {
    // While the thumb is dragged the card follows without lookups and polls.
    TuneTo(RadioCard->Band(), sFrequency->isSliderDown(), value * 0.001);
}

// The status that was skipped during the drag is read and shown once.
void tdMain::EndSliding() {
    ShowTuneStatus(RadioCard->TuneStatus(CheckIfTunedST));
}

void tdMain::btFMClick() {
    if (Refuses(Command::BandButtons)) {
        // A refused click has already toggled the button, so both band buttons are reset from the
        // card.
        SetBandButtons(); // the click pressed it down: show the card's band again
        return;
    }
    // Passing -1 switches band without a frequency, so TuneTo takes the band's shown frequency.
    TuneTo(bFM, false, -1);
}

void tdMain::btAMClick() {
    if (Refuses(Command::BandButtons)) {
        SetBandButtons();
        return;
    }
    TuneTo(bAM, false, -1);
}

void tdMain::TestTimer() {
    // The status is polled only when the setting asks for it and the card is on FM.
    if (CheckIfTuned && RadioCard->Band() == bFM) {
        ShowTuneStatus(RadioCard->TuneStatus(CheckIfTunedST));
    }
}

void tdMain::btNextPrevTopClick() {
    // Preset rows run from 1 to 10, and each button stops at its end.
    if (PresetRow != 1) {
        --PresetRow;
        RefreshRow(PresetRow);
    }
}

void tdMain::btNextPrevBottomClick() {
    if (PresetRow != 10) {
        ++PresetRow;
        RefreshRow(PresetRow);
    }
}

} // namespace veltora
