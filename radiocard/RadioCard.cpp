/*
 * Holds the radio card's core: construction from a RadioCardEnv, setters that may refuse changes
 * while the card is open, and operations that run the selected model's CardProtocol routines. Each
 * operation checks Active and Reachable first, and after a routine on a serial radio it calls
 * PortLost, which closes the card if the device went away. SetModel copies the model's row into
 * Cap, and SetVolumeLine sets VolumeIncrement and MaxVolume; the volume routines and the grid
 * helpers at the end read these values. Model and port can be changed only while the card is
 * closed; a mixer line's volume and mute go through the helpers in RadioCardMixerLine.cpp.
 */
#include "radiocard/RadioCard.h"

#include "platform/CommPortDriver.h"
#include "platform/PortIo.h"
#include "platform/Sleeper.h"
#include "platform/SoundCards.h"
#include "radiocard/CardProtocol.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltora {

namespace {

// Stands in when the environment gives no serial line: it never connects, so a serial radio
// reports its port as unavailable instead of touching a null object.
class NoCommPort final : public TCommPortDriver {
public:
    void SetComPort(TComPortNumber port) override { port_ = port; }
    TComPortNumber ComPort() const override { return port_; }
    int InputTimeout() const override { return 200; }
    int OutputTimeout() const override { return 500; }
    bool Connect() override { return false; }
    ComPortRefusal Refusal() const override {
        return ComPortRefusal::Of(ComPortRefusal::Cause::Missing, ComPortDevice(port_ + 1));
    }
    void Disconnect() override {}
    bool Connected() const override { return false; }
    bool SendData(const QByteArray&) override { return false; }
    bool ReadByte(char&) override { return false; }
    QByteArray ReadAnswer(int, int) override { return {}; }
    void PurgeRx() override {}
    void RaiseDTR() override {}
    void RaiseRTS() override {}
    bool Lost() const override { return false; }

private:
    TComPortNumber port_ = pnCOM1;
};

// Any value outside mRadioTrack..mAztech becomes mRadioTrack, so devCaps_ is indexed only within
// that range.
tModel ValidModel(tModel m) {
    return (m >= mRadioTrack && m <= mAztech) ? m : mRadioTrack;
}

} // namespace

RadioCardEnv SystemRadioCardEnv() {
    // mixerOpener stays empty, which the header defines as the system's mixer.
    RadioCardEnv env;
    env.ports = &SystemPorts();
    env.sleeper = &SystemSleep();
    env.makeSerialPort = [] { return MakeSystemCommPortDriver(); };
    env.waveOutDeviceCount = [] { return WaveOutDeviceCount(); };
    return env;
}

// RA300 shares the RadioTrack routines and the four serial models share one table; the return
// after the switch covers a value that matches no enumerator.
const CardProtocol& ProtocolForModel(tModel model) {
    switch (model) {
    case mRA300:
    case mRadioTrack:
        return RadioTrackProtocol();
    case mZoltrix:
        return ZoltrixProtocol();
    case mAztech:
        return AztechProtocol();
    case mWizard:
    case mRadioMan:
    case mRadionMaru:
    case mRajikoma:
        return SerialRadioProtocol();
    }
    return RadioTrackProtocol();
}

// ports_ and sleeper_ may read env_ here because env_ is declared before them, so it is already
// moved in.
TRadioCard::TRadioCard(QObject* owner, RadioCardEnv env)
    : QObject(owner)
    , env_(std::move(env))
    , ports_(env_.ports ? env_.ports : &SystemPorts())
    , sleeper_(env_.sleeper ? env_.sleeper : &SystemSleep())
    , devCaps_(DefaultDevCaps()) {
    // The factory may also return null, and that case gets NoCommPort too, so SerialPort is never
    // null afterwards.
    if (env_.makeSerialPort) {
        SerialPort = env_.makeSerialPort();
    }
    if (!SerialPort) {
        SerialPort = std::make_unique<NoCommPort>();
    }
    InitSoundCard();
}

TRadioCard::~TRadioCard() {
    // Set first, so that mixer notifications raised while the mixer is torn down no longer reach
    // OnMixerChange.
    Destroying = true;
    // A serial radio cannot keep playing without the program; a port-driven card is left on.
    if (Active && Cap.PortKind == kPortKindSerial) {
        try {
            Close();
        } catch (...) {
            // nothing can be reported from a destructor; the port is freed below in any case
        }
    }
    ReleaseSoundCard();
    SerialPort.reset();
}

const CardProtocol& TRadioCard::Protocol() const {
    return ProtocolForModel(model_);
}

