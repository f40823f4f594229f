// The two programs in a folder that another user may change, or in a folder of the tuner's user
// inside a group's folder that another may change, with a Qt plugin beside them (in the folder's
// generic/, in a folder that a qt.conf in the program's folder names, or in one that
// QT_PLUGIN_PATH names): IoDriverManager, run as root, refuses to start where others may change a
// folder on the way, and elsewhere starts without loading any of them, whoever put them there;
// the tuner, run by its user, starts without loading one from a folder that others may change.
// In a folder of the tuner's user the plugin loads in the tuner, as it always did. Whatever is
// put into a folder that a program does not search, at its start or later, never loads there.
// IoDriverManager, run as root, neither loads a character set converter that the caller's
// environment names. Needs root (to play the two users); skipped, saying why, otherwise.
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

#if defined(VELTORA_PROGRAM) && defined(VELTORA_IODRIVERMANAGER) &&                                \
    defined(VELTORA_PROBE_PLUGIN) && defined(VELTORA_PROBE_CONVERTER)

namespace veltora::test {
namespace {

// uids without an account: the tuner's user and another user of the machine.
constexpr uid_t kTunerUser = 47113;
constexpr uid_t kOtherUser = 47114;

// The group of the folder that holds the user's folder: a gid without a group, whose users
// nobody can tell.
constexpr gid_t kProjectGroup = 47120;

enum class Folder { Shared, TheTunerUsers, TheTunerUsersInAGroupFolder };
enum class Way { PluginInTheFolder, QtConfNamingTheirFolder, PluginPathNamingTheirFolder };

struct Placing {
    const char* name;
    Folder folder;
    Way way;
};

// IoDriverManager refuses to start: others may change the folder or one above it.
bool Refused(const Placing& p) {
    return p.folder != Folder::TheTunerUsers;
}

void PrintTo(const Placing& p, std::ostream* os) {
    *os << p.name;
}

const Placing kPlacings[] = {
    {"SharedFolderWithAPlugin", Folder::Shared, Way::PluginInTheFolder},
    {"SharedFolderWithAQtConf", Folder::Shared, Way::QtConfNamingTheirFolder},
    {"UsersFolderWithAPlugin", Folder::TheTunerUsers, Way::PluginInTheFolder},
    {"UsersFolderWithAQtConf", Folder::TheTunerUsers, Way::QtConfNamingTheirFolder},
    {"UsersFolderWithTheirPluginPath", Folder::TheTunerUsers, Way::PluginPathNamingTheirFolder},
    {"UsersFolderInAGroupFolderWithAPlugin", Folder::TheTunerUsersInAGroupFolder,
     Way::PluginInTheFolder},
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

// Polls until the condition holds or the bound (sanitizer builds allowed for) runs out.
bool Within(QProcess& process, int seconds, const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > seconds * 1000LL * kSlowBuildFactor) {
            return false;
        }
        process.waitForFinished(50);
    }
    return true;
}

// The program has made its application object (Qt's platform plugin is in) and waits for events
// in its loop: whatever it loads at its start is loaded by then.
bool UpAndWaiting(const QProcess& process) {
    const qint64 pid = process.processId();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QFile call(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!maps.open(QIODevice::ReadOnly) || !maps.readAll().contains("libqoffscreen") ||
        !call.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray number = call.readAll().split(' ').value(0);
    return number == "7" || number == "271"; // poll, ppoll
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
        if (p.folder == Folder::TheTunerUsersInAGroupFolder) {
            // A project folder of a group, as a set-group-ID folder usually is.
            group_ = base.filePath(QStringLiteral("group"));
            ASSERT_TRUE(MakeFolder(group_, 0, 02775));
            ASSERT_EQ(::chown(QFile::encodeName(group_).constData(), 0, kProjectGroup), 0);
            folder_ = QDir(group_).filePath(QStringLiteral("program"));
        }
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
            if (p.way == Way::PluginPathNamingTheirFolder) {
                pluginPath_ = theirs;
            } else {
                const QString conf = QDir(folder_).filePath(QStringLiteral("qt.conf"));
                QFile file(conf);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QStringLiteral("[Paths]\nPlugins=%1\n").arg(theirs).toUtf8());
                file.close();
                ASSERT_TRUE(Own(conf, pluginOwner, 0644));
            }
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
        if (!pluginPath_.isEmpty()) {
            // As sudo -E passes it on.
            env_.insert(QStringLiteral("QT_PLUGIN_PATH"), pluginPath_);
        }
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

    bool Loaded() const { return QFileInfo::exists(mark_); }

    QString Program(const char* name) const { return QDir(folder_).filePath(name); }

    QTemporaryDir base_;
    QString group_;
    QString pluginPath_;
    QString folder_;
    QString mark_;
    QString runtime_;
    QProcessEnvironment env_;
    QProcess process_;
};

} // namespace

