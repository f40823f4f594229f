/*
 * Answers the system's version query as an optional OsVersion. A test can install a replacement
 * query in one function-local static, and QueryOsVersion asks it first; otherwise the kernel
 * release from uname() supplies the major version.
 */
#include "platform/VersionQuery.h"

#include <cstdio>
#include <sys/utsname.h>

namespace veltora {

namespace {

std::function<std::optional<OsVersion>()>& Override() {
    static std::function<std::optional<OsVersion>()> query;
    return query;
}

// Takes the leading integer of the kernel release: "5.15.0" gives major 5, and a release that
// starts with no digits makes the query fail.
std::optional<OsVersion> SystemVersion() {
    utsname info{};
    if (uname(&info) != 0) {
        return std::nullopt;
    }
    int major = 0;
    if (std::sscanf(info.release, "%d", &major) != 1) {
        return std::nullopt;
    }
    return OsVersion{kPlatformNT, major};
}

} // namespace

std::optional<OsVersion> QueryOsVersion() {
    // An installed query answers even when its own answer is empty.
    if (Override()) {
        return Override()();
    }
    return SystemVersion();
}

void SetOsVersionQueryForTesting(std::function<std::optional<OsVersion>()> query) {
    Override() = std::move(query);
}

} // namespace veltora
