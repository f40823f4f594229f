#include "platform/ProgramFolderGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>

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

namespace {

QString QtsOwnPluginFolder() {
    return QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).canonicalPath();
}

} // namespace

ProgramFolderGuard::ProgramFolderGuard(const QString& program, const GroupUsers& groupUsers,
                                       Plugins plugins)
    : name_(QFileInfo(program).fileName())
    , folder_(QFileInfo(program).canonicalPath())
    , qtsOwnOnly_(plugins == Plugins::QtsOwnOnly) {
    std::set<uid_t> trusted{::geteuid()};
    if (const std::optional<uid_t> owner = FileOwner(program)) {
        trusted.insert(*owner);
    }
    if (folder_.isEmpty()) {
        reason_ = QStringLiteral("cannot be found"); // Place() is the folder: empty
    } else if (const auto others = ChangeableByOthers(folder_, trusted, groupUsers)) {
        place_ = others->path;
        reason_ = others->reason;
    }
    if (reason_.isEmpty() && !qtsOwnOnly_) {
        // The folder is the user's: its qt.conf counts, as it always did.
        UseBuiltInQtConf(false);
        return;
    }
    // The built-in qt.conf is found first and read now, before the application object, so Qt's
    // paths stay its own for the whole run. The folder joins the plugin paths when the
    // application object is made and cannot be taken out before: only a path that was there
    // before is taken out then. So it is put in first (QT_PLUGIN_PATH) and taken out again.
    // Run as root, nothing of the environment counts: the folders it names are left out before
    // Qt reads them (one that comes to exist later would otherwise join then), and the platform
    // plugin is Qt's own.
    UseBuiltInQtConf(true);
    pluginPathSet_ = qEnvironmentVariableIsSet("QT_PLUGIN_PATH");
    pluginPath_ = qgetenv("QT_PLUGIN_PATH");
    QByteArray paths = QFile::encodeName(folder_);
    if (!pluginPath_.isEmpty() && !qtsOwnOnly_) {
        paths += ':' + pluginPath_;
    }
    qputenv("QT_PLUGIN_PATH", paths);
    if (qtsOwnOnly_) {
        qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
    }
    QCoreApplication::libraryPaths();
    QCoreApplication::removeLibraryPath(folder_);
}

void ProgramFolderGuard::ApplicationCreated() {
    if (reason_.isEmpty() && !qtsOwnOnly_) {
        return;
    }
    // The programs the tuner starts get the variable as it was.
    if (pluginPathSet_ && !qtsOwnOnly_) {
        qputenv("QT_PLUGIN_PATH", pluginPath_);
    } else {
        qunsetenv("QT_PLUGIN_PATH");
    }
    const QString qts = QtsOwnPluginFolder();
    for (const QString& path : QCoreApplication::libraryPaths()) {
        if (path == folder_ || (qtsOwnOnly_ && path != qts)) {
            // Qt has changed how it builds the list: the plugins loaded so far came from there
            // as well, later ones at least do not.
            std::fprintf(stderr, "%s: Qt searched %s for plugins.\n", qPrintable(name_),
                         qPrintable(path));
            QCoreApplication::removeLibraryPath(path);
        }
    }
}

} // namespace veltora
