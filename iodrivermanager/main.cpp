// IoDriverManager: gives the tuner in the same folder its port access (CAP_SYS_RAWIO).
#include "iodrivermanager/DriverManager.h"
#include "platform/PortIo.h"
#include "platform/ProgramFolder.h"
#include "platform/Sleeper.h"

#include <QApplication>

int main(int argc, char** argv) {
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
