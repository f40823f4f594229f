// The script editor's opener.
#include "dialogs/Progr.h"
#include "mainwindow/MainWindow.h"

#include <QDateTime>
#include <QToolButton>

namespace veltora {

bool tdMain::OpenScriptEditor() {
    return RunDialog(DialogKind::Plain, [this] {
        tdProgr dProgr(*this, env_.folder);
        // The window's own clock and tone, which tests set for the whole window.
        dProgr.Now = [this] { return Now().time(); };
        dProgr.Tone = [this](int frequency, int duration) { RunTone(frequency, duration); };
        if (ExecDialog(dProgr) != QDialog::Accepted) {
            return false;
        }
        btProg->setToolTip(QStringLiteral("Programming mode on/off (internal)"));
        ScriptOn = true;
        return true;
    });
}

} // namespace veltora
