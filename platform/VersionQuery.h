#pragma once

#include <functional>
#include <optional>

namespace veltora {

// The answer of the system's version query: a platform family and a major version.
// Linux answers as the NT family (platform 2): port access must be granted to the process.
struct OsVersion {
    int platformId = 0; // 1 the 95 family, 2 the NT family
    int majorVersion = 0;
};

constexpr int kPlatform95 = 1;
constexpr int kPlatformNT = 2;

// The running system's answer; empty when the query fails.
std::optional<OsVersion> QueryOsVersion();

// Tests substitute another answer; an empty function restores the system's.
void SetOsVersionQueryForTesting(std::function<std::optional<OsVersion>()> query);

} // namespace veltora
