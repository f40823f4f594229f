// IoDriverManager runs as root: where it refuses to start, and what it then says.
#include "iodrivermanager/DriverManagerFolder.h"
#include "support/OwnGroup.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora::test {
namespace {

constexpr uid_t kCheckoutUser = 47115; // uids without an account
constexpr uid_t kThirdUser = 47116;
// A gid without a group: nobody's own private group, whoever the lists show in it.
constexpr gid_t kDirectoryGroup = 47220;

// A program folder (beside a shared one) as a test lays it out.
struct Layout {
    QString folder; // IoDriverManager and, unless the layout says otherwise, veltora
    QString shared; // 1777, as /tmp
    QString group;  // 2775, as a project folder of a group: the folder is in it where asked
};

bool Make(const QString& path, mode_t mode, uid_t owner = ::geteuid()) {
    QFile file(path);
    const QByteArray name = QFile::encodeName(path);
    return file.open(QIODevice::WriteOnly) && ::chmod(name.constData(), mode) == 0 &&
           ::chown(name.constData(), owner, static_cast<gid_t>(-1)) == 0;
}

bool SetFolder(const QString& path, mode_t mode, uid_t owner = ::geteuid()) {
    const QByteArray name = QFile::encodeName(path);
    return ::chmod(name.constData(), mode) == 0 &&
           ::chown(name.constData(), owner, static_cast<gid_t>(-1)) == 0;
}

struct RefusalCase {
    const char* name;
    bool needsRoot;
    std::function<bool(const Layout&)> lay;
    // Where the refusal points (a path of the layout), nullptr: IoDriverManager runs.
    std::function<QString(const Layout&)> named;
    const char* reason;
    bool groupHoldsAThirdUser = false; // the files' group; else the users' own
    bool inTheGroupFolder = false;
    bool needsAPrivateGroup = false; // the user's own group is the user's alone
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

QString Tuner(const Layout& l) {
    return QDir(l.folder).filePath(QStringLiteral("veltora"));
}

const RefusalCase kCases[] = {
    // The README's setup: a checkout of the user's, IoDriverManager run through sudo.
    {"TheUsersCheckout", false,
     [](const Layout& l) { return SetFolder(l.folder, 0755) && Make(Tuner(l), 0755); }, nullptr,
     nullptr},
    {"TheUsersCheckoutRunThroughSudo", true,
     [](const Layout& l) {
         return SetFolder(l.folder, 0755, kCheckoutUser) && Make(Tuner(l), 0755, kCheckoutUser);
     },
     nullptr, nullptr},
    // umask 002: group-writable, by the user's own group only.
    {"AGroupWritableCheckoutOfTheUserAlone", false,
     [](const Layout& l) { return SetFolder(l.folder, 0775) && Make(Tuner(l), 0775); }, nullptr,
     nullptr, false, false, true},
    {"NoTunerYet", false, [](const Layout& l) { return SetFolder(l.folder, 0755); }, nullptr,
     nullptr},
    {"ASharedFolder", false,
     [](const Layout& l) { return SetFolder(l.folder, 01777) && Make(Tuner(l), 0755); },
     [](const Layout& l) { return l.folder; }, "can be written by everybody"},
    {"AFolderOfAThirdUser", true,
     [](const Layout& l) {
         return SetFolder(l.folder, 0755, kThirdUser) && Make(Tuner(l), 0755, kCheckoutUser);
     },
     [](const Layout& l) { return l.folder; }, "belongs to uid 47116"},
    {"ATunerOthersMayWrite", false,
     [](const Layout& l) { return SetFolder(l.folder, 0755) && Make(Tuner(l), 0666); }, Tuner,
     "can be written by everybody"},
    {"ATunerAGroupWithOthersMayWrite", false,
     [](const Layout& l) { return SetFolder(l.folder, 0755) && Make(Tuner(l), 0775); }, Tuner,
     "which holds uid 47116", true},
    // The capability would go to the file the link leads to.
    {"ALinkToATunerInASharedFolder", false,
     [](const Layout& l) {
         const QString there = QDir(l.shared).filePath(QStringLiteral("veltora"));
         return SetFolder(l.folder, 0755) && Make(there, 0755) && QFile::link(there, Tuner(l));
     },
     [](const Layout& l) { return l.shared; }, "can be written by everybody"},
    // A checkout of the user's own in a group's folder: another member may rename it and put
    // another in its place.
    {"ACheckoutInAGroupFolderOfOthers", false,
     [](const Layout& l) {
         return SetFolder(l.group, 02775) && SetFolder(l.folder, 0755) && Make(Tuner(l), 0755);
     },
     [](const Layout& l) { return l.group; }, "which holds uid 47116", true, true},
    // The lists show the user alone in the group, which is not the user's own: users of a
    // directory, or given the group at login, may be in it too.
    {"ACheckoutInAGroupFolderWhoseListsShowTheUserAlone", true,
     [](const Layout& l) {
         return SetFolder(l.group, 02775) &&
                ::chown(QFile::encodeName(l.group).constData(), static_cast<uid_t>(-1),
                        kDirectoryGroup) == 0 &&
                SetFolder(l.folder, 0755) && Make(Tuner(l), 0755);
     },
     [](const Layout& l) { return l.group; },
     "can be written by the group 47220, which may hold users that the system's lists do not "
     "show",
     false, true},
    // Every other name of the file would get the capability too.
    {"ATunerWithASecondName", false,
     [](const Layout& l) {
         return SetFolder(l.folder, 0755) && Make(Tuner(l), 0755) &&
                ::link(QFile::encodeName(Tuner(l)).constData(),
                       QFile::encodeName(l.folder + QStringLiteral("/other")).constData()) == 0;
     },
     Tuner, "has 2 names (hard links), and every one of them would get CAP_SYS_RAWIO"},
    // After "Install and start": the tuner is root's, the checkout still the user's.
    {"AGrantedTunerInTheUsersCheckout", true,
     [](const Layout& l) {
         return SetFolder(l.folder, 0755, kCheckoutUser) && Make(Tuner(l), 0755, 0) &&
                Make(QDir(l.folder).filePath(QStringLiteral("IoDriverManager")), 0755,
                     kCheckoutUser);
     },
     nullptr, nullptr},
};

class FolderRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

} // namespace

TEST_P(FolderRefusalTest, RefusesWhereOthersMayChangeWhatItRunsOrGrants) {
    const RefusalCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "skipped: needs root to give files to other users";
    }
    if (c.needsAPrivateGroup && !OwnGroupIsPrivate()) {
        GTEST_SKIP() << "skipped: the running user's group is not the user's own private group";
    }
    QTemporaryDir dir;
    const QString group = dir.filePath(QStringLiteral("group"));
    const Layout layout{QDir(c.inTheGroupFolder ? group : dir.path()).filePath("program"),
                        dir.filePath(QStringLiteral("shared")), group};
    ASSERT_TRUE(QDir().mkpath(layout.folder) && QDir().mkpath(layout.shared));
    ASSERT_TRUE(SetFolder(layout.shared, 01777));
    const QString program = QDir(layout.folder).filePath(QStringLiteral("IoDriverManager"));
    ASSERT_TRUE(Make(program, 0755));
    ASSERT_TRUE(c.lay(layout));
    const GroupUsers groups = [&](gid_t) {
        std::set<uid_t> users{::geteuid()};
        if (c.groupHoldsAThirdUser) {
            users.insert(kThirdUser);
        }
        return std::optional<std::set<uid_t>>(users);
    };

