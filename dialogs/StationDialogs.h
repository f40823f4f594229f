#pragma once

// Pieces that the presets editor and the scanner share: the fine-tuning step controls, the
// choice of a list row and their group boxes.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

class QAbstractItemView;
class QGroupBox;
class QEvent;
class QLabel;
class QSlider;
class QToolButton;
class QWidget;

namespace veltora {

class TSpinButton;

// A group box at its design place in the dialogs' font.
QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, QRect geometry);

// The fine-tuning controls: "Fine" with one step down and up, then the step in kHz with its
// spin button and slider, laid out from their top-left corner.
struct tFineControls {
    QLabel* LFine = nullptr;
    QToolButton* btTunePrev = nullptr;
    QToolButton* btTuneNext = nullptr;
    QLabel* LStep = nullptr;
    QLabel* Step = nullptr;
    TSpinButton* btSpinStep = nullptr;
    QSlider* StepSlider = nullptr;
};
tFineControls MakeFineControls(QWidget* parent, const char* fineName, QPoint at, int sliderWidth);

// The same, kept in the dialog's members of the same names; its "Fine" label is `fine`.
template <class Dialog>
void MakeFineControls(Dialog& dialog, QLabel* Dialog::*fine, QWidget* parent, const char* fineName,
                      QPoint at, int sliderWidth) {
    const tFineControls c = MakeFineControls(parent, fineName, at, sliderWidth);
    dialog.*fine = c.LFine;
    dialog.btTunePrev = c.btTunePrev;
    dialog.btTuneNext = c.btTuneNext;
    dialog.LStep = c.LStep;
    dialog.Step = c.Step;
    dialog.btSpinStep = c.btSpinStep;
    dialog.StepSlider = c.StepSlider;
}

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
    QWidget* viewport_;
    std::function<void()> chosen_;
    bool quiet_ = false;
    int pressRow_ = -1; // the chosen row when the mouse went down
};

} // namespace veltora
