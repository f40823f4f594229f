#pragma once

// Pieces that the presets editor and the scanner share: the fine-tuning step controls, the
// choice of a list row, the six-digit readout and the dialogs' small fonts.
#include <QFont>
#include <QObject>
#include <QString>
#include <functional>

class QAbstractItemView;
class QEvent;
class QLabel;
class QSlider;

namespace veltora {

class TSpinButton;

// The dialogs' font in pixels, as the main window draws its own.
QFont DialogFont(int pixels, bool bold = false);

// The six characters of a readout for f clamped to lo..hi: "000.000" with up to three leading
// zeros blanked (each only after the one before) and the separator taken out. point is set
// when the third character is a digit, so the decimal point belongs after it.
QString ReadoutDigits(double f, double lo, double hi, bool& point);

// The FM fine-tuning step: a slider counting card steps, a spin button moving it by one and a
// label with the step in kHz. The step itself lives in the dialog.
class tFineStep : public QObject {
    Q_OBJECT
public:
    // unit: the card's FM step (MHz); blocked: while true every control does nothing.
    tFineStep(QSlider* slider, TSpinButton* spin, QLabel* label, double& tuneStep, double unit,
              std::function<bool()> blocked, QObject* parent = nullptr);

    // The slider's range from the main window's step slider, its value from the step; the
    // change handler does not run.
    void SetUp(int minimum, int maximum);

    void StepSliderChange(int value);
    void btSpinStepBottomClick();
    void btSpinStepTopClick();

private:
    void ShowStep();
    void SetSliderQuietly(int value);

    QSlider* slider_;
    QLabel* label_;
    double& tuneStep_;
    double unit_;
    std::function<bool()> blocked_;
};

// Runs chosen() when the user makes a row of the view current, by mouse or keys, and when the
// user clicks the row that is current already; rows the program makes current do not count.
class tRowChoice : public QObject {
    Q_OBJECT
public:
    tRowChoice(QAbstractItemView* view, std::function<void()> chosen);

    // Makes the row current and selected and scrolls it into view, without chosen().
    void SetCurrentRowQuietly(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* view_;
    std::function<void()> chosen_;
    bool quiet_ = false;
    int pressRow_ = -1; // the chosen row when the mouse went down
};

} // namespace veltora
