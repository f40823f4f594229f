#pragma once

namespace veltora::test {

// How much slower than a release build this build runs the program's own code: an unoptimised
// build under AddressSanitizer takes about ten times as long. Bounds that tell linear from
// quadratic time are multiplied by it.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowBuildFactor = 10;
#else
constexpr int kSlowBuildFactor = 1;
#endif

} // namespace veltora::test
