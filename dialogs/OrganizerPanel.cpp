// The station organiser's tuner panel: the selected station on the card, its band, slider,
// fine tuning, step and scan, and the preset buttons' set-up.
#include "dialogs/Organizer.h"

#include "controls/Display.h"
#include "controls/FormParts.h"
#include "controls/PresetButtons.h"
#include "controls/SpinButton.h"
#include "dialogs/DialogHost.h"
#include "platform/Locale.h"
#include "radiocard/FrequencyText.h"
#include "radiocard/RadioCard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <cmath>

namespace veltora {

namespace {

// Where the tuner panel's FM scale runs, whatever band the card receives.
constexpr double kScaleFMLow = kJapaneseFMLowerLimit;
// The slider's range, the scale labels, the read-out's clamping and the step buttons' limits all
// use these two. The FM slider therefore spans the widest range whether or not
// settings_.JapaneseFM is set.
constexpr double kScaleFMHigh = kFMUpperLimit;
// btScanPrev starts at 228, so a 40-pixel stop button moved here covers both hidden scan arrows
// (228 to 268).
constexpr int kStopScanLeft = 228; // where the stop button stands while a scan runs

// Aqua lights the digits and point, red marks a station out of range, and grey dims the status
// letter.
const QColor kAqua(0x00, 0xFF, 0xFF);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kGrey(0x80, 0x80, 0x80);

// The AM labels are in kHz, as the slider's values are, so PlaceScale compares them unscaled:
// "531" stands at slider value 531.
const char* const kAMScale[12] = {"531",  "630",  "729",  "828",  "927",  "1026",
                                  "1125", "1224", "1323", "1422", "1521", "1620"};
// Only the first 9 of the 12 scale labels are used on FM; SetBand empties the rest, and PlaceScale
// hides them.
const char* const kFMScale[9] = {"76", "80", "84", "88", "92", "96", "100", "104", "108"};

// Every kHz value the panel puts on a slider or in the step text goes through this. For example,
// 87.5 * 1000 becomes 87500 the same way in each place.
int RoundToInt(double x) {
    return static_cast<int>(RoundHalfEven(x));
}

// QLabel draws its text in the WindowText role, so only that role of a copy of the palette is
// changed.
void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

// A child widget paints no background unless autoFillBackground is on, so the Window colour alone
// would not show.
void SetFill(QWidget* widget, const QColor& colour) {
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
}

// FormatFloat("0.000") and FormatFloat("0") with the user's decimal separator.
QString FixedText(double x, int decimals) {
    // QString::number always writes '.', whatever the locale, so the separator is swapped
    // afterwards. With a comma locale, 87.5 to 3 places reads "87,500".
    QString text = QString::number(x, 'f', decimals);
    text.replace(QChar('.'), DecimalSeparator());
    return text;
}

} // namespace

void tdOrganizer::BuildTunerPanel() {
    // Qt draws the group's title above its frame line, not on it: the slider and its scale
    // start under the title, the button row and the read-out end above the bottom line.
    StationData->ensurePolished();
    // contentsRect is read after polishing so the style's frame and title margins are already in
    // it. Every y below is an offset from its top or bottom.
    const QRect inner = StationData->contentsRect();
    const int top = inner.top();
    // QRect::bottom is the last row, not one past it. For a rect from 20 with height 80, bottom()
    // is 99, bottom is 100, the arrows start at 83 and the captions at 73.
    const int bottom = inner.bottom() + 1;
    const int scaleTop = top + 20;
    const int buttonTop = bottom - 17;     // fine, step and scan arrows, the step, the stop button
    const int captionTop = buttonTop - 10; // "Fine", "kHz" and "Scan" above them

    Frequency = new QSlider(Qt::Horizontal, StationData);
    Frequency->setObjectName(QStringLiteral("Frequency"));
    Frequency->setGeometry(8, top, 285, 20);
    Frequency->setTickPosition(QSlider::TicksBelow);
    // The labels are named Freq01 to Freq12 with two-digit padding and start empty at the left
    // edge. SetBand gives them text, and PlaceScale moves them under the handle's positions.
    for (int i = 0; i < 12; ++i) {
        Freq[static_cast<std::size_t>(i)] =
            MakeLabel(StationData,
                      QStringLiteral("Freq%1").arg(i + 1, 2, 10, QChar('0')).toLatin1().constData(),
                      {}, {inner.left(), scaleTop, 24, 10}, 8, Qt::AlignCenter);
    }
    btFM = MakeToolButton(StationData, "btFM", QStringLiteral("fm"), {6, bottom - 22, 24, 22});
    btAM = MakeToolButton(StationData, "btAM", QStringLiteral("am"), {31, bottom - 22, 24, 22});
    // The exclusive group unchecks one band button when the other is checked. TuneStation still
    // sets both, because it can change band without a click.
    auto* bandGroup = new QButtonGroup(this);
    bandGroup->setExclusive(true);
    for (QToolButton* b : {btFM, btAM}) {
        b->setCheckable(true);
        bandGroup->addButton(b);
    }

    LFine = MakeLabel(StationData, "LFine", QStringLiteral("Fine"), {60, captionTop, 40, 10}, 9,
                      Qt::AlignCenter);
    btTunePrev = MakeArrowButton(StationData, "btTunePrev", Qt::LeftArrow, {60, buttonTop, 20, 17},
                                 QStringLiteral("Tune previous"));
    btTuneNext = MakeArrowButton(StationData, "btTuneNext", Qt::RightArrow, {80, buttonTop, 20, 17},
                                 QStringLiteral("Tune next"));
    LStep = MakeLabel(StationData, "LStep", QStringLiteral("kHz"), {106, captionTop, 26, 10}, 9,
                      Qt::AlignCenter);
    // Shows the tuning step in kHz. SetUpPanel and the spin and step-slider handlers keep it in
    // step with TuneStep.
    Step = MakeLabel(StationData, "Step", {}, {106, buttonTop, 26, 17}, 10, Qt::AlignCenter);
    Step->setFrameShape(QFrame::Panel);
    Step->setFrameShadow(QFrame::Sunken);
    btSpinStep = new TSpinButton(StationData);
    btSpinStep->setObjectName(QStringLiteral("btSpinStep"));
    btSpinStep->setGeometry(134, bottom - 22, 13, 22);
    btSpinStep->setToolTip(QStringLiteral("Adjust step"));
    StepSlider = new QSlider(Qt::Horizontal, StationData);
    StepSlider->setObjectName(QStringLiteral("StepSlider"));
    StepSlider->setGeometry(150, bottom - 18, 72, 18);
    // A placeholder range: SetUpPanel replaces it with the limits from settings_.
    StepSlider->setRange(1, 40);
    StepSlider->setToolTip(QStringLiteral("Adjust step"));

    LScan = MakeLabel(StationData, "LScan", QStringLiteral("Scan"), {228, captionTop, 40, 10}, 9,
                      Qt::AlignCenter);
    btScanPrev = MakeArrowButton(StationData, "btScanPrev", Qt::LeftArrow, {228, buttonTop, 20, 17},
                                 QStringLiteral("Scan previous"));
    btScanNext = MakeArrowButton(StationData, "btScanNext", Qt::RightArrow,
                                 {248, buttonTop, 20, 17}, QStringLiteral("Scan next"));
    // Built at 248 but moved to kStopScanLeft by Scan, the only place it is shown.
    btStopScan = MakeToolButton(StationData, "btStopScan", QStringLiteral("Stop"),
                                {248, buttonTop, 40, 17}, QStringLiteral("Halt scanning"));
    btStopScan->hide();

    // The read-out fills the group's height inside the frame; the out-of-range bar lies at its
    // foot under the digits.
    Panel = new QFrame(StationData);
    Panel->setObjectName(QStringLiteral("Panel"));
    // The read-out starts right of the slider's 8 + 285 pixels and takes the full inner height.
    Panel->setGeometry(300, top, 206, bottom - top);
    SetFill(Panel, Qt::black);
    // The out-of-range bar takes the bottom 15 pixels, and the 40-pixel digits sit directly above
    // it. With a height of 80, the bar starts at 65 and the digits span 25 to 65.
    const int outTop = Panel->height() - 15;
    Tuned = MakeLabel(Panel, "Tuned", QStringLiteral("?"), {4, 4, 20, 16}, 13, Qt::AlignCenter);
    Tuned->setFont(PixelFont(13, true));
    SetTextColour(Tuned, kGrey);
    ScanningLabel = MakeLabel(Panel, "Scanning", {}, {4, 22, 20, 16}, 13, Qt::AlignCenter);
    ScanningLabel->setFont(PixelFont(13, true));
    SetTextColour(ScanningLabel, Qt::white);
    ScanningLabel->hide();
    // The six-pixel gap between the third digit's right edge (98) and the fourth (104) holds Point
    // at 99 to 103.
    const int digitLeft[6] = {26, 50, 74, 104, 128, 152};
    for (int i = 0; i < 6; ++i) {
        auto* d = new TDisplay(Panel);
        d->setObjectName(QStringLiteral("Dig%1").arg(i + 1));
        d->setGeometry(digitLeft[i], outTop - 40, 24, 40);
        d->SetDigitStyle(ds5x7Dot);
        d->SetSegWidth(3);
        d->SetMargin(2);
        d->SetOnColor(kAqua);
        d->SetOffColor(Qt::black);
        d->SetBackColor(Qt::black);
        d->SetPenOnColor(kAqua); // a dark outline would leave little of a small dot lit
        d->SetPenOffColor(Qt::black);
        // The digits stay blank until ShowDigits first fills them.
        d->SetDigit(' ');
        Dig[static_cast<std::size_t>(i)] = d;
    }
    Point = new QFrame(Panel);
    Point->setObjectName(QStringLiteral("Point"));
    Point->setGeometry(99, outTop - 7, 4, 4); // on the digits' bottom row of dots
    SetFill(Point, kAqua);
    AM_FM = MakeLabel(Panel, "AM_FM", QStringLiteral("FM"), {180, 6, 26, 14}, 12);
    AM_FM->setFont(PixelFont(12, true));
    SetTextColour(AM_FM, Qt::white);
    HZ = MakeLabel(Panel, "HZ", QStringLiteral("MHz"), {180, 24, 26, 14}, 11);
    SetTextColour(HZ, Qt::white);
    LOut = MakeLabel(Panel, "LOut", QStringLiteral("OUT OF RANGE"), {0, outTop, 206, 15}, 11,
                     Qt::AlignCenter);
    LOut->setFont(PixelFont(11, true));
    SetFill(LOut, kRed);
    SetTextColour(LOut, Qt::white);
    LOut->hide();

    // The handlers are wired only after every widget exists. The handlers reach widgets across the
    // panel, for example FrequencyChange through TuneStation.
    connect(btFM, &QToolButton::clicked, this, &tdOrganizer::btFMClick);
    connect(btAM, &QToolButton::clicked, this, &tdOrganizer::btAMClick);
    connect(Frequency, &QSlider::valueChanged, this, &tdOrganizer::FrequencyChange);
    connect(Frequency, &QSlider::sliderReleased, this, &tdOrganizer::FrequencyEndSliding);
    connect(btTunePrev, &QToolButton::clicked, this, &tdOrganizer::btTunePrevClick);
    connect(btTuneNext, &QToolButton::clicked, this, &tdOrganizer::btTuneNextClick);
    connect(btSpinStep, &TSpinButton::BottomClick, this, &tdOrganizer::btSpinStepBottomClick);
    connect(btSpinStep, &TSpinButton::TopClick, this, &tdOrganizer::btSpinStepTopClick);
    connect(StepSlider, &QSlider::valueChanged, this, &tdOrganizer::StepSliderChange);
    connect(btScanPrev, &QToolButton::clicked, this, &tdOrganizer::btScanPrevClick);
    connect(btScanNext, &QToolButton::clicked, this, &tdOrganizer::btScanNextClick);
    connect(btStopScan, &QToolButton::clicked, this, &tdOrganizer::btStopScanClick);
}

// After the tree is loaded: the step, the preset buttons and the slider's range.
void tdOrganizer::SetUpPanel() {
    TRadioCard& card = host_.RadioCard();
    // TuneStep is in MHz and the label in kHz, so a step of 0.1 shows "100".
    Step->setText(QString::number(RoundToInt(TuneStep * 1000)));
    {
        // Without the blocker, clamping the value would call StepSliderChange and overwrite
        // TuneStep. The minimum drops to 0 first so the new maximum is taken as given, even below
        // the old minimum, before the real minimum is set.
        const QSignalBlocker detached(StepSlider);
        StepSlider->setMinimum(0);
        StepSlider->setMaximum(settings_.StepMaximum);
        StepSlider->setMinimum(settings_.StepMinimum);
        // A zero band step would divide by zero, so the slider then keeps its clamped value. For
        // example, TuneStep 0.1 with BandStep 0.05 puts the slider at 2.
        if (card.BandStep() > 0) {
            StepSlider->setValue(RoundToInt(TuneStep / card.BandStep()));
        }
    }

    // The colours are set before the card and ShowAll, so the buttons are first drawn with them.
    Presets->Colours = settings_.Colours;
    Presets->SetCard(card.Cap);
    Presets->ShowAll();

    // Changing the range can move the value, and FrequencyChange would then tune the card.
    // PlaceScale runs last because the labels' places depend on the new range.
    const QSignalBlocker detached(Frequency);
    SetSliderMaximum(Frequency, settings_.FrequencyMaximum);
    SetSliderIncrement(Frequency, settings_.FrequencySingleStep);
    PlaceScale(Band == bFM ? 9 : 12);
}

// Reads the card's capabilities on each call, so a change of card is seen at once.
bool tdOrganizer::Receives(tBand band) const {
    const tCardCap& cap = host_.RadioCard().Cap;
    return band == bFM ? cap.HasFM : cap.HasAM;
}

// Each scale label stands under the slider's handle at its value; one beyond the slider's
// range is not shown.
void tdOrganizer::PlaceScale(int count) {
    for (int i = 0; i < 12; ++i) {
        QLabel* label = Freq[static_cast<std::size_t>(i)];
        // Converts the label to slider units: FM "88" becomes 88000, AM "531" stays 531. An empty
        // label gives 0, which lies below any range here.
        const int value = label->text().toInt() * (Band == bFM ? 1000 : 1);
        const bool shown =
            i < count && value >= Frequency->minimum() && value <= Frequency->maximum();
        label->setVisible(shown);
        if (!shown) {
            continue;
        }
        const double centre = SliderHandleCentre(*Frequency, value);
        // Centres the label on the handle. A centre of 150.4 and a width of 24 give x =
        // lround(138.4) = 138.
        label->move(static_cast<int>(std::lround(centre - label->width() / 2.0)), label->y());
    }
}

void tdOrganizer::SetBand(tBand band) {
    btAM->setChecked(band == bAM);
    btFM->setChecked(band == bFM);
    const bool fm = band == bFM;
    // AM has no scan, no step and no status letter, so these are hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{LScan, btScanPrev, btScanNext, LStep, Step,
                                                      btSpinStep, StepSlider, Tuned}) {
        w->setVisible(fm);
    }
    // These are also disabled, so a hidden control cannot act on AM.
    for (QWidget* w :
         std::initializer_list<QWidget*>{btScanPrev, btScanNext, btSpinStep, StepSlider}) {
        w->setEnabled(fm);
    }
    AM_FM->setText(fm ? QStringLiteral("FM") : QStringLiteral("AM"));
    HZ->setText(fm ? QStringLiteral("MHz") : QStringLiteral("kHz"));
    for (int i = 0; i < 12; ++i) {
        Freq[static_cast<std::size_t>(i)]->setText(
            fm ? (i < 9 ? QString::fromLatin1(kFMScale[i]) : QString())
               : QString::fromLatin1(kAMScale[i]));
    }
    {
        // The blocker stops the clamped value from reaching FrequencyChange and tuning the card.
        // The minimum drops to 0 first so each new maximum is accepted whatever the old minimum
        // was.
        const QSignalBlocker detached(Frequency);
        Frequency->setMinimum(0);
        if (fm) {
            Frequency->setMaximum(RoundToInt(kScaleFMHigh * 1000));
            Frequency->setMinimum(RoundToInt(kScaleFMLow * 1000));
            SetSliderIncrement(Frequency, 1000);
        } else {
            Frequency->setMaximum(RoundToInt(kAMUpperLimit * 1000));
            Frequency->setMinimum(RoundToInt(kAMLowerLimit * 1000));
            SetSliderIncrement(Frequency, RoundToInt(kDialogAMStep * 1000));
        }
    }
    // Band must be set before PlaceScale, which reads it to scale the labels.
    Band = band;
    PlaceScale(fm ? 9 : 12);
    // The red bar and red digits show when the card has no receiver for this band.
    ShowOutOfRange(!Receives(band));
}

