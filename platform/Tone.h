#pragma once

namespace veltora {

// Plays a sine of frequencyHz for durationMs on ALSA's default PCM and returns when it has
// played, after at most the duration and the device's short latency: a device that stops
// taking samples cuts the tone instead of holding the caller. Answers false, without any
// message, when no device takes the tone (none present, busy, or refusing every format).
bool PlayTone(int frequencyHz, int durationMs);

} // namespace veltora
