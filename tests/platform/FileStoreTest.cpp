// The copy of the old content that a save in place keeps: only one that a user who may write the
// file made for it is ever put back, without a place for it the save does not start, and a save
// that completes leaves none.
#include "platform/FileStore.h"
#include "support/QtPrinters.h"
#include "tunerdata/FileTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace veltora::test {
namespace {

const QByteArray kContent = "[S]\nK=1\n";
const QByteArray kPlanted = "[S]\nK=planted\n";
const QByteArray kEdited = "[S]\nK=edited\n";

// The file's save mark, which every completed save changes.
constexpr char kMark[] = "user.veltora.save";

bool SetMark(const QString& path, const QByteArray& mark) {
    return ::setxattr(QFile::encodeName(path).constData(), kMark, mark.constData(),
                      static_cast<size_t>(mark.size()), 0) == 0;
}

// Rewrites the copy as the tuner before save marks wrote it: a line of the first form, without
// the mark.
bool AsTheFirstForm(const QString& copy) {
    QByteArray bytes = ReadBytes(copy);
    const QByteArray form2 = "\nVeltora-before-save 2 ";
    const qsizetype at = bytes.lastIndexOf(form2);
    const qsizetype mark = bytes.lastIndexOf(" mark=");
    if (at < 0 || mark < at) {
        return false;
    }
    bytes = bytes.left(mark) + '\n';
    bytes[at + form2.size() - 2] = '1';
    WriteBytes(copy, bytes);
    return true;
}

class FileStoreTest : public ::testing::Test {
protected:
    void TearDown() override { SetStoreFaultForTesting({}); }

    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    static QByteArray Name(const QString& path) { return QFile::encodeName(path); }

    QTemporaryDir dir_;
    ScopedStateFolder state_;
};

// Stores the bytes in place (the file has a second name) in a child process that is killed
// right after the write, as a crash would cut the save short: the file then holds the new
// bytes, and the copy beside it the old ones (in the state folder where the folder takes no new
// file).
void CutShortAfterTheWrite(const QString& path, const QByteArray& bytes,
                           bool folderClosed = false) {
    const QByteArray second = QFile::encodeName(path + "-second");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), second.constData()), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        SetStoreFaultForTesting([folderClosed](StoreStep step) {
            if (step == StoreStep::Write) {
                std::raise(SIGKILL);
            }
            return folderClosed && step == StoreStep::CreateTemporary;
        });
        StoreFile(path, bytes);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ::unlink(second.constData());
}

