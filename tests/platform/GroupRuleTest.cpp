// A group whose users the system's lists do not all show: B's primary group is the group of a
// shared folder, but no list names B (a directory's account, a group given at login); the lists
// show A alone. B may change the folder all the same, so the program folder's guard and the
// links of a sticky group folder treat the group as other users. Needs root to play A and B;
// skipped, saying why, otherwise.
#include "platform/FileStore.h"
#include "platform/ProgramFolderGuard.h"
#include "support/QtPrinters.h"
#include "support/RunAs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora::test {
namespace {

// uids and a gid without an account or a group here.
constexpr uid_t kUserA = 47210;
constexpr uid_t kUserB = 47211;
constexpr gid_t kGroup = 47220; // B's primary group; the lists show A alone in it

const QByteArray kThesis = "Chapter 1\n";

class GroupRuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "skipped: needs root to play two users, and runs as " << ::geteuid();
        }
        for (const uid_t uid : {kUserA, kUserB}) {
            if (::getpwuid(uid) != nullptr) {
                GTEST_SKIP() << "skipped: uid " << uid << " belongs to an account here";
            }
        }
        ASSERT_TRUE(base_.isValid());
        ASSERT_TRUE(Own(base_.path(), 0, 0, 0755));
        // What the system's lists would say of a directory's group: A is in it, and nobody else.
        lists_ = [](gid_t gid) -> std::optional<std::set<uid_t>> {
            if (gid == kGroup) {
                return std::set<uid_t>{kUserA};
            }
            if (gid == 0) {
                return std::set<uid_t>{0}; // root's own group
            }
            return std::nullopt;
        };
        SetGroupUsersForTesting(lists_);
    }

    void TearDown() override { SetGroupUsersForTesting({}); }

    static bool Own(const QString& path, uid_t uid, gid_t gid, mode_t mode) {
        const QByteArray name = QFile::encodeName(path);
        return ::lchown(name.constData(), uid, gid) == 0 &&
               (QFileInfo(path).isSymLink() || ::chmod(name.constData(), mode) == 0);
    }

    QString Folder(const QString& name, uid_t uid, gid_t gid, mode_t mode) {
        const QString path = QDir(base_.path()).filePath(name);
        return QDir().mkpath(path) && Own(path, uid, gid, mode) ? path : QString();
    }

    // B as the lists do not show B: B's primary group is the group, B is in no list.
    static int AsB(const std::function<int()>& act) { return RunAs(kUserB, kGroup, {}, act); }

    QTemporaryDir base_;
    GroupUsers lists_;
};

} // namespace

// A's checkout in a set-group-ID folder of the group: B renames it and may put another in its
// place, so the tuner takes no qt.conf and no plugin from it, and says where others may change it.
TEST_F(GroupRuleTest, TheGuardCountsAMemberTheListsDoNotShow) {
    const QString group = Folder(QStringLiteral("group"), 0, kGroup, 02775);
    ASSERT_FALSE(group.isEmpty());
    const QString checkout = Folder(QStringLiteral("group/checkout"), kUserA, kUserA, 0755);
    ASSERT_FALSE(checkout.isEmpty());
    const QString program = checkout + QStringLiteral("/veltora");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(Own(program, kUserA, kUserA, 0755));

    ProgramFolderGuard guard(program, lists_);
    guard.ApplicationCreated();
    EXPECT_EQ(guard.Place(), group);
    EXPECT_EQ(guard.Reason(), QStringLiteral("can be written by the group 47220, which may hold "
                                             "users that the system's lists do not show"));

    // What the guard stands against: B swaps A's checkout for a folder of B's own.
    const QByteArray from = QFile::encodeName(checkout);
    const QByteArray away = QFile::encodeName(group + QStringLiteral("/moved"));
    EXPECT_EQ(AsB([&] {
                  return ::rename(from.constData(), away.constData()) == 0 &&
                                 ::mkdir(from.constData(), 0755) == 0
                             ? 0
                             : 1;
              }),
              0)
        << "B could not swap the checkout";
    EXPECT_EQ(QFileInfo(program).exists(), false);
}

// B's link in a sticky folder of the group to A's file: A's save does not follow it where the
// group may hold others, and does in a sticky folder of root's own group.
TEST_F(GroupRuleTest, ALinkOfAMemberTheListsDoNotShowIsNotFollowed) {
    struct Case {
        const char* why;
        gid_t folderGroup;
        uid_t saver;
        bool followed;
    };
    const Case cases[] = {
        {"a folder of the group, saved by A", kGroup, kUserA, false},
        {"a folder of root's own group, saved by root", 0, 0, true},
    };
    const QString home = Folder(QStringLiteral("home-a"), kUserA, kUserA, 0755);
    ASSERT_FALSE(home.isEmpty());
    const QString thesis = home + QStringLiteral("/thesis.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString shared = Folder(QStringLiteral("shared"), 0, c.folderGroup, 01775);
        ASSERT_FALSE(shared.isEmpty());
        QFile text(thesis);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        text.write(kThesis);
        text.close();
        ASSERT_TRUE(Own(thesis, kUserA, kUserA, 0666));
        const QString link = shared + QStringLiteral("/Veltora.ini");
        const QByteArray linkName = QFile::encodeName(link);
        const QByteArray to = QFile::encodeName(thesis);
        const auto makeLink = [&] { return ::symlink(to.constData(), linkName.constData()); };
        if (c.folderGroup == kGroup) {
            ASSERT_EQ(AsB([&] { return makeLink() == 0 ? 0 : 1; }), 0) << "B could not link";
        } else {
            // B is not in root's group: the link is made for B.
            ASSERT_EQ(makeLink(), 0);
            ASSERT_EQ(::lchown(linkName.constData(), kUserB, kGroup), 0);
        }

        const int saved = RunAs(c.saver, c.saver, {kGroup}, [&] {
            return StoreFile(link, "[Configuration]\r\nHardware=4\r\n") ? 0 : 1;
        });
        EXPECT_EQ(saved, c.followed ? 0 : 1);
        QFile after(thesis);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll() == kThesis, !c.followed);
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link itself was replaced";
        ASSERT_TRUE(QDir(shared).removeRecursively());
    }
}

} // namespace veltora::test
