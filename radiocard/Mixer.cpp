/*
 * Wraps a mixer device for the control indices mcMasterVolume and onward. OpenDevice gets the
 * device from an opener and finds the speakers destination. It looks up master volume, mute,
 * treble and bass there, then a volume and mute pair for each of six source kinds, and reads every
 * control's current value. Values are cached for two channels: setters write through and restore
 * the cache when the write throws. Device notifications re-read the one control and emit
 * OnControlChange. Failing device calls become eMMError exceptions. While loading, SetActive only
 * records the wish until Loaded().
 */
#include "radiocard/Mixer.h"

#include <QtGlobal>

#include <algorithm>

namespace veltora {

namespace {

// These call names end each eMMError message, naming the step that failed.
const char* const kCallOpen = "mixerOpen";
const char* const kCallLineControls = "mixerGetLineControls";
const char* const kCallGetDetails = "mixerGetControlDetails";
const char* const kCallSetDetails = "mixerSetControlDetails";

// The handler is process-wide, shared by every TMixer, and it is empty until SetExceptionHandler
// installs one.
TMixer::ExceptionHandler& InstalledExceptionHandler() {
    static TMixer::ExceptionHandler handler;
    return handler;
}

struct SourceLookup {
    std::uint32_t componentType;
    // The mute control's index is volume + 1, so each volume control must directly precede its
    // mute in the control enumeration.
    int volume; // its mute control follows
};

// The order in which the sources are looked up.
constexpr SourceLookup kSourceOrder[] = {
    {kLineSrcWaveOut, mcWaveVolume},   {kLineSrcSynthesizer, mcSynthVolume},
    {kLineSrcCompactDisc, mcCdVolume}, {kLineSrcLine, mcLineInVolume},
    {kLineSrcMicrophone, mcMicVolume}, {kLineSrcPcSpeaker, mcPcSpeakerVolume},
};

} // namespace

QString MixerErrorText(int code) {
    static const char* const kSystem[] = {
        "Unspecified error",
        "Device ID out of range",
        "Driver failed enable",
        "Device already allocated",
        "Device handle is invalid",
        "No device driver present",
        "Memory allocation error",
        "Function isn't supported",
        "Error value out of range",
        "Invalid flag passed",
        "Invalid parameter passed",
        "Handle being used simultaneously on another thread (eg callback)",
        "Specified alias not found",
        "Bad registry database",
        "Registry key not found",
        "Registry read error",
        "Registry write error",
        "Registry delete error",
        "Registry value not found",
        "Driver does not call DriverCallback",
    };
    static const char* const kMixer[] = {
        "Invalid Mixer Line",
        "Invalid Mixer Control",
        "Invalid Mixer Value",
    };
    // Codes 1..20 index the system table and the mixer range indexes the second table: code 5
    // gives "Device handle is invalid". Anything else is unknown.
    if (code >= 1 && code <= 20)
        return QString::fromLatin1(kSystem[code - 1]);
    if (code >= kMixerInvalidLine && code <= kMixerInvalidValue)
        return QString::fromLatin1(kMixer[code - kMixerInvalidLine]);
    return QStringLiteral("Unknown error");
}

// For example, code 5 from kCallOpen reads "Multimedia System Error 5 - Device handle is invalid
// in mixerOpen". The two-argument arg fills %3 and %4 in one pass.
eMMError::eMMError(const QString& category, int code, const QString& text, const QString& callName)
    : message_(QStringLiteral("Multimedia %1 Error %2 - %3 in %4")
                   .arg(category)
                   .arg(code)
                   .arg(text, callName))
    , code_(code)
    , callName_(callName)
    , utf8_(message_.toUtf8()) {}

eMMError eMMError::CreateMM(int code, const QString& callName) {
    QString category = QStringLiteral("Unknown");
    // The category follows the same ranges as MixerErrorText, so text and category always agree.
    if (code >= 1 && code <= 20)
        category = QStringLiteral("System");
    else if (code >= kMixerInvalidLine && code <= kMixerInvalidValue)
        category = QStringLiteral("Mixer");
    return eMMError(category, code, MixerErrorText(code), callName);
}

TMixer::TMixer(QObject* owner, MixerDeviceOpener opener, bool loading)
    : QObject(owner)
    , opener_(opener ? std::move(opener) : DefaultMixerOpener())
    , loading_(loading) {}

TMixer::~TMixer() {
    // Set before closing so that a notification arriving during destruction re-reads but emits
    // nothing.
    destroying_ = true;
    CloseDevice();
}

void TMixer::SetExceptionHandler(ExceptionHandler handler) {
    InstalledExceptionHandler() = std::move(handler);
}

void TMixer::Loaded() {
    loading_ = false;
    if (active_) {
        // active_ may only hold a wish recorded while loading. It is cleared so that SetActive
        // does not return on the equality check but actually opens the device.
        active_ = false;
        SetActive(true);
    }
}

void TMixer::SetActive(bool active) {
    if (active == active_)
        return;
    if (loading_) {
        active_ = active;
        return;
    }
    // If OpenDevice throws, active_ stays false, so a later SetActive(true) tries again.
    if (active)
        OpenDevice();
    else
        CloseDevice();
}

void TMixer::SetMidiDeviceID(int id) {
    if (id == midiDeviceId_)
        return;
    // The state is captured before CloseDevice clears active_. The device is reopened with the new
    // id only if it was open before.
    const bool wasActive = active_;
    CloseDevice();
    midiDeviceId_ = id;
    SetActive(wasActive);
}

bool TMixer::ControlExists(int control) const {
    return ValidControl(control) && controls_[control].exists;
}

int TMixer::ControlMin(int control) const {
    return ControlExists(control) ? controls_[control].info.minimum : 0;
}

int TMixer::ControlMax(int control) const {
    return ControlExists(control) ? controls_[control].info.maximum : 0;
}

int TMixer::ControlValue(int control, int channel) const {
    if (!ValidControl(control) || channel < 0 || channel > 1)
        return 0;
    // Absent controls are not rejected here: after a lookup they read as 0.
    return controls_[control].value[channel];
}

int TMixer::ControlChannels(int control) const {
    if (!ControlExists(control))
        return 0;
    const ControlState& c = controls_[control];
    // A uniform control has one value for all channels and is read and written as one.
    return c.info.uniform ? 1 : c.lineChannels;
}

void TMixer::SetControlValue(int control, int channel, int value) {
    if (!ValidControl(control) || channel < 0 || channel > 1)
        return;
    ControlState& c = controls_[control];
    // An unchanged value sends nothing to the device.
    if (c.value[channel] == value)
        return;
    const auto before = c.value;
    c.value[channel] = value;
    try {
        WriteControl(control);
    } catch (...) {
        c.value = before; // a failed write leaves what the device still holds
        throw;
    }
}

void TMixer::SetControlValues(int control, int left, int right) {
    if (!ValidControl(control))
        return;
    ControlState& c = controls_[control];
    const auto before = c.value;
    // Unlike SetControlValue, both channels are written even when nothing changed.
    c.value = {left, right};
    try {
        WriteControl(control);
    } catch (...) {
        c.value = before;
        throw;
    }
}

void TMixer::OpenDevice() {
    // Any earlier device is dropped before the opener runs, so a failed open leaves none.
    device_.reset();
    std::unique_ptr<MixerDevice> device;
    // The callback routes the device's change notifications for a control id into
    // ControlChangeMessage.
    const int code = opener_(
        midiDeviceId_, [this](std::uint32_t id) { ControlChangeMessage(id); }, device);
    if (code != kMMNoError || !device)
        throw eMMError::CreateMM(code != kMMNoError ? code : kMMError, kCallOpen);
    device_ = std::move(device);
    try {
        LookUpControls();
    } catch (...) {
        device_.reset(); // half-read: close again, the mixer stays inactive
        throw;
    }
    active_ = true;
}

void TMixer::LookUpControls() {
    // Every control is reset first, so controls the device lacks stay absent.
    for (ControlState& c : controls_)
        c = ControlState{};

    MixerLineInfo speakers;
    int speakersIndex = -1;
    const int destinations = device_->DestinationCount();
    // The first destination of the speakers type is used, and destinations whose query fails are
    // skipped.
    for (int d = 0; d < destinations; ++d) {
        MixerLineInfo line;
        if (device_->GetDestination(d, line) == kMMNoError &&
            line.componentType == kLineDstSpeakers) {
            speakers = line;
            speakersIndex = d;
            break;
        }
    }
    // With no speakers destination every control keeps its reset state, and no values are read.
    if (speakersIndex < 0)
        return; // every control absent

    FindLineControl(mcMasterVolume, speakers, kControlVolume);
    FindLineControl(mcMasterMute, speakers, kControlMute);
    FindLineControl(mcTreble, speakers, kControlTreble);
    FindLineControl(mcBass, speakers, kControlBass);
    // This range relies on mcMasterVolume..mcBass being contiguous in the enumeration.
    for (int control = mcMasterVolume; control <= mcBass; ++control)
        ReadControl(control);

    for (const SourceLookup& kind : kSourceOrder) {
        // For each source kind, the first matching source of the speakers line supplies its volume
        // and mute controls.
        for (int s = 0; s < speakers.sources; ++s) {
            MixerLineInfo source;
            if (device_->GetSource(speakersIndex, s, source) == kMMNoError &&
                source.componentType == kind.componentType) {
                FindLineControl(kind.volume, source, kControlVolume);
                FindLineControl(kind.volume + 1, source, kControlMute);
                break;
            }
        }
        // Reads run even when no source matched: an absent control then reads as {0, 0}.
        ReadControl(kind.volume);
        ReadControl(kind.volume + 1);
    }
}

void TMixer::FindLineControl(int control, const MixerLineInfo& line, std::uint32_t controlType) {
    ControlState& c = controls_[control];
    MixerControlInfo info;
    const int code = device_->GetLineControl(line.lineId, controlType, info);
    // An invalid line or control means the control does not exist. Any other failure aborts the
    // lookup.
    if (code == kMixerInvalidLine || code == kMixerInvalidControl) {
        c.exists = false;
        return;
    }
    if (code != kMMNoError)
        throw eMMError::CreateMM(code, kCallLineControls);
    c.info = info;
    c.exists = true;
    // Values are kept for two channels at most.
    c.lineChannels = std::clamp(line.channels, 1, 2);
}

void TMixer::ReadControl(int control) {
    ControlState& c = controls_[control];
    if (!c.exists) {
        c.value = {0, 0};
        return;
    }
    // A uniform or mono control reads one value, which is copied to both channels. A stereo line
    // reads two.
    const int channels = ControlChannels(control);
    std::int32_t values[2] = {0, 0};
    const int code =
        device_ ? device_->GetControlDetails(c.info.controlId, channels, values) : kMMInvalidHandle;
    if (code != kMMNoError)
        throw eMMError::CreateMM(code, kCallGetDetails);
    c.value = {values[0], channels > 1 ? values[1] : values[0]};
}

void TMixer::WriteControl(int control) {
    ControlState& c = controls_[control];
    // Writing to an absent control does nothing and raises no error.
    if (!c.exists)
        return;
    const int channels = ControlChannels(control);
    const std::int32_t values[2] = {c.value[0], c.value[1]};
    const int code =
        device_ ? device_->SetControlDetails(c.info.controlId, channels, values) : kMMInvalidHandle;
    if (code != kMMNoError)
        throw eMMError::CreateMM(code, kCallSetDetails);
}

void TMixer::CloseDevice() {
    device_.reset(); // there is none unless the mixer is active
    active_ = false;
}

// This runs from the device's notification path, so no exception leaves it. An installed handler
// receives the exception; otherwise it is logged with qWarning.
void TMixer::ControlChangeMessage(std::uint32_t controlId) {
    try {
        const auto found = std::find_if(controls_.begin(), controls_.end(), [&](const auto& c) {
            return c.exists && c.info.controlId == controlId;
        });
        // Ids that match no existing control are ignored.
        if (found == controls_.end())
            return;
        const int control = static_cast<int>(found - controls_.begin());
        ReadControl(control);
        if (!destroying_)
            emit OnControlChange(this, control);
    } catch (...) {
        if (InstalledExceptionHandler())
            InstalledExceptionHandler()(std::current_exception());
        else
            try {
                // Rethrowing the current exception lets a std::exception give its text, and
                // anything else gets a fixed message.
                throw;
            } catch (const std::exception& e) {
                qWarning("%s", e.what());
            } catch (...) {
                qWarning("Unknown exception while a mixer change was handled");
            }
    }
}

} // namespace veltora