// Tunes, snaps x to the step grid and writes it into the selected station.
std::uint8_t tdOrganizer::SetStation(tBand band, bool noStatus, double x) {
    return TuneStation(band, noStatus, x, true);
}

// Showing a station never changes it: it is shown as it is held, out of range where the card
// cannot tune it, while the card plays its band's start.
void tdOrganizer::ShowStation(const tStation& station) {
    // Passes store false, so the station's own frequency is shown unsnapped and nothing is written
    // back.
    TuneStation(station.Band, false, station.Frequency, false);
}

std::uint8_t tdOrganizer::TuneStation(tBand band, bool noStatus, double x, bool store) {
    TRadioCard& card = host_.RadioCard();
    const tCardCap& cap = card.Cap;
    // SetBand resets the slider's range, the scale and the band's controls. It is skipped when the
    // band is unchanged.
    if (band != Band) {
        SetBand(band);
    }
    bool inside = false; // the card can tune x on FM
    // A zero or negative x (the band buttons pass -1) means "stay on the card's own frequency";
    // that case is handled in the else branch.
    if (x > 0) {
        if (band == bFM) {
            // The card always gets the value snapped to its FM step. x keeps the held value unless
            // it is being stored, so an off-grid station is shown as held.
            const double snapped = SnapFrequency(x, cap.FMStep, kScaleFMLow, card.FMMax());
            if (store) {
                x = snapped;
            }
            // Tested against the card's own limits, not the scale's. A 76 MHz station on a card
            // starting at 87.5 is out of range.
            inside = x >= card.FMMin() && x <= card.FMMax();
            if (cap.HasFM) {
                if (card.Muted) {
                    card.Unmute();
                }
                // Out of range, the card plays the start of the band chosen in settings_, while
                // the panel keeps showing x.
                const double start = settings_.JapaneseFM ? kJapaneseFMLowerLimit : kFMLowerLimit;
                card.Tune(true, bFM, inside ? snapped : start);
            }
            ShowOutOfRange(!inside);
        } else {
            const double snapped = SnapFrequency(x, kDialogAMStep, kAMLowerLimit, kAMUpperLimit);
            if (store) {
                x = snapped;
            }
            if (cap.HasAM) {
                if (card.Muted) {
                    card.Unmute();
                }
                card.Tune(true, bAM, snapped);
            }
            // On AM every snapped value lies within the AM limits, so the bar shows only when the
            // card lacks AM.
            ShowOutOfRange(!cap.HasAM);
        }
    } else {
        // The card changes band first, so Frequency() below reads its frequency on the new band,
        // which is then snapped to the grid.
        card.SetBand(band);
        if (band == bFM) {
            x = SnapFrequency(card.Frequency(), cap.FMStep, card.FMMin(), card.FMMax());
            inside = x >= card.FMMin() && x <= card.FMMax();
            ShowOutOfRange(!inside);
        } else {
            x = SnapFrequency(card.Frequency(), kDialogAMStep, kAMLowerLimit, kAMUpperLimit);
            ShowOutOfRange(!cap.HasAM);
        }
    }
    // Set again here because SetBand, which also checks them, is skipped when the band is
    // unchanged.
    btFM->setChecked(band == bFM);
    btAM->setChecked(band == bAM);
    {
        // Without the blocker, setting the value would call FrequencyChange, which calls
        // SetStation again. For example, 87.5 MHz sets 87500.
        const QSignalBlocker detached(Frequency);
        Frequency->setValue(RoundToInt(x * 1000));
    }
    SetSliderHint(x, false);

    // The status stays 0 ("?" dimmed) on AM, without an FM receiver, out of range, or while the
    // slider is held. With noStatus the letter is left as it was.
    std::uint8_t status = 0;
    if (!noStatus) {
        if (band == bFM && cap.HasFM && inside) {
            status = card.TuneStatus(Threshold);
        }
        // Statuses 1 to 3 give "T", "S" and "M"; any other value shows "?".
        static const char* const kLetters[4] = {"?", "T", "S", "M"};
        SetStatus(QString::fromLatin1(kLetters[status <= 3 ? status : 0]), status != 0);
    }
    UpdateStepButtons(x);
    ShowDigits(x);
    // Only a station's data follows the panel; a folder's is never written.
    if (tOrganizerNode* node = SelectedNode(); store && node && node->IsStation()) {
        node->Station()->Frequency = x;
        node->Station()->Band = band;
    }
    Band = band;
    return status;
}

