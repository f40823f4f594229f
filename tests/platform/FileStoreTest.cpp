// The copy of the old content that a save in place keeps: only the user's own is ever put back,
// and without a place for it the save does not start.
#include "platform/FileStore.h"
#include "tunerdata/FileTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora::test {
namespace {

const QByteArray kContent = "[S]\nK=1\n";
const QByteArray kPlanted = "[S]\nK=planted\n";

class FileStoreTest : public ::testing::Test {
protected:
    void TearDown() override { SetStoreFaultForTesting({}); }

    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    static QByteArray Name(const QString& path) { return QFile::encodeName(path); }

    QTemporaryDir dir_;
    ScopedStateFolder state_;
};

// Whatever lies in the copy's place beside the file, and is not the user's own plain file of
// one name, was not made by a save of theirs: the file keeps its content.
TEST_F(FileStoreTest, OnlyTheUsersOwnCopyIsPutBack) {
    const QString path = PathOf("t.ini");
    const QString copy = path + ".before-save";
    const QString elsewhere = PathOf("elsewhere");
    struct Case {
        const char* why;
        std::function<bool()> plant; // false when it cannot be made here
        bool putBack;
    };
    const Case cases[] = {
        {"the user's own copy", [&] { return WriteBytes(copy, kPlanted), true; }, true},
        {"a link to another file",
         [&] {
             WriteBytes(elsewhere, kPlanted);
             return ::symlink(Name(elsewhere).constData(), Name(copy).constData()) == 0;
         },
         false},
        {"a second name of another file",
         [&] {
             WriteBytes(elsewhere, kPlanted);
             return ::link(Name(elsewhere).constData(), Name(copy).constData()) == 0;
         },
         false},
        {"another user's file",
         [&] {
             WriteBytes(copy, kPlanted);
             return ::geteuid() == 0 && ::chown(Name(copy).constData(), 61002, 61002) == 0;
         },
         false},
        {"a pipe", [&] { return ::mkfifo(Name(copy).constData(), 0600) == 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteBytes(path, kContent);
        if (!c.plant()) {
            ::unlink(Name(copy).constData());
            continue; // another user needs root
        }
        RecoverFile(path);
        EXPECT_EQ(ReadBytes(path), c.putBack ? kPlanted : kContent);
        EXPECT_EQ(QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(), !c.putBack);
        ::unlink(Name(copy).constData());
        QFile::remove(elsewhere);
    }
}

// A file in a folder that takes no new file keeps its copy in the user's state folder; where
// that is no folder of the user's alone, the save does not start.
TEST_F(FileStoreTest, WithNowhereToKeepTheOldContentTheSaveInPlaceIsRefused) {
    const QString path = PathOf("t.ini");
    const QByteArray folder = Name(state_.Path() + "/Veltora");
    struct Case {
        const char* why;
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"a file in its place",
         [&] { return WriteBytes(QFile::decodeName(folder), "x"), QFileInfo::exists(folder); }},
        {"a folder others may write",
         [&] {
             return ::mkdir(folder.constData(), 0700) == 0 &&
                    ::chmod(folder.constData(), 0777) == 0;
         }},
        {"a link to a folder",
         [&] {
             return ::mkdir(Name(PathOf("real")).constData(), 0700) == 0 &&
                    ::symlink(Name(PathOf("real")).constData(), folder.constData()) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(c.make());
        WriteBytes(path, kContent);
        SetStoreFaultForTesting([](StoreStep step) { return step == StoreStep::CreateTemporary; });
        EXPECT_FALSE(StoreFile(path, kPlanted));
        SetStoreFaultForTesting({});
        EXPECT_EQ(ReadBytes(path), kContent);
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList("t.ini"));
        QDir(PathOf("real")).removeRecursively();
        ::unlink(folder.constData());
        ::rmdir(folder.constData());
    }
    // With the state folder the user's own, the same save is made in place.
    SetStoreFaultForTesting([](StoreStep step) { return step == StoreStep::CreateTemporary; });
    EXPECT_TRUE(StoreFile(path, kPlanted));
    SetStoreFaultForTesting({});
    EXPECT_EQ(ReadBytes(path), kPlanted);
    EXPECT_EQ(state_.Files(), QStringList());
}

} // namespace
} // namespace veltora::test
