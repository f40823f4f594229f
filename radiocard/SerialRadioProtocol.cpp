#include "platform/CommPortDriver.h"
#include "radiocard/CardProtocol.h"
#include "radiocard/ComPorts.h"
#include "radiocard/RadioCard.h"

namespace veltora {

// The serial radios (Wizard, RadioMan, RadionMaru, Rajikoma): four-byte commands, tuning
// commands followed by a decimal tuning number of at least three ASCII digits.
namespace {

constexpr int kOpenSettleMs = 200; // the radio needs a moment after the port opens

// FM tuning numbers count 0.05 MHz steps from 76.0 MHz, in the Japanese band and the other.
constexpr double kFMCountBase = kJapaneseFMLowerLimit;
constexpr double kFMCountStep = 0.05;
constexpr double kAMCountBase = kAMLowerLimit;

// Reply of the status command when a station is tuned, anywhere in what comes back.
const QByteArray kTunedReply("\x1D\x23\x04\x23", 4);
// Stop reading a status reply at the size of the line's input buffer.
constexpr int kStatusReplyLimit = 2048;

// The line runs at 9600 baud, ten bits a byte (start, eight data, stop).
constexpr int kLineBaud = 9600;
constexpr int kBitsPerByte = 10;

// A status exchange also ends once the longest answer a radio gives could have come in full:
// it may begin up to one input time-out after the command, takes its four bytes at 9600 baud
// (about 4.2 ms) and is over after one more quiet input time-out; 405 ms in all. A line that
// never pauses (a wrong device on the port, noise) then ends as a silent one does, and holds
// the window no longer than a radio that answers as late as it may.
int StatusExchangeLimitMs(const TCommPortDriver& line) {
    const int answerMs =
        (static_cast<int>(kTunedReply.size()) * kBitsPerByte * 1000 + kLineBaud - 1) / kLineBaud;
    return line.InputTimeout() + answerMs + line.InputTimeout();
}

TCommPortDriver& Line(TRadioCard& card) {
    return *card.SerialPort;
}

// The COM number at the card's port index; 0 for no port.
int ComNumber(const TRadioCard& card) {
    return card.PortAddress();
}

QByteArray TuningDigits(int number) {
    return QByteArray::number(number).rightJustified(3, '0');
}

int StepCount(double f, double base, double step) {
    return step > 0 ? static_cast<int>(RoundHalfEven((f - base) / step)) : 0;
}

void SendTuning(TRadioCard& card, const QByteArray& command, int number) {
    // Two writes: the command, then the digits.
    Line(card).SendData(command);
    Line(card).SendData(TuningDigits(number));
    Line(card).PurgeRx();
}

void Open(TRadioCard& card) {
    const int com = ComNumber(card);
    if (com == 0) {
        return;
    }
    Line(card).SetComPort(ComPortNumber(com));
    if (!Line(card).Connect()) {
        throw ePortAlreayOpen();
    }
    card.Wait(kOpenSettleMs);
    Line(card).RaiseDTR();
    Line(card).RaiseRTS();
    card.Muted = card.OpenMuted;
}

void Close(TRadioCard& card) {
    Line(card).Disconnect();
    card.CloseTail();
}

void Mute(TRadioCard& card) {
    Line(card).SendData(card.CmdMute);
    Line(card).PurgeRx();
    card.Muted = true;
}

void Unmute(TRadioCard& card) {
    Line(card).SendData(card.CmdUnmute);
    Line(card).PurgeRx();
    card.Muted = false;
    card.OpenMuted = false;
}

// The radios have no volume control of their own.
void NoVolume(TRadioCard&) {}
void NoVolumeLevel(TRadioCard&, int) {}

double Tune(TRadioCard& card, bool /*stereo: the radios choose it themselves*/, tBand band,
            double f) {
    if (ComNumber(card) == 0) {
        return f;
    }
    if (band == bAM && card.Cap.HasAM) {
        f = SnapFrequency(f, card.Cap.AMStep, AMMin(), AMMax());
        SendTuning(card, card.CmdTuneAM, StepCount(f, kAMCountBase, card.Cap.AMStep));
    } else {
        f = SnapFrequency(f, card.Cap.FMStep, card.FMMin(), card.FMMax());
        SendTuning(card, card.CmdTuneFM, StepCount(f, kFMCountBase, kFMCountStep));
    }
    return f;
}

std::uint8_t TuneStatus(TRadioCard& card) {
    if (ComNumber(card) == 0) {
        return 0;
    }
    Line(card).SendData(card.CmdStatus);
    // The reply ends when the line stays quiet for the input time-out.
    const QByteArray reply =
        Line(card).ReadAnswer(kStatusReplyLimit, StatusExchangeLimitMs(Line(card)));
    return reply.contains(kTunedReply) ? 1 : 0;
}

} // namespace

const CardProtocol& SerialRadioProtocol() {
    static constexpr CardProtocol table{
        .portDriven = false,
        .open = Open,
        .close = Close,
        .mute = Mute,
        .unmute = Unmute,
        .setVolume = NoVolumeLevel,
        .volumeUp = NoVolume,
        .volumeDown = NoVolume,
        .zeroVolume = NoVolume,
        .tune = Tune,
        .tuneStatus = TuneStatus,
    };
    return table;
}

} // namespace veltora
