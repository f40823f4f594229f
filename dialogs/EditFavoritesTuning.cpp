// The presets editor's tuner panel: the selected entry's band, frequency and name, and the
// preview of an entry on the card.
#include "dialogs/EditFavorites.h"

#include "controls/Display.h"
#include "controls/FormParts.h"
#include "controls/SpinButton.h"
#include "dialogs/DialogHost.h"
#include "dialogs/EditFavoritesHelpers.h"
#include "platform/Locale.h"
#include "radiocard/FrequencyText.h"
#include "radiocard/RadioCard.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace veltora {

using namespace editfavorites;

namespace {

// Scale labels are in the units the panel shows: MHz for FM and kHz for AM. PlaceScale multiplies
// them to the slider's kHz values, so FM "76" becomes 76000 and AM "531" stays 531.
const char* const kFMScale[] = {"76", "80", "84", "88", "92", "96", "100", "104", "108"};
const char* const kAMScale[] = {"531",  "630",  "729",  "828",  "927",  "1026",
                                "1125", "1224", "1323", "1422", "1521", "1620"};

} // namespace

// ---- The panel

void tdEditFavorites::ShowEntry(int n) {
    const tFavorite& e = Entry(WorkFavorites, n);
    const QString name = e.Used ? e.Name : QString();
    // The text is set only when it differs. While it is set, showingName_ makes StationNameChange
    // ignore the textChanged that follows.
    if (StationName->text() != name) {
        // Shown, not typed: the limit follows the text, the entry stays as it is.
        showingName_ = true;
        StationName->setText(name);
        showingName_ = false;
    }
    if (e.Used) {
        // Looking at an entry leaves it as it is: only an edit snaps it onto the card's grid.
        ShowFrequency(e);
        // ShowEntry does not run UpdateDerived, so the duplicate check and the save buttons are
        // refreshed here.
        CheckDuplicates();
    } else {
        PanelBand = bAM; // laid out anew for FM
        SetBand(bFM);
        // With -1 the empty entry is not marked used. It still takes the FM lower end, snapped, as
        // its band and frequency, and the panel shows that.
        SetFrequency(bFM, -1);
    }
}

void tdEditFavorites::ShowFrequency(const tFavorite& e) {
    const bool fm = e.Band == bFM;
    const double f = e.Frequency;
    const double low = fm ? kEditorFMLow : kAMLowerLimit;
    const double high = fm ? kEditorFMHigh : kAMUpperLimit;
    // The readout is cyan when Receivable(e) holds and red otherwise.
    SetReadoutColour(Receivable(e));
    SetBand(e.Band);
    {
        // The blocker stops setValue from firing FrequencyChange. That handler would call
        // SetFrequency, which snaps the entry and marks it used.
        const QSignalBlocker quiet(Frequency);
        Frequency->setValue(Thousandths(f));
    }
    // FM shows three decimals with the locale's separator, for example 98.1 as 98.100 MHz. AM
    // shows whole kHz, for example 0.531 as 531 kHz.
    Frequency->setToolTip(fm ? QString::number(f, 'f', 3).replace(QChar('.'), DecimalSeparator()) +
                                   QStringLiteral(" MHz")
                             : QString::number(Thousandths(f)) + QStringLiteral(" kHz"));
    // The arrows switch off at the band's ends. They compare in thousandths, so a sum of steps a
    // hair past a limit counts as the limit.
    btTunePrev->setEnabled(Thousandths(f) > Thousandths(low));
    btTuneNext->setEnabled(Thousandths(f) < Thousandths(high));
    ShowReadout(Dig, Point, FormatFrequencyClamped(f, low, high));
    RefreshList();
}

void tdEditFavorites::SetBand(tBand band) {
    // The early return means the panel is laid out again only on a real band switch. ShowEntry
    // forces PanelBand to AM to get an FM layout.
    if (band == PanelBand) {
        return;
    }
    const bool fm = band == bFM;
    btAM->setChecked(!fm);
    btFM->setChecked(fm);
    for (QWidget* w : std::initializer_list<QWidget*>{LStep, Step, btSpinStep, StepSlider}) {
        w->setVisible(fm);
    }
    btSpinStep->setEnabled(fm);
    StepSlider->setEnabled(fm);
    AM_FM->setText(fm ? QStringLiteral("FM") : QStringLiteral("AM"));
    HZ->setText(fm ? QStringLiteral("MHz") : QStringLiteral("kHz"));
    {
        const QSignalBlocker quiet(Frequency);
        Frequency->setMinimum(0);
        if (fm) {
            Frequency->setRange(Thousandths(kEditorFMLow), Thousandths(kEditorFMHigh));
            // FM moves in 1000 kHz (1 MHz) steps with a tick every 4 MHz, matching kFMScale. AM
            // moves in 9 kHz steps with a tick every 99 kHz, matching the gaps in kAMScale (630 -
            // 531 = 99).
            Frequency->setSingleStep(1000);
            Frequency->setPageStep(1000);
            Frequency->setTickInterval(4000);
        } else {
            Frequency->setRange(Thousandths(kAMLowerLimit), Thousandths(kAMUpperLimit));
            Frequency->setSingleStep(9);
            Frequency->setPageStep(9);
            Frequency->setTickInterval(99);
        }
    }
    if (fm) {
        // The scale is placed after the range is set, because the handle positions it uses depend
        // on that range.
        PlaceScale(kFMScale, 9, 1000);
    } else {
        PlaceScale(kAMScale, 12, 1);
    }
    PanelBand = band;
}

