/*
 * Emulates a sound card's mixer for tests: a list of destinations, each with its own line and a
 * list of source lines, and each line holding typed controls with a range and two channel values.
 * Opener() gives a factory whose handles read and write those controls in place, so values persist
 * across handles, and each successful write is appended to writes. Handles register in listeners_
 * when built and leave when destroyed; ChangeOutside sets a control and calls the handler of each
 * handle still open. The error fields make opens, control lookups, reads or writes fail with a
 * chosen code.
 */
#pragma once

#include "platform/MixerDevice.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace veltora::test {

// One typed control of a line; uniform controls keep their single value in values[0], and a
// one-channel write copies its value into both slots.
struct FakeControl {
    std::uint32_t id = 0;
    std::uint32_t type = 0;
    bool uniform = false;
    int minimum = 0;
    int maximum = 0;
    std::int32_t values[2] = {0, 0};
};

// Lines are reached by their index, not by identity, so removing a source renumbers the line ids
// of the sources after it.
struct FakeLine {
    std::uint32_t componentType = 0;
    int channels = 2;
    std::vector<FakeControl> controls;
};

struct FakeDestination {
    FakeLine line;
    std::vector<FakeLine> sources;
};

// One accepted SetControlDetails call; right is 0 for a one-channel write.
struct MixerWrite {
    std::uint32_t controlId;
    int channels;
    std::int32_t left;
    std::int32_t right;
};

// A sound card's mixer held in memory. TMixer opens handles on it through Opener(); the card
// outlives them. Its controls keep their values between handles, it logs every write, and an
// outside change reaches every open handle as a change notification.
class InMemoryMixer {
public:
    std::vector<FakeDestination> destinations;
    // A code other than kMMNoError makes every open fail with it; the device identifier is still
    // recorded in openedIds.
    int openError = kMMNoError;
    int lineControlsError = kMMNoError; // answered by every control lookup
    // Checked before the control is looked up, so even an unknown identifier answers this code.
    int readError = kMMNoError;
    // A refused write changes no value and is not logged.
    int writeError = kMMNoError;

    std::vector<int> openedIds; // the device identifier of each open
    // Only successful writes, in call order.
    std::vector<MixerWrite> writes;

    // One stereo speakers destination with master volume and mute, treble, bass, and the six
    // sources with volume and mute. Volumes and tones run 0..65535, mutes 0..1. Identifiers
    // follow no index order.
    static InMemoryMixer Typical() {
        InMemoryMixer card;
        // Each control takes the previous identifier minus 13, so the speakers' volume, mute,
        // treble and bass get 6987, 6974, 6961 and 6948, and the sources continue downwards.
        std::uint32_t id = 7000;
        const auto volume = [&id](std::int32_t l, std::int32_t r) {
            id -= 13;
            return FakeControl{id, kControlVolume, false, 0, 65535, {l, r}};
        };
        const auto mute = [&id](std::int32_t v) {
            id -= 13;
            return FakeControl{id, kControlMute, true, 0, 1, {v, 0}};
        };
        const auto tone = [&id](std::uint32_t type, std::int32_t v) {
            id -= 13;
            return FakeControl{id, type, true, 0, 65535, {v, 0}};
        };
        FakeDestination speakers;
        speakers.line = {kLineDstSpeakers,
                         2,
                         {volume(50000, 40000), mute(0), tone(kControlTreble, 30000),
                          tone(kControlBass, 20000)}};
        // Sources start muted with volumes 1000/1001, 2000/2001 and so on, so each source's values
        // tell it apart.
        std::int32_t level = 1000;
        for (std::uint32_t type : {kLineSrcLine, kLineSrcMicrophone, kLineSrcCompactDisc,
                                   kLineSrcWaveOut, kLineSrcSynthesizer, kLineSrcPcSpeaker}) {
            speakers.sources.push_back({type, 2, {volume(level, level + 1), mute(1)}});
            level += 1000;
        }
        card.destinations.push_back(speakers);
        return card;
    }

