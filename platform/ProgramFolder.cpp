/*
 * Finds the program's folder: a folder set for tests first, then Qt's application folder, and
 * before any QCoreApplication exists the folder of the resolved /proc/self/exe.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace veltora {

namespace {

QString& Override() {
    static QString folder;
    return folder;
}

} // namespace

QString ProgramFolder() {
    if (!Override().isEmpty()) {
        return Override();
    }
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    // Drops the last part: /usr/bin/tuner gives /usr/bin.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
}

void SetProgramFolderForTesting(const QString& folder) {
    Override() = folder;
}

QString ProgramFile(const QString& name) {
    return QDir(ProgramFolder()).filePath(name);
}

} // namespace veltora
