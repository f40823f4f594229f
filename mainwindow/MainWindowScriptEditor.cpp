// The script editor's opener.
#include "dialogs/Progr.h"
#include "mainwindow/MainWindow.h"

#include <QDateTime>
#include <QToolButton>

namespace veltora {

bool tdMain::OpenScriptEditor() {
    return RunDialog(DialogKind::Plain, [this] {
        // The window's own clock and tone, which tests set for the whole window.
        tdProgr dProgr(
            DialogHost(), Script, Favorites,
            {.ScriptFileName = ScriptFileName,
             .CheckIfTunedST = CheckIfTunedST,
             .ProgramFolder = env_.folder,
             .Now = [this] { return Now().time(); },
             .Tone = [this](int frequency, int duration) { RunTone(frequency, duration); }},
            this);
        const bool ok = ExecDialog(dProgr) == QDialog::Accepted;
        // Every close leaves the editor's file as the window's script file.
        ScriptFileName = dProgr.FileName;
        if (!ok) {
            return false;
        }
        Script = std::move(dProgr.HandedScript);
        btProg->setToolTip(QStringLiteral("Programming mode on/off (internal)"));
        ScriptOn = true;
        return true;
    });
}

} // namespace veltora
