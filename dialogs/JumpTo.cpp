/*
 * A dialog for choosing a band and a frequency within the card's limits, by typing MHz into a
 * float edit or by moving a slider in kHz. The constructor builds the widgets and connects them.
 * FormCreate then seeds one value per band from the card, and SetUpBand sets the edit and the
 * slider to the chosen band's limits. FreqChange and sSFreqChange mirror each other under signal
 * blockers, storing into FMValue or AMValue through ValueOf, so switching band and back keeps each
 * band's value. OK snaps the edit's value onto the grid into Frequency; the card is only read.
 */
#include "dialogs/JumpTo.h"

#include "controls/DialogButtons.h"
#include "controls/DialogLook.h"
#include "controls/FloatEdit.h"
#include "controls/Help.h"
#include "radiocard/RadioCard.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace veltora {

namespace {

// MHz to kHz, rounded half to even, because the slider works in kHz: 87.5 becomes 87500.
int KHz(double mhz) {
    return static_cast<int>(RoundHalfEven(mhz * 1000));
}

} // namespace

tdJumpTo::tdJumpTo(const TRadioCard& card, QWidget* parent)
    : QDialog(parent)
    , card_(card) {
    SetUpDialog(*this, "dJumpTo", QStringLiteral("Jump to"));

    Image1 = AddPicture(*this, 48);
    Image1->setGeometry(8, 10, 48, 48);

    GroupBox1 = new QGroupBox(QStringLiteral("Set frequency"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(64, 4, 247, 122);

    Label1 = new QLabel(QStringLiteral("Frequency"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(10, 28, 66, 24);
    Freq = new TFloatEdit(GroupBox1);
    Freq->setObjectName(QStringLiteral("Freq"));
    Freq->setGeometry(78, 26, 76, 28);
    Freq->SetDigits(3);
    Freq->SetAlignment(taRightJustify);
    Freq->SetErrorMessage(TFloatEdit::kNoText);
    QFont bold = Freq->font();
    bold.setBold(true);
    Freq->setFont(bold);
    QPalette colours = Freq->palette();
    colours.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
    colours.setColor(QPalette::Base, QColor(0xE0, 0xFF, 0xFF));
    Freq->setPalette(colours);
    LFreq = new QLabel(GroupBox1);
    LFreq->setObjectName(QStringLiteral("LFreq"));
    LFreq->setGeometry(158, 28, 34, 24);

    btFM = new QToolButton(GroupBox1);
    btFM->setObjectName(QStringLiteral("btFM"));
    btFM->setText(QStringLiteral("fm"));
    btFM->setGeometry(192, 26, 22, 28);
    btAM = new QToolButton(GroupBox1);
    btAM->setObjectName(QStringLiteral("btAM"));
    btAM->setText(QStringLiteral("am"));
    btAM->setGeometry(216, 26, 22, 28);
    BandButtons = new QButtonGroup(this);
    BandButtons->setExclusive(true);
    // The exclusive group keeps one band checked at a time. The click handlers act only on the
    // button that ends up checked.
    for (QToolButton* b : {btFM, btAM}) {
        b->setCheckable(true);
        BandButtons->addButton(b);
    }

    sFreq = new QSlider(Qt::Horizontal, GroupBox1);
    sFreq->setObjectName(QStringLiteral("sFreq"));
    sFreq->setGeometry(10, 70, 228, 34);

    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    int left = 64;
    for (QPushButton* b : {btHelp, btCancel, btOk}) {
        b->setGeometry(left, 136, 78, 27);
        left += 84;
    }
    UseDefaultButton(*this, btOk);

    connect(btFM, &QToolButton::clicked, this, &tdJumpTo::btFMClick);
    connect(btAM, &QToolButton::clicked, this, &tdJumpTo::btAMClick);
    connect(btOk, &QPushButton::clicked, this, &tdJumpTo::btOkClick);
    // Cancel closes the dialog without setting Frequency.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, &tdJumpTo::btHelpClick);
    connect(Freq, &QLineEdit::textChanged, this, &tdJumpTo::FreqChange);
    connect(sFreq, &QSlider::valueChanged, this, &tdJumpTo::sFreqChange);

    // FormCreate must run before Frequency and Band are read back, since it sets the band's
    // values. Frequency starts at the card's BandMin until OK overwrites it.
    FormCreate();
    Frequency = card_.BandMin();
    Band = card_.Band();
    FixDialogSize(*this, {319, 171});
}

tdJumpTo::Limits tdJumpTo::LimitsOf(tBand band) const {
    if (band == bFM) {
        // FM limits come from the card. AM limits come from AMMin and AMMax, with the card's AM
        // step.
        return {card_.FMMin(), card_.FMMax(), card_.Cap.FMStep};
    }
    return {AMMin(), AMMax(), card_.Cap.AMStep};
}

double& tdJumpTo::ValueOf(tBand band) {
    // A reference is returned so that callers can store into the current band's slot.
    return band == bFM ? FMValue : AMValue;
}

double tdJumpTo::Snap(double f) const {
    const Limits l = LimitsOf(Band);
    return SnapFrequency(f, l.step, l.lo, l.hi);
}

void tdJumpTo::FormCreate() {
    Band = card_.Band();
    btFM->setEnabled(card_.Cap.HasFM);
    btAM->setEnabled(card_.Cap.HasAM);
    btFM->setChecked(Band == bFM);
    btAM->setChecked(Band == bAM);
    // Both bands start at their lower ends, and then the current band takes the card's present
    // frequency. The first switch to the other band therefore shows its minimum.
    FMValue = card_.FMMin();
    AMValue = AMMin();
    ValueOf(Band) = card_.Frequency();
    SetUpBand(Band);
}

void tdJumpTo::SetUpBand(tBand band) {
    const Limits l = LimitsOf(band);
    // The edit holds MHz on both bands, and its unit says so.
    LFreq->setText(QStringLiteral("MHz"));
    const QSignalBlocker freqDetached(Freq);
    const QSignalBlocker sliderDetached(sFreq);
    // The length first: the edit cuts any text it holds to it.
    Freq->setMaxLength(band == bFM ? 7 : 5);
    // Min 0 first, so that the limits never cross on the way.
    Freq->SetMin(0);
    Freq->SetMax(l.hi);
    Freq->SetMin(l.lo);
    Freq->SetValue(ValueOf(band));
    // The slider follows the same order in kHz. A step of 0.1 MHz, for example, becomes a single
    // step of 100.
    sFreq->setMinimum(0);
    sFreq->setMaximum(KHz(l.hi));
    sFreq->setMinimum(KHz(l.lo));
    sFreq->setSingleStep(KHz(l.step));
    sFreq->setValue(KHz(ValueOf(band)));
}

void tdJumpTo::btFMClick() {
    // The handler acts only when the button ends up checked, and then lays the dialog out for FM.
    if (btFM->isChecked()) {
        Band = bFM;
        SetUpBand(Band);
    }
}

void tdJumpTo::btAMClick() {
    if (btAM->isChecked()) {
        Band = bAM;
        SetUpBand(Band);
    }
}

void tdJumpTo::FreqChange() {
    // The typed text stays as typed; the slider shows where it lands on the grid.
    ValueOf(Band) = Snap(static_cast<double>(Freq->Value()));
    const QSignalBlocker freqDetached(Freq);
    const QSignalBlocker sliderDetached(sFreq);
    sFreq->setValue(KHz(ValueOf(Band)));
}

void tdJumpTo::sFreqChange(int kHz) {
    {
        const QSignalBlocker freqDetached(Freq);
        const QSignalBlocker sliderDetached(sFreq);
        // The slider's kHz is turned into MHz and snapped before it goes into the edit. The
        // blockers keep FreqChange from running again.
        Freq->SetValue(Snap(kHz * 0.001));
    }
    // The value is read back from the edit, so the slot holds what the edit actually keeps at its
    // 3 digits.
    ValueOf(Band) = static_cast<double>(Freq->Value());
}

void tdJumpTo::btOkClick() {
    // The value is snapped again on OK, because typed text can lie off the grid. Band keeps the
    // last band chosen.
    Frequency = Snap(static_cast<double>(Freq->Value()));
    accept();
}

void tdJumpTo::btHelpClick() {
    ShowHelpTopic(this, HelpTopic::TuningRadioFrequency);
}

} // namespace veltora
