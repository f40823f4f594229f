#include "tunerdata/Configuration.h"

#include "radiocard/FrequencyText.h"

#include <QDir>
#include <algorithm>

namespace veltora {

namespace {

const QString kWinPos = QStringLiteral("WinPos");
const QString kAudio = QStringLiteral("Audio");
const QString kAlarm = QStringLiteral("Alarm");
const QString kFrequency = QStringLiteral("Frequency");
const QString kConfiguration = QStringLiteral("Configuration");
const QString kDisplayMode = QStringLiteral("DisplayMode");
const QString kPresets = QStringLiteral("Presets");

constexpr int kPaletteMax = 15;    // palette indices of the display
constexpr int kGlyphColourMax = 7; // glyph sets and text colour choices
constexpr int kStyleMax = 3;       // digit styles
constexpr int kDisplayTypeMax = 5; // display modes
constexpr int kShutDownMax = 2;    // radio off, leave playing, ask
constexpr int kThresholdMax = 3;   // signal-strength threshold
constexpr int kPollSecondsMin = 1; // the settings dialog offers 1..60 seconds
constexpr int kPollSecondsMax = 60;
constexpr int kDoubleClickMax = 1000; // milliseconds the settings dialog offers
constexpr int kMaxStepCount = 100000; // far more FM steps than fit in 1 MHz
constexpr int kVolumeMax = 256;       // the card's volume scale on every line

// A stored value outside what the program can use reads as the key's default.
int ReadInRange(const IniFile& ini, const QString& section, const QString& key, int defaultValue,
                int lo, int hi) {
    const int value = ini.ReadInteger(section, key, defaultValue);
    return value >= lo && value <= hi ? value : defaultValue;
}

std::uint8_t ReadByteInRange(const IniFile& ini, const QString& key, std::uint8_t defaultValue,
                             int hi) {
    return static_cast<std::uint8_t>(ReadInRange(ini, kConfiguration, key, defaultValue, 0, hi));
}

QString AlarmTimeText(int hour, int minute) {
    return PresetNumberText(hour) + QChar(':') + PresetNumberText(minute);
}

QString StationKey(int n) {
    return QStringLiteral("Station") + PresetNumberText(n);
}

// The file trims its values: a key string with a blank at either end is stored in quotes.
QString KeepEnds(const QString& value) {
    if (value != value.trimmed()) {
        return QChar('"') + value + QChar('"');
    }
    return value;
}

} // namespace

QString ConfigurationFileName(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("Veltora.ini"));
}

ConfiguredHardware ReadHardwareAndPort(const IniFile& ini) {
    ConfiguredHardware result;
    result.Hardware =
        ReadInRange(ini, kConfiguration, QStringLiteral("Hardware"), 0, 0, kModelCount);
    const tDevCap cap = DefaultDevCaps()[ConfigToModel(result.Hardware)];
    result.Port = ReadInRange(ini, kConfiguration, QStringLiteral("Port"), 0, 0, cap.PortCount);
    return result;
}

void ReadTuningChecks(const IniFile& ini, MainSettings& s) {
    s.CheckIfTuned = ini.ReadBool(kConfiguration, QStringLiteral("CheckIfTuned"), s.CheckIfTuned);
    s.CheckIfTunedST = ReadInRange(ini, kConfiguration, QStringLiteral("CheckIfTunedST"),
                                   s.CheckIfTunedST, 0, kThresholdMax);
    s.CheckIfTunedSec = ReadInRange(ini, kConfiguration, QStringLiteral("CheckIfTunedSec"),
                                    s.CheckIfTunedSec, kPollSecondsMin, kPollSecondsMax);
    s.JapaneseFM = ini.ReadBool(kConfiguration, QStringLiteral("JapaneseFM"), s.JapaneseFM);
    s.VolumeLine = static_cast<tVolumeLine>(ReadInRange(
        ini, kConfiguration, QStringLiteral("VolumeLine"), VolumeLineToIndex(vlNone), 0, vlCd));
}

void ReadStartVolume(const IniFile& ini, MainSettings& s) {
    s.Volume = ReadInRange(ini, kAudio, QStringLiteral("Volume"), s.Volume, 0, kVolumeMax);
}

