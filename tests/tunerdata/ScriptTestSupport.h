#pragma once

#include "tunerdata/Script.h"

#include <memory>
#include <utility>

namespace veltora::test {

// Appends a new action to script and gives it back for its parameters to be set.
template <class T, class... Args> T& Append(tScript& script, Args&&... args) {
    auto action = std::make_unique<T>(std::forward<Args>(args)...);
    T& added = *action;
    script.Add(std::move(action));
    return added;
}

} // namespace veltora::test
