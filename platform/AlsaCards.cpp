/*
 * Walks ALSA cards with snd_card_next from -1, opening each card's "hw:N" control for the visitor
 * and closing it after the visit; cards whose control fails to open are skipped.
 */
#include "platform/AlsaCards.h"

#include <alsa/asoundlib.h>

namespace veltora {

std::string AlsaCardName(int card) {
    return "hw:" + std::to_string(card);
}

void ForEachAlsaCard(const std::function<bool(int card, snd_ctl_t* ctl)>& visit) {
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) {
        snd_ctl_t* ctl = nullptr;
        if (snd_ctl_open(&ctl, AlsaCardName(card).c_str(), 0) < 0)
            continue;
        const bool goOn = visit(card, ctl);
        snd_ctl_close(ctl);
        if (!goOn)
            return;
    }
}

} // namespace veltora