    // Linear search over every destination line and every source; the pointer becomes invalid once
    // RemoveSource or RemoveControl erases from the vectors.
    FakeControl* Control(std::uint32_t id) {
        for (FakeDestination& d : destinations) {
            for (FakeControl& c : d.line.controls)
                if (c.id == id)
                    return &c;
            for (FakeLine& s : d.sources)
                for (FakeControl& c : s.controls)
                    if (c.id == id)
                        return &c;
        }
        return nullptr;
    }

    // The first line of that kind among the destinations and their sources.
    FakeLine& Line(std::uint32_t componentType) {
        // A destination's own line is matched before its sources, and destinations in order.
        for (FakeDestination& d : destinations) {
            if (d.line.componentType == componentType)
                return d.line;
            for (FakeLine& s : d.sources)
                if (s.componentType == componentType)
                    return s;
        }
        throw std::logic_error("no such line");
    }

    FakeControl& ControlOf(std::uint32_t componentType, std::uint32_t controlType) {
        for (FakeControl& c : Line(componentType).controls)
            if (c.type == controlType)
                return c;
        throw std::logic_error("no such control");
    }

    // Removes the kind from every destination; handles already open see the shorter list on their
    // next call.
    void RemoveSource(std::uint32_t componentType) {
        for (FakeDestination& d : destinations)
            std::erase_if(d.sources,
                          [&](const FakeLine& s) { return s.componentType == componentType; });
    }

    void RemoveControl(std::uint32_t componentType, std::uint32_t controlType) {
        std::erase_if(Line(componentType).controls,
                      [&](const FakeControl& c) { return c.type == controlType; });
    }

    // Another program changes a control.
    void ChangeOutside(std::uint32_t id, std::int32_t left, std::int32_t right) {
        // An unknown identifier changes nothing but still notifies every open handle.
        FakeControl* c = Control(id);
        if (c != nullptr) {
            c->values[0] = left;
            c->values[1] = right;
        }
        // Snapshot of the open handles: a handler that closes a handle erases from listeners_,
        // which would break a loop over it, and a handle opened during the notification is not
        // called.
        std::vector<const void*> handles;
        for (const auto& l : listeners_)
            handles.push_back(l.first);
        for (const void* h : handles) {
            // A handler may close its own handle or another one.
            const auto it = std::find_if(listeners_.begin(), listeners_.end(),
                                         [h](const auto& l) { return l.first == h; });
            if (it != listeners_.end()) {
                // Copied out, so the handler stays alive while it runs even if the call closes its
                // own handle and erases its entry.
                const MixerChangeHandler handler = it->second;
                handler(id);
            }
        }
    }

    // One entry per live Handle, so this counts handles not yet destroyed.
    int OpenHandles() const { return static_cast<int>(listeners_.size()); }