// AM shows whole kHz, for example 0.531 gives "531 kHz". FM shows either the value clamped to the
// scale, or three places such as "87.500 MHz".
void tdOrganizer::SetSliderHint(double x, bool clamped) {
    if (Band == bAM) {
        Frequency->setToolTip(FixedText(x * 1000, 0) + QStringLiteral(" kHz"));
    } else if (clamped) {
        Frequency->setToolTip(FormatFrequencyClamped(x, kScaleFMLow, kScaleFMHigh) +
                              QStringLiteral(" MHz"));
    } else {
        Frequency->setToolTip(FixedText(x, 3) + QStringLiteral(" MHz"));
    }
}

void tdOrganizer::SetStatus(const QString& text, bool bright) {
    Tuned->setText(text);
    SetTextColour(Tuned, bright ? QColor(Qt::white) : kGrey);
}

// Clamped to the band's limits, so the digits never run past the scale.
void tdOrganizer::ShowDigits(double x) {
    ShowReadout(Dig, Point,
                Band == bAM ? FormatFrequencyClamped(x, kAMLowerLimit, kAMUpperLimit)
                            : FormatFrequencyClamped(x, kScaleFMLow, kScaleFMHigh));
}

// Recolours the point and every digit's lit face and outline together, so the whole read-out turns
// red or aqua at once.
void tdOrganizer::ShowOutOfRange(bool flag) {
    LOut->setVisible(flag);
    const QColor colour = flag ? kRed : kAqua;
    SetFill(Point, colour);
    for (TDisplay* d : Dig) {
        d->SetOnColor(colour);
        d->SetPenOnColor(colour);
    }
}

