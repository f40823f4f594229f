/*
 * Builds the exit question: a picture, a bold question and three buttons, each ending the dialog
 * through done with its own result code. FormCreate disables Yes when the card must be muted on
 * exit. The caller reads the code that exec answers.
 */
#include "mainwindow/Exit.h"

#include "controls/DialogButtons.h"
#include "controls/DialogLook.h"
#include "mainwindow/MainWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltora {

tdExit::tdExit(tdMain& owner)
    : QDialog(&owner) {
    SetUpDialog(*this, "dExit", QStringLiteral("Power-off message"));

    Image1 = AddPicture(*this, 48);
    Question = new QLabel(QStringLiteral("Do you want the music to be in background ?"), this);
    Question->setObjectName(QStringLiteral("Question"));
    QFont bold = Question->font();
    bold.setBold(true);
    Question->setFont(bold);

    // Each button is named and its click is tied to done with its captured code, so exec answers
    // 6, 7 or 3 rather than plain accept or reject.
    const auto button = [this](const char* name, const QString& caption, int result) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        return b;
    };
    btYes = button("btYes", QStringLiteral("&Yes"), kYes);
    btNo = button("btNo", QStringLiteral("&No"), kNo);
    btNoExit = button("btNoExit", QStringLiteral("Not &exit"), kNotExit);
    UseDefaultButton(*this, nullptr); // the question has none: Enter answers with the focused one

    auto* top = new QHBoxLayout;
    top->addWidget(Image1);
    top->addSpacing(10);
    top->addWidget(Question, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btYes, btNo, btNoExit}) {
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addSpacing(8);
    all->addLayout(buttons);

    // FormCreate needs btYes to exist, and the size is fixed only after the layout is complete.
    FormCreate(owner);
    FixDialogSize(*this);
}

void tdExit::FormCreate(tdMain& owner) {
    // A radio that cannot play without the program is switched off at the end in any case.
    btYes->setEnabled(!owner.RadioCard->Cap.ForceMuteOnExit);
}

void tdExit::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape is swallowed. Escape with a modifier and every other key take QDialog's
    // usual handling; there, a bare Escape would reject with 0.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace veltora