    const int tuner = ::open(QFile::encodeName(Tuner(layout)).constData(), O_RDONLY | O_CLOEXEC);
    const QString refusal = FolderRefusal(program, Tuner(layout), tuner, groups);
    if (tuner >= 0) {
        ::close(tuner);
    }
    if (!c.named) {
        EXPECT_EQ(refusal, QString());
        return;
    }
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("IoDriverManager: not started: ") +
                                   c.named(layout) + QStringLiteral(" ")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QString::fromLatin1(c.reason))) << refusal.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, FolderRefusalTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             return std::string(info.param.name);
                         });

// A tuner with more names (the end-to-end tests' hard links, say): the message names the
// count and what to do, nothing of folders, and what it says to run gives the tuner one name.
TEST(OtherNamesTest, ATunerWithOtherNamesIsToldHowToGetOne) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("it's a build"));
    ASSERT_TRUE(QDir().mkpath(folder) && SetFolder(folder, 0755));
    const QString program = QDir(folder).filePath(QStringLiteral("IoDriverManager"));
    const QString tuner = QDir(folder).filePath(QStringLiteral("veltora"));
    ASSERT_TRUE(Make(program, 0755) && Make(tuner, 0755));
    for (const char* other : {"run/one", "run/two"}) {
        ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("run")));
        ASSERT_EQ(::link(QFile::encodeName(tuner).constData(),
                         QFile::encodeName(QDir(folder).filePath(other)).constData()),
                  0);
    }
    const auto refusal = [&] {
        const int fd = ::open(QFile::encodeName(tuner).constData(), O_RDONLY | O_CLOEXEC);
        const QString said = FolderRefusal(program, tuner, fd);
        ::close(fd);
        return said;
    };

    const QString said = refusal();
    const QString command =
        QStringLiteral("cp '%1' '%1.new' && mv '%1.new' '%1'")
            .arg(QString(tuner).replace(QStringLiteral("'"), QStringLiteral("'\\''")));
    EXPECT_EQ(said, QStringLiteral("IoDriverManager: not started: %1 has 3 names (hard links), "
                                   "and every one of them would get CAP_SYS_RAWIO. Remove its "
                                   "other names, or give it a file of its own (the other names "
                                   "keep the old one): %2")
                        .arg(tuner, command));
    EXPECT_FALSE(said.contains(QStringLiteral("folder")));

    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(shell.waitForFinished(30000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    EXPECT_EQ(refusal(), QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(tuner).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_TRUE((st.st_mode & S_IXUSR) != 0) << "the copy is no program any more";
}

} // namespace veltora::test