void ReadDisplayAlarmAndKeys(const IniFile& ini, MainSettings& s) {
    // Preset numbers outside the table read as "none".
    s.CurrentPreset = static_cast<std::uint8_t>(
        ReadInRange(ini, kPresets, QStringLiteral("Current"), 0, 0, kPresetCount));
    s.DisplayType =
        ReadInRange(ini, kDisplayMode, QStringLiteral("DisplayType"), 0, 0, kDisplayTypeMax);
    s.AlwaysOnTop = ini.ReadBool(kDisplayMode, QStringLiteral("AlwaysOnTop"), s.AlwaysOnTop);
    s.AlarmStation = static_cast<std::uint8_t>(
        ReadInRange(ini, kAlarm, QStringLiteral("Station"), 0, 0, kPresetCount));
    const QString time =
        ini.ReadString(kAlarm, QStringLiteral("Time"), AlarmTimeText(s.AlarmHour, s.AlarmMinute));
    s.KeyboardCommands = ValidKeyCommandsOrDefault(
        ini.ReadString(kConfiguration, QStringLiteral("KeyboardCommands"), DefaultKeyCommands()));
    // Written with a colon; read with a colon, a point or the locale's separator.
    if (const std::optional<tDateTime> t = ParseTimeOfDayText(time)) {
        s.AlarmHour = HourOfTime(*t);
        s.AlarmMinute = MinuteOfTime(*t);
    } else {
        s.AlarmHour = 6;
        s.AlarmMinute = 30;
    }
}

void ReadWindowPosition(const IniFile& ini, MainSettings& s) {
    s.Left = ini.ReadInteger(kWinPos, QStringLiteral("X"), 0);
    s.Top = ini.ReadInteger(kWinPos, QStringLiteral("Y"), 0);
}

void ApplyHardware(const ConfiguredHardware& hardware, MainSettings& s) {
    s.Model = ConfigToModel(hardware.Hardware);
    s.Port = static_cast<std::uint8_t>(hardware.Port);
}

void ReadAppearanceAndBehaviour(const IniFile& ini, MainSettings& s) {
    s.ColorGenericButton = ReadByteInRange(ini, QStringLiteral("ColorGenericButton"),
                                           s.ColorGenericButton, kGlyphColourMax);
    s.ColorFavAssButtonFM = ReadByteInRange(ini, QStringLiteral("ColorFavAssButtonFM"),
                                            s.ColorFavAssButtonFM, kGlyphColourMax);
    s.ColorFavAssButtonAM = ReadByteInRange(ini, QStringLiteral("ColorFavAssButtonAM"),
                                            s.ColorFavAssButtonAM, kGlyphColourMax);
    s.ColorFavNotAssButton = ReadByteInRange(ini, QStringLiteral("ColorFavNotAssButton"),
                                             s.ColorFavNotAssButton, kGlyphColourMax);
    s.Background = ReadByteInRange(ini, QStringLiteral("Background"), s.Background, kPaletteMax);
    s.Foreground = ReadByteInRange(ini, QStringLiteral("Foreground"), s.Foreground, kPaletteMax);
    s.Style = ReadByteInRange(ini, QStringLiteral("Style"), s.Style, kStyleMax);
    s.ColorPanel = ReadByteInRange(ini, QStringLiteral("ColorPanel"), s.ColorPanel, kPaletteMax);
    s.ColorText = ReadByteInRange(ini, QStringLiteral("ColorText"), s.ColorText, kGlyphColourMax);
    s.ColorFlag = ReadByteInRange(ini, QStringLiteral("ColorFlag"), s.ColorFlag, kGlyphColourMax);
    s.LastStation = ini.ReadBool(kConfiguration, QStringLiteral("LastStation"), s.LastStation);
    s.ShutDown = ReadByteInRange(ini, QStringLiteral("ShutDown"), s.ShutDown, kShutDownMax);
    s.StartMinimized =
        ini.ReadBool(kConfiguration, QStringLiteral("StartMinimized"), s.StartMinimized);
    s.TipOfTheDay = ini.ReadBool(kConfiguration, QStringLiteral("TipOfTheDay"), s.TipOfTheDay);
    s.LaunchAlarm = ini.ReadBool(kConfiguration, QStringLiteral("LaunchAlarm"), s.LaunchAlarm);
    s.StartMuted = ini.ReadBool(kConfiguration, QStringLiteral("StartMuted"), s.StartMuted);
    s.ForceStereoOff =
        ini.ReadBool(kConfiguration, QStringLiteral("ForceStereoOff"), s.ForceStereoOff);
    s.HideMainForm = ini.ReadBool(kConfiguration, QStringLiteral("HideMainForm"), s.HideMainForm);
    s.DoubleClick = ReadInRange(ini, kConfiguration, QStringLiteral("DoubleClick"), s.DoubleClick,
                                0, kDoubleClickMax);
}

