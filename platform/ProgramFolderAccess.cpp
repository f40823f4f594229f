#include "platform/ProgramFolderAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace veltora {

namespace {

std::optional<std::set<uid_t>> UsersOfGroup(gid_t gid) {
    const struct group* group = ::getgrgid(gid);
    if (group == nullptr) {
        return std::nullopt;
    }
    std::vector<QByteArray> members; // getpwnam may reuse the group's storage
    for (char** member = group->gr_mem; member != nullptr && *member != nullptr; ++member) {
        members.emplace_back(*member);
    }
    std::set<uid_t> users;
    for (const QByteArray& name : members) {
        const struct passwd* user = ::getpwnam(name.constData());
        if (user == nullptr) {
            return std::nullopt;
        }
        users.insert(user->pw_uid);
    }
    ::setpwent();
    while (const struct passwd* user = ::getpwent()) {
        if (user->pw_gid == gid) {
            users.insert(user->pw_uid);
        }
    }
    ::endpwent();
    return users;
}

// The user whose own private group this is, as the system's lists show it: the group has the
// user's name, it is the user's primary group and lists no other member.
std::optional<uid_t> PrivateGroupOwner(gid_t gid) {
    const struct group* group = ::getgrgid(gid);
    if (group == nullptr) {
        return std::nullopt;
    }
    const QByteArray name(group->gr_name); // getpwnam may reuse the group's storage
    for (char** member = group->gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (name != *member) {
            return std::nullopt;
        }
    }
    const struct passwd* user = ::getpwnam(name.constData());
    if (user == nullptr || user->pw_gid != gid) {
        return std::nullopt;
    }
    return user->pw_uid;
}

// An access control list beyond the mode bits: with one, the group bits are its mask, and
// named users and groups may write within it.
bool HasAccessAcl(const QByteArray& path) {
    return ::getxattr(path.constData(), "system.posix_acl_access", nullptr, 0) > 0;
}

// WritableByOthers for what stat shows of a file; `hasAcl` reads its access control list.
QString StatWritableByOthers(const struct stat& st, const std::function<bool()>& hasAcl,
                             std::set<uid_t> trusted, const GroupUsers& groupUsers) {
    trusted.insert(0);
    // An owner may always change the mode and then write.
    if (!trusted.contains(st.st_uid)) {
        return QStringLiteral("belongs to %1").arg(UserName(st.st_uid));
    }
    if (S_ISLNK(st.st_mode)) {
        return {}; // a link's own mode means nothing; its folder decides who may replace it
    }
    if ((st.st_mode & S_IWOTH) != 0) {
        return QStringLiteral("can be written by everybody");
    }
    if ((st.st_mode & S_IWGRP) == 0) {
        return {};
    }
    if (hasAcl()) {
        return QStringLiteral("can be written by users its access control list names");
    }
    const std::optional<std::set<uid_t>> users = groupUsers(st.st_gid);
    if (!users) {
        return QStringLiteral("can be written by the group %1, whose users are unknown")
            .arg(GroupName(st.st_gid));
    }
    for (const uid_t user : *users) {
        if (!trusted.contains(user)) {
            return QStringLiteral("can be written by the group %1, which holds %2")
                .arg(GroupName(st.st_gid), UserName(user));
        }
    }
    // The lists show who is in a group, never that nobody else is: accounts of a directory
    // (LDAP, a domain) and groups given at login appear in none of them. Only a trusted user's
    // own private group holds that user alone.
    const std::optional<uid_t> owner = PrivateGroupOwner(st.st_gid);
    if (!owner || !trusted.contains(*owner) ||
        std::any_of(users->begin(), users->end(), [&](uid_t user) { return user != *owner; })) {
        return QStringLiteral("can be written by the group %1, which may hold users that the "
                              "system's lists do not show")
            .arg(GroupName(st.st_gid));
    }
    return {};
}

} // namespace

GroupUsers SystemGroupUsers() {
    return UsersOfGroup;
}

QString WritableByOthers(const QString& path, std::set<uid_t> trusted,
                         const GroupUsers& groupUsers) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        return QStringLiteral("cannot be looked at");
    }
    return StatWritableByOthers(
        st, [&name] { return HasAccessAcl(name); }, std::move(trusted), groupUsers);
}

QString DescriptorWritableByOthers(int fd, std::set<uid_t> trusted, const GroupUsers& groupUsers) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return QStringLiteral("cannot be looked at");
    }
    return StatWritableByOthers(
        st, [fd] { return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0; },
        std::move(trusted), groupUsers);
}

std::optional<OthersMayChange> ChangeableByOthers(const QString& path, std::set<uid_t> trusted,
                                                  const GroupUsers& groupUsers) {
    trusted.insert(0);
    QString entry = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (const QString reason = WritableByOthers(entry, trusted, groupUsers); !reason.isEmpty()) {
        return OthersMayChange{entry, reason};
    }
    struct stat entrySt {};
    if (::lstat(QFile::encodeName(entry).constData(), &entrySt) != 0) {
        return OthersMayChange{entry, QStringLiteral("cannot be looked at")};
    }
    while (true) {
        if (S_ISLNK(entrySt.st_mode)) {
            // Whoever may change the way the link leads to decides what it finds there.
            const QString target = QFileInfo(entry).canonicalFilePath();
            if (target.isEmpty()) {
                return OthersMayChange{entry, QStringLiteral("leads nowhere")};
            }
            if (auto found = ChangeableByOthers(target, trusted, groupUsers)) {
                return found;
            }
        }
        if (entry == QLatin1String("/")) {
            return std::nullopt;
        }
        const QString folder = QFileInfo(entry).path();
        const QByteArray name = QFile::encodeName(folder);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0) {
            return OthersMayChange{folder, QStringLiteral("cannot be looked at")};
        }
        const QString reason = StatWritableByOthers(
            st, [&name] { return HasAccessAcl(name); }, trusted, groupUsers);
        // In a sticky folder only the entry's owner and the folder's own may rename the entry;
        // an untrusted owner of the folder is a reason of its own.
        const bool stickyPass = (st.st_mode & S_ISVTX) != 0 && trusted.contains(st.st_uid) &&
                                trusted.contains(entrySt.st_uid);
        if (!reason.isEmpty() && !stickyPass) {
            return OthersMayChange{folder, reason};
        }
        entry = folder;
        entrySt = st;
    }
}

std::optional<uid_t> FileOwner(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return st.st_uid;
}

QString GroupName(gid_t gid) {
    const struct group* group = ::getgrgid(gid);
    return group != nullptr ? QString::fromLocal8Bit(group->gr_name) : QString::number(gid);
}

QString UserName(uid_t uid) {
    const struct passwd* user = ::getpwuid(uid);
    return user != nullptr ? QString::fromLocal8Bit(user->pw_name)
                           : QStringLiteral("uid %1").arg(uid);
}

QString RunningProgram() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace veltora
