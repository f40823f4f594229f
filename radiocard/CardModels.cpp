/*
 * Builds the fixed capability table of the eight tuner models and the conversions around it. These
 * cover frequency snapping and text, configuration numbers, band letters and volume-line indices.
 * Port cards take two alternative I/O addresses plus a window of ports read from each. Serial
 * radios take port numbers 1..8. ModelPortWindows collects every I/O window from that table, so
 * that the ports can be requested before a model is chosen.
 */
#include "radiocard/CardModels.h"

#include "platform/PortIo.h"
#include "radiocard/FrequencyText.h"

#include <cmath>

namespace veltora {

namespace {

// Ports[1] and Ports[2] are the two addresses a user may pick, and the first is the default. Each
// address covers `window` ports.
tDevCap PortCard(const char* name, const char* maker, int volumeStep, bool stereoDetect,
                 double fmStep, bool hasStereo, std::uint16_t port1, std::uint16_t port2,
                 std::uint16_t window) {
    tDevCap c;
    c.Name = QString::fromLatin1(name);
    c.Maker = QString::fromLatin1(maker);
    c.VolumeStep = volumeStep;
    c.StereoDetect = stereoDetect;
    c.HasFM = true;
    c.FMStep = fmStep;
    c.CanVolume = true;
    c.CanMute = true;
    c.HasStereo = hasStereo;
    c.PortKind = kPortKindIo;
    c.PortCount = 2;
    c.DefaultPort = 1;
    c.Port = 1;
    c.Ports = {0, port1, port2, 0, 0, 0, 0, 0, 0};
    c.PortWindow = window;
    return c;
}

// Ports[i] is i for i = 1..8, and the default is port 2. None of these models sets a volume, so
// CanVolume stays false.
tDevCap SerialRadio(const char* name, const char* maker, bool hasAM) {
    tDevCap c;
    c.Name = QString::fromLatin1(name);
    c.Maker = QString::fromLatin1(maker);
    c.HasFM = true;
    c.HasJapaneseFM = true;
    c.HasAM = hasAM;
    c.FMStep = 0.05;
    c.CanMute = true;
    c.ForceMuteOnExit = true;
    c.OpenDelay = true;
    c.PortKind = kPortKindSerial;
    c.PortCount = 8;
    c.DefaultPort = 2;
    c.Port = 2;
    c.Ports = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    return c;
}

} // namespace

tDevCaps DefaultDevCaps() {
    tDevCaps caps;
    // RadioTrack and RA300 use their one port; Zoltrix reads P+2 and P+3 as well; Aztech reads
    // its tuned state from P..P+7.
    caps[mRadioTrack] = PortCard("Radiotrack", "AimsLab", 16, true, 0.025, false, 0x30C, 0x20C, 1);
    caps[mRA300] = PortCard("RA300", "Reveal", 16, true, 0.025, false, 0x30C, 0x20C, 1);
    caps[mWizard] = SerialRadio("Wizard Radio", "Gemtek", false);
    caps[mRadioMan] = SerialRadio("RadioMan", "Gemtek", true);
    caps[mRadioMan].AMStep = 0.009;
    // RadionMaru carries an AM step although it has no AM band; it is never used.
    caps[mRadionMaru] = SerialRadio("RadionMaru", "Justy", false);
    caps[mRadionMaru].AMStep = 0.009;
    caps[mRajikoma] = SerialRadio("Rajikoma", "Unit", true);
    caps[mRajikoma].AMStep = 0.009;
    caps[mZoltrix] = PortCard("Radio Plus 108", "Zoltrix", 16, false, 0.005, true, 0x30C, 0x20C, 4);
    caps[mAztech] =
        PortCard("FM radio card", "Aztech/PB/Express", 84, true, 0.025, true, 0x350, 0x358, 8);
    return caps;
}

// Aztech, for example, contributes {0x350, 8} and {0x358, 8}. Serial models are skipped because
// they use no I/O ports.
std::vector<PortRange> ModelPortWindows() {
    std::vector<PortRange> windows;
    for (const tDevCap& cap : DefaultDevCaps()) {
        if (cap.PortKind != kPortKindIo) {
            continue;
        }
        // The loop stops at kMaxPorts so that Ports is never indexed past its nine entries.
        for (int i = 1; i <= cap.PortCount && i < kMaxPorts; ++i) {
            windows.push_back({cap.Ports[static_cast<std::size_t>(i)], cap.PortWindow});
        }
    }
    return JoinRanges(std::move(windows));
}

double RoundHalfEven(double x) {
    // nearbyint follows the current rounding mode. Under the default round-to-nearest mode, a tie
    // goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(x);
}

double SnapFrequency(double f, double step, double lo, double hi) {
    if (f < lo) {
        f = lo;
    }
    if (f > hi) {
        f = hi;
    }
    // A step of zero, a negative step or NaN fails this test.
    if (!(step > 0)) {
        return f; // no grid: the clamped value is the nearest point
    }
    // The frequency is snapped to the grid that starts at lo. For example, 87.51 with lo 87 and
    // step 0.025 gives 0.51 / 0.025 = 20.4, which rounds to 20, so the result is 87.5.
    const double k = RoundHalfEven((f - lo) / step);
    return lo + k * step;
}

QString FormatFrequencyClamped(double f, double lo, double hi) {
    if (f < lo) {
        f = lo;
    } else if (f > hi) {
        f = hi;
    }
    return FrequencyText(f);
}

double AMMin() {
    return kAMLowerLimit;
}

double AMMax() {
    return kAMUpperLimit;
}

bool ConfigNeedsPortIO(int configValue) {
    switch (configValue) {
    // These are ModelToConfig of RadioTrack, RA300, Zoltrix and Aztech, the models with PortKind
    // kPortKindIo.
    case 1:
    case 2:
    case 7:
    case 8:
        return true;
    default:
        return false; // 0 (not configured), the serial radios and anything out of range
    }
}

int ModelToConfig(tModel model) {
    // The model is stored as its ordinal plus one, so 0 can mean "not configured". ConfigToModel
    // undoes this.
    return static_cast<int>(model) + 1;
}

tModel ConfigToModel(int configValue) {
    if (configValue < 1 || configValue > kModelCount) {
        return mRadioTrack; // 0 and values the file should not hold
    }
    return static_cast<tModel>(configValue - 1);
}

QString BandLetter(tBand band) {
    return band == bAM ? QStringLiteral("K") : QStringLiteral("M");
}

tBand LetterToBand(const QString& text) {
    // Only the first character counts, in either case. An empty text and any other letter give FM.
    if (!text.isEmpty() && text.at(0).toUpper() == QChar('K')) {
        return bAM;
    }
    return bFM;
}

int VolumeLineToIndex(tVolumeLine line) {
    return static_cast<int>(line);
}

tVolumeLine IndexToVolumeLine(int index) {
    // vlCd is the last enumerator, so 0..vlCd covers every tVolumeLine.
    if (index < 0 || index > vlCd) {
        return vlNative; // a damaged value falls back to the card's own control
    }
    return static_cast<tVolumeLine>(index);
}

int ModelCount() {
    return kModelCount;
}

std::uint8_t PortIn(std::uint16_t port) {
    return SystemPorts().In(port);
}

void PortOut(std::uint16_t port, std::uint8_t value) {
    SystemPorts().Out(port, value);
}

} // namespace veltora
