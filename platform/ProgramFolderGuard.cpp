#include "platform/ProgramFolderGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

// The built-in qt.conf registers itself when the program starts; this keeps it or takes it away.
// (The resource macros declare the resource's functions where they stand: outside any namespace.)
static void UseBuiltInQtConf(bool use) {
    const bool registered = QFile::exists(QStringLiteral(":/qt/etc/qt.conf"));
    if (use && !registered) {
        Q_INIT_RESOURCE(ProgramFolderQtConf);
    } else if (!use && registered) {
        Q_CLEANUP_RESOURCE(ProgramFolderQtConf);
    }
}

namespace veltora {

ProgramFolderGuard::ProgramFolderGuard(const QString& program, const GroupUsers& groupUsers)
    : folder_(QFileInfo(program).canonicalPath()) {
    std::set<uid_t> trusted{::geteuid()};
    if (const std::optional<uid_t> owner = FileOwner(program)) {
        trusted.insert(*owner);
    }
    reason_ = folder_.isEmpty() ? QStringLiteral("cannot be found")
                                : WritableByOthers(folder_, trusted, groupUsers);
    if (reason_.isEmpty()) {
        // The folder is the user's: its qt.conf counts, as it always did.
        UseBuiltInQtConf(false);
        return;
    }
    // The built-in qt.conf is found first and read now, before the application object, so Qt's
    // paths stay its own for the whole run. The folder joins the plugin paths when the
    // application object is made and cannot be taken out before: only a path that was there
    // before is taken out then. So it is put in first (QT_PLUGIN_PATH) and taken out again.
    UseBuiltInQtConf(true);
    pluginPathSet_ = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    pluginPath_ = qgetenv("QT_PLUGIN_PATH");
    QByteArray paths = QFile::encodeName(folder_);
    if (!pluginPath_.isEmpty()) {
        paths += ':' + pluginPath_;
    }
    qputenv("QT_PLUGIN_PATH", paths);
    QCoreApplication::libraryPaths();
    QCoreApplication::removeLibraryPath(folder_);
}

void ProgramFolderGuard::ApplicationCreated() {
    if (reason_.isEmpty()) {
        return;
    }
    // The programs the tuner starts get the variable as it was.
    if (pluginPathSet_) {
        qputenv("QT_PLUGIN_PATH", pluginPath_);
    } else {
        qunsetenv("QT_PLUGIN_PATH");
    }
    if (QCoreApplication::libraryPaths().contains(folder_)) {
        // Qt has changed how it builds the list: the plugins loaded so far came from the folder
        // as well, later ones at least do not.
        std::fprintf(stderr, "Veltora: Qt searched %s for plugins.\n", qPrintable(folder_));
        QCoreApplication::removeLibraryPath(folder_);
    }
}

} // namespace veltora
