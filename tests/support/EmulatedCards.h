#pragma once

#include "support/EmulatedPorts.h"

#include <array>
#include <cstdint>
#include <vector>

namespace veltora::test {

// A station the emulated tuner receives when tuned to it.
struct Station {
    double mhz;
    bool stereo;
};

// What every emulated tuner decodes from the writes, and the stations it answers from.
class EmulatedTuner : public EmulatedDevice {
public:
    std::vector<Station> stations;
    double tunedMHz = 0;       // 0: no tuning word received yet
    bool stereoWanted = false; // the stereo bit of the last frame
    bool muted = true;
    int frames = 0; // complete tuning words received
    int errors = 0; // writes or reads the card could not make sense of

    // No sound comes out: the card is muted, or its volume is down.
    virtual bool Silent() const { return muted; }

protected:
    const Station* Receiving() const;
};

// RadioTrack / RA300 at one port: a 24-bit word clocked in four writes per bit, mute and unmute
// bytes, volume pulses whose length (from the waits) moves the volume 125 ms per step.
class EmulatedRadioTrack final : public EmulatedTuner {
public:
    struct Pulse {
        bool up;
        int milliseconds;
    };
    std::uint32_t word = 0;    // the last complete tuning word
    int volumeSteps = 0;       // 0..16
    int unmuteCommands = 0;    // unmute bytes received, also while already playing
    std::vector<Pulse> pulses; // every volume pulse, in order
    int statusSettleMs = -1;   // time between the status request and the read

    void Write(std::uint16_t offset, std::uint8_t value, int now) override;
    std::uint8_t Read(std::uint16_t offset, int now) override;
    bool Silent() const override { return muted || volumeSteps == 0; }

private:
    std::vector<std::uint8_t> group_;
    std::uint32_t pendingWord_ = 0;
    int pendingBits_ = 0;
    bool pulsing_ = false;
    bool pulseUp_ = false;
    int pulseStart_ = 0;
    bool statusAsked_ = false;
    int statusAt_ = 0;
};

// Aztech at a block of eight ports: every write carries the volume code in bits 0 and 2; a
// 24-bit frame clocked in two writes per bit; status bytes read from all eight ports.
class EmulatedAztech final : public EmulatedTuner {
public:
    int code = 0;           // volume code of the last write outside a frame: 0, 1, 4 or 5
    unsigned wordValue = 0; // the 14-bit word of the last frame
    int frameCode = -1;     // the volume code the last frame's writes carried
    long reads = 0;         // status reads so far
    long glitchAtRead = -1; // this read (counted from 0) answers 0xFE
    std::uint8_t notTunedByte = 0xFF;

    void Write(std::uint16_t offset, std::uint8_t value, int now) override;
    std::uint8_t Read(std::uint16_t offset, int now) override;

private:
    void Decode();

    std::vector<bool> bits_;
    int halfPending_ = -1; // the first write of a bit, waiting for its strobe
};

// Zoltrix at a block of four ports: writes to the base port, reads of P, P+2 and P+3 complete a
// command; a 45-bit frame clocked in three writes per bit.
class EmulatedZoltrix final : public EmulatedTuner {
public:
    int level = -1;         // 0..15, -1 before the first level write
    unsigned wordValue = 0; // the 16-bit word of the last frame

    void Write(std::uint16_t offset, std::uint8_t value, int now) override;
    std::uint8_t Read(std::uint16_t offset, int now) override;

private:
    void TryFrame();
    void SetLevel(std::uint8_t value);

    std::vector<std::uint8_t> pending_; // writes since the last read
    bool statusRead_ = false;
};

} // namespace veltora::test
