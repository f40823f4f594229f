#pragma once

namespace veltora {

// What the start-up found, set once before the main window is made; the settings dialog reads
// them.
extern bool IsWinNT;       // port access must be granted (always so on Linux)
extern bool IsWin95;       // the other supported family
extern bool GiveIOPresent; // the port-access grant was given
} // namespace veltora