// "!" dimmed means the card cannot receive this band; no status is asked for then. The other
// letters match those in TuneStation.
void tdOrganizer::ShowTuneStatus() {
    if (!Receives(Band)) {
        SetStatus(QStringLiteral("!"), false);
        return;
    }
    switch (host_.RadioCard().TuneStatus(Threshold)) {
    case 0:
        SetStatus(QStringLiteral("?"), false);
        break;
    case 1:
        SetStatus(QStringLiteral("T"), true);
        break;
    case 2:
        SetStatus(QStringLiteral("S"), true);
        break;
    case 3:
        SetStatus(QStringLiteral("M"), true);
        break;
    default:
        break;
    }
}

// On AM only the tune buttons are updated, because SetBand has already disabled the scan buttons.
void tdOrganizer::UpdateStepButtons(double x) {
    if (Band == bFM) {
        btScanPrev->setEnabled(x > kScaleFMLow);
        btTunePrev->setEnabled(x > kScaleFMLow);
        btScanNext->setEnabled(x < kScaleFMHigh);
        btTuneNext->setEnabled(x < kScaleFMHigh);
    } else {
        btTunePrev->setEnabled(x > kAMLowerLimit);
        btTuneNext->setEnabled(x < kAMUpperLimit);
    }
}

// Passing -1 keeps the card on its current frequency, on FM.
void tdOrganizer::btFMClick() {
    SetStation(bFM, false, -1);
}