// Run as root from the folder: refused before anything of Qt is loaded when another user may
// change it or a folder above it; otherwise it starts, and takes no plugin but Qt's own, neither
// from its folder nor from where its environment points.
TEST_P(ProgramFolder, IoDriverManagerRunsOnlyFromAFolderOnlyRootAndTheTunersUserMayChange) {
    Start({Program("IoDriverManager")});
    if (Refused(GetParam())) {
        ASSERT_TRUE(process_.waitForFinished(10000 * kSlowBuildFactor)) << "it did not refuse";
        EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process_.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(process_.readAllStandardError());
        const QString expected = GetParam().folder == Folder::Shared
                                     ? folder_ + QStringLiteral(" can be written by everybody.")
                                     : group_ + QStringLiteral(" can be written by the group ");
        EXPECT_TRUE(said.startsWith(QStringLiteral("IoDriverManager: not started: ") + expected))
            << said.toStdString();
    } else {
        EXPECT_TRUE(Within(process_, 15, [this] { return UpAndWaiting(process_); }))
            << "it did not start";
        EXPECT_EQ(process_.state(), QProcess::Running);
    }
    EXPECT_FALSE(Loaded()) << "a plugin ran as root";
}

// Run by its user: it starts either way (its single-instance lock shows it has made its
// application object, by which time a plugin named for it has loaded), and loads the plugin only
// from a folder that nobody else may change.
TEST_P(ProgramFolder, TheTunerLoadsNoPluginFromAFolderAnotherUserMayChange) {
    const QString user = QString::number(kTunerUser);
    Start({QStandardPaths::findExecutable(QStringLiteral("setpriv")),
           QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user,
           QStringLiteral("--clear-groups"), Program("veltora")});
    const auto locked = [this] {
        return !QDir(runtime_).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty();
    };
    ASSERT_TRUE(Within(process_, 20, locked)) << "the tuner did not start";
    EXPECT_EQ(process_.state(), QProcess::Running);
    const QString said = QString::fromLocal8Bit(process_.readAllStandardError());
    switch (GetParam().folder) {
    case Folder::Shared:
        EXPECT_FALSE(Loaded()) << "the other user's plugin ran in the tuner";
        EXPECT_TRUE(said.contains(QStringLiteral("Veltora: ") + folder_ +
                                  QStringLiteral(" can be written by everybody, so no qt.conf "
                                                 "and no Qt plugin is taken from there.")))
            << said.toStdString();
        break;
    case Folder::TheTunerUsersInAGroupFolder:
        EXPECT_FALSE(Loaded()) << "a plugin from a folder that others may replace ran";
        EXPECT_TRUE(said.contains(QStringLiteral("Veltora: ") + group_ +
                                  QStringLiteral(" can be written by the group ")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("so no qt.conf and no Qt plugin is taken from ") +
                                  folder_ + QStringLiteral(", which is in it.")))
            << said.toStdString();
        break;
    case Folder::TheTunerUsers:
        EXPECT_TRUE(Loaded()) << "the user's own plugin did not load";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Placings, ProgramFolder, ::testing::ValuesIn(kPlacings),
                         [](const ::testing::TestParamInfo<Placing>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// A character set of the test's own, which only the probe converter serves: byte n is U+00nn.
QByteArray ProbeCharmap() {
    QByteArray map = "<code_set_name> VELTORAPROBE\n<comment_char> %\n<escape_char> /\n"
                     "<mb_cur_min> 1\n<mb_cur_max> 1\nCHARMAP\n";
    for (int byte = 0; byte < 256; ++byte) {
        map += "<U" + QByteArray::number(byte, 16).rightJustified(4, '0').toUpper() + "> /x" +
               QByteArray::number(byte, 16).rightJustified(2, '0') + '\n';
    }
    return map + "END CHARMAP\n";
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A language whose system messages the C library translates here; empty: none.
QString TranslatedLanguage() {
    for (const QString& language : QDir(QStringLiteral("/usr/share/locale"))
                                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (language.size() == 2 &&
            QFileInfo::exists(
                QStringLiteral("/usr/share/locale/%1/LC_MESSAGES/libc.mo").arg(language))) {
            return language;
        }
    }
    return {};
}

} // namespace

// sudo -E passes on what the caller set: a locale of the caller's (LOCPATH) in a character set
// that only the caller's converter (GCONV_PATH) serves, and a TMPDIR that makes Qt report a
// system error at start, in that locale's language. IoDriverManager, run as root, loads nothing
// of it: it runs in an environment of its own, with a locale the system has.
TEST(RootEnvironment, IoDriverManagerTakesNoConverterOrLocaleFromTheCaller) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "skipped: IoDriverManager builds its own environment only as root, and "
                        "the test runs as "
                     << ::geteuid();
    }
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    const QString language = TranslatedLanguage();
    if (localedef.isEmpty() || language.isEmpty()) {
        GTEST_SKIP() << "skipped: needs localedef and translated system messages (libc-l10n) "
                        "to make the converter's load show";
    }
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QDir dir(base.path());
    ASSERT_TRUE(Own(base.path(), 0, 0755));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("program")) && dir.mkpath(QStringLiteral("gconv")) &&
                dir.mkpath(QStringLiteral("locales")));
    const QString program = dir.filePath(QStringLiteral("program/IoDriverManager"));
    ASSERT_TRUE(Copy(QString::fromLocal8Bit(VELTORA_IODRIVERMANAGER), program, 0, 0755));
    const QString converter = dir.filePath(QStringLiteral("gconv/VELTORAPROBE.so"));
    ASSERT_TRUE(Copy(QString::fromLocal8Bit(VELTORA_PROBE_CONVERTER), converter, 0, 0755));
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("gconv/gconv-modules")),
                      "module VELTORAPROBE// INTERNAL VELTORAPROBE 1\n"
                      "module INTERNAL VELTORAPROBE// VELTORAPROBE 1\n"));
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("charmap")), ProbeCharmap()));
    ASSERT_TRUE(Write(dir.filePath(QStringLiteral("source")),
                      "LC_CTYPE\nEND LC_CTYPE\nLC_MESSAGES\nyesexpr \"^[yY]\"\n"
                      "noexpr \"^[nN]\"\nEND LC_MESSAGES\n"));
    const QString locale = language + QStringLiteral("_XX");
    QProcess define;
    define.start(localedef, {QStringLiteral("-c"), QStringLiteral("-i"),
                             dir.filePath(QStringLiteral("source")), QStringLiteral("-f"),
                             dir.filePath(QStringLiteral("charmap")),
                             dir.filePath(QStringLiteral("locales/") + locale)});
    ASSERT_TRUE(define.waitForFinished(60000 * kSlowBuildFactor));
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("locales/%1/LC_CTYPE").arg(locale))))
        << define.readAllStandardError().toStdString();
    const QString notAFolder = dir.filePath(QStringLiteral("not-a-folder"));
    ASSERT_TRUE(Write(notAFolder, ""));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        if (name.startsWith(QLatin1String("QT_")) || name.startsWith(QLatin1String("XDG_")) ||
            name.startsWith(QLatin1String("LC_"))) {
            env.remove(name);
        }
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("GCONV_PATH"), dir.filePath(QStringLiteral("gconv")));
    env.insert(QStringLiteral("LOCPATH"), dir.filePath(QStringLiteral("locales")));
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("TMPDIR"), notAFolder);
    QProcess manager;
    manager.setProcessEnvironment(env);
    manager.start(program, {});
    ASSERT_TRUE(manager.waitForStarted(5000));
    const bool up = Within(manager, 15, [&] { return UpAndWaiting(manager); });
    QFile environ(QStringLiteral("/proc/%1/environ").arg(manager.processId()));
    const QList<QByteArray> running =
        environ.open(QIODevice::ReadOnly) ? environ.readAll().split('\0') : QList<QByteArray>();
    manager.kill();
    manager.waitForFinished(5000);
    ASSERT_TRUE(up) << "it did not start: " << manager.readAllStandardError().toStdString();

    EXPECT_FALSE(QFileInfo::exists(converter + QStringLiteral(".loaded")))
        << "the caller's converter ran as root";
    EXPECT_TRUE(running.contains("LANG=C.UTF-8"));
    EXPECT_TRUE(running.contains("QT_QPA_PLATFORM=offscreen"));
    for (const QByteArray& entry : running) {
        EXPECT_FALSE(entry.startsWith("GCONV_PATH=") || entry.startsWith("LOCPATH=") ||
                     entry.startsWith("TMPDIR="))
            << entry.toStdString();
    }
}

} // namespace veltora::test

#endif
