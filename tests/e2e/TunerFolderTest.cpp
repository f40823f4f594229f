// The journeys' program folders: what they take from the build goes with them, so the built
// programs keep one name each (IoDriverManager refuses a program with a second name).
#include "Tuner.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace veltora::e2e {
namespace {

// Every file of the folder that is a second name of a file of the build's program folder.
QStringList SecondNames(const QString& folder) {
    const QDir built = QFileInfo(QString::fromLocal8Bit(VELTORA_PROGRAM)).dir();
    QStringList names;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (SameFile(path, built.filePath(QFileInfo(path).fileName()))) {
            names << path;
        }
    }
    return names;
}

TEST(TunerFolder, LeavesTheBuiltFilesWithOneNameEach) {
    const QString where =
        QDir(QString::fromLocal8Bit(VELTORA_E2E_FOLDER)).filePath(QStringLiteral("TunerFolder"));
    {
        const TunerFolder folder(where);
        ASSERT_TRUE(QFileInfo(folder.Program()).isExecutable());
        if (SecondNames(where).isEmpty()) {
            GTEST_SKIP() << "skipped: the folder was given copies, not links";
        }
    }
    EXPECT_EQ(SecondNames(where).join(QLatin1Char(' ')), QString());
    QDir(where).removeRecursively();
}

} // namespace
} // namespace veltora::e2e
