// Tones on ALSA's default PCM.
#include "platform/Tone.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace veltora {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr unsigned kRate = 48000;          // asked for; the device may answer another
constexpr unsigned kBufferMicros = 50'000; // a short buffer keeps the tone's end near its time
// How far past the tone's own length the call may run while the device plays what it holds.
constexpr milliseconds kLatencyAllowance{100};
constexpr double kAmplitude = 0.5 * 32767;
constexpr int kFadeMicros = 2000; // soft edges, so the tone does not click

// A machine without sound hardware would print ALSA's complaints at every beep.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

class QuietAlsaErrors {
public:
    QuietAlsaErrors() { snd_lib_error_set_handler(QuietAlsaError); }
    ~QuietAlsaErrors() { snd_lib_error_set_handler(nullptr); }
    QuietAlsaErrors(const QuietAlsaErrors&) = delete;
    QuietAlsaErrors& operator=(const QuietAlsaErrors&) = delete;
};

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

struct PcmFormat {
    unsigned rate = kRate;
    unsigned channels = 1;
};

bool Configure(snd_pcm_t* pcm, PcmFormat& format) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned bufferMicros = kBufferMicros;
    return snd_pcm_hw_params_any(pcm, hw) >= 0 &&
           snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
           snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) >= 0 &&
           snd_pcm_hw_params_set_channels_near(pcm, hw, &format.channels) >= 0 &&
           snd_pcm_hw_params_set_rate_near(pcm, hw, &format.rate, nullptr) >= 0 &&
           snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferMicros, nullptr) >= 0 &&
           snd_pcm_hw_params(pcm, hw) >= 0 && format.rate > 0 && format.channels > 0;
}

// The tone's frames, every channel alike.
std::vector<std::int16_t> SineFrames(int frequencyHz, int durationMs, const PcmFormat& format) {
    const auto frames =
        static_cast<std::size_t>(std::llround(double(format.rate) * durationMs / 1000.0));
    const std::size_t fade = std::min<std::size_t>(
        frames / 4, static_cast<std::size_t>(format.rate) * kFadeMicros / 1'000'000);
    std::vector<std::int16_t> samples(frames * format.channels);
    const double step = 2 * std::numbers::pi * frequencyHz / format.rate;
    for (std::size_t i = 0; i < frames; ++i) {
        double gain = 1.0;
        if (fade > 0 && i < fade) {
            gain = double(i) / double(fade);
        } else if (fade > 0 && frames - 1 - i < fade) {
            gain = double(frames - 1 - i) / double(fade);
        }
        const auto value =
            static_cast<std::int16_t>(std::lround(kAmplitude * gain * std::sin(step * double(i))));
        std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(i * format.channels),
                    format.channels, value);
    }
    return samples;
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// Writes without ever waiting past the deadline; answers whether every frame went out.
bool WriteFrames(snd_pcm_t* pcm, const std::vector<std::int16_t>& samples, unsigned channels,
                 Clock::time_point deadline) {
    const auto frames = static_cast<snd_pcm_uframes_t>(samples.size() / channels);
    snd_pcm_uframes_t written = 0;
    while (written < frames) {
        const snd_pcm_sframes_t r =
            snd_pcm_writei(pcm, samples.data() + written * channels, frames - written);
        if (r >= 0) {
            written += static_cast<snd_pcm_uframes_t>(r);
        } else if (r == -EAGAIN) {
            const int left = MillisecondsLeft(deadline);
            if (left == 0) {
                return false;
            }
            snd_pcm_wait(pcm, left);
        } else if (snd_pcm_recover(pcm, static_cast<int>(r), 1) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

bool PlayTone(int frequencyHz, int durationMs) {
    if (frequencyHz <= 0 || durationMs <= 0) {
        return false;
    }
    const Clock::time_point deadline = Clock::now() + milliseconds(durationMs) + kLatencyAllowance;
    QuietAlsaErrors quiet;
    snd_pcm_t* raw = nullptr;
    // Not blocking: a device held by another program answers at once instead of waiting.
    if (snd_pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
        return false;
    }
    PcmHandle pcm(raw);
    PcmFormat format;
    if (!Configure(pcm.get(), format)) {
        return false;
    }
    const std::vector<std::int16_t> samples = SineFrames(frequencyHz, durationMs, format);
    if (samples.empty() || !WriteFrames(pcm.get(), samples, format.channels, deadline)) {
        return false;
    }
    // The device plays what it holds; closing at the deadline cuts whatever is left.
    const int drained = snd_pcm_drain(pcm.get());
    if (drained == 0 || drained == -EAGAIN) {
        while (snd_pcm_state(pcm.get()) == SND_PCM_STATE_DRAINING &&
               MillisecondsLeft(deadline) > 0) {
            std::this_thread::sleep_for(milliseconds(std::min(5, MillisecondsLeft(deadline))));
        }
    }
    return true;
}

} // namespace veltora
