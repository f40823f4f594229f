// Who besides root and the trusted user may change a program's folder.
#include "platform/ProgramFolderAccess.h"
#include "support/OwnGroup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace veltora;

namespace {

constexpr uid_t kOtherUser = 47114; // a uid without an account
// A gid without a group: nobody's own private group, whatever the lists show of it.
constexpr gid_t kNobodysOwnGroup = 47220;

enum class Group {
    OnlyTheUser,    // the folder's group is the user's own (private) group
    AnotherUserToo, // ... and the lists show another user in it
    Unknown,
    // Another group, which the lists show holding the user alone: a directory's users, or
    // users given the group at login, may be in it all the same.
    OnlyTheUserListed,
};

struct AccessCase {
    const char* name;
    mode_t mode;
    Group group;
    bool anotherOwner; // needs root
    // An access control list naming another user, with these rights (0: none).
    unsigned aclRights;
    const char* reason; // nullptr: nobody else may change it
};

void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.name;
}

const AccessCase kCases[] = {
    {"Private", 0700, Group::AnotherUserToo, false, 0, nullptr},
    {"ReadableByAll", 0755, Group::AnotherUserToo, false, 0, nullptr},
    // A user's private group (umask 002): the checkout is group-writable, by nobody else.
    {"GroupOfTheUserAlone", 0775, Group::OnlyTheUser, false, 0, nullptr},
    {"GroupHoldingAnotherUser", 0775, Group::AnotherUserToo, false, 0,
     "can be written by the group"},
    {"GroupNobodyCanList", 0775, Group::Unknown, false, 0, "whose users are unknown"},
    {"GroupWithAMemberTheListsDoNotShow", 0775, Group::OnlyTheUserListed, false, 0,
     "can be written by the group 47220, which may hold users that the system's lists do not "
     "show"},
    {"WritableByAll", 0777, Group::OnlyTheUser, false, 0, "can be written by everybody"},
    {"SharedLikeTmp", 01777, Group::OnlyTheUser, false, 0, "can be written by everybody"},
    {"AnotherUsersFolder", 0755, Group::OnlyTheUser, true, 0, "belongs to uid 47114"},
    {"AclLettingAnotherUserWrite", 0775, Group::OnlyTheUser, false, 7, "access control list"},
    {"AclLettingAnotherUserRead", 0755, Group::OnlyTheUser, false, 5, nullptr},
};

// The kernel's extended attribute for an access ACL: the owner, one named user, the owning
// group, the mask and the others (version 2, little-endian entries of tag, rights, id).
QByteArray AclNaming(uid_t user, unsigned rights, mode_t mode) {
    QByteArray acl;
    const auto put32 = [&acl](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            acl.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    const auto entry = [&](std::uint16_t tag, unsigned perm, std::uint32_t id) {
        acl.append(static_cast<char>(tag & 0xFF)).append(static_cast<char>(tag >> 8));
        acl.append(static_cast<char>(perm)).append('\0');
        put32(id);
    };
    put32(2);
    entry(0x01, (mode >> 6) & 7, 0xFFFFFFFF);
    entry(0x02, rights, user);
    entry(0x04, (mode >> 3) & 5, 0xFFFFFFFF);
    entry(0x10, (mode >> 3) & 7, 0xFFFFFFFF);
    entry(0x20, mode & 7, 0xFFFFFFFF);
    return acl;
}

class WritableByOthersTest : public ::testing::TestWithParam<AccessCase> {};

} // namespace

TEST_P(WritableByOthersTest, TellsWhoElseMayChangeAFolder) {
    const AccessCase& c = GetParam();
    if ((c.anotherOwner || c.group == Group::OnlyTheUserListed) && ::geteuid() != 0) {
        GTEST_SKIP() << "skipped: needs root to give a folder to another user or group";
    }
    if (c.reason == nullptr && (c.mode & S_IWGRP) != 0 && !test::OwnGroupIsPrivate()) {
        GTEST_SKIP() << "skipped: the running user's group is not the user's own private group";
    }
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray path = QFile::encodeName(folder);
    ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
    if (c.anotherOwner) {
        ASSERT_EQ(::chown(path.constData(), kOtherUser, static_cast<gid_t>(-1)), 0);
    }
    if (c.group == Group::OnlyTheUserListed) {
        ASSERT_EQ(::chown(path.constData(), static_cast<uid_t>(-1), kNobodysOwnGroup), 0);
    }
    if (c.aclRights != 0) {
        const QByteArray acl = AclNaming(kOtherUser, c.aclRights, c.mode);
        if (::setxattr(path.constData(), "system.posix_acl_access", acl.constData(), acl.size(),
                       0) != 0) {
            GTEST_SKIP() << "skipped: no access control lists here: " << std::strerror(errno);
        }
    }
    const uid_t user = ::geteuid();
    const GroupUsers groups = [&](gid_t) -> std::optional<std::set<uid_t>> {
        switch (c.group) {
        case Group::OnlyTheUser:
        case Group::OnlyTheUserListed:
            return std::set<uid_t>{user};
        case Group::AnotherUserToo:
            return std::set<uid_t>{user, kOtherUser};
        case Group::Unknown:
            break;
        }
        return std::nullopt;
    };

    const QString reason = WritableByOthers(folder, {user}, groups);
    if (c.reason == nullptr) {
        EXPECT_EQ(reason, QString());
    } else {
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.reason))) << reason.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, WritableByOthersTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AccessCase>& info) {
                             return std::string(info.param.name);
                         });

