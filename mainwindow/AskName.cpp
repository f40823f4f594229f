/*
 * Builds the preset-name prompt: a label, a line edit held to whole characters, and Cancel and OK
 * wired to reject and accept. SetName loads a name cut to kPresetNameMax and selects it. Name
 * reads back whatever the edit holds once the dialog has closed.
 */
#include "mainwindow/AskName.h"

#include "controls/DialogButtons.h"
#include "controls/WholeCharacterEdit.h"
#include "mainwindow/MainWindow.h"
#include "tunerdata/TunerTypes.h"
#include "tunerdata/WholeCharacters.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltora {

tdAskName::tdAskName(tdMain& owner)
    : QDialog(&owner) {
    setObjectName(QStringLiteral("dAskName"));
    setWindowTitle(QStringLiteral("Asking for station name"));
    Label = new QLabel(QStringLiteral("Station name"), this);
    Label->setObjectName(QStringLiteral("Label"));
    sName = new QLineEdit(this);
    sName->setObjectName(QStringLiteral("sName"));
    // With the edit as buddy, the label's mnemonic, if it has one, moves the focus to the edit.
    Label->setBuddy(sName);
    // Wide enough for 40 characters of an average name.
    sName->setMinimumWidth(sName->fontMetrics().averageCharWidth() * (kPresetNameMax + 4));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    UseDefaultButton(*this, btOK);
    // The limit is applied after the edit exists; SetName cuts to the same kPresetNameMax, so a
    // set name and a typed one end at the same length.
    LimitToWholeCharacters(sName, kPresetNameMax);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btCancel);
    buttons->addWidget(btOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(sName);
    layout->addLayout(buttons);
    // Fixed at the layout's hint after everything is added, so the prompt cannot be resized.
    setFixedSize(sizeHint());
}

void tdAskName::SetName(const QString& name) {
    sName->setText(LeftWholeCharacters(name, kPresetNameMax));
    // With the whole text selected, the first keystroke replaces the old name.
    sName->selectAll();
}

QString tdAskName::Name() const {
    return sName->text();
}

} // namespace veltora
