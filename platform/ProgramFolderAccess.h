#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <sys/types.h>

namespace veltora {

// The users of a group: its listed members and every user whose primary group it is, as the
// system's user and group databases list them. Nothing when the group is unknown or names a
// member without an account: then nobody can say who is in it.
using GroupUsers = std::function<std::optional<std::set<uid_t>>(gid_t)>;
GroupUsers SystemGroupUsers();

// Why a user other than root and `trusted` may change the file or folder at `path` (its owner
// is another user, everybody may write it, a group that holds another user may, or an access
// control list lets some user or group write it); empty when nobody else may. The path itself is
// looked at, not a link's target. A path that cannot be read counts as changeable by others.
QString WritableByOthers(const QString& path, std::set<uid_t> trusted,
                         const GroupUsers& groupUsers = SystemGroupUsers());

// The owner of the file at `path` (a link followed); nothing when it cannot be read.
std::optional<uid_t> FileOwner(const QString& path);
// The account name of a user, else its number.
QString UserName(uid_t uid);

// The running program's own file, links resolved (/proc/self/exe): usable before any Qt object.
QString RunningProgram();

} // namespace veltora
