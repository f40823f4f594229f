// IoDriverManager runs as root: where it refuses to start, and what it then says.
#include "iodrivermanager/DriverManagerFolder.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace veltora::test {
namespace {

constexpr uid_t kCheckoutUser = 47115; // uids without an account
constexpr uid_t kThirdUser = 47116;

// A program folder (beside a shared one) as a test lays it out.
struct Layout {
    QString folder; // IoDriverManager and, unless the layout says otherwise, veltora
    QString shared; // 1777, as /tmp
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
     nullptr},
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
};

class FolderRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

} // namespace

TEST_P(FolderRefusalTest, RefusesWhereOthersMayChangeWhatItRunsOrGrants) {
    const RefusalCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "skipped: needs root to give files to other users";
    }
    QTemporaryDir dir;
    const Layout layout{dir.filePath(QStringLiteral("program")),
                        dir.filePath(QStringLiteral("shared"))};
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

    const QString refusal = FolderRefusal(program, Tuner(layout), groups);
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

} // namespace veltora::test