ConfiguredHardware ReadSettings(const IniFile& ini, MainSettings& s) {
    const ConfiguredHardware hardware = ReadHardwareAndPort(ini);
    ReadTuningChecks(ini, s);
    ReadStartVolume(ini, s);
    ReadDisplayAlarmAndKeys(ini, s);
    ReadWindowPosition(ini, s);
    ApplyHardware(hardware, s);
    ReadAppearanceAndBehaviour(ini, s);
    return hardware;
}

void ReadTuneStep(const IniFile& ini, MainSettings& s, double bandStep) {
    const int count = std::max(1, ini.ReadInteger(kFrequency, QStringLiteral("TuneStep"), 1));
    const double stepsPerMHz = bandStep > 0 ? RoundHalfEven(1.0 / bandStep) : 0;
    s.TuneStep = stepsPerMHz >= count ? count * bandStep : bandStep;
}

void ReadStartFrequency(const IniFile& ini, MainSettings& s) {
    const QString value =
        ini.ReadString(kFrequency, QStringLiteral("Frequency"), QStringLiteral("87")) + QChar(' ');
    const qsizetype blank = value.indexOf(QChar(' '));
    // A band letter stands before the first blank only when it is the first character.
    s.StartBand = blank == 1 ? LetterToBand(value.left(1)) : bFM;
    if (const std::optional<double> f = ParseFrequencyText(TrimText(value.mid(blank + 1)))) {
        s.StartFrequency = *f;
    }
}

void LoadPresetsFromIni(const IniFile& ini, tFavorites& favorites) {
    QString list = TrimText(ini.ReadString(kPresets, QStringLiteral("List"), QString()));
    while (!list.isEmpty()) {
        // A last number without its comma counts too.
        qsizetype comma = list.indexOf(QChar(','));
        if (comma < 0) {
            comma = list.size();
        }
        int n = 0;
        if (!IniFile::ParseInteger(TrimText(list.left(comma)), n)) {
            n = 0;
        }
        list.remove(0, comma + 1);
        if (n < 1 || n > kPresetCount) {
            continue;
        }
        QString text = TrimText(ini.ReadString(kPresets, StationKey(n), QString()));
        const qsizetype first = text.indexOf(QChar(' '));
        if (first < 0) {
            continue;
        }
        const tBand band = LetterToBand(text.left(first));
        text.remove(0, first + 1);
        const qsizetype second = text.indexOf(QChar(' '));
        const std::optional<double> f = ParseFrequencyText(second < 0 ? text : text.left(second));
        if (!f || *f == 0) {
            continue;
        }
        tFavorite& entry = favorites[static_cast<std::size_t>(n)];
        entry.Name = second < 0 ? QString() : TrimText(text.mid(second + 1));
        entry.Used = true;
        entry.Band = band;
        entry.Frequency = *f;
    }
}

