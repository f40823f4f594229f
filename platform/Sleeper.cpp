/*
 * Real blocking sleeps, through one shared instance made on first use.
 */
#include "platform/Sleeper.h"

#include <chrono>
#include <thread>

namespace veltora {

void SystemSleeper::Sleep(int milliseconds) {
    // Zero or negative waits return at once.
    if (milliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

Sleeper& SystemSleep() {
    static SystemSleeper sleeper;
    return sleeper;
}

} // namespace veltora
