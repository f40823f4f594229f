/*
 * Restores every setting by assigning a default-constructed MainSettings over it.
 */
#include "tunerdata/MainSettings.h"

namespace veltora {

void SetDefaults(MainSettings& settings) {
    settings = MainSettings{};
}

} // namespace veltora
