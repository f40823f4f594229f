#pragma once

#include <functional>
#include <string>

typedef struct _snd_ctl snd_ctl_t;

namespace veltora {

// Walks the system's ALSA cards in order, handing each card's number and open control handle
// to `visit`; stops early when `visit` answers false. Cards whose control cannot be opened
// are skipped.
void ForEachAlsaCard(const std::function<bool(int card, snd_ctl_t* ctl)>& visit);

// The ALSA name of a card's hardware control ("hw:0").
std::string AlsaCardName(int card);

} // namespace veltora