// Whatever lies in the copy's place beside the file, and is not a plain file of one name that a
// user who may write the file made for the save that was cut short, is not put back: the file
// keeps what the save left.
TEST_F(FileStoreTest, OnlyACopyMadeForTheFileByOneWhoMayWriteItIsPutBack) {
    const QString path = PathOf("t.ini");
    const QString copy = path + ".before-save";
    const QString elsewhere = PathOf("elsewhere");
    const auto move = [&] {
        return ::rename(Name(copy).constData(), Name(elsewhere).constData()) == 0;
    };
    struct Case {
        const char* why;
        std::function<bool()> plant; // false when it cannot be made here
        bool putBack;
    };
    const Case cases[] = {
        {"the copy as the save left it", [] { return true; }, true},
        {"an older tuner's copy, without a line that identifies the save",
         [&] { return WriteBytes(copy, kContent), true; }, false},
        {"a link to the copy",
         [&] {
             return move() && ::symlink(Name(elsewhere).constData(), Name(copy).constData()) == 0;
         },
         false},
        {"a copy with a second name",
         [&] { return ::link(Name(copy).constData(), Name(elsewhere).constData()) == 0; }, false},
        {"a copy of another user, who may not write the file",
         [&] { return ::geteuid() == 0 && ::chown(Name(copy).constData(), 61002, 61002) == 0; },
         false},
        {"a pipe",
         [&] {
             return ::unlink(Name(copy).constData()) == 0 &&
                    ::mkfifo(Name(copy).constData(), 0600) == 0;
         },
         false},
        {"the file's save mark changed since: a save completed, of whatever bytes",
         [&] { return SetMark(path, "another save"); }, false},
        {"a copy of the form before save marks, the file without a mark",
         [&] { return AsTheFirstForm(copy); }, true},
        {"the same, the file with a mark of a save since",
         [&] { return SetMark(path, "another save") && AsTheFirstForm(copy); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QFile::remove(path); // a new file: no save mark yet
        WriteBytes(path, kContent);
        CutShortAfterTheWrite(path, kPlanted);
        ASSERT_EQ(ReadBytes(path), kPlanted);
        ASSERT_TRUE(QFileInfo::exists(copy));
        if (!c.plant()) {
            ::unlink(Name(copy).constData());
            continue; // another user needs root
        }
        RecoverFile(path);
        EXPECT_EQ(ReadBytes(path), c.putBack ? kContent : kPlanted);
        EXPECT_EQ(QFileInfo::exists(copy) || QFileInfo(copy).isSymLink(), !c.putBack);
        ::unlink(Name(copy).constData());
        QFile::remove(elsewhere);
    }
}

// The copy holds the file's old content: whoever may read the file may read it (its owner, the
// file's group, everybody), nobody else may, and nobody but its maker writes it.
TEST_F(FileStoreTest, TheCopyIsReadableAsTheFileIsAndNoWider) {
    const QString path = PathOf("t.ini");
    const struct {
        mode_t file;
        mode_t copy;
    } cases[] = {{0600, 0600}, {0640, 0640}, {0644, 0644}, {0666, 0644}, {0604, 0604}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteBytes(path, kContent);
        ASSERT_EQ(::chmod(Name(path).constData(), c.file), 0);
        CutShortAfterTheWrite(path, kPlanted);
        struct stat copy {};
        ASSERT_EQ(::stat(Name(path + ".before-save").constData(), &copy), 0);
        EXPECT_EQ(copy.st_mode & 07777, c.copy);
        RecoverFile(path);
        EXPECT_EQ(ReadBytes(path), kContent);
    }
}

// Where the file system keeps no extended attribute (a ramfs) the file has no save mark: a
// cut-short save still comes back, and only onto the file as it left it; saves complete there.
TEST_F(FileStoreTest, WithoutExtendedAttributesTheBlocksAloneDecide) {
    const QString folder = PathOf("plain");
    ASSERT_TRUE(QDir().mkpath(folder));
    const PrivateMount plain(folder, "ramfs", nullptr);
    if (!plain.Mounted()) {
        GTEST_SKIP() << plain.Why();
    }
    const QString path = folder + "/t.ini";
    WriteBytes(path, kContent);
    ASSERT_FALSE(SetMark(path, "a mark")) << "the file system keeps user attributes";
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "edited since" : "nothing since");
        WriteBytes(path, kContent);
        CutShortAfterTheWrite(path, kPlanted);
        ASSERT_EQ(ReadBytes(path), kPlanted);
        if (edited) {
            WriteBytes(path, kEdited);
        }
        RecoverFile(path);
        EXPECT_EQ(ReadBytes(path), edited ? kEdited : kContent);
        EXPECT_TRUE(StoreFile(path, kPlanted));
        EXPECT_EQ(ReadBytes(path), kPlanted);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList("t.ini"));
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

// A store that completes leaves no copy of the file, also none that an earlier save cut short
// left and that no longer fits the file (it was edited since), wherever that copy lies: by a
// rename, and in place.
TEST_F(FileStoreTest, ACompletedStoreLeavesNoCopyOfTheFile) {
    const QString path = PathOf("t.ini");
    const QString second = PathOf("second");
    const QByteArray saved = "[S]\nK=saved\n";
    struct How {
        const char* why;
        bool secondName;
        bool folderClosed;
    };
    const How hows[] = {
        {"by a rename", false, false},
        {"in place, the file has a second name", true, false},
        {"in place, the folder takes no new file", false, true},
    };
    for (const bool copyInStateFolder : {false, true}) {
        for (const How& how : hows) {
            SCOPED_TRACE(std::string(how.why) + (copyInStateFolder ? ", the earlier copy in the "
                                                                     "state folder"
                                                                   : ", the earlier copy beside"));
            WriteBytes(path, kContent);
            CutShortAfterTheWrite(path, kPlanted, copyInStateFolder);
            const QStringList copies =
                copyInStateFolder ? state_.Files() : QStringList(path + ".before-save");
            ASSERT_EQ(copies.size(), 1);
            ASSERT_TRUE(QFileInfo::exists(copies[0]));
            WriteBytes(path, kEdited); // by another program
            RecoverFile(path);
            ASSERT_EQ(ReadBytes(path), kEdited);
            ASSERT_TRUE(QFileInfo::exists(copies[0])) << "a copy that does not fit is kept";

            if (how.secondName) {
                ASSERT_EQ(::link(Name(path).constData(), Name(second).constData()), 0);
            }
            SetStoreFaultForTesting([&](StoreStep step) {
                return how.folderClosed && step == StoreStep::CreateTemporary;
            });
            EXPECT_TRUE(StoreFile(path, saved));
            SetStoreFaultForTesting({});
            EXPECT_EQ(ReadBytes(path), saved);
            EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                      how.secondName ? QStringList({"second", "t.ini"}) : QStringList("t.ini"));
            EXPECT_EQ(state_.Files(), QStringList());
            for (const QString& copy : state_.Files()) {
                QFile::remove(copy);
            }
            QFile::remove(path + ".before-save");
            QFile::remove(second);
        }
    }
}

} // namespace
} // namespace veltora::test
