/*
 * Builds the controls shared by the station dialogs and the logic behind two of them. MakeGroup
 * and MakeFineControls place widgets at fixed coordinates. tFineStep then binds the step slider,
 * spin button and kHz label to a step value that the dialog owns, keeping all three in agreement
 * whenever the blocked callback returns false. tRowChoice watches a list view's selection, its
 * current row and mouse presses, and calls one callback when the user picks a row;
 * SetCurrentRowQuietly moves the row without calling it.
 */
#include "dialogs/StationDialogs.h"

#include "controls/FormParts.h"
#include "controls/SpinButton.h"
#include "radiocard/CardModels.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <cmath>

namespace veltora {

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, QRect geometry) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    group->setFont(PixelFont(11));
    return group;
}

// Every control is placed relative to `at`. The Fine label and the two arrows fill 44 px from x,
// the step label starts at x + 50, the spin button at x + 81 and the slider at x + 96. At (10, 20)
// the arrows sit at y 31 and the slider spans x 106 to 106 + sliderWidth.
tFineControls MakeFineControls(QWidget* parent, const char* fineName, QPoint at, int sliderWidth) {
    const int x = at.x();
    const int y = at.y();
    tFineControls c;
    c.LFine =
        MakeLabel(parent, fineName, QStringLiteral("Fine"), {x, y, 44, 11}, 9, Qt::AlignCenter);
    c.btTunePrev = MakeArrowButton(parent, "btTunePrev", Qt::LeftArrow, {x, y + 11, 22, 18},
                                   QStringLiteral("Tune previous"));
    c.btTuneNext = MakeArrowButton(parent, "btTuneNext", Qt::RightArrow, {x + 22, y + 11, 22, 18},
                                   QStringLiteral("Tune next"));
    c.LStep =
        MakeLabel(parent, "LStep", QStringLiteral("kHz"), {x + 50, y, 30, 11}, 9, Qt::AlignCenter);
    c.Step = MakeLabel(parent, "Step", {}, {x + 50, y + 11, 30, 18}, 10, Qt::AlignCenter);
    c.Step->setFrameShape(QFrame::Panel);
    c.Step->setFrameShadow(QFrame::Sunken);
    c.btSpinStep = new TSpinButton(parent);
    c.btSpinStep->setObjectName(QStringLiteral("btSpinStep"));
    c.btSpinStep->setGeometry(x + 81, y + 8, 13, 22);
    c.btSpinStep->setToolTip(QStringLiteral("Adjust step"));
    c.StepSlider = new QSlider(Qt::Horizontal, parent);
    c.StepSlider->setObjectName(QStringLiteral("StepSlider"));
    c.StepSlider->setGeometry(x + 96, y + 9, sliderWidth, 20);
    c.StepSlider->setRange(1, 40);
    c.StepSlider->setToolTip(QStringLiteral("Adjust step"));
    return c;
}

// tuneStep is held by reference, so the dialog's double must live as long as this object; every
// change below writes straight into it.
tFineStep::tFineStep(QSlider* slider, TSpinButton* spin, QLabel* label, double& tuneStep,
                     double unit, std::function<bool()> blocked, QObject* parent)
    : QObject(parent)
    , slider_(slider)
    , label_(label)
    , tuneStep_(tuneStep)
    , unit_(unit)
    , blocked_(std::move(blocked)) {
    connect(slider_, &QSlider::valueChanged, this, &tFineStep::StepSliderChange);
    connect(spin, &TSpinButton::BottomClick, this, &tFineStep::btSpinStepBottomClick);
    connect(spin, &TSpinButton::TopClick, this, &tFineStep::btSpinStepTopClick);
}

