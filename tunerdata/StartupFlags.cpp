/*
 * Defines the three start-up flags, each false until set.
 */
#include "tunerdata/StartupFlags.h"

namespace veltora {

bool IsWinNT = false;
bool IsWin95 = false;
bool GiveIOPresent = false;

} // namespace veltora
