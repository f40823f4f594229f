// The single-instance lock: where it lies for a user, whatever the start's environment says,
// what it makes of something else in its place, and a home on a read-only file system.
#include "platform/SingleInstance.h"
#include "tunerdata/FileTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veltora;
using namespace veltora::test;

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
        ASSERT_TRUE(runtime_.isValid() && home_.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(runtime_.path()).constData(), 0700), 0);
    }
    void TearDown() override {
        if (held_ >= 0) {
            ::close(held_);
        }
    }

    QTemporaryDir runtime_;
    QTemporaryDir home_;
    const tInstancePlaces places_{runtime_.path(), home_.filePath(QStringLiteral("cache"))};
    int held_ = -1;
};

} // namespace

// Whatever is in the way in the runtime folder, the tuner starts, and it still starts only once:
// the lock lives in the user's own folder, and what was planted is left as it was.
TEST_P(SingleInstanceInASharedFolder, SomethingElseInPlaceOfTheLockIsNoOtherCopy) {
    const QString lock = SingleInstanceLock::LockPath(kId, places_);
    ASSERT_TRUE(lock.startsWith(runtime_.path())) << lock.toStdString();
    held_ = GetParam().plant(lock, home_.path());
    ASSERT_FALSE(HasFailure());
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &before), 0);

    {
        SingleInstanceLock first;
        EXPECT_TRUE(first.Acquire(kId, places_));
        EXPECT_TRUE(first.Held());
        SingleInstanceLock second;
        EXPECT_FALSE(second.Acquire(kId, places_)) << "a second copy would run";

        const QFileInfo own(SingleInstanceLock::OwnLockPath(kId, places_));
        EXPECT_TRUE(own.filePath().startsWith(home_.path())) << own.filePath().toStdString();
        EXPECT_TRUE(own.isFile());
        EXPECT_EQ(QFileInfo(own.path()).permissions() & 0x0077, 0) << "the folder is not private";
    }
    SingleInstanceLock afterRelease;
    EXPECT_TRUE(afterRelease.Acquire(kId, places_));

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