bool TRadioCard::Reachable() const {
    return !Protocol().portDriven || PortAddress() != 0;
}

std::uint16_t TRadioCard::PortAddress() const {
    // Index 0 means no address; the index must stay within both the model's PortCount and the
    // Ports array.
    if (port_ < 1 || port_ > Cap.PortCount || port_ >= kMaxPorts) {
        return 0;
    }
    return Cap.Ports[static_cast<std::size_t>(port_)];
}

void TRadioCard::PortOutByte(std::uint8_t value) const {
    ports_->Out(PortAddress(), value);
}

std::uint8_t TRadioCard::PortInByte(std::uint16_t offset) const {
    return ports_->In(static_cast<std::uint16_t>(PortAddress() + offset));
}

void TRadioCard::Wait(int milliseconds) const {
    sleeper_->Sleep(milliseconds);
}

// ---- properties

void TRadioCard::SetModel(tModel m) {
    // Refused while open, since the port and the protocol in use would change under the running
    // card.
    if (Active) {
        throw eCantSetup();
    }
    m = ValidModel(m);
    model_ = m;
    const tDevCap& row = devCaps_[m];
    // Only the tDevCap part of Cap is overwritten; OwnControl is worked out again from the new
    // row.
    static_cast<tDevCap&>(Cap) = row;
    Cap.OwnControl = row.CanVolume || row.CanMute;
    VolumeIncrement = row.VolumeStep;
    if (volumeLine_ == vlNative) {
        FitVolumeToGrid(); // a volume of the old model's grid would move this card by nothing
    }
    stereo_ = row.HasStereo;
    // The Japanese band survives a model change only if the new model has it too.
    japaneseFM_ = japaneseFM_ && row.HasJapaneseFM;
    // Picks the index whose address equals the model's default Port; if none matches, port_ keeps
    // its old index.
    for (int i = 1; i <= row.PortCount && i < kMaxPorts; ++i) {
        if (row.Ports[static_cast<std::size_t>(i)] == row.Port) {
            port_ = i;
            break;
        }
    }
}

void TRadioCard::SetPort(int i) {
    if (Active) {
        throw eCantSetup();
    }
    if (i < 0 || i > Cap.PortCount || i >= kMaxPorts) {
        throw ePortNotFound();
    }
    port_ = i;
    const std::uint16_t value = Cap.Ports[static_cast<std::size_t>(i)];
    // The address is written back into devCaps_ as well, so GetDevCap and a later SetModel to this
    // model keep the chosen port.
    devCaps_[model_].Port = value;
    Cap.Port = value;
}

void TRadioCard::SetMuteOnExit(bool b) {
    // A model with ForceMuteOnExit always mutes on exit, whatever is requested.
    muteOnExit_ = devCaps_[model_].ForceMuteOnExit || b;
}

void TRadioCard::SetFrequency(double f) {
    Tune(stereo_, band_, f);
}

void TRadioCard::SetBand(tBand b) {
    // A band the card lacks is ignored and band_ stays as it was; otherwise the card tunes that
    // band's last frequency.
    if (b == bFM && Cap.HasFM) {
        band_ = bFM;
        Tune(stereo_, bFM, LastFM);
    } else if (b == bAM && Cap.HasAM) {
        band_ = bAM;
        Tune(stereo_, bAM, LastAM);
    }
}

void TRadioCard::SetVolumeLine(tVolumeLine l) {
    l = IndexToVolumeLine(static_cast<int>(l));
    // Without a sound card or a volume of its own, the card has nowhere to set a volume, so any
    // request becomes vlNone.
    if (!SoundCardPresent && !Cap.OwnControl) {
        l = vlNone;
    }
    if (IsMixerLine(l) && Mixer == nullptr) {
        throw eCantSetup(); // no sound-card mixer carries the line; the caller keeps its own
    }
    switch (l) {
    case vlNone:
        VolumeIncrement = 0;
        MaxVolume = 0;
        break;
    case vlNative:
        VolumeIncrement = devCaps_[model_].VolumeStep;
        if (VolumeIncrement == 0) {
            MaxVolume = 0;
        } else {
            MaxVolume = 256;
            volume_ = Quantise(volume_);
        }
        break;
    case vlLineIn:
    case vlMicIn:
    case vlCd:
        VolumeIncrement = 1;
        MaxVolume = 256;
        volume_ = Quantise(volume_);
        break;
    }
    volumeLine_ = l;
}

