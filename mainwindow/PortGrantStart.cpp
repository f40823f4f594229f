/*
 * Gives the process its port access before the program proper runs: it takes the grant, keeps the
 * answer for later, and stops with exit code 1 when the capabilities cannot be dropped.
 */
#include "mainwindow/PortGrantStart.h"

#include "platform/PortIo.h"
#include "radiocard/CardModels.h"

#include <cstdio>
#include <cstring>

namespace veltora {

int RunWithPortGrant(int argc, char** argv, const PortGrantCalls& calls,
                     const std::function<int(int, char**)>& run) {
    const PortGrantAnswer answer = TakePortGrant(ModelPortWindows(), calls);
    if (answer.dropError != 0) {
        std::fprintf(stderr, "Veltora: cannot give up its capabilities (%s); not started.\n",
                     std::strerror(answer.dropError));
        return 1;
    }
    // Kept only after the drop has succeeded, so the start-up check later reads an answer from a
    // process that already holds no capability.
    KeepStartupPortGrant(answer);
    return run(argc, argv);
}

} // namespace veltora
