#pragma once

#include <string>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace veltora::test {

// The running user's primary group is the user's own private group (umask 002 then makes
// files group-writable by nobody else). Not so for a user whose group is shared, such as
// "users": rows that rely on it skip there.
inline bool OwnGroupIsPrivate() {
    const struct passwd* user = ::getpwuid(::geteuid());
    const std::string name = user != nullptr ? user->pw_name : "";
    const struct group* group = ::getgrgid(::getegid());
    return user != nullptr && user->pw_gid == ::getegid() && group != nullptr &&
           name == group->gr_name &&
           (group->gr_mem[0] == nullptr || (name == group->gr_mem[0] && !group->gr_mem[1]));
}

} // namespace veltora::test
