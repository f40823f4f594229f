#pragma once

#include "radiocard/CardModels.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace veltora {

class TFloatEdit;
class TRadioCard;

// Lets the user choose a band and a frequency on the card's tuning grid, by typing it or by
// sliding; it only reads the card and never tunes it.
class tdJumpTo : public QDialog {
    Q_OBJECT

public:
    tdJumpTo(const TRadioCard& card, QWidget* parent);

    // The result, valid after OK: the frequency (MHz, snapped on OK) and its band.
    double Frequency = 0;
    // The value shown on each band, so that a switch to the other band and back keeps it.
    double FMValue = 0;
    double AMValue = 0;
    tBand Band = bFM;

    void btFMClick();
    void btAMClick();
    void FreqChange();
    void sFreqChange(int kHz);
    void btOkClick();
    void btHelpClick();

    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    TFloatEdit* Freq = nullptr;
    QLabel* LFreq = nullptr;
    QToolButton* btFM = nullptr;
    QToolButton* btAM = nullptr;
    QButtonGroup* BandButtons = nullptr;
    QSlider* sFreq = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btOk = nullptr;

private:
    struct Limits {
        double lo, hi, step;
    };
    Limits LimitsOf(tBand band) const;
    double& ValueOf(tBand band);
    double Snap(double f) const;
    void FormCreate();
    void SetUpBand(tBand band);

    const TRadioCard& card_;
};

} // namespace veltora