void tdOrganizer::btAMClick() {
    SetStation(bAM, false, -1);
}

// frequencyHandler_ is off during a scan, so a slider moved while events run cannot retune. While
// the handle is held, noStatus skips the status query, and FrequencyEndSliding queries once on
// release. 87500 becomes 87.5.
void tdOrganizer::FrequencyChange(int value) {
    if (!frequencyHandler_) {
        return;
    }
    SetStation(Band, Frequency->isSliderDown(), value * 0.001);
}

// Updates what was held back while dragging: the clamped hint, the status letter and the step
// buttons.
void tdOrganizer::FrequencyEndSliding() {
    const double x = Frequency->value() * 0.001;
    SetSliderHint(x, true);
    ShowTuneStatus();
    UpdateStepButtons(x);
}

// A scan steps the card itself, so a tune step during one is refused.
void tdOrganizer::btTunePrevClick() {
    if (Scanning) {
        return;
    }
    const double step = Band == bFM ? TuneStep : kDialogAMStep;
    const double x = Frequency->value() * 0.001 - step;
    const double low = Frequency->minimum() * 0.001;
    // When the band is received, the card's actual frequency is compared with the slider's low
    // end; otherwise the target itself is. For example, at 76.0 with a 0.1 step, 75.9 is below a
    // low end of 76 and nothing is tuned.
    if ((Receives(Band) ? host_.RadioCard().Frequency() : x) > low) {
        SetStation(Band, false, x);
    }
}

