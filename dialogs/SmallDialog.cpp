/*
 * Builds the frame shared by small fixed dialogs. The picture goes in a label sized to it, and the
 * Help, Cancel and OK buttons go in a button box under the object names the hand-laid dialogs use,
 * with OK as the default and Cancel wired to reject. The picture sits top-aligned at the left, and
 * the caller's group and the buttons are stacked to its right.
 */
#include "dialogs/SmallDialog.h"

#include "controls/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

namespace veltora {

tSmallDialog LayOutSmallDialog(QDialog* dialog, const QPixmap& picture, QWidget* group) {
    tSmallDialog frame;
    frame.Picture = new QLabel(dialog);
    frame.Picture->setObjectName(QStringLiteral("Picture"));
    frame.Picture->setPixmap(picture);
    frame.Picture->setFixedSize(picture.size());

    auto* box = new QDialogButtonBox(Qt::Horizontal, dialog);
    frame.Help = box->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    frame.Cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    frame.Ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    for (auto [button, name] :
         {std::pair{frame.Help, "btHelp"}, {frame.Cancel, "btCancel"}, {frame.Ok, "btOk"}}) {
        button->setObjectName(QString::fromLatin1(name));
    }
    UseDefaultButton(*dialog, frame.Ok);
    QObject::connect(frame.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(group);
    right->addWidget(box);
    auto* main = new QHBoxLayout(dialog);
    main->addWidget(frame.Picture, 0, Qt::AlignTop);
    main->addLayout(right);
    // SetFixedSize makes the dialog take the layout's size hint and keeps the user from resizing
    // it.
    main->setSizeConstraint(QLayout::SetFixedSize);
    return frame;
}

} // namespace veltora
