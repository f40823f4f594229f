#pragma once

#include "platform/MixerDevice.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <exception>
#include <functional>
#include <memory>

namespace veltora {

// The sixteen controls a mixer tracks; even indices from 4 on are line volumes, odd ones the
// line's mute.
enum tMixerControlType : int {
    mcMasterVolume = 0,
    mcMasterMute = 1,
    mcTreble = 2,
    mcBass = 3,
    mcSynthVolume = 4,
    mcSynthMute = 5,
    mcWaveVolume = 6,
    mcWaveMute = 7,
    mcCdVolume = 8,
    mcCdMute = 9,
    mcLineInVolume = 10,
    mcLineInMute = 11,
    mcMicVolume = 12,
    mcMicMute = 13,
    mcPcSpeakerVolume = 14,
    mcPcSpeakerMute = 15,
};

constexpr int kMixerControlCount = 16;

// MidiDeviceID of the first sound card's own mixer, and of the MIDI mapper.
constexpr int kMixerDevice0 = -2;
constexpr int kMidiMapper = -1;

// The text of a multimedia result code.
QString MixerErrorText(int code);

// A failed mixer call: "Multimedia <category> Error <code> - <text> in <call>".
class eMMError : public std::exception {
public:
    eMMError(const QString& category, int code, const QString& text, const QString& callName);

    // Category "System" for codes 1..20, "Mixer" for 1024..1026, else "Unknown".
    static eMMError CreateMM(int code, const QString& callName);

    const char* what() const noexcept override { return utf8_.constData(); }
    QString Message() const { return message_; }
    int Code() const { return code_; }
    QString CallName() const { return callName_; }

private:
    QString message_;
    int code_;
    QString callName_;
    QByteArray utf8_;
};

// A sound card's mixer: sixteen fixed controls of the speakers destination, their stored
// values, writes of changed values, and OnControlChange when another program changes one.
class TMixer : public QObject {
    Q_OBJECT
public:
    // Opens nothing yet: Active is true and MidiDeviceID -1. `opener` defaults to
    // DefaultMixerOpener(). A mixer built by a form passes loading = true: property writes
    // are then only stored until Loaded().
    explicit TMixer(QObject* owner = nullptr, MixerDeviceOpener opener = {}, bool loading = false);
    ~TMixer() override;

    // The after-loading step: when Active is set, opens the device.
    void Loaded();

    bool Active() const { return active_; }
    void SetActive(bool active);
    int MidiDeviceID() const { return midiDeviceId_; }
    void SetMidiDeviceID(int id);

    // These read only what was stored; an unknown or absent control reads 0.
    bool ControlExists(int control) const;
    int ControlMin(int control) const;
    int ControlMax(int control) const;
    int ControlValue(int control, int channel) const;
    // The channels the control sets apart: 1 for a uniform control or a line of one channel,
    // 2 otherwise; 0 for an unknown or absent control.
    int ControlChannels(int control) const;

    // Sets one channel (0 left, 1 right) and writes the control, only when the value changes.
    void SetControlValue(int control, int channel, int value);
    // Sets and writes both channels.
    void SetControlValues(int control, int left, int right);

    // Where exceptions raised while an outside change is handled go; without one they are
    // logged. (The application installs its own handler.)
    using ExceptionHandler = std::function<void(std::exception_ptr)>;
    static void SetExceptionHandler(ExceptionHandler handler);

signals:
    void OnControlChange(QObject* Sender, int Control);

private:
    struct ControlState {
        MixerControlInfo info;
        bool exists = false;
        int lineChannels = 1;
        std::array<int, 2> value{0, 0};
    };

    void OpenDevice();
    void CloseDevice();
    void LookUpControls();
    void FindLineControl(int control, const MixerLineInfo& line, std::uint32_t controlType);
    void ReadControl(int control);
    void WriteControl(int control);
    void ControlChangeMessage(std::uint32_t controlId);
    static bool ValidControl(int control) { return control >= 0 && control < kMixerControlCount; }

    MixerDeviceOpener opener_;
    std::unique_ptr<MixerDevice> device_;
    bool active_ = true;
    int midiDeviceId_ = kMidiMapper;
    bool loading_ = false;
    bool destroying_ = false;
    std::array<ControlState, kMixerControlCount> controls_{};
};

} // namespace veltora
