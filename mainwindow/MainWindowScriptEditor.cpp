// The script editor's opener.
#include "dialogs/Progr.h"
#include "mainwindow/MainWindow.h"

#include <QToolButton>

namespace veltora {

bool tdMain::OpenScriptEditor() {
    return RunDialog(DialogKind::Plain, [this] {
        tdProgr dProgr(*this, env_.folder);
        if (ExecDialog(dProgr) != QDialog::Accepted) {
            return false;
        }
        btProg->setToolTip(QStringLiteral("Programming mode on/off (internal)"));
        ScriptOn = true;
        return true;
    });
}

} // namespace veltora
