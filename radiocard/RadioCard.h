#pragma once

#include "platform/MixerDevice.h"
#include "radiocard/CardModels.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace veltora {

class PortIo;
class Sleeper;
class TCommPortDriver;
class TMixer;
struct CardProtocol;

// The component's errors carry no message text; the callers decide what the user sees.
class eCantSetup : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};
class ePortNotFound : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};
class ePortAlreayOpen : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

// What the card needs of the machine. Production code takes SystemRadioCardEnv(); tests hand in
// emulated ports, a recording sleeper and their own serial line.
struct RadioCardEnv {
    PortIo* ports = nullptr;                                          // null: the system ports
    Sleeper* sleeper = nullptr;                                       // null: real sleeps
    std::function<std::unique_ptr<TCommPortDriver>()> makeSerialPort; // empty: no serial line
    std::function<int()> waveOutDeviceCount;                          // empty: no sound card
    MixerDeviceOpener mixerOpener; // empty: the system's mixer (platform/MixerDevice.h)
};

RadioCardEnv SystemRadioCardEnv();

// The selected model's capabilities as the card holds them; OwnControl: the card can set its
// volume or mute by itself.
struct tCardCap : tDevCap {
    bool OwnControl = false;
};

class TRadioCard;
// The selected mixer line changed outside the program.
using tMixerChange = std::function<void(TRadioCard* sender, int volume, bool mute)>;

// Drives one tuner card of any of the eight models; every hardware operation runs the routine of
// the selected model's protocol table (CardProtocol.h).
class TRadioCard : public QObject {
    Q_OBJECT

public:
    explicit TRadioCard(QObject* owner = nullptr, RadioCardEnv env = SystemRadioCardEnv());
    ~TRadioCard() override;

    TRadioCard(const TRadioCard&) = delete;
    TRadioCard& operator=(const TRadioCard&) = delete;

    // Properties.
    tModel Model() const { return model_; }
    void SetModel(tModel m);
    bool MuteOnExit() const { return muteOnExit_; }
    void SetMuteOnExit(bool b);
    int Port() const { return port_; }
    void SetPort(int i);
    double Frequency() const { return frequency_; }
    void SetFrequency(double f);
    tBand Band() const { return band_; }
    void SetBand(tBand b);
    int Volume() const { return volume_; }
    void SetVolume(int v);
    tVolumeLine VolumeLine() const { return volumeLine_; }
    void SetVolumeLine(tVolumeLine l);
    bool JapaneseFM() const { return japaneseFM_; }
    void SetJapaneseFM(bool b);
    bool Stereo() const { return stereo_; }
    void SetStereo(bool b);
    bool MutedStartup() const { return mutedStartup_; }
    void SetMutedStartup(bool b);

    // Fired at the end of MixerControlChange (a plain callback, not a signal).
    tMixerChange OnMixerChange;
    // Fired once a serial radio's device has gone during an operation (pulled out, hung up):
    // the card has closed itself, as a port that cannot be opened leaves it, and still holds
    // the station, band and volume it played.
    std::function<void(TRadioCard* sender)> OnPortLost;

    // State read by the tuner.
    bool Active = false;
    bool Muted = true;
    bool OpenMuted = false;
    // RadioTrack and RA300: the card's own mute is on (the last mute byte sent muted it).
    bool CardMuted = true;
    bool SoundCardPresent = false;
    int VolumeIncrement = 0;
    int MaxVolume = 0;
    double LastFM = kFMLowerLimit;
    double LastAM = kAMLowerLimit;
    tCardCap Cap;

    void Open();
    void Close();
    void Tune(bool stereo, tBand band, double f);
    std::uint8_t TuneStatus(int threshold);
    void Mute();
    void Unmute();
    void UnmuteCard();
    void VolumeUp();
    void VolumeDown();
    void ZeroVolume();
    void StoreVolume(int v) { volume_ = v; }
    void SetLastFM(double f) { LastFM = f; }
    void SetLastAM(double f) { LastAM = f; }
    // The station it played is its band's last frequency again, the one its next open tunes:
    // a loop whose step met the device gone goes back to it, as that step never played.
    void KeepPlayedAsLast();
    tDevCap GetDevCap(tModel model) const;
    double FMMin() const;
    double FMMax() const;
    double BandMin() const;
    double BandMax() const;
    double BandStep() const;
    int Quantise(int v) const;

    // Serial radio commands, in sending order.
    const QByteArray CmdStatus{"\x1D\x23\x08\x23", 4};
    const QByteArray CmdUnmute{"\x1D\x23\x01\x23", 4};
    const QByteArray CmdMute{"\x1D\x23\x02\x23", 4};
    const QByteArray CmdTuneFM{"\x1D\x23\x05\x23", 4};
    const QByteArray CmdTuneAM{"\x1D\x23\x09\x23", 4};

    // What the protocol routines use of the card.
    PortIo& Io() const { return *ports_; }
    void Wait(int milliseconds) const;
    // The I/O address at the port index; 0 when there is none (index 0 or not in the port list).
    std::uint16_t PortAddress() const;
    // One byte to the port address, or from the port at an offset from it.
    void PortOutByte(std::uint8_t value) const;
    std::uint8_t PortInByte(std::uint16_t offset = 0) const;
    // Ends every close routine: a mixer line is muted only on request, the card counts as muted.
    void CloseTail();
    // Never null; owned by the card for its whole life.
    std::unique_ptr<TCommPortDriver> SerialPort;

    // The sound-card side (RadioCardMixerLine.cpp).
    TMixer* Mixer = nullptr;
    int LineInMax = 0;
    int MicInMax = 0;
    int CdMax = 0;
    bool Destroying = false; // set while the destructor runs: no more OnMixerChange
    void MuteLine();
    void UnmuteLine();
    void LineSetVolume(int v);
    void LineStepUp();
    void LineStepDown();
    void MixerControlChange(QObject* sender, int control);
    void InitSoundCard();
    void ReleaseSoundCard();

    static bool IsMixerLine(tVolumeLine l) { return l == vlLineIn || l == vlMicIn || l == vlCd; }

private:
    const CardProtocol& Protocol() const;
    // Volume into 0..MaxVolume and onto the steps of VolumeIncrement, where the card sets it.
    void FitVolumeToGrid();
    // False for a port-driven model without a port address: its routines then do nothing at all.
    bool Reachable() const;
    // After a routine: true when the serial radio's device went away meanwhile; the card is
    // then closed and OnPortLost told.
    bool PortLost();

    RadioCardEnv env_;
    PortIo* ports_ = nullptr;
    Sleeper* sleeper_ = nullptr;
    tDevCaps devCaps_;

    tModel model_ = mRadioTrack;
    bool muteOnExit_ = false;
    int port_ = 0;
    double frequency_ = 0;
    tBand band_ = bAM;
    int volume_ = 0;
    tVolumeLine volumeLine_ = vlNone;
    bool japaneseFM_ = false;
    bool stereo_ = false;
    bool mutedStartup_ = false;
};

} // namespace veltora
