#include "tunerdata/Configuration.h"

#include "radiocard/FrequencyText.h"

#include <QDir>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace veltora {

namespace {

const QString kWinPos = QStringLiteral("WinPos");
const QString kAudio = QStringLiteral("Audio");
const QString kAlarm = QStringLiteral("Alarm");
const QString kFrequency = QStringLiteral("Frequency");
const QString kConfiguration = QStringLiteral("Configuration");
const QString kDisplayMode = QStringLiteral("DisplayMode");
const QString kPresets = QStringLiteral("Presets");

constexpr int kPaletteMax = 15;       // palette indices of the display
constexpr int kGlyphColourMax = 7;    // glyph sets and text colour choices
constexpr int kStyleMax = 3;          // digit styles
constexpr int kDisplayTypeMax = 5;    // display modes
constexpr int kMaxStepCount = 100000; // far more FM steps than fit in 1 MHz
// The poll's timer counts milliseconds in an int: 0 s would poll without pause, and more than
// this would not fit.
constexpr int kPollSecondsMin = 1;
constexpr int kPollSecondsMax = std::numeric_limits<int>::max() / 1000;

// A stored value that would break what uses it (an index out of its table, a timer that
// cannot run) reads as the key's default.
int ReadInRange(const IniFile& ini, const QString& section, const QString& key, int defaultValue,
                int lo, int hi) {
    const int value = ini.ReadInteger(section, key, defaultValue);
    return value >= lo && value <= hi ? value : defaultValue;
}

// Byte-sized settings take the low eight bits of what is read.
std::uint8_t ReadByte(const IniFile& ini, const QString& section, const QString& key,
                      std::uint8_t defaultValue) {
    return static_cast<std::uint8_t>(ini.ReadInteger(section, key, defaultValue) & 0xFF);
}

// A byte that indexes a table of hi + 1 entries: its low eight bits, or the default beyond it.
std::uint8_t ReadByteIndex(const IniFile& ini, const QString& section, const QString& key,
                           std::uint8_t defaultValue, int hi) {
    const std::uint8_t value = ReadByte(ini, section, key, defaultValue);
    return value <= hi ? value : defaultValue;
}

// A value as the file holds it; nothing when the key is missing.
std::optional<QString> StoredValue(const IniFile& ini, const QString& section, const QString& key) {
    if (!ini.ValueExists(section, key)) {
        return std::nullopt;
    }
    return ini.ReadString(section, key, QString());
}

std::uint8_t ReadColour(const IniFile& ini, const QString& key, std::uint8_t defaultValue, int hi) {
    return ReadByteIndex(ini, kConfiguration, key, defaultValue, hi);
}

// The name of a preset is cut so that its whole value, "M 098.700 " and the name, stays within
// what the file reads back of a value.
constexpr int kPresetValuePrefix = 10;
constexpr int kIniPresetNameMax = IniFile::kMaxValueLength - kPresetValuePrefix;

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

// The trimmed name, cut where the written value would pass the file's value length.
QString IniPresetName(const QString& text) {
    QString name = TrimText(text);
    if (name.size() > kIniPresetNameMax) {
        name.truncate(kIniPresetNameMax);
        if (name.back().isHighSurrogate()) {
            name.chop(1);
        }
        name = TrimText(name);
    }
    return name;
}

// The preset a StationNN value holds: band letter, blank, frequency text, blank, name. Empty
// for a value without a blank after its letter, or whose frequency does not convert or reads
// as 000.000.
std::optional<tFavorite> ParseIniPreset(QString text) {
    text = TrimText(text);
    const qsizetype first = text.indexOf(QChar(' '));
    if (first < 0) {
        return std::nullopt;
    }
    const tBand band = LetterToBand(text.left(first));
    text.remove(0, first + 1);
    const qsizetype second = text.indexOf(QChar(' '));
    const std::optional<double> f = ParseFrequencyText(second < 0 ? text : text.left(second));
    // 000.000 is the frequency of an empty entry.
    if (!f || SameFrequency(*f, 0)) {
        return std::nullopt;
    }
    tFavorite entry;
    entry.Name = second < 0 ? QString() : IniPresetName(text.mid(second + 1));
    entry.Used = true;
    entry.Band = band;
    entry.Frequency = *f;
    return entry;
}

QString IniPresetValue(const tFavorite& entry) {
    return BandLetter(entry.Band) + QChar(' ') + FrequencyText(entry.Frequency) + QChar(' ') +
           IniPresetName(entry.Name);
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
    result.Port = ReadByteIndex(ini, kConfiguration, QStringLiteral("Port"), 0, cap.PortCount);
    return result;
}

void ReadTuningChecks(const IniFile& ini, MainSettings& s) {
    s.CheckIfTuned = ini.ReadBool(kConfiguration, QStringLiteral("CheckIfTuned"), s.CheckIfTuned);
    // No card reads the threshold, and its slider shows any value at its nearest end.
    s.CheckIfTunedST =
        ini.ReadInteger(kConfiguration, QStringLiteral("CheckIfTunedST"), s.CheckIfTunedST);
    s.CheckIfTunedSec = ReadInRange(ini, kConfiguration, QStringLiteral("CheckIfTunedSec"),
                                    s.CheckIfTunedSec, kPollSecondsMin, kPollSecondsMax);
    s.JapaneseFM = ini.ReadBool(kConfiguration, QStringLiteral("JapaneseFM"), s.JapaneseFM);
    s.VolumeLine = static_cast<tVolumeLine>(ReadInRange(
        ini, kConfiguration, QStringLiteral("VolumeLine"), VolumeLineToIndex(vlNone), 0, vlCd));
}

void ReadStartVolume(const IniFile& ini, MainSettings& s) {
    // Up to what the card reports (a mixer line set to its full scale elsewhere reads as 257);
    // the card brings it into its own range where it sets it.
    s.Volume =
        ReadInRange(ini, kAudio, QStringLiteral("Volume"), s.Volume, 0, kLargestReportedVolume);
}

void ReadDisplayAlarmAndKeys(const IniFile& ini, MainSettings& s) {
    // Preset numbers outside the table read as "none".
    s.CurrentPreset = ReadByteIndex(ini, kPresets, QStringLiteral("Current"), 0, kPresetCount);
    s.DisplayType =
        ReadInRange(ini, kDisplayMode, QStringLiteral("DisplayType"), 0, 0, kDisplayTypeMax);
    s.AlwaysOnTop = ini.ReadBool(kDisplayMode, QStringLiteral("AlwaysOnTop"), s.AlwaysOnTop);
    s.AlarmStation = ReadByteIndex(ini, kAlarm, QStringLiteral("Station"), 0, kPresetCount);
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
    s.ColorGenericButton = ReadColour(ini, QStringLiteral("ColorGenericButton"),
                                      s.ColorGenericButton, kGlyphColourMax);
    s.ColorFavAssButtonFM = ReadColour(ini, QStringLiteral("ColorFavAssButtonFM"),
                                       s.ColorFavAssButtonFM, kGlyphColourMax);
    s.ColorFavAssButtonAM = ReadColour(ini, QStringLiteral("ColorFavAssButtonAM"),
                                       s.ColorFavAssButtonAM, kGlyphColourMax);
    s.ColorFavNotAssButton = ReadColour(ini, QStringLiteral("ColorFavNotAssButton"),
                                        s.ColorFavNotAssButton, kGlyphColourMax);
    s.Background = ReadColour(ini, QStringLiteral("Background"), s.Background, kPaletteMax);
    s.Foreground = ReadColour(ini, QStringLiteral("Foreground"), s.Foreground, kPaletteMax);
    s.Style = ReadColour(ini, QStringLiteral("Style"), s.Style, kStyleMax);
    s.ColorPanel = ReadColour(ini, QStringLiteral("ColorPanel"), s.ColorPanel, kPaletteMax);
    s.ColorText = ReadColour(ini, QStringLiteral("ColorText"), s.ColorText, kGlyphColourMax);
    s.ColorFlag = ReadColour(ini, QStringLiteral("ColorFlag"), s.ColorFlag, kGlyphColourMax);
    s.LastStation = ini.ReadBool(kConfiguration, QStringLiteral("LastStation"), s.LastStation);
    // Any other value than 0..2 leaves the radio as it is at the close.
    s.ShutDown = ReadByte(ini, kConfiguration, QStringLiteral("ShutDown"), s.ShutDown);
    s.StartMinimized =
        ini.ReadBool(kConfiguration, QStringLiteral("StartMinimized"), s.StartMinimized);
    s.TipOfTheDay = ini.ReadBool(kConfiguration, QStringLiteral("TipOfTheDay"), s.TipOfTheDay);
    s.LaunchAlarm = ini.ReadBool(kConfiguration, QStringLiteral("LaunchAlarm"), s.LaunchAlarm);
    s.StartMuted = ini.ReadBool(kConfiguration, QStringLiteral("StartMuted"), s.StartMuted);
    s.ForceStereoOff =
        ini.ReadBool(kConfiguration, QStringLiteral("ForceStereoOff"), s.ForceStereoOff);
    s.HideMainForm = ini.ReadBool(kConfiguration, QStringLiteral("HideMainForm"), s.HideMainForm);
    // A timer does not run with a negative interval: the tray's click would never be reported.
    s.DoubleClick = ReadInRange(ini, kConfiguration, QStringLiteral("DoubleClick"), s.DoubleClick,
                                0, std::numeric_limits<int>::max());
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
        const std::optional<tFavorite> read =
            ParseIniPreset(ini.ReadString(kPresets, StationKey(n), QString()));
        if (!read) {
            continue;
        }
        tFavorite& entry = favorites[static_cast<std::size_t>(n)];
        entry.Name = read->Name;
        entry.Used = true;
        entry.Band = read->Band;
        entry.Frequency = read->Frequency;
    }
}