void TRadioCard::SetJapaneseFM(bool b) {
    japaneseFM_ = b && Cap.HasJapaneseFM;
}

void TRadioCard::SetStereo(bool b) {
    stereo_ = b && devCaps_[model_].HasStereo;
}

void TRadioCard::SetMutedStartup(bool b) {
    // Also sets Muted and OpenMuted, which the next Open reads.
    mutedStartup_ = b && devCaps_[model_].CanMute;
    Muted = mutedStartup_;
    OpenMuted = mutedStartup_;
}

// ---- operations

void TRadioCard::Open() {
    if (Active) {
        return;
    }
    // Active is set before the reachability check, so a card with no port address still counts as
    // open.
    Active = true;
    if (volumeLine_ == vlNative) {
        FitVolumeToGrid(); // a stored or damaged volume, as the card's steps can hold it
    }
    if (!Reachable()) {
        return;
    }
    const CardProtocol& p = Protocol();
    if (p.portDriven && IsMixerLine(volumeLine_)) {
        // The line carries the volume and the mute: the card itself always passes sound, and a
        // start-muted request mutes the line instead of the card.
        const bool startMuted = OpenMuted;
        // Cleared around the open routine so that it leaves the card unmuted; the saved request is
        // then applied to the line.
        OpenMuted = false;
        p.open(*this);
        p.unmute(*this);
        OpenMuted = startMuted;
        if (startMuted) {
            MuteLine();
        } else {
            UnmuteLine();
        }
        return;
    }
    p.open(*this);
}

void TRadioCard::Close() {
    if (!Active) {
        return;
    }
    if (Reachable()) {
        Protocol().close(*this);
    }
    // The card is marked closed even when no close routine could run.
    Active = false;
}

bool TRadioCard::PortLost() {
    if (!Active || !SerialPort->Lost()) {
        return false;
    }
    Protocol().close(*this);
    Active = false;
    // Fires after the card is already closed, so the handler sees an inactive card.
    if (OnPortLost) {
        OnPortLost(this);
    }
    return true;
}

void TRadioCard::KeepPlayedAsLast() {
    // A frequency of 0 means nothing was ever tuned, and then the last frequencies stay unchanged.
    if (frequency_ > 0) {
        (band_ == bAM ? LastAM : LastFM) = frequency_;
    }
}

void TRadioCard::CloseTail() {
    if (IsMixerLine(volumeLine_)) {
        if (muteOnExit_) {
            Mute();
        }
    } else {
        Muted = true;
    }
}

void TRadioCard::Tune(bool stereo, tBand band, double f) {
    // A NaN frequency or a band the card lacks leaves every stored value unchanged.
    if (!Active || std::isnan(f)) {
        return;
    }
    if ((band == bAM && !Cap.HasAM) || (band == bFM && !Cap.HasFM) ||
        (band != bAM && band != bFM)) {
        return;
    }
    if (Reachable()) {
        // The frequency the routine returns replaces the requested one; an unreachable card stores
        // the request without touching hardware.
        f = Protocol().tune(*this, stereo, band, f);
        if (PortLost()) {
            // Nothing was tuned: as on a closed card, the band and its last frequency are what
            // the next open returns to; the station played stays the card's frequency.
            band_ = band;
            (band == bFM ? LastFM : LastAM) = f;
            return;
        }
    }
    frequency_ = f;
    band_ = band;
    if (band == bFM) {
        LastFM = f;
    } else {
        LastAM = f;
    }
}

std::uint8_t TRadioCard::TuneStatus(int /*threshold: no model reports signal strength*/) {
    // Always 0 on AM, on a closed card or an unreachable one.
    if (!Active || band_ == bAM || !Reachable()) {
        return 0;
    }
    const std::uint8_t status = Protocol().tuneStatus(*this);
    return PortLost() ? 0 : status;
}

void TRadioCard::Mute() {
    if (!Active) {
        return;
    }
    // With vlNone, mute does nothing.
    if (volumeLine_ == vlNative) {
        if (Reachable()) {
            Protocol().mute(*this);
            PortLost();
        }
    } else if (IsMixerLine(volumeLine_)) {
        MuteLine();
    }
}

void TRadioCard::Unmute() {
    if (!Active) {
        return;
    }
    if (volumeLine_ == vlNative) {
        UnmuteCard();
    } else if (IsMixerLine(volumeLine_)) {
        // The card itself is unmuted first so that it passes sound, then the line.
        UnmuteCard();
        UnmuteLine();
    }
    // Cleared in every active case, including vlNone, so a later Open no longer starts muted.
    OpenMuted = false;
}

