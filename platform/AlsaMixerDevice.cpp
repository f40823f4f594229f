/*
 * Presents an ALSA card's simple mixer through the MixerDevice interface as one speakers
 * destination followed by its source lines. OpenAlsaMixer opens, attaches and loads the mixer;
 * Build then looks up fixed element names, turns each usable volume or playback switch into a
 * Control with a one-based id, and hooks the element callbacks and poll descriptors. Reads and
 * writes go straight to ALSA and remember each control's last value. When a descriptor turns
 * readable, HandleEvents lets ALSA run ElementEvent, which queues the ids of controls whose value
 * moved, and those ids reach the change handler later through the Qt event loop. ALSA errors come
 * back as mixer result codes through AlsaErrorToMM.
 */
#include "platform/AlsaMixerDevice.h"

#include "platform/AlsaCards.h"

#include <QObject>
#include <QSocketNotifier>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <vector>

namespace veltora {

namespace {

// Negative device identifiers: -1 takes the first MIDI output found, -2 names card 0 directly, and
// anything lower has no mixer.
constexpr int kMidiMapper = -1;
constexpr int kFirstCardMixer = -2;

// ALSA ranges and volumes are long; values beyond int's range are pinned to its ends rather than
// wrapped.
int ClampToInt(long v) {
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

struct ElementMap {
    const char* name;
    std::uint32_t controlType; // for the destination's own controls
};

// The destination's controls, each on its own simple element.
constexpr ElementMap kDestinationVolume{"Master", kControlVolume};
constexpr ElementMap kDestinationTone[] = {{"Treble", kControlTreble}, {"Bass", kControlBass}};

struct SourceMap {
    const char* name;
    std::uint32_t componentType;
};

// Each source that is found and usable takes the next line id from 1 in this order, so a missing
// one shifts the later ids down.
constexpr SourceMap kSources[] = {
    {"Synth", kLineSrcSynthesizer}, {"PCM", kLineSrcWaveOut},    {"CD", kLineSrcCompactDisc},
    {"Line", kLineSrcLine},         {"Mic", kLineSrcMicrophone}, {"PC Speaker", kLineSrcPcSpeaker},
};

// Stereo needs a playback element that is not mono and also has a front right channel; anything
// else counts as one channel.
bool IsStereo(snd_mixer_elem_t* elem) {
    return !snd_mixer_selem_is_playback_mono(elem) &&
           snd_mixer_selem_has_playback_channel(elem, SND_MIXER_SCHN_FRONT_RIGHT);
}

class AlsaMixerDevice final : public MixerDevice {
public:
    AlsaMixerDevice(snd_mixer_t* mixer, MixerChangeHandler onChange)
        : mixer_(mixer)
        , onChange_(std::move(onChange)) {}

    // The notifiers go first, so no descriptor of the mixer is still watched when the mixer
    // closes.
    ~AlsaMixerDevice() override {
        notifiers_.clear();
        // Closing calls every element callback with the remove mask; ElementEvent ignores it.
        snd_mixer_close(mixer_);
    }

    int Build();

    // A card with no usable element has no lines and so reports no destination.
    int DestinationCount() override { return lines_.empty() ? 0 : 1; }

    int GetDestination(int destination, MixerLineInfo& line) override {
        if (destination != 0 || lines_.empty())
            return kMixerInvalidLine;
        line = lines_[0].info;
        return kMMNoError;
    }

    // Source n is lines_[n + 1]; with three lines, sources 0 and 1 are valid and source 2 fails
    // the size check.
    int GetSource(int destination, int source, MixerLineInfo& line) override {
        if (destination != 0 || source < 0 || source + 1 >= static_cast<int>(lines_.size()))
            return kMixerInvalidLine;
        line = lines_[static_cast<std::size_t>(source) + 1].info;
        return kMMNoError;
    }

    int GetLineControl(std::uint32_t lineId, std::uint32_t controlType,
                       MixerControlInfo& control) override {
        // lineId is also the index into lines_, which Build keeps true; the first control of the
        // asked type on that line is returned.
        if (lineId >= lines_.size())
            return kMixerInvalidLine;
        for (std::size_t i : lines_[lineId].controls) {
            if (controls_[i].info.controlType == controlType) {
                control = controls_[i].info;
                return kMMNoError;
            }
        }
        return kMixerInvalidControl;
    }

    // Reads fresh from ALSA and stores the result as last, so a later event carrying this same
    // value is not reported as a change; values[1] is written only when two channels are asked
    // for.
    int GetControlDetails(std::uint32_t controlId, int channels, std::int32_t values[2]) override {
        Control* c = Find(controlId);
        if (c == nullptr)
            return kMixerInvalidControl;
        std::int32_t now[2] = {0, 0};
        if (const int err = ReadRaw(*c, now); err != kMMNoError)
            return err;
        c->last[0] = now[0];
        c->last[1] = now[1];
        values[0] = now[0];
        if (channels > 1)
            values[1] = now[1];
        return kMMNoError;
    }

    int SetControlDetails(std::uint32_t controlId, int channels,
                          const std::int32_t values[2]) override {
        Control* c = Find(controlId);
        if (c == nullptr)
            return kMixerInvalidControl;
        const std::int32_t left = values[0];
        // A one-channel call uses values[0] for both sides, so the range check tests it twice.
        const std::int32_t right = channels > 1 ? values[1] : values[0];
        const auto inRange = [c](std::int32_t v) {
            return v >= c->info.minimum && v <= c->info.maximum;
        };
        if (!inRange(left) || !inRange(right))
            return kMixerInvalidValue;
        int err = 0;
        if (c->isSwitch) {
            // A mute value of 1 turns playback off on every channel and 0 turns it on, the inverse
            // of ALSA's switch.
            err = snd_mixer_selem_set_playback_switch_all(c->elem, left == 0 ? 1 : 0);
        } else if (c->info.uniform || channels < 2) {
            err = snd_mixer_selem_set_playback_volume_all(c->elem, left);
        } else {
            // Left is written first, and right only when left succeeded.
            err = snd_mixer_selem_set_playback_volume(c->elem, SND_MIXER_SCHN_FRONT_LEFT, left);
            if (err >= 0)
                err =
                    snd_mixer_selem_set_playback_volume(c->elem, SND_MIXER_SCHN_FRONT_RIGHT, right);
        }
        if (err < 0)
            return AlsaErrorToMM(err);
        // Our own change is no outside change.
        ReadRaw(*c, c->last);
        return kMMNoError;
    }

private:
    // One control on one ALSA element; an element with both a volume and a switch yields two
    // Controls sharing elem.
    struct Control {
        snd_mixer_elem_t* elem = nullptr;
        bool isSwitch = false;
        MixerControlInfo info;
        std::int32_t last[2] = {0, 0}; // the value last read or written
    };
    struct Line {
        MixerLineInfo info;
        // Indices into controls_, not control ids.
        std::vector<std::size_t> controls;
    };

    // Only index 0 of the named simple element is looked up; null when the card has none.
    snd_mixer_elem_t* FindElement(const char* name) {
        snd_mixer_selem_id_t* sid = nullptr;
        snd_mixer_selem_id_alloca(&sid);
        snd_mixer_selem_id_set_name(sid, name);
        snd_mixer_selem_id_set_index(sid, 0);
        return snd_mixer_find_selem(mixer_, sid);
    }

    void AddVolume(Line& line, snd_mixer_elem_t* elem, std::uint32_t type) {
        long min = 0;
        long max = 0;
        // A missing element, one with no playback volume, or one whose range cannot be read adds
        // nothing, so the line just lacks that control.
        if (elem == nullptr || !snd_mixer_selem_has_playback_volume(elem) ||
            snd_mixer_selem_get_playback_volume_range(elem, &min, &max) < 0)
            return;
        Control c;
        c.elem = elem;
        c.info.controlType = type;
        // Joined channels or a mono element give one value for both sides, and ReadRaw then reads
        // only the left channel.
        c.info.uniform = !IsStereo(elem) || snd_mixer_selem_has_playback_volume_joined(elem);
        c.info.minimum = ClampToInt(min);
        c.info.maximum = ClampToInt(max);
        Add(line, c);
    }

    // The mute is always uniform and 0..1, whatever channels the switch has.
    void AddMute(Line& line, snd_mixer_elem_t* elem) {
        if (elem == nullptr || !snd_mixer_selem_has_playback_switch(elem))
            return;
        Control c;
        c.elem = elem;
        c.isSwitch = true;
        c.info.controlType = kControlMute;
        c.info.uniform = true;
        c.info.minimum = 0;
        c.info.maximum = 1;
        Add(line, c);
    }

    void Add(Line& line, Control c) {
        // Ids are one-based positions in controls_, which Find relies on; the first control gets
        // 1.
        c.info.controlId = static_cast<std::uint32_t>(controls_.size() + 1);
        // Seeds last with the real value, so the first event compares against it rather than
        // against zeros.
        ReadRaw(c, c.last);
        line.controls.push_back(controls_.size());
        controls_.push_back(c);
    }

    Control* Find(std::uint32_t controlId) {
        // Id 0 and ids past the end are rejected; id n maps to controls_[n - 1].
        if (controlId == 0 || controlId > controls_.size())
            return nullptr;
        return &controls_[controlId - 1];
    }

    // Writes out only on success, so a failed read leaves the caller's array as it was.
    static int ReadRaw(const Control& c, std::int32_t out[2]) {
        if (c.isSwitch) {
            // Muted only when no channel plays.
            int on = 0;
            for (auto ch : {SND_MIXER_SCHN_FRONT_LEFT, SND_MIXER_SCHN_FRONT_RIGHT}) {
                // Channels the element lacks are skipped; an element with neither front channel
                // reads as muted.
                if (!snd_mixer_selem_has_playback_channel(c.elem, ch))
                    continue;
                int value = 0;
                if (const int err = snd_mixer_selem_get_playback_switch(c.elem, ch, &value);
                    err < 0)
                    return AlsaErrorToMM(err);
                on |= value;
            }
            out[0] = out[1] = on ? 0 : 1;
            return kMMNoError;
        }
        long left = 0;
        if (const int err =
                snd_mixer_selem_get_playback_volume(c.elem, SND_MIXER_SCHN_FRONT_LEFT, &left);
            err < 0)
            return AlsaErrorToMM(err);
        long right = left;
        if (!c.info.uniform) {
            if (const int err =
                    snd_mixer_selem_get_playback_volume(c.elem, SND_MIXER_SCHN_FRONT_RIGHT, &right);
                err < 0)
                return AlsaErrorToMM(err);
        }
        out[0] = ClampToInt(left);
        out[1] = ClampToInt(right);
        return kMMNoError;
    }

    // An element changed: note each of its controls whose value differs from the last known.
    static int ElementEvent(snd_mixer_elem_t* elem, unsigned int mask) {
        // Removal, including the one snd_mixer_close sends, and events without a value change are
        // ignored; the private pointer set in Build leads back to the device.
        if (mask == SND_CTL_EVENT_MASK_REMOVE || !(mask & SND_CTL_EVENT_MASK_VALUE))
            return 0;
        auto* self = static_cast<AlsaMixerDevice*>(snd_mixer_elem_get_callback_private(elem));
        if (self == nullptr)
            return 0;
        // Every Control on the element is checked, so a volume and a mute sharing it are reported
        // separately, each only when its own value moved.
        for (Control& c : self->controls_) {
            if (c.elem != elem)
                continue;
            std::int32_t now[2] = {0, 0};
            if (ReadRaw(c, now) != kMMNoError || (now[0] == c.last[0] && now[1] == c.last[1]))
                continue;
            c.last[0] = now[0];
            c.last[1] = now[1];
            self->pending_.push_back(c.info.controlId);
        }
        return 0;
    }

    void HandleEvents() {
        // ALSA calls ElementEvent here for each changed element, which fills pending_.
        if (snd_mixer_handle_events(mixer_) < 0) {
            // A card that went away keeps its descriptor readable: stop listening.
            for (auto& n : notifiers_)
                n->setEnabled(false);
        }
        std::vector<std::uint32_t> ids;
        // Swapping empties pending_ before delivery, so ids noted later start a fresh batch.
        ids.swap(pending_);
        // Delivered later, like a posted message: a handler may close this device.
        for (std::uint32_t id : ids)
            QMetaObject::invokeMethod(
                &context_, [handler = onChange_, id] { handler(id); }, Qt::QueuedConnection);
    }

    // Only descriptors waiting for input or priority data get a read notifier; an error here makes
    // Build, and so OpenAlsaMixer, fail.
    int Listen() {
        const int count = snd_mixer_poll_descriptors_count(mixer_);
        if (count < 0)
            return AlsaErrorToMM(count);
        std::vector<pollfd> fds(static_cast<std::size_t>(count));
        const int filled =
            snd_mixer_poll_descriptors(mixer_, fds.data(), static_cast<unsigned>(fds.size()));
        if (filled < 0)
            return AlsaErrorToMM(filled);
        for (int i = 0; i < filled; ++i) {
            const pollfd& fd = fds[static_cast<std::size_t>(i)];
            if (!(fd.events & (POLLIN | POLLPRI)))
                continue;
            auto notifier = std::make_unique<QSocketNotifier>(fd.fd, QSocketNotifier::Read);
            // With context_ as the context, the connection ends when the device is destroyed.
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &context_,
                             [this] { HandleEvents(); });
            notifiers_.push_back(std::move(notifier));
        }
        return kMMNoError;
    }

    snd_mixer_t* mixer_;
    MixerChangeHandler onChange_;
    std::vector<Line> lines_; // [0] the destination, then its sources
    std::vector<Control> controls_;
    // Ids noted by ElementEvent and not yet handed to the handler.
    std::vector<std::uint32_t> pending_;
    QObject context_; // receives the queued change deliveries; they die with it
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
};

// Even a card with none of the known elements opens successfully and has its descriptors watched,
// only with no lines.
int AlsaMixerDevice::Build() {
    Line destination;
    destination.info.lineId = 0;
    destination.info.componentType = kLineDstSpeakers;
    snd_mixer_elem_t* master = FindElement(kDestinationVolume.name);
    // The destination has two channels unless Master exists and is not stereo; a missing Master
    // counts as two.
    destination.info.channels = master != nullptr && !IsStereo(master) ? 1 : 2;
    AddVolume(destination, master, kDestinationVolume.controlType);
    AddMute(destination, master);
    for (const ElementMap& tone : kDestinationTone)
        AddVolume(destination, FindElement(tone.name), tone.controlType);

    std::vector<Line> sources;
    for (const SourceMap& s : kSources) {
        snd_mixer_elem_t* elem = FindElement(s.name);
        if (elem == nullptr)
            continue;
        Line line;
        line.info.lineId = static_cast<std::uint32_t>(sources.size() + 1);
        line.info.componentType = s.componentType;
        line.info.channels = IsStereo(elem) ? 2 : 1;
        AddVolume(line, elem, kControlVolume);
        AddMute(line, elem);
        // A source element with neither volume nor switch is dropped, and its line id goes to the
        // next source kept.
        if (!line.controls.empty())
            sources.push_back(line);
    }
    // A card without any of these elements has no speakers destination at all.
    if (destination.controls.empty() && sources.empty())
        return Listen();
    // Counts only the kept lines, matching what GetSource accepts.
    destination.info.sources = static_cast<int>(sources.size());
    lines_.push_back(destination);
    lines_.insert(lines_.end(), sources.begin(), sources.end());

    // Only elements holding a control get the callback; an element with both volume and mute has
    // the same values set twice.
    for (Control& c : controls_) {
        snd_mixer_elem_set_callback_private(c.elem, this);
        snd_mixer_elem_set_callback(c.elem, &AlsaMixerDevice::ElementEvent);
    }
    return Listen();
}

} // namespace

// ALSA returns negative errno values, so the sign is flipped before matching; -EBUSY becomes
// kMMAllocated, and any unlisted code becomes kMMError.
int AlsaErrorToMM(int alsaError) {
    switch (-alsaError) {
    case 0:
        return kMMNoError;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return kMMBadDeviceId;
    case EBUSY:
        return kMMAllocated;
    case EBADFD:
        return kMMInvalidHandle;
    case ENOMEM:
        return kMMNoMemory;
    case ENOSYS:
    case EOPNOTSUPP:
        return kMMNotSupported;
    case EINVAL:
        return kMMInvalidParam;
    default:
        return kMMError;
    }
}

// Counts MIDI output devices across cards in card order; the card holding output number
// midiDeviceId names the mixer. With two outputs on the first card and one on the second, id 2
// picks the second card.
std::string AlsaMixerName(int midiDeviceId) {
    if (midiDeviceId == kFirstCardMixer)
        return AlsaCardName(0);
    if (midiDeviceId < kMidiMapper)
        return {};
    const int wanted = midiDeviceId == kMidiMapper ? 0 : midiDeviceId;
    int seen = 0;
    std::string name;
    ForEachAlsaCard([&](int card, snd_ctl_t* ctl) {
        snd_rawmidi_info_t* info = nullptr;
        snd_rawmidi_info_alloca(&info);
        int device = -1;
        while (snd_ctl_rawmidi_next_device(ctl, &device) == 0 && device >= 0) {
            snd_rawmidi_info_set_device(info, static_cast<unsigned>(device));
            snd_rawmidi_info_set_subdevice(info, 0);
            snd_rawmidi_info_set_stream(info, SND_RAWMIDI_STREAM_OUTPUT);
            // Only devices whose output info can be read are counted, so a device that fails this
            // query does not use up a number.
            if (snd_ctl_rawmidi_info(ctl, info) == 0 && seen++ == wanted) {
                name = AlsaCardName(card);
                // Answering false stops the card walk at once; ForEachAlsaCard still closes this
                // card's control.
                return false;
            }
        }
        return true;
    });
    return name;
}

// On an attach, register or load failure the mixer is closed here; once the device object exists
// it owns the handle, so a failing Build closes it through the destructor and leaves `device`
// untouched.
int OpenAlsaMixer(const std::string& ctlName, MixerChangeHandler onChange,
                  std::unique_ptr<MixerDevice>& device) {
    snd_mixer_t* mixer = nullptr;
    if (const int err = snd_mixer_open(&mixer, 0); err < 0)
        return AlsaErrorToMM(err);
    int err = snd_mixer_attach(mixer, ctlName.c_str());
    if (err >= 0)
        err = snd_mixer_selem_register(mixer, nullptr, nullptr);
    if (err >= 0)
        err = snd_mixer_load(mixer);
    if (err < 0) {
        snd_mixer_close(mixer);
        return AlsaErrorToMM(err);
    }
    auto alsa = std::make_unique<AlsaMixerDevice>(mixer, std::move(onChange));
    if (const int result = alsa->Build(); result != kMMNoError)
        return result;
    device = std::move(alsa);
    return kMMNoError;
}

// An empty name, as for ids below -2 or ones with no matching MIDI output, becomes kMMBadDeviceId
// without opening any mixer.
MixerDeviceOpener AlsaMixerOpener() {
    return [](int midiDeviceId, MixerChangeHandler onChange, std::unique_ptr<MixerDevice>& device) {
        const std::string name = AlsaMixerName(midiDeviceId);
        if (name.empty())
            return kMMBadDeviceId;
        return OpenAlsaMixer(name, std::move(onChange), device);
    };
}

} // namespace veltora
