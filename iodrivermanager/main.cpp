// IoDriverManager: gives the tuner in the same folder its port access (CAP_SYS_RAWIO).
#include "iodrivermanager/DriverManager.h"
#include "iodrivermanager/DriverManagerFolder.h"
#include "platform/PortIo.h"
#include "platform/ProgramFolderGuard.h"
#include "platform/RootEnvironment.h"
#include "platform/Sleeper.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace veltora;
    // Run as root, nothing of the caller's environment may load code (a converter that a
    // translated system message uses, a Qt module): an environment of its own comes first. The
    // program may start again here, the same file, so that what follows (the tuner opened and
    // checked, the folder read from /proc/self/exe) happens in the process that goes on.
    if (::geteuid() == 0) {
        UseRootsOwnEnvironment("IoDriverManager", argv);
    }
    // Before any Qt object: the application object already reads the folder. The tuner is
    // opened once, here, and what is checked is what the capability goes to.
    const QString program = RunningProgram();
    RawIoCapabilityService service(QFileInfo(program).dir().filePath(QStringLiteral("veltora")));
    const QString refusal = FolderRefusal(program, service.Executable(), service.Descriptor());
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
        return 1;
    }
    // Run as root: Qt's own plugins and paths alone, whoever owns the folder.
    ProgramFolderGuard folderGuard(program, SystemGroupUsers(),
                                   ProgramFolderGuard::Plugins::QtsOwnOnly);
    QApplication app(argc, argv);
    folderGuard.ApplicationCreated();
    app.setApplicationName("IoDriverManager");
    const DriverManagerPlatform platform{service, SystemPorts(), SystemSleep()};
    std::unique_ptr<tdDriverManager> form = tdDriverManager::Create(platform);
    if (!form) {
        return 0;
    }
    form->show();
    return app.exec();
}
