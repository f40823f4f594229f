#pragma once

#include "platform/PortGrant.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace veltora {

// The supported tuner models; the configuration stores the ordinal plus one.
enum tModel : int {
    mRadioTrack = 0,
    mRA300,
    mWizard,
    mRadioMan,
    mRadionMaru,
    mRajikoma,
    mZoltrix,
    mAztech,
};

enum tBand : int { bAM = 0, bFM = 1 };

// Where the listening volume is set: nowhere, on the card, or on a sound-card input line.
enum tVolumeLine : int { vlNone = 0, vlNative, vlLineIn, vlMicIn, vlCd };

constexpr int kModelCount = 8;
constexpr int kMaxPorts = 9; // Ports[0] stands for "no port"

// Port kinds of tDevCap.PortKind.
constexpr std::uint8_t kPortKindSerial = 1;
constexpr std::uint8_t kPortKindIo = 2;

struct tDevCap {
    QString Name;
    QString Maker;
    int VolumeStep = 0;
    bool SignalStrength = false;
    bool StereoDetect = false;
    bool HasFM = false;
    bool HasJapaneseFM = false;
    bool HasAM = false;
    double FMStep = 0;
    double AMStep = 0;
    bool CanVolume = false;
    bool CanMute = false;
    bool ForceMuteOnExit = false;
    bool HasStereo = false;
    bool OpenDelay = false;
    std::uint8_t PortKind = 0;
    int PortCount = 0;
    std::uint16_t DefaultPort = 0;
    std::uint16_t Port = 0;
    std::array<std::uint16_t, kMaxPorts> Ports{};
    // I/O ports only: how many ports from each address the protocol reads and writes.
    std::uint16_t PortWindow = 0;
};

using tDevCaps = std::array<tDevCap, kModelCount>;

// The fixed table of the eight models, as every card builds it at construction.
tDevCaps DefaultDevCaps();

// Every port that a port-driven model may use, at any of its addresses: the ports the tuner
// asks the kernel for at start, so that a model chosen later works as well.
std::vector<PortRange> ModelPortWindows();

// Band limits (MHz).
// The largest volume the card can report: a mixer line reads back as its value div (its
// maximum div 257), 257 for a full 65535 and at most 513 (a maximum of 513 divides by 1). The
// card's own 0..256 scale applies where a volume is set.
constexpr int kLargestReportedVolume = 2 * 257 - 1;

constexpr double kFMLowerLimit = 87.0;
constexpr double kFMUpperLimit = 108.0;
constexpr double kJapaneseFMLowerLimit = 76.0;
constexpr double kJapaneseFMUpperLimit = 91.0;
constexpr double kAMLowerLimit = 0.531;
constexpr double kAMUpperLimit = 1.62;
constexpr double kDialogAMStep = 0.009; // the AM step of the dialogs' tuning buttons

// Round to the nearest integer, a tie going to the even neighbour.
double RoundHalfEven(double x);

double SnapFrequency(double f, double step, double lo, double hi);
QString FormatFrequencyClamped(double f, double lo, double hi);
double AMMin();
double AMMax();
bool ConfigNeedsPortIO(int configValue);
int ModelToConfig(tModel model);
tModel ConfigToModel(int configValue);
QString BandLetter(tBand band);
tBand LetterToBand(const QString& text);
int VolumeLineToIndex(tVolumeLine line);
tVolumeLine IndexToVolumeLine(int index);
int ModelCount();

// The one-byte port primitives over the process's system ports (platform/PortIo.h).
std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);

} // namespace veltora
