/*
 * Shows a fixed-size dialog for choosing a level from kWeakest to kStrongest on a ticked slider
 * between Weak and Strong labels, with Help, Cancel and OK stacked at the right. The caller
 * presets the level with SetStrength, which clamps it and moves the slider without running
 * SStrenghtChange. After that, every slider move goes through SStrenghtChange into Strength, and
 * it does so even when the user then cancels, so only the dialog's result tells whether the value
 * was confirmed.
 */
#include "dialogs/SigStr.h"

#include "controls/DialogButtons.h"
#include "controls/DialogLook.h"
#include "controls/Help.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace veltora {

tdSigStr::tdSigStr(QWidget* parent)
    : QDialog(parent) {
    SetUpDialog(*this, "dSigStr", QStringLiteral("Signal strenght"));

    GroupBox1 = new QGroupBox(QStringLiteral("Set the signal strenght"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(6, 4, 170, 83);
    SStrenght = new QSlider(Qt::Horizontal, GroupBox1);
    SStrenght->setObjectName(QStringLiteral("SStrenght"));
    // With single and page steps of 1, each arrow key or click on the track moves exactly one
    // level.
    SStrenght->setRange(kWeakest, kStrongest);
    SStrenght->setSingleStep(1);
    SStrenght->setPageStep(1);
    SStrenght->setTickInterval(1);
    SStrenght->setTickPosition(QSlider::TicksBelow);
    SStrenght->setGeometry(10, 24, 150, 28);
    LWeak = new QLabel(QStringLiteral("Weak"), GroupBox1);
    LWeak->setObjectName(QStringLiteral("LWeak"));
    LWeak->setGeometry(8, 54, 60, 18);
    LStrong = new QLabel(QStringLiteral("Strong"), GroupBox1);
    LStrong->setObjectName(QStringLiteral("LStrong"));
    LStrong->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LStrong->setGeometry(102, 54, 60, 18);

    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // The three buttons share the column at x 184 and stand 28 px apart: Help at y 8, Cancel at
    // 36, OK at 64.
    int top = 8;
    for (QPushButton* b : {btHelp, btCancel, btOk}) {
        b->setGeometry(184, top, 74, 25);
        top += 28;
    }
    UseDefaultButton(*this, btOk);

    connect(SStrenght, &QSlider::valueChanged, this, &tdSigStr::SStrenghtChange);
    connect(btHelp, &QPushButton::clicked, this, &tdSigStr::btHelpClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);

    FixDialogSize(*this, {264, 93});
    SetStrength(0);
}

void tdSigStr::SetStrength(int value) {
    // For example 5 becomes 3 and -2 becomes 0, so Strength always lies inside the slider's range.
    Strength = qBound(kWeakest, value, kStrongest);
    const QSignalBlocker detached(SStrenght);
    SStrenght->setValue(Strength);
}

void tdSigStr::SStrenghtChange(int value) {
    Strength = value;
}

void tdSigStr::btHelpClick() {
    ShowHelpTopic(this, HelpTopic::SetSignalStrenght);
}

} // namespace veltora
