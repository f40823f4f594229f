#pragma once

namespace veltora {

// How many wave-output devices the system has: the ALSA cards with at least one playback PCM.
int WaveOutDeviceCount();

} // namespace veltora