void tdOrganizer::btTuneNextClick() {
    if (Scanning) {
        return;
    }
    const double step = Band == bFM ? TuneStep : kDialogAMStep;
    const double x = Frequency->value() * 0.001 + step;
    const double high = Frequency->maximum() * 0.001;
    if ((Receives(Band) ? host_.RadioCard().Frequency() : x) < high) {
        SetStation(Band, false, x);
    }
}

// The step shrinks by one band step. For example, BandStep 0.05 takes TuneStep from 0.1 to 0.05,
// shows "50" and puts the slider at 1. The blocker stops StepSliderChange from recomputing
// TuneStep from the slider.
void tdOrganizer::btSpinStepBottomClick() {
    const double b = host_.RadioCard().BandStep();
    if (Scanning || StepSlider->value() <= StepSlider->minimum() || b <= 0) {
        return;
    }
    TuneStep -= b;
    Step->setText(QString::number(RoundToInt(TuneStep * 1000)));
    const QSignalBlocker detached(StepSlider);
    StepSlider->setValue(RoundToInt(TuneStep / b));
}

// The mirror of the bottom click, stopped at the slider's maximum.
void tdOrganizer::btSpinStepTopClick() {
    const double b = host_.RadioCard().BandStep();
    if (Scanning || StepSlider->value() >= StepSlider->maximum() || b <= 0) {
        return;
    }
    TuneStep += b;
    Step->setText(QString::number(RoundToInt(TuneStep * 1000)));
    const QSignalBlocker detached(StepSlider);
    StepSlider->setValue(RoundToInt(TuneStep / b));
}

