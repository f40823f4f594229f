#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace veltora {

// Result codes of the mixer calls; TMixer turns every code but kMMNoError into eMMError.
constexpr int kMMNoError = 0;
constexpr int kMMError = 1;       // unspecified
constexpr int kMMBadDeviceId = 2; // no such mixer device
constexpr int kMMAllocated = 4;   // device already in use
constexpr int kMMInvalidHandle = 5;
constexpr int kMMNoDriver = 6;
constexpr int kMMNoMemory = 7;
constexpr int kMMNotSupported = 8;
constexpr int kMMInvalidParam = 11;
constexpr int kMixerInvalidLine = 1024;
constexpr int kMixerInvalidControl = 1025;
constexpr int kMixerInvalidValue = 1026;

// Kinds of mixer line.
constexpr std::uint32_t kLineDstSpeakers = 4;
constexpr std::uint32_t kLineSrcLine = 0x1002;
constexpr std::uint32_t kLineSrcMicrophone = 0x1003;
constexpr std::uint32_t kLineSrcSynthesizer = 0x1004;
constexpr std::uint32_t kLineSrcCompactDisc = 0x1005;
constexpr std::uint32_t kLineSrcPcSpeaker = 0x1007;
constexpr std::uint32_t kLineSrcWaveOut = 0x1008;

// Kinds of control on a line.
constexpr std::uint32_t kControlVolume = 0x50030001;
constexpr std::uint32_t kControlBass = 0x50030002;
constexpr std::uint32_t kControlTreble = 0x50030003;
constexpr std::uint32_t kControlMute = 0x20010002;

struct MixerLineInfo {
    std::uint32_t lineId = 0;
    std::uint32_t componentType = 0;
    int channels = 0;
    int sources = 0; // destinations only: how many source lines feed it
};

struct MixerControlInfo {
    std::uint32_t controlId = 0;
    std::uint32_t controlType = 0;
    bool uniform = false; // one value for every channel
    int minimum = 0;
    int maximum = 0;
};

// One open mixer device, modelled as destinations fed by source lines, each line carrying
// controls found by kind. Calls answer a result code; values are at most two channels.
class MixerDevice {
public:
    virtual ~MixerDevice() = default;
    virtual int DestinationCount() = 0;
    virtual int GetDestination(int destination, MixerLineInfo& line) = 0;
    virtual int GetSource(int destination, int source, MixerLineInfo& line) = 0;
    // kMixerInvalidLine or kMixerInvalidControl when the line has no control of that kind.
    virtual int GetLineControl(std::uint32_t lineId, std::uint32_t controlType,
                               MixerControlInfo& control) = 0;
    virtual int GetControlDetails(std::uint32_t controlId, int channels,
                                  std::int32_t values[2]) = 0;
    virtual int SetControlDetails(std::uint32_t controlId, int channels,
                                  const std::int32_t values[2]) = 0;
};

// Called on the window thread with the identifier of a control that another program changed.
using MixerChangeHandler = std::function<void(std::uint32_t controlId)>;

// Opens the mixer of a device: -2 the first sound card's mixer, otherwise the mixer that
// serves MIDI output device `midiDeviceId` (-1 the MIDI mapper). Answers a result code and,
// on success, the device.
using MixerDeviceOpener = std::function<int(int midiDeviceId, MixerChangeHandler onChange,
                                            std::unique_ptr<MixerDevice>& device)>;

// The opener that TMixer uses unless it is given one: the ALSA mixer, or what a test set.
MixerDeviceOpener DefaultMixerOpener();

// Tests substitute another opener; an empty function restores the ALSA one.
void SetMixerOpenerForTesting(MixerDeviceOpener opener);

} // namespace veltora
