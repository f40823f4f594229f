// The tuner program: start-up checks, then the main window and its event loop.
#include "mainwindow/Application.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/PortGrantStart.h"
#include "mainwindow/Startup.h"
#include "platform/PortIo.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramFolderGuard.h"
#include "platform/SessionEnd.h"
#include "radiocard/Mixer.h"
#include "tunerdata/Configuration.h"
#include "tunerdata/TunerTypes.h"

#include <QDialog>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

int RunTuner(int argc, char** argv) {
    using namespace veltora;
    // Before the application object, which reads qt.conf and plugins from the program's folder.
    ProgramFolderGuard folderGuard;
    if (!folderGuard.Reason().isEmpty()) {
        const QString from = folderGuard.Place() == folderGuard.Folder()
                                 ? QStringLiteral("there")
                                 : folderGuard.Folder() + QStringLiteral(", which is in it");
        std::fprintf(stderr, "Veltora: %s %s, so no qt.conf and no Qt plugin is taken from %s.\n",
                     qPrintable(folderGuard.Place()), qPrintable(folderGuard.Reason()),
                     qPrintable(from));
    }
    VeltoraApplication app(argc, argv);
    folderGuard.ApplicationCreated();
    // An error while a mixer change is handled only sounds the beep, as any unhandled one.
    TMixer::SetExceptionHandler([](std::exception_ptr) { QApplication::beep(); });

    // SIGTERM, SIGHUP, the session manager and the display's end reach the window thread as a
    // session end. Until the main window exists and takes them over, one ends the program at once
    // without saving, as a cancelled first start does; the tip of the day, when it is open,
    // switches the radio off first.
    SessionEnd::Instance().Install();
    const QMetaObject::Connection beforeTheWindow =
        QObject::connect(&SessionEnd::Instance(), &SessionEnd::sessionEnding, &app,
                         [] { QTimer::singleShot(0, [] { SessionEnd::Halt(0); }); });

    StartupHooks hooks;
    hooks.ensureSingleInstance = EnsureSingleInstance;
    hooks.isWindowsNT = IsWindowsNT;
    hooks.isWindows95 = IsWindows95;
    hooks.openGiveIO = PortAccessGranted; // the answer taken before the application existed
    hooks.configuredCardNeedsPortIO = [] { return ConfiguredCardNeedsPortIO(ProgramFolder()); };
    hooks.configureSwitchGiven = [&app] { return ConfigureSwitchGiven(app.arguments().mid(1)); };
    hooks.showNotice = [](QDialog& notice) { notice.exec(); };
    hooks.createMainWindow = [&app, &beforeTheWindow]() -> std::unique_ptr<QWidget> {
        MainWindowEnv env;
        env.arguments = app.arguments().mid(1);
        // The window shows itself, or stays in the tray when it is to start minimised.
        auto window = std::make_unique<tdMain>(env);
        QObject::disconnect(beforeTheWindow);
        return window;
    };
    hooks.runEventLoop = [&app] { return app.exec(); };

    int code = 0;
    try {
        RunStartup(hooks);
    } catch (...) {
        // An error nothing else handles only sounds the beep; the start has failed all the same.
        QApplication::beep();
        code = 1;
    }
    // Ends at once: nothing more is saved on any path.
    app.quit();
    ::_exit(code);
}

} // namespace

int main(int argc, char** argv) {
    // The ports first, while the capability is held, then none: Qt loads plugins from the
    // user's environment.
    return veltora::RunWithPortGrant(argc, argv, veltora::KernelPortGrantCalls(), RunTuner);
}
