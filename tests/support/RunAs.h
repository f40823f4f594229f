#pragma once

// Runs a piece of a test as another user, in a child process, so that the test itself stays
// root.
#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace veltora::test {

// This process becomes `uid`, with the primary group `gid` and the supplementary `groups`, for
// good; false when it could not.
inline bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setresgid(gid, gid, gid) == 0 &&
           ::setresuid(uid, uid, uid) == 0;
}

// Runs `act` in a child process as `uid` with the primary group `gid` and the supplementary
// `groups`, and answers its exit code; 100 when the user could not be taken on, -1 when the child
// did not end normally.
inline int RunAs(uid_t uid, gid_t gid, const std::vector<gid_t>& groups,
                 const std::function<int()>& act) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(BecomeUser(uid, gid, groups) ? act() : 100);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace veltora::test
