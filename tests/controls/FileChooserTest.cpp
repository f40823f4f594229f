#include "controls/FileChooser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The chooser names each file's type as the toolkit does, but reads it once for a suffix: a
// later file of the same suffix is not opened to find it again.
TEST(FileChooserIcons, TypesAreTheToolkitsFoundOnceForEachSuffix) {
    QTemporaryDir dir;
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    Write(dir.filePath("first.vtx"), "[Presets]\nList=2,\n");
    Write(dir.filePath("second.vtx"), png);
    Write(dir.filePath("picture.png"), png);
    Write(dir.filePath("notes.txt"), "text\n");
    Write(dir.filePath("README"), "text\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.vtx"));

    const QFileIconProvider toolkit;
    TFileChooserIcons icons;
    for (const char* name : {"first.vtx", "picture.png", "notes.txt", "README", "folder.vtx"}) {
        const QFileInfo info(dir.filePath(name));
        EXPECT_EQ(icons.type(info), toolkit.type(info)) << name;
    }
    const QFileInfo second(dir.filePath("second.vtx"));
    const QFileInfo first(dir.filePath("first.vtx"));
    ASSERT_NE(toolkit.type(second), toolkit.type(first)); // the toolkit reads the contents
    EXPECT_EQ(icons.type(second), toolkit.type(first));
}

} // namespace
} // namespace veltora::test