// The user's own folder is used only when it is the user's: reached through a link into a
// shared folder, it is not used. With both places taken the tuner starts all the same, without a
// lock.
TEST(SingleInstanceOwnFolder, AFolderThatIsNotTheUsersOwnIsNotUsed) {
    QTemporaryDir runtime;
    QTemporaryDir shared;
    QTemporaryDir home;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const tInstancePlaces places{runtime.path(), home.filePath(QStringLiteral("cache"))};
    const QString lock = SingleInstanceLock::LockPath(kId, places);
    MakeFile(lock, 0644);
    const int held = OpenAndShareLock(lock); // in the way
    const QString elsewhere = shared.filePath(QStringLiteral("someone's"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(places.cacheFolder));
    ASSERT_TRUE(
        QFile::link(elsewhere, QFileInfo(SingleInstanceLock::OwnLockPath(kId, places)).path()));

    SingleInstanceLock lockNow;
    EXPECT_TRUE(lockNow.Acquire(kId, places));
    EXPECT_FALSE(lockNow.Held());
    EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "a file was made through the link";
    ::close(held);
}

// A runtime folder that is not the user's private one (others may enter or write it, or it is a
// link) is no place for the lock: nothing is made in it, and the lock in the user's own folder
// keeps a second copy out.
TEST(SingleInstancePlaces, ARuntimeFolderThatIsNotPrivateIsNotUsed) {
    struct Case {
        const char* name;
        mode_t mode;
        bool link;
    } const cases[] = {
        {"shared with everybody, as /tmp", 01777, false},
        {"others may enter", 0755, false},
        {"a link to a private folder", 0700, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir top;
        const QString folder = top.filePath(QStringLiteral("folder"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        const QString runtime = c.link ? top.filePath(QStringLiteral("link")) : folder;
        if (c.link) {
            ASSERT_TRUE(QFile::link(folder, runtime));
        }
        const tInstancePlaces places{runtime, top.filePath(QStringLiteral("cache"))};
        SingleInstanceLock first;
        EXPECT_TRUE(first.Acquire(kId, places));
        EXPECT_TRUE(first.Held());
        SingleInstanceLock second;
        EXPECT_FALSE(second.Acquire(kId, places));
        EXPECT_TRUE(QDir(folder).isEmpty()) << "a lock was made in the folder";
        EXPECT_TRUE(QFileInfo(SingleInstanceLock::OwnLockPath(kId, places)).isFile());
    }
}

// The runtime folder is there only while the user has a login session: a copy started without
// one (sudo -u, su, a job) and a copy started from the desktop still keep each other out, in
// either order, through the lock in the user's cache folder; so do two starts that both find
// the runtime folder, through its lock alone.
TEST(SingleInstancePlaces, CopiesWithAndWithoutTheRuntimeFolderFindEachOther) {
    QTemporaryDir runtime;
    QTemporaryDir home;
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
    const QString cache = home.filePath(QStringLiteral("cache"));
    const tInstancePlaces session{runtime.path(), cache};
    const tInstancePlaces noSession{runtime.filePath(QStringLiteral("missing")), cache};
    const tInstancePlaces noHome{runtime.path(), {}};
    struct Case {
        const char* name;
        const tInstancePlaces& first;
        const tInstancePlaces& second;
    } const cases[] = {
        {"desktop, then without a session", session, noSession},
        {"without a session, then desktop", noSession, session},
        {"two desktop starts, one without a home", session, noHome},
        {"without a home, then desktop", noHome, session},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SingleInstanceLock first;
        ASSERT_TRUE(first.Acquire(kId, c.first));
        ASSERT_TRUE(first.Held());
        SingleInstanceLock second;
        EXPECT_FALSE(second.Acquire(kId, c.second)) << "a second copy would run";
        EXPECT_FALSE(second.Held()) << "the refused copy keeps a lock";
    }
    SingleInstanceLock again; // every lock of the refused copies went with them
    EXPECT_TRUE(again.Acquire(kId, session));
}

namespace {

// An environment a start may come with, and the variables it sets (null: unset).
struct StartEnvironment {
    const char* name;
    const char* runtime; // XDG_RUNTIME_DIR
    const char* cache;   // XDG_CACHE_HOME
    const char* home;    // HOME
    const char* tmp;     // TMPDIR
};

const StartEnvironment kStarts[] = {
    {"the desktop", "/run/user/4711", nullptr, nullptr, nullptr},
    {"su without a login", nullptr, nullptr, "/root", nullptr},
    {"sudo -u with another cache", nullptr, "/var/tmp/elsewhere-cache", "/home/other", "/var/tmp"},
    {"a runtime folder of another user", "/tmp", "/tmp/cache", "/tmp", "/tmp"},
};

void SetOrUnset(const char* variable, const char* value) {
    if (value != nullptr) {
        qputenv(variable, value);
    } else {
        qunsetenv(variable);
    }
}

void Enter(const StartEnvironment& start) {
    qunsetenv(SingleInstanceLock::kInstanceFolderVariable);
    SetOrUnset("XDG_RUNTIME_DIR", start.runtime);
    SetOrUnset("XDG_CACHE_HOME", start.cache);
    SetOrUnset("HOME", start.home);
    SetOrUnset("TMPDIR", start.tmp);
}

// Puts the variables back as they were when made.
class SavedEnvironment {
public:
    ~SavedEnvironment() {
        for (const auto& [name, value] : saved_) {
            SetOrUnset(name, value ? value->constData() : nullptr);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_ = [] {
        std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME", "TMPDIR",
                                 SingleInstanceLock::kInstanceFolderVariable}) {
            saved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                         ? std::optional<QByteArray>(qgetenv(name))
                                         : std::nullopt);
        }
        return saved;
    }();
};

} // namespace

// Where the lock lies follows from the user: the runtime folder /run/user/<uid> and the cache
// folder in the home of the system's user list, whatever the start's environment says.
TEST(SingleInstancePlaces, FollowTheUserNotTheEnvironment) {
    const SavedEnvironment saved;
    const struct passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const QString runtime = QStringLiteral("/run/user/%1").arg(::geteuid());
    const QString cache = QDir(QFile::decodeName(user->pw_dir)).filePath(QStringLiteral(".cache"));
    for (const StartEnvironment& start : kStarts) {
        SCOPED_TRACE(start.name);
        Enter(start);
        EXPECT_EQ(SingleInstanceLock::LockPath(kId), runtime + "/" + kId + ".lock");
        EXPECT_TRUE(SingleInstanceLock::OwnLockPath(kId).startsWith(cache + "/" + kId + "/"))
            << SingleInstanceLock::OwnLockPath(kId).toStdString();
        const tInstancePlaces places = SingleInstanceLock::UserPlaces();
        EXPECT_EQ(places.runtimeFolder, runtime);
        EXPECT_EQ(places.cacheFolder, cache);
    }
}

// Two real starts of one user, one from the desktop and one from a terminal without a login
// session (another HOME, cache and temporary folder), in either order: the second ends.
TEST(SingleInstancePlaces, TwoProcessesWithAndWithoutTheRuntimeFolderFindEachOther) {
    const SavedEnvironment saved;
    const QString id = QStringLiteral("VeltoraTestInstance-%1").arg(::getpid());
    // The locks lie in the user's real places: they go when the test ends.
    struct RemoveLocks {
        QString id;
        ~RemoveLocks() {
            QFile::remove(SingleInstanceLock::LockPath(id));
            const QFileInfo own(SingleInstanceLock::OwnLockPath(id));
            QFile::remove(own.filePath());
            QDir().rmdir(own.path());
        }
    } const removeLocks{id};
    QTemporaryDir desktopRuntime;
    QTemporaryDir terminalHome;
    const QByteArray runtime = QFile::encodeName(desktopRuntime.path());
    const QByteArray home = QFile::encodeName(terminalHome.path());
    const QByteArray cache = home + "/cache";
    const StartEnvironment desktopStart{"desktop", runtime.constData(), nullptr, nullptr, nullptr};
    const StartEnvironment terminalStart{"terminal", nullptr, cache.constData(), home.constData(),
                                         home.constData()};
    struct Order {
        const StartEnvironment& first;
        const StartEnvironment& second;
    } const orders[] = {{desktopStart, terminalStart}, {terminalStart, desktopStart}};
    for (const Order& order : orders) {
        SCOPED_TRACE(std::string(order.first.name) + " first");
        Enter(order.first);
        SingleInstanceLock first;
        ASSERT_TRUE(first.Acquire(id));
        if (!first.Held()) {
            GTEST_SKIP() << "skipped: neither of the user's places can hold a lock here";
        }
        const pid_t child = ::fork();
        if (child == 0) {
            Enter(order.second);
            SingleInstanceLock second;
            ::_exit(second.Acquire(id) ? 1 : 0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the second start would run";
    }
}

// A folder named for the tests' tuners holds the lock alone, and only when it is private.
TEST(SingleInstancePlaces, TheTestsFolderOfItsOwnHoldsTheLockAlone) {
    const SavedEnvironment saved;
    QTemporaryDir folder;
    qputenv(SingleInstanceLock::kInstanceFolderVariable, QFile::encodeName(folder.path()));
    const tInstancePlaces places = SingleInstanceLock::UserPlaces();
    EXPECT_EQ(places.runtimeFolder, folder.path());
    EXPECT_TRUE(places.cacheFolder.isEmpty());
    {
        SingleInstanceLock first;
        ASSERT_TRUE(first.Acquire(kId));
        EXPECT_TRUE(first.Held());
        EXPECT_TRUE(QFileInfo(QDir(folder.path()).filePath(kId + ".lock")).isFile());
        SingleInstanceLock second;
        EXPECT_FALSE(second.Acquire(kId));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    SingleInstanceLock open;
    EXPECT_TRUE(open.Acquire(kId));
    EXPECT_FALSE(open.Held()) << "a folder others may enter holds a lock";
}

// Without the runtime folder (ssh, su, sudo -u) and with the home on a file system mounted
// read-only, the lock file of an earlier run still keeps a second start of the user out. Where
// no earlier run made one, nothing can hold a lock: the start goes on, knowing it holds none.
TEST(SingleInstanceReadOnlyHome, TheLockFileOfAnEarlierRunKeepsASecondCopyOut) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "skipped: the starts run as another user on a home mounted read-only, "
                        "which takes root; the test runs as "
                     << ::geteuid();
    }
    constexpr uid_t kUser = 47312;
    QTemporaryDir top;
    ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
    const QString homes = top.filePath(QStringLiteral("homes"));
    const QString used = homes + "/used"; // the tuner ran here before
    const QString fresh = homes + "/fresh";
    const QString open = homes + "/open"; // its lock file is one others may open
    ASSERT_TRUE(QDir().mkpath(used) && QDir().mkpath(fresh) && QDir().mkpath(open));
    for (const QString& home : {used, fresh, open}) {
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), kUser, kUser), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
    }
    const auto placesIn = [&](const QString& home) {
        return tInstancePlaces{top.filePath(QStringLiteral("no-runtime-folder")), home + "/.cache"};
    };
    // What a start makes of its lock: 0 it runs holding one, 1 it runs without, 2 it ends.
    const auto startWith = [&](SingleInstanceLock& lock, const QString& home) {
        return !lock.Acquire(kId, placesIn(home)) ? 2 : lock.Held() ? 0 : 1;
    };
    const auto start = [&](const QString& home) {
        return [&, home] {
            SingleInstanceLock lock;
            return startWith(lock, home);
        };
    };
    ASSERT_EQ(AsUser(kUser, {}, start(used)), 0) << "the earlier run, on a home it may write";
    ASSERT_EQ(AsUser(kUser, {}, start(open)), 0);
    const QString openLock = SingleInstanceLock::OwnLockPath(kId, placesIn(open));
    ASSERT_EQ(::chmod(QFile::encodeName(openLock).constData(), 0644), 0);

    const PrivateMount readOnly(homes, nullptr, nullptr);
    if (!readOnly.Mounted()) {
        GTEST_SKIP() << "skipped: " << readOnly.Why();
    }
    ASSERT_EQ(AsUser(kUser, {},
                     [&] {
                         const QByteArray probe = QFile::encodeName(used + "/probe");
                         return ::open(probe.constData(), O_WRONLY | O_CREAT, 0600) < 0 &&
                                        errno == EROFS
                                    ? 0
                                    : 1;
                     }),
              0)
        << "the home is read-only";

    // The first start holds its lock until the test closes `done`.
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        const int status = AsUser(kUser, {}, [&] {
            SingleInstanceLock lock;
            const char answer = static_cast<char>('0' + startWith(lock, used));
            char end = 0;
            return ::write(ready[1], &answer, 1) == 1 && ::read(done[0], &end, 1) == 0 ? 0 : 1;
        });
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    ASSERT_GT(first, 0);
    ::close(ready[1]);
    ::close(done[0]);
    char answer = 0;
    EXPECT_EQ(::read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, '0') << "the first start holds no lock";
    EXPECT_EQ(WEXITSTATUS(AsUser(kUser, {}, start(used))), 2) << "a second copy would run";
    ::close(done[1]);
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(WEXITSTATUS(AsUser(kUser, {}, start(fresh))), 1)
        << "a home that never held a lock file";
    // Opened for reading, a lock file is still only one that nobody else may open.
    const int held = OpenAndShareLock(openLock);
    EXPECT_EQ(WEXITSTATUS(AsUser(kUser, {}, start(open))), 1) << "a lock others may take counted";
    ::close(held);
}
