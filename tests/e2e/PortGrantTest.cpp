// The port-access capability as a user meets it: a copy of the built program given
// CAP_SYS_RAWIO as "Install and start" gives it, started by an ordinary user on a display of its
// own, holds no capability any more once its first window is up, with a port card and with a
// serial radio. Needs root (to give the capability and to start the program as another user)
// and a file system that keeps file capabilities; otherwise it is skipped, saying why.
#include "Desktop.h"
#include "Tuner.h"
#include "platform/PortAccessService.h"
#include "platform/PortIo.h"
#include "platform/SerialLock.h"
#include "support/AlsaTestCard.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

// The ordinary user: a uid without an account, so that nothing else on the machine is its.
constexpr uid_t kUser = 47113;

// Fields of /proc/<pid>/status.
QString StatusField(pid_t pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return QString::fromLatin1(line.mid(key.size())).simplified();
        }
    }
    return {};
}

// Why file capabilities cannot be tried here; empty: they can.
QString WhyNoFileCapabilities() {
    if (geteuid() != 0) {
        return QStringLiteral("needs root to give a file capability and to start another user");
    }
    if (getpwuid(kUser) != nullptr) {
        return QStringLiteral("uid %1 belongs to an account here").arg(kUser);
    }
    if (StatusField(getpid(), "NoNewPrivs") == QLatin1String("1")) {
        return QStringLiteral("this process runs with no_new_privs: no file capability is "
                              "honoured for its children");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        return QStringLiteral("setpriv is missing");
    }
    return {};
}

// Hands a folder and what the test made in it to the user. Files linked from the build folder
// stay as they are (a change of owner would reach the build's own file); the user reads them.
bool GiveToUser(const QString& folder) {
    const auto chown = [](const QString& path) {
        return ::lchown(QFile::encodeName(path).constData(), kUser, kUser) == 0;
    };
    bool ok = chown(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
            (S_ISDIR(st.st_mode) || st.st_nlink == 1)) {
            ok = chown(path) && ok;
        }
    }
    return ok;
}

// Qt's serial layer locks a device with a file in the lock folder. A program that ended without
// its close (a test program stopped from outside) leaves its lock behind, and in that sticky
// folder only root may take a stale lock away: the user would find the radio's line busy. The
// locks of the programs the journeys kill go with their Tuner.
void RemoveStaleSerialLock(const QString& device) {
    QFile lock(SerialLockFile(device));
    if (!lock.open(QIODevice::ReadOnly)) {
        return;
    }
    const qint64 holder = SerialLockPid(lock.read(128));
    lock.close();
    if (holder <= 0 || (::kill(static_cast<pid_t>(holder), 0) != 0 && errno == ESRCH)) {
        lock.remove();
    }
}

struct Journey {
    const char* name;
    const char* ini;
    bool portCard;
};

void PrintTo(const Journey& journey, std::ostream* os) {
    *os << journey.name;
}

const Journey kJourneys[] = {
    {"PortCard", "[Configuration]\nHardware=8\nPort=1\n", true},
    {"SerialRadio", "[Configuration]\nHardware=4\nPort=1\n", false},
};

class PortGrantEndToEnd : public ::testing::TestWithParam<Journey> {
protected:
    static void SetUpTestSuite() {
        const QString root = QString::fromLocal8Bit(VELTORA_E2E_FOLDER);
        why_ = Desktop::MissingTools();
        if (!why_.isEmpty()) {
            why_ = QStringLiteral("missing: ") + why_;
            return;
        }
        QDir().mkpath(root);
        why_ = WhyNoFileCapabilities();
        if (!why_.isEmpty()) {
            return;
        }
        desktop_ = std::make_unique<Desktop>();
        QString error;
        if (!desktop_->Start(QDir(root).filePath(QStringLiteral("port-grant")), error)) {
            desktopError_ = error;
            desktop_.reset();
        }
    }
    static void TearDownTestSuite() { desktop_.reset(); }

    void SetUp() override {
        if (!why_.isEmpty()) {
            GTEST_SKIP() << "skipped: " << why_.toStdString();
        }
        ASSERT_NE(desktop_, nullptr) << desktopError_.toStdString();
        ASSERT_TRUE(radio_.Ok());
        ASSERT_EQ(::chown(QFile::encodeName(radio_.SlavePath()).constData(), kUser, kUser), 0);
        RemoveStaleSerialLock(radio_.SlavePath());
        // The build folder first, else the temporary folder: one of them may keep no file
        // capabilities.
        const QString name = QStringLiteral("PortGrant") + QString::fromLatin1(GetParam().name);
        QString why;
        for (const QString& root : {QString::fromLocal8Bit(VELTORA_E2E_FOLDER),
                                    QDir::temp().filePath(QStringLiteral("veltora-port-grant"))}) {
            if (PlaceProgram(QDir(root).filePath(name), why) || HasFailure()) {
                return;
            }
        }
        GTEST_SKIP() << "skipped: " << why.toStdString();
    }