// The step is a whole number of band steps. For example, value 3 with BandStep 0.05 gives TuneStep
// 0.15 and "150".
void tdOrganizer::StepSliderChange(int value) {
    if (Scanning) {
        return;
    }
    const double b = host_.RadioCard().BandStep();
    TuneStep = value * b;
    Step->setText(QString::number(RoundToInt(b * value * 1000)));
}

void tdOrganizer::btScanPrevClick() {
    Scan(false);
}

void tdOrganizer::btScanNextClick() {
    Scan(true);
}

// Only raises the flag; the scan loop sees it after its next processEvents, through ScanStopped.
void tdOrganizer::btStopScanClick() {
    StopRequest = true;
}

void tdOrganizer::btRadio() {
    RadioTree->setFocus(); // a preset is not played from here
}

// The dialog's own stop, a stop or a close of the main window: the scan ends at its next step.
bool tdOrganizer::ScanStopped() const {
    return StopRequest || host_.StopRequest() || host_.ClosePending();
}

// Steps the card one band step at a time towards the band's edge. It stops on a station with a
// status, at the edge, or on a stop request.
void tdOrganizer::Scan(bool up) {
    TRadioCard& card = host_.RadioCard();
    // Reads the limit anew on each call, so the edge is always the card's current band edge.
    const auto limit = [&card, up] { return up ? card.BandMax() : card.BandMin(); };
    // SameFrequency treats a value that floating-point steps leave a hair short of the edge as
    // reaching it, so the loop takes no extra step.
    const auto beforeLimit = [&limit, up](double f) {
        return !SameFrequency(f, limit()) && (up ? f < limit() : f > limit());
    };
    // processEvents inside the loop could start a second scan, so Scanning bars re-entry. A scan
    // also never starts at the edge it runs to, or on FM without an FM receiver.
    if (Scanning || (Band == bFM && !card.Cap.HasFM) || SameFrequency(card.Frequency(), limit())) {
        return;
    }
    Scanning = true;
    // Disabling the tree stops the selected station, which every step writes to, from changing
    // mid-scan.
    RadioTree->setEnabled(false);
    frequencyHandler_ = false;
    for (QToolButton* b : {btScanPrev, btScanNext}) {
        b->setEnabled(false);
        b->hide();
    }
    btStopScan->move(kStopScanLeft, btStopScan->y());
    btStopScan->show();
    SetTextColour(Tuned, kGrey);
    ScanningLabel->setText(up ? QStringLiteral(">") : QStringLiteral("<"));
    ScanningLabel->show();
    StopRequest = false;
    // A stop left over from the main window's last scan is not meant for this one.
    host_.SetStopRequest(false);

    // Recorded so that a card that stopped playing during the scan can be noticed afterwards.
    const bool playing = card.Active;
    double f = card.Frequency();
    while (beforeLimit(f) && !ScanStopped()) {
        // Lets the stop button and the main window's requests through. The check right after ends
        // the scan before another step is tuned.
        QApplication::processEvents(QEventLoop::AllEvents);
        if (ScanStopped()) {
            break;
        }
        // For example, 87.5 + 0.05 gives 87.55. Each step goes through SetStation, so the selected
        // station is rewritten each time.
        f += up ? card.BandStep() : -card.BandStep();
        const std::uint8_t r = SetStation(Band, false, f);
        ShowDigits(f);
        // A status of 1 to 3 means a station was found.
        if (r >= 1 && r <= 3) {
            break; // SetStation has shown "T", "S" or "M"
        }
    }
    if (playing && !card.Active) {
        // The device went away at the last step, which never played: the panel, the station
        // and the card go back to the one that did.
        card.KeepPlayedAsLast();
        SetStation(Band, false, card.Frequency());
    }

    // Puts the controls back in the reverse of the lock above. The tree is enabled last, after
    // Scanning is cleared.
    btScanPrev->show();
    btScanNext->show();
    btStopScan->hide();
    ScanningLabel->hide();
    frequencyHandler_ = true;
    UpdateStepButtons(card.Frequency());
    Scanning = false;
    RadioTree->setEnabled(true);
}

} // namespace veltora
