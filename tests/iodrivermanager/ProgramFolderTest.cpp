// The two programs in a folder that another user may change, with that user's Qt plugin beside
// them (in the folder's generic/, or in a folder of theirs that a qt.conf in the program's folder
// names): IoDriverManager, run as root, refuses to start; the tuner, run by its user, starts
// without loading it. In a folder of the tuner's user the same plugin loads, as it always did.
// Needs root (to play the two users); skipped, saying why, otherwise.
#include "support/BuildSpeed.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(VELTORA_PROGRAM) && defined(VELTORA_IODRIVERMANAGER) && defined(VELTORA_PROBE_PLUGIN)

namespace veltora::test {
namespace {

// uids without an account: the tuner's user and another user of the machine.
constexpr uid_t kTunerUser = 47113;
constexpr uid_t kOtherUser = 47114;

enum class Folder { Shared, TheTunerUsers };
enum class Way { PluginInTheFolder, QtConfNamingTheirFolder };

struct Placing {
    const char* name;
    Folder folder;
    Way way;
};

void PrintTo(const Placing& p, std::ostream* os) {
    *os << p.name;
}

const Placing kPlacings[] = {
    {"SharedFolderWithAPlugin", Folder::Shared, Way::PluginInTheFolder},
    {"SharedFolderWithAQtConf", Folder::Shared, Way::QtConfNamingTheirFolder},
    {"UsersFolderWithAPlugin", Folder::TheTunerUsers, Way::PluginInTheFolder},
    {"UsersFolderWithAQtConf", Folder::TheTunerUsers, Way::QtConfNamingTheirFolder},
};

QString WhyNotHere() {
    if (::geteuid() != 0) {
        return QStringLiteral("needs root to play two users");
    }
    for (const uid_t uid : {kTunerUser, kOtherUser}) {
        if (::getpwuid(uid) != nullptr) {
            return QStringLiteral("uid %1 belongs to an account here").arg(uid);
        }
    }
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        return QStringLiteral("setpriv is missing");
    }
    return {};
}

bool Own(const QString& path, uid_t uid, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    return ::lchown(name.constData(), uid, uid) == 0 &&
           (QFileInfo(path).isSymLink() || ::chmod(name.constData(), mode) == 0);
}

bool MakeFolder(const QString& path, uid_t uid, mode_t mode) {
    return QDir().mkpath(path) && Own(path, uid, mode);
}

bool Copy(const QString& from, const QString& to, uid_t uid, mode_t mode) {
    return QFile::copy(from, to) && Own(to, uid, mode);
}

class ProgramFolder : public ::testing::TestWithParam<Placing> {
protected:
    void SetUp() override {
        if (const QString why = WhyNotHere(); !why.isEmpty()) {
            GTEST_SKIP() << "skipped: " << why.toStdString();
        }
        ASSERT_TRUE(base_.isValid());
        const QDir base(base_.path());
        ASSERT_TRUE(Own(base.path(), 0, 0755));
        const Placing& p = GetParam();
        folder_ = base.filePath(QStringLiteral("program"));
        // The shared folder is root's and everybody's, as /tmp; the other is the user's own.
        ASSERT_TRUE(p.folder == Folder::Shared ? MakeFolder(folder_, 0, 01777)
                                               : MakeFolder(folder_, kTunerUser, 0755));
        const uid_t pluginOwner = p.folder == Folder::Shared ? kOtherUser : kTunerUser;
        ASSERT_TRUE(Copy(QString::fromLocal8Bit(VELTORA_PROGRAM),
                         QDir(folder_).filePath(QStringLiteral("veltora")), kTunerUser, 0755));
        ASSERT_TRUE(Copy(QString::fromLocal8Bit(VELTORA_IODRIVERMANAGER),
                         QDir(folder_).filePath(QStringLiteral("IoDriverManager")), kTunerUser,
                         0755));
        const QString plugin = QString::fromLocal8Bit(VELTORA_PROBE_PLUGIN);
        const QString pluginName = QFileInfo(plugin).fileName();
        if (p.way == Way::PluginInTheFolder) {
            const QString generic = QDir(folder_).filePath(QStringLiteral("generic"));
            ASSERT_TRUE(MakeFolder(generic, pluginOwner, 0755));
            ASSERT_TRUE(Copy(plugin, QDir(generic).filePath(pluginName), pluginOwner, 0755));
        } else {
            // Their plugin folder: the probe, and Qt's own platforms so that the programs run.
            const QString theirs = base.filePath(QStringLiteral("theirs/plugins"));
            ASSERT_TRUE(MakeFolder(base.filePath(QStringLiteral("theirs")), pluginOwner, 0755));
            ASSERT_TRUE(MakeFolder(theirs, pluginOwner, 0755));
            ASSERT_TRUE(MakeFolder(theirs + QStringLiteral("/generic"), pluginOwner, 0755));
            ASSERT_TRUE(
                Copy(plugin, theirs + QStringLiteral("/generic/") + pluginName, pluginOwner, 0755));
            const QString platforms = theirs + QStringLiteral("/platforms");
            ASSERT_TRUE(QFile::link(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                        QStringLiteral("/platforms"),
                                    platforms));
            ASSERT_TRUE(Own(platforms, pluginOwner, 0));
            const QString conf = QDir(folder_).filePath(QStringLiteral("qt.conf"));
            QFile file(conf);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("[Paths]\nPlugins=%1\n").arg(theirs).toUtf8());
            file.close();
            ASSERT_TRUE(Own(conf, pluginOwner, 0644));
        }
        ASSERT_TRUE(MakeFolder(base.filePath(QStringLiteral("marks")), 0, 01777));
        mark_ = base.filePath(QStringLiteral("marks/loaded"));
        runtime_ = base.filePath(QStringLiteral("runtime"));
        ASSERT_TRUE(MakeFolder(runtime_, kTunerUser, 0700));
        ASSERT_TRUE(MakeFolder(base.filePath(QStringLiteral("home")), kTunerUser, 0700));
        env_ = QProcessEnvironment::systemEnvironment();
        for (const QString& name : env_.keys()) {
            if (name.startsWith(QLatin1String("QT_")) || name.startsWith(QLatin1String("XDG_"))) {
                env_.remove(name);
            }
        }
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env_.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("veltoraprobe"));
        env_.insert(QStringLiteral("VELTORA_PROBE_MARK"), mark_);
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_);
        env_.insert(QStringLiteral("VELTORA_INSTANCE_DIR"), runtime_); // where its lock shows
        env_.insert(QStringLiteral("HOME"), base.filePath(QStringLiteral("home")));
    }

    void TearDown() override {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        if (HasFailure()) {
            ADD_FAILURE() << "the program's output: "
                          << process_.readAllStandardError().toStdString();
        }
    }

    void Start(const QStringList& command) {
        process_.setProcessEnvironment(env_);
        process_.setWorkingDirectory(base_.path());
        process_.start(command.first(), command.mid(1));
        ASSERT_TRUE(process_.waitForStarted(5000)) << command.join(' ').toStdString();
    }

    // Polls until the condition holds or the bound (sanitizer builds allowed for) runs out.
    bool Within(int seconds, const std::function<bool()>& condition) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > seconds * 1000LL * kSlowBuildFactor) {
                return false;
            }
            process_.waitForFinished(50);
        }
        return true;
    }

    bool Loaded() const { return QFileInfo::exists(mark_); }
    QString Program(const char* name) const { return QDir(folder_).filePath(name); }

    QTemporaryDir base_;
    QString folder_;
    QString mark_;
    QString runtime_;
    QProcessEnvironment env_;
    QProcess process_;
};

} // namespace

