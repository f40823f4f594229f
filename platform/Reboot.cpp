#include "platform/Reboot.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>

namespace veltora {

int InitSystemRestart::Restart() {
    // Only the system's own folders: this runs as root, so PATH is not trusted.
    const QStringList folders{"/usr/bin", "/bin", "/usr/sbin", "/sbin"};
    struct Command {
        const char* program;
        QStringList arguments;
    };
    const Command commands[] = {{"systemctl", {"reboot"}}, {"shutdown", {"-r", "now"}}};
    int error = ENOENT;
    for (const Command& command : commands) {
        const QString path = QStandardPaths::findExecutable(command.program, folders);
        if (path.isEmpty()) {
            continue;
        }
        if (QProcess::execute(path, command.arguments) == 0) {
            return 0;
        }
        error = EIO;
    }
    return error;
}

} // namespace veltora
