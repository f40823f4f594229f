#pragma once

#include "platform/MixerDevice.h"

#include <string>

namespace veltora {

// The ALSA control name of the mixer behind a device identifier: "hw:0" for -2, otherwise
// the card that holds MIDI output device `midiDeviceId` (-1, the MIDI mapper, plays through
// the first one). Empty when there is no such device.
std::string AlsaMixerName(int midiDeviceId);

// Opens an ALSA card's simple mixer as a mixer device with one speakers destination.
// Destination controls: "Master" volume and mute, "Treble" and "Bass" (ALSA's simple names of
// the "Tone Control - Treble/Bass" controls). Sources, with volume and mute: "Synth", "PCM"
// (wave), "CD", "Line", "Mic", "PC Speaker". A mute is the inverse of the playback switch,
// 0..1, one value for the line: 1 when every channel is switched off. Outside changes reach
// `onChange` through the control's poll descriptors on the calling (window) thread.
int OpenAlsaMixer(const std::string& ctlName, MixerChangeHandler onChange,
                  std::unique_ptr<MixerDevice>& device);

// The opener over ALSA: AlsaMixerName, then OpenAlsaMixer; no device is kMMBadDeviceId.
MixerDeviceOpener AlsaMixerOpener();

// Maps a negative ALSA error onto a mixer result code.
int AlsaErrorToMM(int alsaError);

} // namespace veltora
