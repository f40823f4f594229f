#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <sys/types.h>

namespace veltora {

// The users of a group that the system's user and group databases list: its listed members and
// every user whose primary group it is. Nothing when the group is unknown or names a member
// without an account. The lists never show that nobody else is in it (accounts of a directory,
// groups given at login).
using GroupUsers = std::function<std::optional<std::set<uid_t>>(gid_t)>;
GroupUsers SystemGroupUsers();

// Why a user other than root and `trusted` may change the file or folder at `path` (its owner
// is another user, everybody may write it, a group may that is not the own private group of a
// trusted user (its gid that user's primary group, its name the user's name, no other member
// listed), or an access control list lets some user or group write it); empty when nobody else
// may. The path itself is looked at, not a link's target. A path that cannot be read counts as
// changeable by others.
QString WritableByOthers(const QString& path, std::set<uid_t> trusted,
                         const GroupUsers& groupUsers = SystemGroupUsers());

// A place that a user other than root and `trusted` may change, and why.
struct OthersMayChange {
    QString path;
    QString reason;
};

// The first place on the way from `path` up to `/` that a user other than root and `trusted`
// may change: whoever may rename a folder on the way may put another in its place. `path`
// itself counts as WritableByOthers says; a folder above it counts too, except that a sticky
// folder (such as /tmp) is passed when the entry on the way belongs to root, to `trusted` or to
// the folder's owner, which nobody else may rename there. A link on the way counts as an entry of
// its folder, and the way it leads to counts as well. Nothing when nobody else may change any.
std::optional<OthersMayChange>
ChangeableByOthers(const QString& path, std::set<uid_t> trusted,
                   const GroupUsers& groupUsers = SystemGroupUsers());

// WritableByOthers for an open file: what fstat and its access control list show.
QString DescriptorWritableByOthers(int fd, std::set<uid_t> trusted,
                                   const GroupUsers& groupUsers = SystemGroupUsers());

// The owner of the file at `path` (a link followed); nothing when it cannot be read.
std::optional<uid_t> FileOwner(const QString& path);
// The account name of a user, else its number.
QString UserName(uid_t uid);
// The name of a group, else its number.
QString GroupName(gid_t gid);

// The running program's own file, links resolved (/proc/self/exe): usable before any Qt object.
QString RunningProgram();

} // namespace veltora