    MixerDeviceOpener Opener() {
        // The lambda keeps this card by pointer, so the card must outlive the opener and every
        // handle it makes.
        return [this](int id, MixerChangeHandler onChange, std::unique_ptr<MixerDevice>& device) {
            openedIds.push_back(id);
            if (openError != kMMNoError)
                return openError;
            device = std::make_unique<Handle>(*this, std::move(onChange));
            return kMMNoError;
        };
    }

private:
    class Handle final : public MixerDevice {
    public:
        Handle(InMemoryMixer& card, MixerChangeHandler onChange)
            : card_(card) {
            // Keyed by the handle's address, which the destructor uses to remove exactly this
            // entry.
            card_.listeners_.push_back({this, std::move(onChange)});
        }
        ~Handle() override {
            std::erase_if(card_.listeners_, [this](const auto& l) { return l.first == this; });
        }
        int DestinationCount() override { return static_cast<int>(card_.destinations.size()); }
        int GetDestination(int d, MixerLineInfo& line) override {
            if (d < 0 || d >= DestinationCount())
                return kMixerInvalidLine;
            const FakeDestination& dest = card_.destinations[static_cast<std::size_t>(d)];
            // A destination's line id has 0 in its low byte; for destination 1 that is 256.
            line = {LineId(d, -1), dest.line.componentType, dest.line.channels,
                    static_cast<int>(dest.sources.size())};
            return kMMNoError;
        }
        int GetSource(int d, int s, MixerLineInfo& line) override {
            if (d < 0 || d >= DestinationCount())
                return kMixerInvalidLine;
            const auto& sources = card_.destinations[static_cast<std::size_t>(d)].sources;
            if (s < 0 || s >= static_cast<int>(sources.size()))
                return kMixerInvalidLine;
            const FakeLine& src = sources[static_cast<std::size_t>(s)];
            // Sources report no sub-lines of their own.
            line = {LineId(d, s), src.componentType, src.channels, 0};
            return kMMNoError;
        }
        int GetLineControl(std::uint32_t lineId, std::uint32_t type,
                           MixerControlInfo& out) override {
            // Checked first, so the chosen error is answered even for a line id that does not
            // exist.
            if (card_.lineControlsError != kMMNoError)
                return card_.lineControlsError;
            const FakeLine* line = FindLine(lineId);
            if (line == nullptr)
                return kMixerInvalidLine;
            for (const FakeControl& c : line->controls) {
                if (c.type == type) {
                    // The first control of the type on the line wins.
                    out = {c.id, c.type, c.uniform, c.minimum, c.maximum};
                    return kMMNoError;
                }
            }
            return kMixerInvalidControl;
        }
        int GetControlDetails(std::uint32_t id, int channels, std::int32_t values[2]) override {
            if (card_.readError != kMMNoError)
                return card_.readError;
            const FakeControl* c = card_.Control(id);
            // Only one or two channels are accepted; other counts, like unknown identifiers, give
            // kMMInvalidParam.
            if (c == nullptr || channels < 1 || channels > 2)
                return kMMInvalidParam;
            for (int i = 0; i < channels; ++i)
                values[i] = c->values[i];
            return kMMNoError;
        }
        int SetControlDetails(std::uint32_t id, int channels,
                              const std::int32_t values[2]) override {
            if (card_.writeError != kMMNoError)
                return card_.writeError;
            FakeControl* c = card_.Control(id);
            if (c == nullptr || channels < 1 || channels > 2)
                return kMMInvalidParam;
            c->values[0] = values[0];
            // A one-channel write sets both channels alike, so a later two-channel read sees the
            // same value twice.
            c->values[1] = channels > 1 ? values[1] : values[0];
            card_.writes.push_back({id, channels, values[0], channels > 1 ? values[1] : 0});
            return kMMNoError;
        }

    private:
        static std::uint32_t LineId(int d, int s) {
            // Destination in the upper bits, source index plus one in the low byte, so at most 255
            // sources fit; destination 0, source 2 gives 3.
            return static_cast<std::uint32_t>((d << 8) | (s + 1));
        }
        const FakeLine* FindLine(std::uint32_t lineId) const {
            const int d = static_cast<int>(lineId >> 8);
            // A low byte of 0 gives -1, which stands for the destination's own line.
            const int s = static_cast<int>(lineId & 0xFF) - 1;
            if (d >= static_cast<int>(card_.destinations.size()))
                return nullptr;
            const FakeDestination& dest = card_.destinations[static_cast<std::size_t>(d)];
            if (s < 0)
                return &dest.line;
            if (s >= static_cast<int>(dest.sources.size()))
                return nullptr;
            return &dest.sources[static_cast<std::size_t>(s)];
        }
        InMemoryMixer& card_;
    };

    std::vector<std::pair<const void*, MixerChangeHandler>> listeners_;
};

} // namespace veltora::test
