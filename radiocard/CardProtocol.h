#pragma once

#include "radiocard/CardModels.h"

#include <cstdint>

namespace veltora {

class TRadioCard;

// The routines of one card protocol. The card picks the table by model and runs every hardware
// operation through it; a routine writes only through the card's Io() and waits only through
// its Wait().
struct CardProtocol {
    // A port-driven protocol does nothing at all while the card has no port address; the card
    // checks this before it calls any routine of the table.
    bool portDriven;
    void (*open)(TRadioCard& card);
    void (*close)(TRadioCard& card);
    void (*mute)(TRadioCard& card);
    void (*unmute)(TRadioCard& card);
    void (*setVolume)(TRadioCard& card, int v); // v already clamped to 0..MaxVolume
    void (*volumeUp)(TRadioCard& card);
    void (*volumeDown)(TRadioCard& card);
    void (*zeroVolume)(TRadioCard& card);
    // Snaps and sends f; answers the frequency sent.
    double (*tune)(TRadioCard& card, bool stereo, tBand band, double f);
    // 0 not tuned, 1 tuned, 2 tuned in stereo, 3 tuned in mono.
    std::uint8_t (*tuneStatus)(TRadioCard& card);
};

const CardProtocol& RadioTrackProtocol();  // mRadioTrack, mRA300
const CardProtocol& AztechProtocol();      // mAztech
const CardProtocol& ZoltrixProtocol();     // mZoltrix
const CardProtocol& SerialRadioProtocol(); // mWizard, mRadioMan, mRadionMaru, mRajikoma

const CardProtocol& ProtocolForModel(tModel model);

// Shared by the port protocols' volume steps. Each moves Volume one increment and answers
// whether it moved; the volume never leaves 0..MaxVolume.
bool StepVolumeUp(TRadioCard& card);
bool StepVolumeDown(TRadioCard& card);

} // namespace veltora