void tFineStep::SetUp(int minimum, int maximum) {
    const QSignalBlocker quiet(slider_);
    slider_->setRange(minimum, maximum);
    // With a unit of zero or less the division is skipped, so the slider keeps its value and only
    // the label is refreshed. The quotient may not be an exact integer in floating point; rounding
    // turns a step of 0.05 with a unit of 0.01 into slider value 5.
    if (unit_ > 0) {
        slider_->setValue(static_cast<int>(RoundHalfEven(tuneStep_ / unit_)));
    }
    ShowStep();
}

void tFineStep::StepSliderChange(int value) {
    if (blocked_()) {
        return;
    }
    // The step is rebuilt from the count rather than adjusted, so slider and step cannot drift
    // apart: value 7 with a unit of 0.01 gives 0.07, shown as 70.
    tuneStep_ = unit_ * value;
    ShowStep();
}

void tFineStep::btSpinStepBottomClick() {
    // At the slider's end the step stays as it is, so the spin button cannot move the step past
    // the range the slider allows.
    if (blocked_() || slider_->value() <= slider_->minimum()) {
        return;
    }
    tuneStep_ -= unit_;
    ShowStep();
    // The slider is moved quietly, because StepSliderChange would otherwise recompute the step
    // just set.
    SetSliderQuietly(static_cast<int>(RoundHalfEven(tuneStep_ / unit_)));
}

void tFineStep::btSpinStepTopClick() {
    if (blocked_() || slider_->value() >= slider_->maximum()) {
        return;
    }
    tuneStep_ += unit_;
    ShowStep();
    SetSliderQuietly(static_cast<int>(RoundHalfEven(tuneStep_ / unit_)));
}

void tFineStep::ShowStep() {
    // The step is multiplied by 1000 and rounded to a whole number, so 0.1 shows as 100.
    label_->setText(QString::number(static_cast<long long>(RoundHalfEven(tuneStep_ * 1000))));
}

void tFineStep::SetSliderQuietly(int value) {
    const QSignalBlocker quiet(slider_);
    slider_->setValue(value);
}

tRowChoice::tRowChoice(QAbstractItemView* view, std::function<void()> chosen)
    : QObject(view)
    , view_(view)
    , viewport_(view->viewport())
    , chosen_(std::move(chosen)) {
    viewport_->installEventFilter(this);
    // A key selects the row before making it current, the mouse the other way round: the row
    // counts as chosen once it is both.
    const auto chosenOnce = [this] {
        const QModelIndex current = view_->currentIndex();
        if (!quiet_ && current.isValid() && view_->selectionModel()->isSelected(current)) {
            chosen_();
        }
    };
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, chosenOnce);
    // Only a selection that takes in the current row counts, so a selection change that leaves out
    // the current row does not run chosen().
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, chosenOnce](const QItemSelection& selected) {
                if (selected.contains(view_->currentIndex())) {
                    chosenOnce();
                }
            });
    // This covers a click on the row that is chosen already, which changes neither the current row
    // nor the selection. With row 2 current and selected, a press on row 2 sets pressRow_ to 2 and
    // the click runs chosen(). A press on row 5 also sets pressRow_ to 2; the move to row 5 runs
    // chosen() once through the handlers above, and the click on row 5 does not match, so chosen()
    // does not run twice.
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() == pressRow_) {
            chosen_();
        }
    });
}

void tRowChoice::SetCurrentRowQuietly(int row) {
    const QModelIndex index = view_->model()->index(row, 0);
    // quiet_ is up only while setCurrentIndex runs, which is when the selection handlers fire, so
    // neither of them runs chosen().
    quiet_ = true;
    view_->setCurrentIndex(index);
    quiet_ = false;
    view_->scrollTo(index);
}

bool tRowChoice::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the viewport also reports events while the view is taken down.
    if ((event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick) &&
        watched == viewport_) {
        // A press on the row that is chosen already counts again when it ends in a click.
        const QModelIndex current = view_->currentIndex();
        pressRow_ =
            current.isValid() && view_->selectionModel()->isSelected(current) ? current.row() : -1;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace veltora
