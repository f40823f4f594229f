#pragma once

#include "platform/Sleeper.h"

#include <numeric>
#include <vector>

namespace veltora::test {

// Records every wait and returns at once.
class RecordingSleeper final : public Sleeper {
public:
    void Sleep(int milliseconds) override { waits.push_back(milliseconds); }
    int Total() const { return std::accumulate(waits.begin(), waits.end(), 0); }
    void Clear() { waits.clear(); }

    std::vector<int> waits;
};

} // namespace veltora::test
