// The single-instance lock where no runtime folder is set (su, sudo -u, ssh without a login
// session): the lock file then lies in the temporary folder, which every user may write.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veltora;

namespace {

const QString kId = QStringLiteral("VeltoraTestInstance");
constexpr uid_t kOtherUser = 47114; // a uid without an account

// What another user (or an accident) put where the lock file goes. Each returns the
// descriptor it holds a shared lock through (-1: none) and fails the test when it cannot.
struct Planted {
    const char* name;
    bool needsRoot;
    std::function<int(const QString& lockPath, const QString& elsewhere)> plant;
};

int OpenAndShareLock(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path.toStdString();
    EXPECT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
    return fd;
}

void MakeFile(const QString& path, mode_t mode) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, mode);
    EXPECT_GE(fd, 0) << path.toStdString();
    ::close(fd);
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); // whatever the umask
}

void PrintTo(const Planted& planted, std::ostream* os) {
    *os << planted.name;
}

const Planted kPlanted[] = {
    // Another user's file that anyone may open, with a shared lock held on it: before, every
    // start of the tuner ended at once, silently.
    {"AnotherUsersFileWithALockHeld", true,
     [](const QString& lock, const QString&) {
         MakeFile(lock, 0666);
         EXPECT_EQ(::chown(QFile::encodeName(lock).constData(), kOtherUser, kOtherUser), 0);
         return OpenAndShareLock(lock);
     }},
    // This user's own file, but one that others may open and lock.
    {"AFileOthersMayOpenWithALockHeld", false,
     [](const QString& lock, const QString&) {
         MakeFile(lock, 0644);
         return OpenAndShareLock(lock);
     }},
    // A link to a file elsewhere, locked there.
    {"ALink", false,
     [](const QString& lock, const QString& elsewhere) {
         const QString target = QDir(elsewhere).filePath(QStringLiteral("target"));
         MakeFile(target, 0600);
         EXPECT_TRUE(QFile::link(target, lock));
         return OpenAndShareLock(target);
     }},
    {"AFolder", false,
     [](const QString& lock, const QString&) {
         EXPECT_TRUE(QDir().mkpath(lock));
         return -1;
     }},
};

class SingleInstanceInASharedFolder : public ::testing::TestWithParam<Planted> {
protected:
    void SetUp() override {
        if (GetParam().needsRoot && ::geteuid() != 0) {
            GTEST_SKIP() << "skipped: needs root to give a file to another user";
        }
        ASSERT_TRUE(shared_.isValid() && home_.isValid());
        // A sticky folder that everybody may write, as /tmp is.
        ASSERT_EQ(::chmod(QFile::encodeName(shared_.path()).constData(), 01777), 0);
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(shared_.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.filePath(QStringLiteral("cache"))));
    }
    void TearDown() override {
        if (held_ >= 0) {
            ::close(held_);
        }
        qunsetenv("TMPDIR");
        qunsetenv("XDG_CACHE_HOME");
    }

    QTemporaryDir shared_;
    QTemporaryDir home_;
    int held_ = -1;
};

} // namespace

// Whatever is in the way, the tuner starts, and it still starts only once: the lock lives in
// the user's own folder, and what was planted is left as it was.
TEST_P(SingleInstanceInASharedFolder, SomethingElseInPlaceOfTheLockIsNoOtherCopy) {
    const QString lock = SingleInstanceLock::LockPath(kId);
    ASSERT_TRUE(lock.startsWith(shared_.path())) << lock.toStdString();
    held_ = GetParam().plant(lock, home_.path());
    ASSERT_FALSE(HasFailure());
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &before), 0);

    {
        SingleInstanceLock first;
        EXPECT_TRUE(first.Acquire(kId));
        EXPECT_TRUE(first.Held());
        SingleInstanceLock second;
        EXPECT_FALSE(second.Acquire(kId)) << "a second copy would run";

        const QFileInfo own(SingleInstanceLock::OwnLockPath(kId));
        EXPECT_TRUE(own.filePath().startsWith(home_.path())) << own.filePath().toStdString();
        EXPECT_TRUE(own.isFile());
        EXPECT_EQ(QFileInfo(own.path()).permissions() & 0x0077, 0) << "the folder is not private";
    }
    SingleInstanceLock afterRelease;
    EXPECT_TRUE(afterRelease.Acquire(kId));

    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
}

INSTANTIATE_TEST_SUITE_P(Planted, SingleInstanceInASharedFolder, ::testing::ValuesIn(kPlanted),
                         [](const ::testing::TestParamInfo<Planted>& info) {
                             return std::string(info.param.name);
                         });

// The user's own folder is used only when it is the user's: reached through a link into the
// shared folder, it is not used. With both places taken the tuner starts all the same, without a
// lock.
TEST(SingleInstanceOwnFolder, AFolderThatIsNotTheUsersOwnIsNotUsed) {
    QTemporaryDir shared;
    QTemporaryDir home;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    const QString lock = SingleInstanceLock::LockPath(kId);
    MakeFile(lock, 0644);
    const int held = OpenAndShareLock(lock); // in the way
    const QString elsewhere = shared.filePath(QStringLiteral("someone's"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("cache"))));
    ASSERT_TRUE(QFile::link(elsewhere, QFileInfo(SingleInstanceLock::OwnLockPath(kId)).path()));

    SingleInstanceLock lockNow;
    EXPECT_TRUE(lockNow.Acquire(kId));
    EXPECT_FALSE(lockNow.Held());
    EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "a file was made through the link";
    ::close(held);
    qunsetenv("TMPDIR");
    qunsetenv("XDG_CACHE_HOME");
}