// Run as root from the folder: refused before anything of Qt is loaded when another user may
// change it; otherwise it starts, and the plugin of the tuner's user loads as ever.
TEST_P(ProgramFolder, IoDriverManagerRunsOnlyFromAFolderOnlyRootAndTheTunersUserMayChange) {
    Start({Program("IoDriverManager")});
    if (GetParam().folder == Folder::Shared) {
        ASSERT_TRUE(process_.waitForFinished(10000 * kSlowBuildFactor)) << "it did not refuse";
        EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process_.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(process_.readAllStandardError());
        EXPECT_TRUE(said.startsWith(QStringLiteral("IoDriverManager: not started: ") + folder_ +
                                    QStringLiteral(" can be written by everybody.")))
            << said.toStdString();
        EXPECT_FALSE(Loaded()) << "the other user's plugin ran as root";
    } else {
        EXPECT_TRUE(Within(15, [this] { return Loaded(); })) << "it did not start";
        EXPECT_EQ(process_.state(), QProcess::Running);
    }
}

// Run by its user: it starts either way (its single-instance lock shows it has made its
// application object, by which time a plugin named for it has loaded), and loads the plugin only
// from a folder of the user's own.
TEST_P(ProgramFolder, TheTunerLoadsNoPluginFromAFolderAnotherUserMayChange) {
    const QString user = QString::number(kTunerUser);
    Start({QStandardPaths::findExecutable(QStringLiteral("setpriv")),
           QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user,
           QStringLiteral("--clear-groups"), Program("veltora")});
    const auto locked = [this] {
        return !QDir(runtime_).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty();
    };
    ASSERT_TRUE(Within(20, locked)) << "the tuner did not start";
    EXPECT_EQ(process_.state(), QProcess::Running);
    if (GetParam().folder == Folder::Shared) {
        EXPECT_FALSE(Loaded()) << "the other user's plugin ran in the tuner";
        EXPECT_TRUE(QString::fromLocal8Bit(process_.readAllStandardError())
                        .contains(QStringLiteral("Veltora: ") + folder_ +
                                  QStringLiteral(" can be written by everybody, so no qt.conf "
                                                 "and no Qt plugin is taken from there.")));
    } else {
        EXPECT_TRUE(Loaded()) << "the user's own plugin did not load";
    }
}

INSTANTIATE_TEST_SUITE_P(Placings, ProgramFolder, ::testing::ValuesIn(kPlacings),
                         [](const ::testing::TestParamInfo<Placing>& info) {
                             return std::string(info.param.name);
                         });

} // namespace veltora::test

#endif
