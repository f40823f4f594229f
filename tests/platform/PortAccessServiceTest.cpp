// The capability layer for real, on a copy of a small executable. Needs root and a file system
// that stores file capabilities; otherwise the tests skip and say why.
#include "platform/PortAccessService.h"
#include "support/RunAs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <sys/capability.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace veltora::test {
namespace {

// The file's capabilities in libcap's text form ("" when it has none).
std::string FileCapsText(const QString& file) {
    cap_t caps = cap_get_file(file.toLocal8Bit().constData());
    if (caps == nullptr) {
        return "";
    }
    char* text = cap_to_text(caps, nullptr);
    std::string result = text != nullptr ? text : "?";
    cap_free(text);
    cap_free(caps);
    return result;
}

bool SetFileCapsText(const QString& file, const char* text) {
    cap_t caps = cap_from_text(text);
    const bool ok = caps != nullptr && cap_set_file(file.toLocal8Bit().constData(), caps) == 0;
    cap_free(caps);
    return ok;
}

// The two users of the machine, uids without an account: A builds the tuner, B is another member
// of A's project group.
constexpr uid_t kUserA = 47113;
constexpr uid_t kUserB = 47114;
constexpr gid_t kProjectGroup = 47120;

struct stat StatOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool Own(const QString& path, uid_t uid, gid_t gid, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

class PortAccessServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to change file capabilities";
        }
        // The build tree first: /tmp is often a tmpfs or overlay without capability support.
        for (const QString& parent : {QStringLiteral(VELTORA_BINARY_DIR), QDir::tempPath()}) {
            auto dir = std::make_unique<QTemporaryDir>(parent + "/portaccess-XXXXXX");
            if (!dir->isValid()) {
                continue;
            }
            const QString file = dir->filePath("veltora");
            if (!QFile::copy("/bin/true", file)) {
                continue;
            }
            RawIoCapabilityService probe(file);
            const int error = probe.Create();
            if (error == 0 && probe.Delete() == 0) {
                dir_ = std::move(dir);
                executable_ = file;
                return;
            }
            lastError_ = error;
        }
        if (lastError_ == EOPNOTSUPP || lastError_ == ENOTSUP) {
            GTEST_SKIP() << "the file system refuses file capabilities here";
        }
        FAIL() << "cannot set a file capability: errno " << lastError_;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString executable_;
    int lastError_ = 0;
};

TEST_F(PortAccessServiceTest, ManagerOpensForRoot) {
    RawIoCapabilityService service(executable_);
    EXPECT_EQ(service.OpenManager(), 0);
}

