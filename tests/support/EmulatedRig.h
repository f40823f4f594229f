#pragma once

#include "radiocard/RadioCard.h"
#include "support/EmulatedCards.h"
#include "support/EmulatedPorts.h"
#include "support/RecordingSleeper.h"

#include <memory>

namespace veltora::test {

// A port-driven card with its emulated hardware: the model's emulator sits at the address of
// the given port index, the waits are recorded, and the trace shows every access.
class EmulatedRig {
public:
    explicit EmulatedRig(tModel model, int portIndex = 1)
        : model_(model)
        , portIndex_(portIndex) {
        const tDevCap cap = DefaultDevCaps()[model];
        address = cap.Ports[static_cast<std::size_t>(portIndex)];
        ports.Attach(address, 8, Tuner());
    }

    RadioCardEnv Env(int waveOutDevices = 0) {
        RadioCardEnv env;
        env.ports = &ports;
        env.sleeper = &sleeper;
        env.waveOutDeviceCount = [waveOutDevices] { return waveOutDevices; };
        env.mixerOpener = mixerOpener;
        return env;
    }

    // A card of the rig's model at the rig's port with the given volume line, not yet open.
    std::unique_ptr<TRadioCard> MakeCard(tVolumeLine line = vlNative, int waveOutDevices = 0) {
        auto card = std::make_unique<TRadioCard>(nullptr, Env(waveOutDevices));
        card->SetModel(model_);
        card->SetPort(portIndex_);
        card->SetVolumeLine(line);
        return card;
    }

    // The same, opened, with the trace and the waits cleared.
    std::unique_ptr<TRadioCard> OpenCard(tVolumeLine line = vlNative, int waveOutDevices = 0) {
        auto card = MakeCard(line, waveOutDevices);
        card->Open();
        Clear();
        return card;
    }

    void Clear() {
        sleeper.Clear();
        ports.ClearTrace();
    }

    EmulatedTuner& Tuner() {
        switch (model_) {
        case mAztech:
            return aztech;
        case mZoltrix:
            return zoltrix;
        default:
            return radioTrack;
        }
    }

    RecordingSleeper sleeper;
    EmulatedPorts ports{&sleeper};
    EmulatedRadioTrack radioTrack;
    EmulatedAztech aztech;
    EmulatedZoltrix zoltrix;
    std::uint16_t address = 0;
    MixerDeviceOpener mixerOpener; // the sound card's mixer, for cards made with a sound card

private:
    tModel model_;
    int portIndex_;
};

// Every operation on the volume and mute that checks whether the card is open.
inline void VolumeAndMuteOperations(TRadioCard& card) {
    card.SetVolume(128);
    card.VolumeUp();
    card.VolumeDown();
    card.ZeroVolume();
    card.Mute();
    card.Unmute();
}

} // namespace veltora::test
