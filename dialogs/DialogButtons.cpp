/*
 * Builds the Help, Cancel and OK row and centres dialogs. Only Cancel is connected, to reject.
 * autoDefault is off on all three, so focus never makes another button the default instead of OK.
 */
#include "dialogs/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <utility>

namespace veltora {

tHelpCancelOk MakeHelpCancelOk(QDialog* dialog) {
    tHelpCancelOk row;
    row.Box = new QDialogButtonBox(Qt::Horizontal, dialog);
    row.Help = row.Box->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    row.Cancel = row.Box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    row.Ok = row.Box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    for (auto [button, name] :
         {std::pair{row.Help, "btHelp"}, {row.Cancel, "btCancel"}, {row.Ok, "btOk"}}) {
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
    }
    row.Ok->setDefault(true);
    QObject::connect(row.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

void CentreOnScreen(QDialog* dialog) {
    if (const QScreen* screen = dialog->screen()) {
        // The dialog's local centre is subtracted so that its centre lands on the centre of the
        // available area: a 200x100 dialog on a 1920x1040 area at the origin moves to (860, 470).
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    }
}

} // namespace veltora
