#pragma once

#include "platform/ProgramFolderAccess.h"

#include <QByteArray>
#include <QString>

namespace veltora {

// Qt reads qt.conf from the program's folder and loads plugins from its subfolders (platforms/,
// imageformats/, styles/ ...), so whoever may change the folder decides what code runs in the
// program. Made before the application object, the guard looks at the folder and every folder
// above it: where a user other than root, the program file's owner and this user may change one
// (ChangeableByOthers), Qt reads the qt.conf built into the program instead (which keeps Qt's own
// paths) and the folder is no plugin path; elsewhere Qt reads the folder as it always does.
class ProgramFolderGuard {
public:
    // Whose folders and variables Qt may take plugins from.
    enum class Plugins {
        FromASafeFolder, // the program's folder where nobody else may change it, QT_PLUGIN_PATH
        QtsOwnOnly,      // Qt's installed plugin folder alone: for a program that runs as root
    };

    explicit ProgramFolderGuard(const QString& program = RunningProgram(),
                                const GroupUsers& groupUsers = SystemGroupUsers(),
                                Plugins plugins = Plugins::FromASafeFolder);
    ProgramFolderGuard(const ProgramFolderGuard&) = delete;
    ProgramFolderGuard& operator=(const ProgramFolderGuard&) = delete;

    // Right after the application object is made.
    void ApplicationCreated();

    // Why others may change the folder, and the place where they may (the folder or one above
    // it); empty: they may not, and Qt reads it as usual.
    const QString& Reason() const { return reason_; }
    const QString& Place() const { return place_; }
    const QString& Folder() const { return folder_; }

private:
    QString name_;
    QString folder_;
    QString place_;
    QString reason_;
    bool qtsOwnOnly_ = false;
    QByteArray pluginPath_; // QT_PLUGIN_PATH as it was
    bool pluginPathSet_ = false;
};

} // namespace veltora
