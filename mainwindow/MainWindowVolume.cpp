// The volume group, mute and stereo, on the card or on a mixer line.
#include "mainwindow/MainWindow.h"

namespace veltora {

// Not built yet: each does nothing until its concern is written.
void tdMain::ConnectVolume() {}
void tdMain::Volume_Mute() {}
void tdMain::Volume_Up() {}
void tdMain::Volume_Down() {}
void tdMain::sVolumeChange(int) {}
void tdMain::Volume_0() {}
void tdMain::Volume_Mixer() {}
void tdMain::RadioCardMixerChange(TRadioCard*, int, bool) {}
void tdMain::Actions_Stereo() {}
void tdMain::ShowMuteState() {}
void tdMain::SetVolumeSlider() {}
void tdMain::SetVolumeControls() {}

} // namespace veltora