void SaveConfiguration(IniFile& ini, const MainSettings& s, const WindowPosition& window,
                       const CardAtClose& card) {
    ini.EraseSection(kWinPos);
    ini.WriteInteger(kWinPos, QStringLiteral("X"), window.Left);
    ini.WriteInteger(kWinPos, QStringLiteral("Y"), window.Top);

    ini.EraseSection(kAudio);
    ini.WriteInteger(kAudio, QStringLiteral("Volume"), card.Volume);

    ini.EraseSection(kAlarm);
    ini.WriteInteger(kAlarm, QStringLiteral("Station"), s.AlarmStation);
    ini.WriteString(kAlarm, QStringLiteral("Time"), AlarmTimeText(s.AlarmHour, s.AlarmMinute));

    ini.EraseSection(kFrequency);
    ini.WriteString(kFrequency, QStringLiteral("Frequency"),
                    BandLetter(card.Band) + QChar(' ') + FrequencyText(card.Frequency));
    const double ratio = card.FMStep > 0 ? RoundHalfEven(s.TuneStep / card.FMStep) : 1;
    const int steps = ratio >= 1 && ratio <= kMaxStepCount ? static_cast<int>(ratio) : 1;
    ini.WriteInteger(kFrequency, QStringLiteral("TuneStep"), steps);

    ini.EraseSection(kConfiguration);
    const auto writeInt = [&](const char* key, int value) {
        ini.WriteInteger(kConfiguration, QString::fromLatin1(key), value);
    };
    const auto writeBool = [&](const char* key, bool value) {
        ini.WriteBool(kConfiguration, QString::fromLatin1(key), value);
    };
    writeInt("Hardware", ModelToConfig(s.Model));
    writeInt("Port", s.Port);
    writeInt("VolumeLine", VolumeLineToIndex(s.VolumeLine));
    writeBool("CheckIfTuned", s.CheckIfTuned);
    writeInt("CheckIfTunedSec", s.CheckIfTunedSec);
    writeInt("CheckIfTunedST", s.CheckIfTunedST);
    writeBool("JapaneseFM", s.JapaneseFM);
    ini.WriteString(kConfiguration, QStringLiteral("KeyboardCommands"),
                    KeepEnds(s.KeyboardCommands));
    writeBool("LastStation", s.LastStation);
    writeBool("StartMinimized", s.StartMinimized);
    writeBool("TipOfTheDay", s.TipOfTheDay);
    writeInt("ShutDown", s.ShutDown);
    writeInt("Background", s.Background);
    writeInt("Foreground", s.Foreground);
    writeInt("Style", s.Style);
    writeInt("ColorGenericButton", s.ColorGenericButton);
    writeInt("ColorFavAssButtonFM", s.ColorFavAssButtonFM);
    writeInt("ColorFavAssButtonAM", s.ColorFavAssButtonAM);
    writeInt("ColorFavNotAssButton", s.ColorFavNotAssButton);
    writeInt("ColorPanel", s.ColorPanel);
    writeInt("ColorText", s.ColorText);
    writeInt("ColorFlag", s.ColorFlag);
    writeBool("LaunchAlarm", s.LaunchAlarm);
    writeBool("StartMuted", s.StartMuted);
    writeBool("ForceStereoOff", s.ForceStereoOff);
    writeBool("HideMainForm", s.HideMainForm);
    writeInt("DoubleClick", s.DoubleClick);

    ini.EraseSection(kDisplayMode);
    ini.WriteInteger(kDisplayMode, QStringLiteral("DisplayType"), s.DisplayType);
    ini.WriteBool(kDisplayMode, QStringLiteral("AlwaysOnTop"), s.AlwaysOnTop);

    ini.EraseSection(kPresets);
    ini.WriteInteger(kPresets, QStringLiteral("Current"), s.CurrentPreset);
    QString list;
    for (int n = 1; n <= kPresetCount; ++n) {
        if (s.Favorites[static_cast<std::size_t>(n)].Used) {
            list += QString::number(n) + QChar(',');
        }
    }
    ini.WriteString(kPresets, QStringLiteral("List"), list);
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& entry = s.Favorites[static_cast<std::size_t>(n)];
        if (entry.Used) {
            ini.WriteString(kPresets, StationKey(n),
                            BandLetter(entry.Band) + QChar(' ') + FrequencyText(entry.Frequency) +
                                QChar(' ') + TrimText(entry.Name));
        }
    }

    ini.UpdateFile();
}

bool ConfiguredCardNeedsPortIO(const QString& folder) {
    const IniFile ini(ConfigurationFileName(folder));
    return ConfigNeedsPortIO(ini.ReadInteger(kConfiguration, QStringLiteral("Hardware"), 0));
}

} // namespace veltora