    // A program folder of the user's with a copy of the program that carries the capability
    // in force. False, saying why, where the file system keeps no file capabilities (or
    // with a failure of the test where something else went wrong).
    bool PlaceProgram(const QString& where, QString& why) {
        folder_ = std::make_unique<TunerFolder>(where);
        EXPECT_TRUE(folder_->Ok()) << where.toStdString();
        struct statvfs fs {};
        if (::statvfs(QFile::encodeName(where).constData(), &fs) == 0 && (fs.f_flag & ST_NOSUID)) {
            why = where + QStringLiteral(" is on a file system mounted nosuid");
            return false;
        }
        folder_->WriteIni(QString::fromLatin1(GetParam().ini));
        EXPECT_TRUE(GiveToUser(folder_->Folder()));
        EXPECT_TRUE(GiveToUser(QFileInfo(folder_->SoundCard().StatePath()).absolutePath()));
        // A copy of its own: the capability goes with the file, and the build's program
        // must not get it.
        const QString program = folder_->Program();
        QFile::remove(program);
        EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(VELTORA_PROGRAM), program));
        RawIoCapabilityService service(program);
        const int created = service.Create();
        if (created == EOPNOTSUPP || created == ENOTSUP) {
            why = where + QStringLiteral(" is on a file system that keeps no file capabilities");
            return false;
        }
        EXPECT_EQ(created, 0);
        EXPECT_EQ(service.Start(), 0);
        bool running = false;
        EXPECT_EQ(service.Query(&running), 0);
        EXPECT_TRUE(running) << "the copy does not carry the capability in force";
        return !HasFailure();
    }

    void TearDown() override {
        if (tuner_ && tuner_->Process().Running()) {
            tuner_->Process().Signal(SIGKILL);
            tuner_->WaitForExit(5s);
        }
        if (HasFailure() && folder_) {
            ADD_FAILURE() << "the program's output: " << folder_->Log().toStdString();
        }
        // Its end takes away its lock: the user's lock would be in the way of a later program run
        // as root, which holds no capability either and may not remove another user's file there.
        tuner_.reset();
        // No copy that holds the capability outlives the test; the folder's log and pictures stay.
        if (folder_) {
            EXPECT_TRUE(!QFileInfo::exists(folder_->Program()) || QFile::remove(folder_->Program()))
                << folder_->Program().toStdString();
        }
    }

    // Whether this kernel opens a port to a process holding the capability (this one does):
    // many virtual machines refuse it, and the port card then stops at the port-access notice.
    static bool KernelGrantsPorts() {
        const PortRange probe{0x350, 1};
        const bool granted = SetPortAccess(probe, true) == 0;
        if (granted) {
            SetPortAccess(probe, false);
        }
        return granted;
    }

    static inline std::unique_ptr<Desktop> desktop_;
    static inline QString why_;
    static inline QString desktopError_;
    test::PtyRadio radio_;
    std::unique_ptr<TunerFolder> folder_;
    std::unique_ptr<Tuner> tuner_;
};

TEST_P(PortGrantEndToEnd, TheProgramHoldsNoCapabilityOnceItsWindowIsUp) {
    const Journey& journey = GetParam();
    tuner_ = std::make_unique<Tuner>(*desktop_, *folder_);
    const QString user = QString::number(kUser);
    ASSERT_TRUE(tuner_->Start(radio_.SlavePath(), {},
                              {QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                               QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user,
                               QStringLiteral("--clear-groups")}));
    const pid_t pid = tuner_->Pid();

    // The notice when the port card's ports were refused at start; the main window otherwise.
    const bool notice = journey.portCard && !KernelGrantsPorts();
    if (notice) {
        EXPECT_TRUE(tuner_->WaitForWindow(QStringLiteral("Warning"), 15s))
            << "no port-access notice; windows: "
            << tuner_->WindowNames().join(" | ").toStdString();
    } else {
        EXPECT_TRUE(tuner_->MainWindow(15s))
            << "no main window; windows: " << tuner_->WindowNames().join(" | ").toStdString();
    }
    ASSERT_TRUE(tuner_->Process().Running()) << "the program ended";

    // It is the user's program, and it holds nothing of the capability it was started with.
    EXPECT_EQ(StatusField(pid, "Uid").section(' ', 0, 0), user);
    for (const char* set : {"CapPrm", "CapEff", "CapInh", "CapAmb"}) {
        const QString bits = StatusField(pid, set);
        bool read = false;
        EXPECT_EQ(bits.toULongLong(&read, 16), 0ULL) << set << " " << bits.toStdString();
        EXPECT_TRUE(read) << set << " not in the status: \"" << bits.toStdString() << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, PortGrantEndToEnd, ::testing::ValuesIn(kJourneys),
                         [](const ::testing::TestParamInfo<Journey>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace veltora::e2e
