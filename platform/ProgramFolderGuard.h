#pragma once

#include "platform/ProgramFolderAccess.h"

#include <QByteArray>
#include <QString>

namespace veltora {

// Qt reads qt.conf from the program's folder and loads plugins from its subfolders (platforms/,
// imageformats/, styles/ ...), so whoever may change the folder decides what code runs in the
// program. Made before the application object, the guard looks at the folder: where a user
// other than root, the program file's owner and this user may change it, Qt reads the qt.conf
// built into the program instead (which keeps Qt's own paths) and the folder is no plugin path;
// elsewhere Qt reads the folder as it always does.
class ProgramFolderGuard {
public:
    explicit ProgramFolderGuard(const QString& program = RunningProgram(),
                                const GroupUsers& groupUsers = SystemGroupUsers());
    ProgramFolderGuard(const ProgramFolderGuard&) = delete;
    ProgramFolderGuard& operator=(const ProgramFolderGuard&) = delete;

    // Right after the application object is made.
    void ApplicationCreated();

    // Why others may change the folder; empty: they may not, and Qt reads it as usual.
    const QString& Reason() const { return reason_; }
    const QString& Folder() const { return folder_; }

private:
    QString folder_;
    QString reason_;
    QByteArray pluginPath_; // QT_PLUGIN_PATH as it was
    bool pluginPathSet_ = false;
};

} // namespace veltora