// Install, start, stop and remove, checking the state the layer reports and what the file
// really carries after each step.
TEST_F(PortAccessServiceTest, LifecycleChangesTheFileCapability) {
    RawIoCapabilityService service(executable_);
    bool running = true;
    EXPECT_NE(service.Query(&running), 0) << "a fresh copy has no capability";

    struct Step {
        const char* name;
        int (RawIoCapabilityService::*operation)();
        bool running;
        const char* fileCaps;
    };
    const Step steps[] = {
        {"create", &RawIoCapabilityService::Create, false, "cap_sys_rawio=p"},
        {"start", &RawIoCapabilityService::Start, true, "cap_sys_rawio=ep"},
        {"stop", &RawIoCapabilityService::Stop, false, "cap_sys_rawio=p"},
        {"start again", &RawIoCapabilityService::Start, true, "cap_sys_rawio=ep"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ((service.*step.operation)(), 0);
        ASSERT_EQ(service.Query(&running), 0);
        EXPECT_EQ(running, step.running);
        EXPECT_EQ(FileCapsText(executable_), step.fileCaps);
    }

    ASSERT_EQ(service.Delete(), 0);
    EXPECT_NE(service.Query(&running), 0);
    EXPECT_EQ(FileCapsText(executable_), "") << "the attribute itself is gone";
}

TEST_F(PortAccessServiceTest, OperationsOnAMissingServiceFailAndChangeNothing) {
    RawIoCapabilityService service(executable_);
    EXPECT_NE(service.Start(), 0);
    EXPECT_NE(service.Stop(), 0);
    EXPECT_NE(service.Delete(), 0);
    EXPECT_EQ(FileCapsText(executable_), "");

    ASSERT_EQ(service.Create(), 0);
    EXPECT_EQ(service.Create(), EEXIST) << "a second install is refused";
    EXPECT_EQ(FileCapsText(executable_), "cap_sys_rawio=p");
}

TEST_F(PortAccessServiceTest, MissingExecutableIsNotInstalledAndCannotBeInstalled) {
    RawIoCapabilityService service(dir_->filePath("no-such-program"));
    bool running = true;
    EXPECT_NE(service.Query(&running), 0);
    EXPECT_EQ(service.Create(), ENOENT);
}

// Capabilities that the file carried before belong to someone else and survive.
TEST_F(PortAccessServiceTest, OtherCapabilitiesOfTheFileSurvive) {
    ASSERT_TRUE(SetFileCapsText(executable_, "cap_net_bind_service=p"));
    RawIoCapabilityService service(executable_);
    ASSERT_EQ(service.Create(), 0);
    EXPECT_EQ(FileCapsText(executable_), "cap_net_bind_service,cap_sys_rawio=p");
    ASSERT_EQ(service.Start(), 0); // a file has one effective bit for all its capabilities
    EXPECT_EQ(FileCapsText(executable_), "cap_net_bind_service,cap_sys_rawio=ep");
    ASSERT_EQ(service.Delete(), 0);
    EXPECT_EQ(FileCapsText(executable_), "cap_net_bind_service=ep");
}

TEST_F(PortAccessServiceTest, DeviceOpensOnlyWhileTheServiceRuns) {
    RawIoCapabilityService service(executable_);
    std::unique_ptr<PortGrant> grant;
    EXPECT_EQ(service.OpenDevice(&grant), ENODEV) << "not installed";
    ASSERT_EQ(service.Create(), 0);
    EXPECT_EQ(service.OpenDevice(&grant), ENODEV) << "installed and stopped";
    EXPECT_EQ(grant, nullptr);

    ASSERT_EQ(service.Start(), 0);
    const int error = service.OpenDevice(&grant);
    if (error != 0) {
        GTEST_SKIP() << "the kernel refuses this process the ports (errno " << error << ")";
    }
    EXPECT_NE(grant, nullptr);
    grant.reset();
}

// The rest plays two users: A's file, and B.
class TwoUsersPortAccessTest : public PortAccessServiceTest {
protected:
    void SetUp() override {
        PortAccessServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        for (const uid_t uid : {kUserA, kUserB}) {
            if (::getpwuid(uid) != nullptr) {
                GTEST_SKIP() << "skipped: uid " << uid << " belongs to an account here";
            }
        }
        ASSERT_TRUE(Own(dir_->path(), 0, 0, 0755));
        // A's checkout with A's build of the tuner.
        checkout_ = dir_->filePath("checkout");
        ASSERT_TRUE(QDir().mkpath(checkout_));
        ASSERT_TRUE(Own(checkout_, kUserA, kUserA, 0755));
        tuner_ = QDir(checkout_).filePath("veltora");
        ASSERT_TRUE(QFile::copy(executable_, tuner_));
        ASSERT_TRUE(Own(tuner_, kUserA, kUserA, 0775));
    }

    QString checkout_;
    QString tuner_;
};

// The README's set-up: as root would have it, A's file becomes root's and writable by root
// alone while it holds the capability, so that A can write nothing into it (a shared mapping
// included); the removal gives it back to A as it was.
TEST_F(TwoUsersPortAccessTest, TheCapableFileIsRootsAloneUntilItIsRemoved) {
    RawIoCapabilityService service(tuner_);
    ASSERT_EQ(service.Create(), 0);
    ASSERT_EQ(service.Start(), 0);
    EXPECT_EQ(FileCapsText(tuner_), "cap_sys_rawio=ep");
    const struct stat granted = StatOf(tuner_);
    EXPECT_EQ(granted.st_uid, 0u);
    EXPECT_EQ(granted.st_mode & 07777, 0755u);

    // A's mapped write: the file does not open for writing at all.
    const QByteArray name = QFile::encodeName(tuner_);
    EXPECT_EQ(RunAs(kUserA, kUserA, {},
                    [&name] {
                        const int fd = ::open(name.constData(), O_RDWR);
                        if (fd < 0) {
                            return errno == EACCES ? 0 : 1;
                        }
                        void* map =
                            ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                        if (map != MAP_FAILED) {
                            static_cast<char*>(map)[0] = 'X';
                        }
                        return 2; // written
                    }),
              0)
        << "A could open the capable file for writing";
    EXPECT_EQ(FileCapsText(tuner_), "cap_sys_rawio=ep");

    ASSERT_EQ(service.Delete(), 0);
    EXPECT_EQ(FileCapsText(tuner_), "");
    const struct stat back = StatOf(tuner_);
    EXPECT_EQ(back.st_uid, kUserA);
    EXPECT_EQ(back.st_gid, kUserA);
    EXPECT_EQ(back.st_mode & 07777, 0775u);
    // And a rebuild (a new file in A's folder) is A's business again.
    EXPECT_EQ(RunAs(kUserA, kUserA, {},
                    [&name] { return ::open(name.constData(), O_RDWR) >= 0 ? 0 : 1; }),
              0);
}

// Where a program still holds the file open for writing (a shared mapping made before the
// install), nothing is granted and the file stays A's.
TEST_F(TwoUsersPortAccessTest, AFileStillOpenForWritingGetsNothing) {
    const int fd = ::open(QFile::encodeName(tuner_).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* map = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(map, MAP_FAILED);
    RawIoCapabilityService service(tuner_);
    EXPECT_EQ(service.Create(), kFileOpenForWriting);
    EXPECT_EQ(FileCapsText(tuner_), "");
    EXPECT_EQ(StatOf(tuner_).st_uid, kUserA);
    EXPECT_EQ(StatOf(tuner_).st_mode & 07777, 0775u);
    ::munmap(map, 4096);
    EXPECT_EQ(service.Create(), 0) << "once it is closed, the grant goes ahead";
    EXPECT_EQ(service.Delete(), 0);
}

// A second name of the file made while "Install and start" runs: by A before the owner change,
// or once the file is root's (when only root may make one). The install is undone.
TEST_F(TwoUsersPortAccessTest, ASecondNameMadeDuringTheInstallUndoesIt) {
    struct Case {
        const char* why;
        InstallStep step;
        uid_t maker;
    };
    const Case cases[] = {
        {"A's name before the owner change", InstallStep::NamesCounted, kUserA},
        {"a name once the file is root's", InstallStep::MadeRootsAlone, 0},
    };
    const QByteArray name = QFile::encodeName(tuner_);
    const QByteArray second = QFile::encodeName(checkout_ + "/second");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        RawIoCapabilityService service(tuner_);
        int made = -1;
        SetInstallStepForTesting([&](InstallStep step) {
            if (step == c.step) {
                made = RunAs(c.maker, c.maker, {}, [&] {
                    return ::link(name.constData(), second.constData()) == 0 ? 0 : 1;
                });
            }
        });
        EXPECT_EQ(service.Create(), EMLINK);
        SetInstallStepForTesting({});
        EXPECT_EQ(made, 0) << "the second name could not be made";
        EXPECT_EQ(FileCapsText(tuner_), "");
        const struct stat back = StatOf(tuner_);
        EXPECT_EQ(back.st_uid, kUserA);
        EXPECT_EQ(back.st_mode & 07777, 0775u);
        EXPECT_LT(::getxattr(name.constData(), "trusted.veltora.former-owner", nullptr, 0), 0);
        ::unlink(second.constData());
    }
    RawIoCapabilityService service(tuner_);
    EXPECT_EQ(service.Create(), 0) << "with one name again, the grant goes ahead";
    EXPECT_EQ(service.Delete(), 0);
}

// B renames A's checkout, which lies in a folder of their group, and puts a folder of B's own
// with B's own veltora under the old name: the service, made on A's file before, gives neither
// file anything and says so.
TEST_F(TwoUsersPortAccessTest, ARenameAboveTheFileAfterTheCheckChangesNothing) {
    const QString group = dir_->filePath("group");
    ASSERT_TRUE(QDir().mkpath(group));
    ASSERT_TRUE(Own(group, 0, kProjectGroup, 02775));
    const QString checkout = group + "/checkout";
    ASSERT_TRUE(QDir().rename(checkout_, checkout));
    const QString tuner = checkout + "/veltora";
    RawIoCapabilityService service(tuner);
    bool running = true;
    EXPECT_EQ(service.Query(&running), ENOENT) << "A's file is not granted yet";

    const QByteArray from = QFile::encodeName(checkout);
    const QByteArray away = QFile::encodeName(group + "/moved");
    const QByteArray theirs = QFile::encodeName(tuner);
    const QByteArray program = QFile::encodeName(executable_);
    ASSERT_EQ(RunAs(kUserB, kUserB, {kProjectGroup},
                    [&] {
                        if (::rename(from.constData(), away.constData()) != 0 ||
                            ::mkdir(from.constData(), 0755) != 0) {
                            return 1;
                        }
                        const int out = ::open(theirs.constData(), O_WRONLY | O_CREAT, 0755);
                        const int in = ::open(program.constData(), O_RDONLY);
                        char buffer[4096];
                        for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) {
                            if (::write(out, buffer, static_cast<size_t>(n)) != n) {
                                return 2;
                            }
                        }
                        return ::close(out) == 0 ? 0 : 3;
                    }),
              0)
        << "B could not make the swap";
    ASSERT_EQ(StatOf(tuner).st_uid, kUserB);

    EXPECT_EQ(service.Create(), kFileReplaced);
    EXPECT_EQ(service.Start(), kFileReplaced);
    EXPECT_EQ(service.Query(&running), kFileReplaced);
    std::unique_ptr<PortGrant> grant;
    EXPECT_EQ(service.OpenDevice(&grant), kFileReplaced);
    EXPECT_EQ(FileCapsText(tuner), "") << "B's file got the capability";
    EXPECT_EQ(StatOf(tuner).st_uid, kUserB);
    const QString moved = group + "/moved/veltora";
    EXPECT_EQ(FileCapsText(moved), "");
    EXPECT_EQ(StatOf(moved).st_uid, kUserA) << "A's file was changed all the same";
}

} // namespace
} // namespace veltora::test
