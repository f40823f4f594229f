/*
 * Counts the sound cards that can play: ForEachAlsaCard hands over each card's control handle, and
 * a card counts once when any of its PCM devices answers for playback.
 */
#include "platform/SoundCards.h"

#include "platform/AlsaCards.h"

#include <alsa/asoundlib.h>

namespace veltora {

namespace {

bool HasPlaybackPcm(snd_ctl_t* ctl) {
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_alloca(&info);
    int device = -1;
    // Ends at the first device with playback info; a device number of -1 means the card has no
    // more.
    while (snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0) {
        snd_pcm_info_set_device(info, static_cast<unsigned>(device));
        snd_pcm_info_set_subdevice(info, 0);
        snd_pcm_info_set_stream(info, SND_PCM_STREAM_PLAYBACK);
        if (snd_ctl_pcm_info(ctl, info) == 0)
            return true;
    }
    return false;
}

} // namespace

int WaveOutDeviceCount() {
    int count = 0;
    ForEachAlsaCard([&count](int, snd_ctl_t* ctl) {
        if (HasPlaybackPcm(ctl))
            ++count;
        return true;
    });
    return count;
}

} // namespace veltora
