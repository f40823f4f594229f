#pragma once

#include "platform/PortGrant.h"

#include <functional>

namespace veltora {

// The program's first step, before any Qt object exists and before anything of the user's
// environment is loaded: opens the ports of the card models (ModelPortWindows), keeps the
// answer for the start-up check, and drops every capability; then `run` creates the
// application object and runs the program, holding no capability. When the capabilities
// cannot be dropped the program does not run at all (exit code 1, the reason on standard error).
int RunWithPortGrant(int argc, char** argv, const PortGrantCalls& calls,
                     const std::function<int(int, char**)>& run);

} // namespace veltora