void tdEditFavorites::PlaceScale(const char* const* texts, int count, int valueFactor) {
    // Freq has room for 12 labels. Labels past count are hidden, so FM hides the last 3.
    for (int i = 0; i < 12; ++i) {
        QLabel* label = Freq[static_cast<std::size_t>(i)];
        label->setVisible(i < count);
        if (i >= count) {
            continue;
        }
        const QString text = QString::fromLatin1(texts[i]);
        // Each label is centred on the handle position for its value, 2 pixels wider than its
        // text. A 20-pixel label centred at 100.4 gets x = lround(90.4) = 90.
        const double centre = SliderHandleCentre(*Frequency, text.toInt() * valueFactor);
        label->setText(text);
        const int width = label->fontMetrics().horizontalAdvance(text) + 2;
        label->setGeometry(static_cast<int>(std::lround(centre - width / 2.0)), label->y(), width,
                           label->height());
    }
}

void tdEditFavorites::SetReadoutColour(bool receivable) {
    const QColor colour = receivable ? QColor(0x00, 0xFF, 0xFF) : QColor(0xFF, 0x00, 0x00);
    for (TDisplay* d : Dig) {
        d->SetOnColor(colour);
    }
    QPalette p = Point->palette();
    p.setColor(QPalette::Window, colour);
    Point->setPalette(p);
    Point->setAutoFillBackground(true);
}

void tdEditFavorites::SetFrequency(tBand band, double f) {
    const int n = Selected();
    tFavorite& e = Entry(WorkFavorites, n);
    const TRadioCard& card = host_.RadioCard();
    // A non-positive f means a band switch or an empty entry: the band's lower end is used and the
    // entry is not marked used. A positive f marks an empty entry used, with no name.
    if (f <= 0) {
        f = band == bAM ? kAMLowerLimit : kEditorFMLow;
    } else if (!e.Used) {
        e.Used = true;
        e.Name.clear();
    }
    if (band == bFM) {
        // FM snaps to the card's FM step between the editor's low end and the card's FMMax. AM
        // snaps to kDialogAMStep within the AM limits.
        f = SnapFrequency(f, card.Cap.FMStep, kEditorFMLow, card.FMMax());
    } else {
        f = SnapFrequency(f, kDialogAMStep, kAMLowerLimit, kAMUpperLimit);
    }
    e.Frequency = f;
    e.Band = band;
    ShowFrequency(e);
    // The entry has changed, so the count, the duplicate check and the buttons are rebuilt.
    UpdateDerived();
}

void tdEditFavorites::FrequencyChange(int value) {
    // The slider holds kHz, so 98100 becomes 98.1 MHz.
    SetFrequency(PanelBand, value / 1000.0);
}

void tdEditFavorites::btFMClick() {
    SetFrequency(bFM, -1);
}

void tdEditFavorites::btAMClick() {
    SetFrequency(bAM, -1);
}

void tdEditFavorites::btTunePrevClick() {
    // The step is taken from the slider's current value, and SetFrequency then snaps and bounds
    // the result.
    const double step = PanelBand == bFM ? TuneStep : kDialogAMStep;
    SetFrequency(PanelBand, Frequency->value() / 1000.0 - step);
}

void tdEditFavorites::btTuneNextClick() {
    const double step = PanelBand == bFM ? TuneStep : kDialogAMStep;
    SetFrequency(PanelBand, Frequency->value() / 1000.0 + step);
}

void tdEditFavorites::StationNameChange(const QString& text) {
    // A text cut to the limit has been handled already, inside this change.
    if (showingName_ || text != StationName->text()) {
        return;
    }
    const int n = Selected();
    tFavorite& e = Entry(WorkFavorites, n);
    // Typing a name into an empty entry makes it a used FM entry at kFMLowerLimit, not at the
    // editor's lower end.
    if (!e.Used && !text.isEmpty()) {
        e.Used = true;
        e.Band = bFM;
        e.Frequency = kFMLowerLimit;
    }
    e.Name = text;
    ShowEntry(n);
    RefreshList();
    UpdateDerived();
}

// ---- Preview

void tdEditFavorites::TuneSavedStation() {
    // This retunes the card to the stereo mode, band and frequency saved in SavedStereo, SavedBand
    // and SavedFrequency.
    host_.RadioCard().Tune(SavedStereo, SavedBand, SavedFrequency);
}

void tdEditFavorites::btListenClick(bool down) {
    // On release the timer stops and the card goes back to the saved station.
    if (!down) {
        Preview->stop();
        TuneSavedStation();
        btListen->setText(QStringLiteral("Listen"));
        return;
    }
    const tFavorite& e = Entry(WorkFavorites, Selected());
    TRadioCard& card = host_.RadioCard();
    // The entry is checked against the card's own band limits, not the editor's wider scale. An
    // unused or out-of-range entry pops the button back up and tunes nothing.
    const bool inLimits = e.Band == bFM ? InLimits(e.Frequency, card.FMMin(), card.FMMax())
                                        : InLimits(e.Frequency, AMMin(), AMMax());
    if (!e.Used || !inLimits) {
        btListen->setChecked(false);
        return;
    }
    card.Tune(SavedStereo, e.Band, e.Frequency);
    const std::uint8_t status = card.TuneStatus(StatusThreshold);
    // A non-zero TuneStatus at StatusThreshold adds " T" to the button's label.
    btListen->setText(status != 0 ? QStringLiteral("Listen T") : QStringLiteral("Listen"));
    // When the Preview timer fires, PreviewTimer calls EndPreview, which ends the preview the same
    // way a release does.
    Preview->start();
}

void tdEditFavorites::EndPreview() {
    Preview->stop();
    TuneSavedStation();
    btListen->setChecked(false);
    btListen->setText(QStringLiteral("Listen"));
}

void tdEditFavorites::PreviewTimer() {
    EndPreview();
}

} // namespace veltora
