#pragma once

// libcap's capability sets held by a smart pointer, and the test for one flag.
#include <memory>
#include <sys/capability.h>
#include <type_traits>

namespace veltora {

struct CapFree {
    void operator()(std::remove_pointer_t<cap_t>* caps) const { cap_free(caps); }
};
using Caps = std::unique_ptr<std::remove_pointer_t<cap_t>, CapFree>;

inline bool Has(cap_t caps, cap_value_t value, cap_flag_t set) {
    cap_flag_value_t flag = CAP_CLEAR;
    return cap_get_flag(caps, value, set, &flag) == 0 && flag == CAP_SET;
}

// No capability in any of the three sets.
inline bool Empty(cap_t caps) {
    Caps none(cap_init());
    return none && cap_compare(caps, none.get()) == 0;
}

} // namespace veltora