void TRadioCard::UnmuteCard() {
    if (Reachable()) {
        Protocol().unmute(*this);
        PortLost();
    }
}

void TRadioCard::VolumeUp() {
    if (!Active) {
        return;
    }
    if (volumeLine_ == vlNative) {
        if (Reachable()) {
            Protocol().volumeUp(*this);
        }
    } else if (IsMixerLine(volumeLine_)) {
        LineStepUp();
    }
}

void TRadioCard::VolumeDown() {
    if (!Active) {
        return;
    }
    if (volumeLine_ == vlNative) {
        if (Reachable()) {
            Protocol().volumeDown(*this);
        }
    } else if (IsMixerLine(volumeLine_)) {
        LineStepDown();
    }
}

void TRadioCard::SetVolume(int v) {
    // MaxVolume 0 means no volume control at all; otherwise the value is clamped to 0..MaxVolume.
    if (!Active || MaxVolume == 0) {
        return;
    }
    v = std::clamp(v, 0, MaxVolume);
    if (volumeLine_ == vlNative) {
        if (Reachable()) {
            Protocol().setVolume(*this, v);
        }
    } else if (IsMixerLine(volumeLine_)) {
        LineSetVolume(v);
    }
}

void TRadioCard::ZeroVolume() {
    // Only the card's own volume can be zeroed; a mixer line is left alone.
    if (!Active || volumeLine_ != vlNative || !Reachable()) {
        return;
    }
    Protocol().zeroVolume(*this);
}

// ---- limits and helpers

tDevCap TRadioCard::GetDevCap(tModel model) const {
    return devCaps_[ValidModel(model)];
}

double TRadioCard::FMMin() const {
    return japaneseFM_ ? kJapaneseFMLowerLimit : kFMLowerLimit;
}

double TRadioCard::FMMax() const {
    return japaneseFM_ ? kJapaneseFMUpperLimit : kFMUpperLimit;
}

double TRadioCard::BandMin() const {
    return band_ == bAM ? AMMin() : FMMin();
}

double TRadioCard::BandMax() const {
    return band_ == bAM ? AMMax() : FMMax();
}

double TRadioCard::BandStep() const {
    return band_ == bAM ? Cap.AMStep : Cap.FMStep;
}

int TRadioCard::Quantise(int v) const {
    if (VolumeIncrement <= 0) {
        return v; // no grid while the volume is set nowhere
    }
    // Rounds half to even: with an increment of 4, a volume of 10 gives 2.5 steps, then 2, so 8; a
    // volume of 14 gives 3.5, then 4, so 16.
    const double steps = RoundHalfEven(static_cast<double>(v) / VolumeIncrement);
    // A damaged stored volume near the ends of int must not round past them.
    auto q = static_cast<long long>(steps) * VolumeIncrement;
    if (q > std::numeric_limits<int>::max()) {
        q -= VolumeIncrement;
    } else if (q < std::numeric_limits<int>::min()) {
        q += VolumeIncrement;
    }
    return static_cast<int>(q);
}

void TRadioCard::FitVolumeToGrid() {
    if (VolumeIncrement <= 0 || MaxVolume <= 0) {
        return;
    }
    // Example: with an increment of 24, a volume of 256 rounds to 11 steps, which is 264; that is
    // above 256, so the volume becomes 240.
    int v = Quantise(std::clamp(volume_, 0, MaxVolume));
    if (v > MaxVolume) {
        v -= VolumeIncrement; // the top step below the scale's end (Aztech: 252 of 256)
    }
    volume_ = v;
}

// ---- shared by the port protocols

bool StepVolumeUp(TRadioCard& card) {
    const int inc = card.VolumeIncrement;
    // No step size, or already at the top, reports no change so the caller sends nothing.
    if (inc <= 0 || card.Volume() >= card.MaxVolume) {
        return false;
    }
    // Example: with an increment of 24 at 240, the next step is 264, which is above 256, so the
    // volume stays at 240.
    const int next = card.Quantise(card.Volume() + inc);
    if (next > card.MaxVolume) {
        return false; // the top step is already reached (Aztech: 252 of 256)
    }
    card.StoreVolume(next);
    return true;
}

bool StepVolumeDown(TRadioCard& card) {
    if (card.VolumeIncrement <= 0 || card.Volume() <= 0) {
        return false;
    }
    // Rounding can land below 0 near the bottom, so the result is held at 0.
    card.StoreVolume(std::max(0, card.Quantise(card.Volume() - card.VolumeIncrement)));
    return true;
}

} // namespace veltora