// The system's own databases: root's primary group holds root.
TEST(SystemGroupUsersTest, AGroupHoldsTheUsersWhosePrimaryGroupItIs) {
    const std::optional<std::set<uid_t>> users = SystemGroupUsers()(0);
    ASSERT_TRUE(users.has_value());
    EXPECT_TRUE(users->contains(0));
}

namespace {

// The folder rule on the way up: a folder of the tuner's user (uid kUserA) at the end of a way of
// folders laid out for the case; kOtherUser is the other user of the machine, and the group
// kSharedGroup holds both.
constexpr uid_t kUserA = 47113;
constexpr gid_t kSharedGroup = 47120;

struct WayCase {
    const char* name;
    // Lays out the way under `base` (root's, 0755, in /tmp) and answers the folder at its end,
    // or an empty string where the way cannot be laid.
    std::function<QString(const QString& base)> lay;
    // The place named (relative to base; "." base itself), nullptr: nobody else may change any.
    const char* named;
    const char* reason;
};

void PrintTo(const WayCase& c, std::ostream* os) {
    *os << c.name;
}

// A folder at `path` with its owner, group and mode.
bool Folder(const QString& path, uid_t owner, gid_t group, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chown(name.constData(), owner, group) == 0 &&
           ::chmod(name.constData(), mode) == 0;
}

QString Own(const QString& path) {
    return Folder(path, kUserA, kUserA, 0755) ? path : QString();
}

const WayCase kWays[] = {
    // Nobody may rename an entry of another in /tmp.
    {"OwnFolderInTmp", [](const QString&) { return QString(); }, nullptr, nullptr},
    {"OwnFolderInAGroupFolder",
     [](const QString& base) {
         return Folder(base + "/group", 0, kSharedGroup, 02775) ? Own(base + "/group/a")
                                                                : QString();
     },
     "group", "can be written by the group"},
    {"OwnFolderInAStickyGroupFolder",
     [](const QString& base) {
         return Folder(base + "/group", 0, kSharedGroup, 03775) ? Own(base + "/group/a")
                                                                : QString();
     },
     nullptr, nullptr},
    // Higher up counts as well.
    {"OwnFolderTwoBelowAGroupFolder",
     [](const QString& base) {
         return Folder(base + "/group", 0, kSharedGroup, 02775) &&
                        Folder(base + "/group/a", kUserA, kUserA, 0755)
                    ? Own(base + "/group/a/build")
                    : QString();
     },
     "group", "can be written by the group"},
    {"OwnFolderInAFolderOfAnotherUser",
     [](const QString& base) {
         return Folder(base + "/b", kOtherUser, kOtherUser, 0755) ? Own(base + "/b/a") : QString();
     },
     "b", "belongs to uid 47114"},
    // The sticky bit keeps others from renaming, not the folder's own owner.
    {"OwnFolderInAStickyFolderOfAnotherUser",
     [](const QString& base) {
         return Folder(base + "/b", kOtherUser, kOtherUser, 01777) ? Own(base + "/b/a") : QString();
     },
     "b", "belongs to uid 47114"},
    // A link on the way: the way it leads to counts too.
    {"ALinkIntoAGroupFolder",
     [](const QString& base) {
         const bool laid = Folder(base + "/group", 0, kSharedGroup, 02775) &&
                           !Own(base + "/group/a").isEmpty() &&
                           QFile::link(base + "/group/a", base + "/way");
         return laid ? base + "/way" : QString();
     },
     "group", "can be written by the group"},
    {"OwnFolderUnderTheRoot", [](const QString&) { return QString(); }, nullptr, nullptr},
};

class FolderWayTest : public ::testing::TestWithParam<WayCase> {};

} // namespace

TEST_P(FolderWayTest, EveryFolderUpToTheRootCounts) {
    const WayCase& c = GetParam();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "skipped: needs root to lay out folders of two users";
    }
    const bool underTheRoot = std::string(c.name) == "OwnFolderUnderTheRoot";
    const bool inTmp = std::string(c.name) == "OwnFolderInTmp";
    // Removed at the end of the test, whatever happened.
    QTemporaryDir dir(underTheRoot ? QStringLiteral("/veltora-way-XXXXXX")
                                   : QStringLiteral("/tmp/veltora-way-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    QString folder;
    if (underTheRoot || inTmp) {
        folder = Own(dir.path()); // the folder is itself the one in / or /tmp
    } else {
        ASSERT_TRUE(Folder(dir.path(), 0, 0, 0755));
        folder = c.lay(dir.path());
    }
    ASSERT_FALSE(folder.isEmpty()) << "the way could not be laid";
    const GroupUsers groups = [](gid_t gid) -> std::optional<std::set<uid_t>> {
        if (gid == kSharedGroup) {
            return std::set<uid_t>{kUserA, kOtherUser};
        }
        return std::set<uid_t>{gid};
    };

    const std::optional<OthersMayChange> found = ChangeableByOthers(folder, {kUserA}, groups);
    if (c.named == nullptr) {
        EXPECT_FALSE(found.has_value())
            << found->path.toStdString() << " " << found->reason.toStdString();
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, QDir(dir.path()).filePath(QString::fromLatin1(c.named)));
    EXPECT_TRUE(found->reason.contains(QString::fromLatin1(c.reason)))
        << found->reason.toStdString();
    // The folder's own rule alone sees nothing: only the way up does.
    EXPECT_EQ(WritableByOthers(folder, {kUserA}, groups), QString());
}

INSTANTIATE_TEST_SUITE_P(Ways, FolderWayTest, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<WayCase>& info) {
                             return std::string(info.param.name);
                         });
