// IoDriverManager: gives the tuner in the same folder its port access (CAP_SYS_RAWIO).
#include "iodrivermanager/DriverManager.h"
#include "iodrivermanager/DriverManagerFolder.h"
#include "platform/PortIo.h"
#include "platform/ProgramFolder.h"
#include "platform/Sleeper.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    // Before any Qt object: the application object already reads the folder.
    const QString program = veltora::RunningProgram();
    const QString refusal = veltora::FolderRefusal(
        program, QFileInfo(program).dir().filePath(QStringLiteral("veltora")));
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
        return 1;
    }
    QApplication app(argc, argv);
    app.setApplicationName("IoDriverManager");
    veltora::RawIoCapabilityService service(veltora::ProgramFile("veltora"));
    const veltora::DriverManagerPlatform platform{service, veltora::SystemPorts(),
                                                  veltora::SystemSleep()};
    std::unique_ptr<veltora::tdDriverManager> form = veltora::tdDriverManager::Create(platform);
    if (!form) {
        return 0;
    }
    form->show();
    return app.exec();
}