void SaveConfiguration(IniFile& ini, const MainSettings& s, const WindowPosition& window,
                       const CardAtClose& card, bool cardPlayed) {
    // A card that never played keeps the volume, the station and the current preset the file
    // holds; a current preset only while it is still used.
    std::optional<QString> storedVolume;
    std::optional<QString> storedStation;
    std::optional<QString> storedCurrent;
    if (!cardPlayed) {
        storedVolume = StoredValue(ini, kAudio, QStringLiteral("Volume"));
        storedStation = StoredValue(ini, kFrequency, QStringLiteral("Frequency"));
        const int current =
            ReadByteIndex(ini, kPresets, QStringLiteral("Current"), 0, kPresetCount);
        storedCurrent = current == 0 || s.Favorites[static_cast<std::size_t>(current)].Used
                            ? StoredValue(ini, kPresets, QStringLiteral("Current"))
                            : QStringLiteral("0");
    }

    // Where the window system does not tell the window's place, the file keeps the one it holds.
    const QString x = QStringLiteral("X");
    const QString y = QStringLiteral("Y");
    const std::optional<QString> keptX = window.Known ? std::nullopt : StoredValue(ini, kWinPos, x);
    const std::optional<QString> keptY = window.Known ? std::nullopt : StoredValue(ini, kWinPos, y);
    ini.EraseSection(kWinPos);
    if (window.Known) {
        ini.WriteInteger(kWinPos, x, window.Left);
        ini.WriteInteger(kWinPos, y, window.Top);
    }
    if (keptX) {
        ini.WriteString(kWinPos, x, *keptX);
    }
    if (keptY) {
        ini.WriteString(kWinPos, y, *keptY);
    }

    ini.EraseSection(kAudio);
    if (cardPlayed) {
        ini.WriteInteger(kAudio, QStringLiteral("Volume"), card.Volume);
    } else if (storedVolume) {
        ini.WriteString(kAudio, QStringLiteral("Volume"), *storedVolume);
    }

    ini.EraseSection(kAlarm);
    ini.WriteInteger(kAlarm, QStringLiteral("Station"), s.AlarmStation);
    ini.WriteString(kAlarm, QStringLiteral("Time"), AlarmTimeText(s.AlarmHour, s.AlarmMinute));

    ini.EraseSection(kFrequency);
    if (cardPlayed) {
        ini.WriteString(kFrequency, QStringLiteral("Frequency"),
                        BandLetter(card.Band) + QChar(' ') + FrequencyText(card.Frequency));
    } else if (storedStation) {
        ini.WriteString(kFrequency, QStringLiteral("Frequency"), *storedStation);
    }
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
    if (cardPlayed) {
        ini.WriteInteger(kPresets, QStringLiteral("Current"), s.CurrentPreset);
    } else if (storedCurrent) {
        ini.WriteString(kPresets, QStringLiteral("Current"), *storedCurrent);
    }
    // Only presets the reader takes back: the list never names one it would skip.
    std::vector<std::pair<int, QString>> stations;
    QString list;
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& entry = s.Favorites[static_cast<std::size_t>(n)];
        if (!entry.Used) {
            continue;
        }
        const QString value = IniPresetValue(entry);
        if (ParseIniPreset(value)) {
            list += QString::number(n) + QChar(',');
            stations.emplace_back(n, value);
        }
    }
    ini.WriteString(kPresets, QStringLiteral("List"), list);
    for (const auto& [n, value] : stations) {
        ini.WriteString(kPresets, StationKey(n), value);
    }

    ini.UpdateFile();
}

bool ConfiguredCardNeedsPortIO(const QString& folder) {
    const IniFile ini(ConfigurationFileName(folder));
    return ConfigNeedsPortIO(ini.ReadInteger(kConfiguration, QStringLiteral("Hardware"), 0));
}

} // namespace veltora
