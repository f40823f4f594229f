/*
 * Checks the settings file, the presets file and the script file: how each is written, read back
 * and kept across locales. Each test writes bytes into a fresh temporary folder, reads them
 * through IniFile and the program's reading functions (ReadAll follows the main window's order and
 * keeps the hardware part in hardware_), and compares fields or the file text.
 * ScopedLocaleSeparators sets the decimal and time separators, which the readers and writers
 * depend on. The round-trip test drives every format through a FileFormat entry that pairs a
 * reader, which turns a file into comparable text, with a rewriter.
 */
#include "tunerdata/Configuration.h"
#include "FileTestSupport.h"
#include "SettingsTestSupport.h"
#include "platform/Locale.h"
#include "radiocard/FrequencyText.h"
#include "tunerdata/PresetsFile.h"
#include "tunerdata/ScriptFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace veltora::test {
namespace {

// Each test gets its own QTemporaryDir, so files never carry over between tests. Path() is the
// settings file inside it.
class ConfigurationTest : public ::testing::Test {
protected:
    QString Path() const { return ConfigurationFileName(dir_.path()); }

    // The file is written first, so the IniFile built from it reads the given text.
    IniFile Load(const QByteArray& text) {
        WriteBytes(Path(), text);
        return IniFile(Path());
    }

    // Everything the main window's creation reads, in its order.
    MainSettings ReadAll(double bandStep = 0.05) {
        // Defaults come first, so every key the file lacks keeps its start value. The tune step
        // needs the band step, because the file stores a count of steps, not a frequency.
        const IniFile ini(Path());
        MainSettings s;
        SetDefaults(s);
        hardware_ = ReadSettings(ini, s);
        ReadTuneStep(ini, s, bandStep);
        ReadStartFrequency(ini, s);
        LoadPresetsFromIni(ini, s.Favorites);
        return s;
    }

    QTemporaryDir dir_;
    ConfiguredHardware hardware_;
};

// Only the listed fields are set, so Active keeps its default.
tFavorite Preset(const char* name, double f, tBand band) {
    return tFavorite{.Name = name, .Frequency = f, .Band = band, .Used = true};
}

// A value other than the default in every setting.
MainSettings Changed() {
    MainSettings s;
    s.AlarmStation = 7;
    s.AlarmHour = 23;
    s.AlarmMinute = 5;
    s.TuneStep = 0.15;
    s.Model = mRadioMan;
    s.Port = 4;
    s.VolumeLine = vlCd;
    s.CheckIfTuned = true;
    s.CheckIfTunedSec = 60;
    s.CheckIfTunedST = 1;
    s.JapaneseFM = true;
    s.KeyboardCommands = "DU0XM-+,.SA<>!EIOPQJT123ZCRLYKH678945BF";
    s.LastStation = false;
    s.StartMinimized = true;
    s.TipOfTheDay = true;
    s.ShutDown = 1;
    s.Background = 15;
    s.Foreground = 0;
    s.Style = 3;
    s.ColorGenericButton = 7;
    s.ColorFavAssButtonFM = 6;
    s.ColorFavAssButtonAM = 5;
    s.ColorFavNotAssButton = 3;
    s.ColorPanel = 12;
    s.ColorText = 1;
    s.ColorFlag = 0;
    s.LaunchAlarm = true;
    s.StartMuted = true;
    s.ForceStereoOff = true;
    s.HideMainForm = false;
    s.DoubleClick = 1000;
    s.DisplayType = 5;
    s.AlwaysOnTop = true;
    s.CurrentPreset = 100;
    s.Favorites[1] = Preset("Radio One", 98.7, bFM);
    s.Favorites[7] = Preset("News", 0.999, bAM);
    s.Favorites[42] = Preset("", 107.95, bFM);
    s.Favorites[100] = Preset("Last  of  all", 76.0, bFM);
    return s;
}

// TuneStep is compared with a tolerance because it is read back as a count times a step. The
// preset loop runs to kPresetCount inclusive, so index 0 of the table is compared too.
void ExpectSameSettings(const MainSettings& a, const MainSettings& b) {
    EXPECT_EQ(a.Left, b.Left);
    EXPECT_EQ(a.Top, b.Top);
    EXPECT_EQ(a.Volume, b.Volume);
    EXPECT_EQ(a.AlarmStation, b.AlarmStation);
    EXPECT_EQ(a.AlarmHour, b.AlarmHour);
    EXPECT_EQ(a.AlarmMinute, b.AlarmMinute);
    EXPECT_EQ(a.StartBand, b.StartBand);
    EXPECT_DOUBLE_EQ(a.StartFrequency, b.StartFrequency);
    EXPECT_NEAR(a.TuneStep, b.TuneStep, 1e-12);
    EXPECT_EQ(a.Model, b.Model);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.VolumeLine, b.VolumeLine);
    EXPECT_EQ(a.CheckIfTuned, b.CheckIfTuned);
    EXPECT_EQ(a.CheckIfTunedSec, b.CheckIfTunedSec);
    EXPECT_EQ(a.CheckIfTunedST, b.CheckIfTunedST);
    EXPECT_EQ(a.JapaneseFM, b.JapaneseFM);
    EXPECT_EQ(a.KeyboardCommands, b.KeyboardCommands);
    EXPECT_EQ(a.LastStation, b.LastStation);
    EXPECT_EQ(a.StartMinimized, b.StartMinimized);
    EXPECT_EQ(a.TipOfTheDay, b.TipOfTheDay);
    EXPECT_EQ(a.ShutDown, b.ShutDown);
    EXPECT_EQ(a.Background, b.Background);
    EXPECT_EQ(a.Foreground, b.Foreground);
    EXPECT_EQ(a.Style, b.Style);
    EXPECT_EQ(a.ColorGenericButton, b.ColorGenericButton);
    EXPECT_EQ(a.ColorFavAssButtonFM, b.ColorFavAssButtonFM);
    EXPECT_EQ(a.ColorFavAssButtonAM, b.ColorFavAssButtonAM);
    EXPECT_EQ(a.ColorFavNotAssButton, b.ColorFavNotAssButton);
    EXPECT_EQ(a.ColorPanel, b.ColorPanel);
    EXPECT_EQ(a.ColorText, b.ColorText);
    EXPECT_EQ(a.ColorFlag, b.ColorFlag);
    EXPECT_EQ(a.LaunchAlarm, b.LaunchAlarm);
    EXPECT_EQ(a.StartMuted, b.StartMuted);
    EXPECT_EQ(a.ForceStereoOff, b.ForceStereoOff);
    EXPECT_EQ(a.HideMainForm, b.HideMainForm);
    EXPECT_EQ(a.DoubleClick, b.DoubleClick);
    EXPECT_EQ(a.DisplayType, b.DisplayType);
    EXPECT_EQ(a.AlwaysOnTop, b.AlwaysOnTop);
    EXPECT_EQ(a.CurrentPreset, b.CurrentPreset);
    for (int n = 0; n <= kPresetCount; ++n) {
        const tFavorite& x = a.Favorites[static_cast<std::size_t>(n)];
        const tFavorite& y = b.Favorites[static_cast<std::size_t>(n)];
        EXPECT_EQ(x.Used, y.Used) << "preset " << n;
        EXPECT_EQ(x.Name, y.Name) << "preset " << n;
        EXPECT_EQ(x.Band, y.Band) << "preset " << n;
        EXPECT_DOUBLE_EQ(x.Frequency, y.Frequency) << "preset " << n;
        EXPECT_EQ(x.Active, y.Active) << "preset " << n;
    }
}

// The frequency is written as a band letter and three integer digits with three decimals (K for
// AM, M for FM). TuneStep=3 is 0.15 divided by the FM step 0.05. Preset 100 appears as Station00,
// the List ends with a comma, and an empty name leaves a trailing blank.
TEST_F(ConfigurationTest, EveryKeyIsWrittenInTheFilesOrder) {
    ScopedLocaleSeparators point(QChar('.'));
    IniFile ini(Path());
    SaveConfiguration(ini, Changed(), {-20, 35}, {128, bAM, 0.999, 0.05});
    EXPECT_EQ(ReadBytes(Path()),
              "[WinPos]\nX=-20\nY=35\n\n"
              "[Audio]\nVolume=128\n\n"
              "[Alarm]\nStation=7\nTime=23:05\n\n"
              "[Frequency]\nFrequency=K 000.999\nTuneStep=3\n\n"
              "[Configuration]\nHardware=4\nPort=4\nVolumeLine=4\n"
              "CheckIfTuned=1\nCheckIfTunedSec=60\nCheckIfTunedST=1\n"
              "JapaneseFM=1\nKeyboardCommands=DU0XM-+,.SA<>!EIOPQJT123ZCRLYKH678945BF\n"
              "LastStation=0\nStartMinimized=1\nTipOfTheDay=1\nShutDown=1\n"
              "Background=15\nForeground=0\nStyle=3\nColorGenericButton=7\n"
              "ColorFavAssButtonFM=6\nColorFavAssButtonAM=5\n"
              "ColorFavNotAssButton=3\nColorPanel=12\nColorText=1\nColorFlag=0\n"
              "LaunchAlarm=1\nStartMuted=1\nForceStereoOff=1\nHideMainForm=0\n"
              "DoubleClick=1000\n\n"
              "[DisplayMode]\nDisplayType=5\nAlwaysOnTop=1\n\n"
              "[Presets]\nCurrent=100\nList=1,7,42,100,\n"
              "Station01=M 098.700 Radio One\nStation07=K 000.999 News\n"
              "Station42=M 107.950 \nStation00=M 076.000 Last  of  all\n");
}

// Window position, volume, start band and frequency come from SaveConfiguration's extra arguments,
// not from the settings, so the expected values are set to match them. With ',' as decimal
// separator, '.' becomes the time separator.
TEST_F(ConfigurationTest, EverySettingReadsBackInBothLocales) {
    for (const QChar separator : {QChar('.'), QChar(',')}) {
        SCOPED_TRACE(QString(separator).toStdString());
        ScopedLocaleSeparators locale(separator, separator == '.' ? QChar(':') : QChar('.'));
        MainSettings expected = Changed();
        expected.Left = -20;
        expected.Top = 35;
        expected.Volume = 128;
        expected.StartBand = bAM;
        expected.StartFrequency = 0.999;
        IniFile ini(Path());
        SaveConfiguration(ini, expected, {-20, 35}, {128, bAM, 0.999, 0.05});

        const MainSettings back = ReadAll(0.05);
        ExpectSameSettings(back, expected);
        EXPECT_EQ(hardware_.Hardware, 4);
        EXPECT_EQ(hardware_.Port, 4);
    }
}

// The file is written with a comma and read with a point, so "101,350" must still give 101.35 and
// the alarm time must still split into 23 and 5.
TEST_F(ConfigurationTest, AFileWrittenInOneLocaleReadsInTheOther) {
    {
        ScopedLocaleSeparators comma(QChar(','), QChar('.'));
        IniFile ini(Path());
        SaveConfiguration(ini, Changed(), {}, {0, bFM, 101.35, 0.05});
    }
    EXPECT_TRUE(ReadBytes(Path()).contains("Frequency=M 101,350\n"));
    ScopedLocaleSeparators point(QChar('.'), QChar(':'));
    const MainSettings back = ReadAll();
    EXPECT_DOUBLE_EQ(back.StartFrequency, 101.35);
    EXPECT_EQ(back.AlarmHour, 23);
    EXPECT_EQ(back.AlarmMinute, 5);
    EXPECT_TRUE(back.Favorites[7].Used);
    EXPECT_DOUBLE_EQ(back.Favorites[7].Frequency, 0.999);
}

// With no file there is no TuneStep key, so the step is one band step, here 0.025. The port reads
// as 0, not the default 1.
TEST_F(ConfigurationTest, AMissingFileGivesTheDefaults) {
    MainSettings defaults;
    SetDefaults(defaults);
    defaults.TuneStep = 0.025;
    defaults.Port = 0; // the port value as read; the first start puts in the model's default
    const MainSettings back = ReadAll(0.025);
    ExpectSameSettings(back, defaults);
    EXPECT_EQ(hardware_.Hardware, 0);
    EXPECT_EQ(hardware_.Port, 0);
    EXPECT_EQ(back.KeyboardCommands, DefaultKeyCommands());
}

// The expectations are the start values; Changed() set something else in each of them.
TEST_F(ConfigurationTest, SetDefaultsRestoresTheStartValues) {
    MainSettings s = Changed();
    SetDefaults(s);
    EXPECT_EQ(s.Port, 1);
    EXPECT_EQ(s.ShutDown, 2);
    EXPECT_EQ(s.Foreground, 10);
    EXPECT_EQ(s.ColorText, 7);
    EXPECT_EQ(s.DoubleClick, 400);
    EXPECT_EQ(s.AlarmHour, 6);
    EXPECT_EQ(s.AlarmMinute, 30);
    EXPECT_TRUE(s.LastStation);
    EXPECT_TRUE(s.HideMainForm);
    EXPECT_EQ(s.CheckIfTunedST, 3);
    EXPECT_EQ(s.CheckIfTunedSec, 2);
    EXPECT_EQ(s.KeyboardCommands, DefaultKeyCommands());
    EXPECT_FALSE(s.Favorites[1].Used);
    EXPECT_FALSE(s.Favorites[100].Used);
}

// Byte settings take the low eight bits; only values that would break what uses them (an index
// out of its table, a timer that cannot run) read as the key's default.
TEST_F(ConfigurationTest, StoredValuesReadAsTheFileDefinesThem) {
    // Worked values from these cases: Style=259 keeps 259 & 255 = 3, and Background=257 keeps 1.
    // Port=264 keeps 8, but 265 gives 9, outside COM1..COM8, so it reads 0.
    // CheckIfTunedSec=2147484 times 1000 exceeds 2147483647, so it falls back to 2, while 2147483
    // gives 2147483000, which fits. Current=257 keeps 1, Station=356 keeps 100, and 357 gives 101,
    // which is out of range and reads 0.
    struct Case {
        const char* lines; // [Configuration] first, other sections named
        std::function<void(const MainSettings&, const ConfiguredHardware&)> check;
    };
    const Case cases[] = {
        {"[DisplayMode]\nDisplayType=7\n", [](auto& s, auto&) { EXPECT_EQ(s.DisplayType, 0); }},
        {"[DisplayMode]\nDisplayType=-1\n", [](auto& s, auto&) { EXPECT_EQ(s.DisplayType, 0); }},
        {"[DisplayMode]\nDisplayType=5\n", [](auto& s, auto&) { EXPECT_EQ(s.DisplayType, 5); }},
        {"[Configuration]\nKeyboardCommands=UD0XM-+,.SA<>!EIOPQJT123ZCRLYKH678945B\n",
         [](auto& s, auto&) { EXPECT_EQ(s.KeyboardCommands, DefaultKeyCommands()); }},
        {"[Configuration]\nKeyboardCommands=UU0XM-+,.SA<>!EIOPQJT123ZCRLYKH678945BF\n",
         [](auto& s, auto&) { EXPECT_EQ(s.KeyboardCommands, DefaultKeyCommands()); }},
        {"[Configuration]\nHardware=9\nPort=1\n",
         [](auto& s, auto& h) {
             EXPECT_EQ(h.Hardware, 0);
             EXPECT_EQ(s.Model, mRadioTrack);
         }},
        {"[Configuration]\nHardware=-1\nPort=1\n",
         [](auto&, auto& h) { EXPECT_EQ(h.Hardware, 0); }},
        {"[Configuration]\nHardware=8\nPort=3\n", // the Aztech card has two port addresses
         [](auto& s, auto& h) {
             EXPECT_EQ(s.Model, mAztech);
             EXPECT_EQ(h.Port, 0);
             EXPECT_EQ(s.Port, 0);
         }},
        {"[Configuration]\nHardware=4\nPort=8\n", // serial: COM1..COM8
         [](auto& s, auto& h) {
             EXPECT_EQ(s.Model, mRadioMan);
             EXPECT_EQ(h.Port, 8);
             EXPECT_EQ(s.Port, 8);
         }},
        {"[Configuration]\nHardware=4\nPort=264\n", [](auto& s, auto&) { EXPECT_EQ(s.Port, 8); }},
        {"[Configuration]\nHardware=4\nPort=265\n", [](auto& s, auto&) { EXPECT_EQ(s.Port, 0); }},
        {"[Configuration]\nVolumeLine=5\n",
         [](auto& s, auto&) { EXPECT_EQ(s.VolumeLine, vlNone); }},
        {"[Configuration]\nVolumeLine=-1\n",
         [](auto& s, auto&) { EXPECT_EQ(s.VolumeLine, vlNone); }},
        {"[Configuration]\nVolumeLine=2\n",
         [](auto& s, auto&) { EXPECT_EQ(s.VolumeLine, vlLineIn); }},
        {"[Configuration]\nBackground=16\nForeground=0x0F\nColorPanel=-1\nStyle=4\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.Background, 2);
             EXPECT_EQ(s.Foreground, 15);
             EXPECT_EQ(s.ColorPanel, 0);
             EXPECT_EQ(s.Style, 2);
         }},
        {"[Configuration]\nBackground=257\nStyle=259\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.Background, 1);
             EXPECT_EQ(s.Style, 3);
         }},
        {"[Configuration]\nColorGenericButton=8\nColorFavAssButtonFM=7\nColorFavAssButtonAM=260\n"
         "ColorFavNotAssButton=-4\nColorText=8\nColorFlag=0\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.ColorGenericButton, 4);
             EXPECT_EQ(s.ColorFavAssButtonFM, 7);
             EXPECT_EQ(s.ColorFavAssButtonAM, 4);
             EXPECT_EQ(s.ColorFavNotAssButton, 4);
             EXPECT_EQ(s.ColorText, 7);
             EXPECT_EQ(s.ColorFlag, 0);
         }},
        {"[Configuration]\nShutDown=3\nCheckIfTunedST=4\nCheckIfTunedSec=0\nDoubleClick=-5\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.ShutDown, 3); // closes leaving the radio as it is
             EXPECT_EQ(s.CheckIfTunedST, 4);
             EXPECT_EQ(s.CheckIfTunedSec, 2); // a poll every 0 s would never pause
             EXPECT_EQ(s.DoubleClick, 400);   // a timer with a negative interval never fires
         }},
        {"[Configuration]\nShutDown=256\nCheckIfTunedST=-7\nCheckIfTunedSec=61\n"
         "DoubleClick=1001\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.ShutDown, 0);
             EXPECT_EQ(s.CheckIfTunedST, -7);
             EXPECT_EQ(s.CheckIfTunedSec, 61);
             EXPECT_EQ(s.DoubleClick, 1001);
         }},
        {"[Configuration]\nCheckIfTunedSec=2147484\n", // its milliseconds would not fit
         [](auto& s, auto&) { EXPECT_EQ(s.CheckIfTunedSec, 2); }},
        {"[Configuration]\nCheckIfTunedSec=2147483\n",
         [](auto& s, auto&) { EXPECT_EQ(s.CheckIfTunedSec, 2147483); }},
        {"[Configuration]\nShutDown=0\nCheckIfTunedST=0\nCheckIfTunedSec=1\nDoubleClick=0\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.ShutDown, 0);
             EXPECT_EQ(s.CheckIfTunedST, 0);
             EXPECT_EQ(s.CheckIfTunedSec, 1);
             EXPECT_EQ(s.DoubleClick, 0);
         }},
        {"[Presets]\nCurrent=101\n[Alarm]\nStation=357\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.CurrentPreset, 0);
             EXPECT_EQ(s.AlarmStation, 0);
         }},
        {"[Presets]\nCurrent=257\n[Alarm]\nStation=356\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.CurrentPreset, 1);
             EXPECT_EQ(s.AlarmStation, 100);
         }},
        {"[Presets]\nCurrent=100\n[Alarm]\nStation=1\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.CurrentPreset, 100);
             EXPECT_EQ(s.AlarmStation, 1);
         }},
        {"[Alarm]\nTime=25:00\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.AlarmHour, 6);
             EXPECT_EQ(s.AlarmMinute, 30);
         }},
        {"[Alarm]\nTime=7.45\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.AlarmHour, 7);
             EXPECT_EQ(s.AlarmMinute, 45);
         }},
        {"[Alarm]\nTime=seven\n", [](auto& s, auto&) { EXPECT_EQ(s.AlarmHour, 6); }},
        {"[Frequency]\nTuneStep=abc\n", [](auto& s, auto&) { EXPECT_DOUBLE_EQ(s.TuneStep, 0.05); }},
        // What the card reports: a mixer line at its full scale reads as 257, a line of maximum
        // 513 as up to 513. The card brings it into its range where it sets it.
        {"[Audio]\nVolume=256\n", [](auto& s, auto&) { EXPECT_EQ(s.Volume, 256); }},
        {"[Audio]\nVolume=257\n", [](auto& s, auto&) { EXPECT_EQ(s.Volume, 257); }},
        {"[Audio]\nVolume=513\n", [](auto& s, auto&) { EXPECT_EQ(s.Volume, 513); }},
        {"[Audio]\nVolume=514\n", [](auto& s, auto&) { EXPECT_EQ(s.Volume, 0); }},
        {"[Audio]\nVolume=-1\n", [](auto& s, auto&) { EXPECT_EQ(s.Volume, 0); }},
        {"[Audio]\nVolume=-2147483648\n", [](auto& s, auto&) { EXPECT_EQ(s.Volume, 0); }},
    };
    // ':' is the time separator, yet "Time=7.45" below still reads as 7:45.
    ScopedLocaleSeparators point(QChar('.'), QChar(':'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        // Each case replaces the whole file, so no key from an earlier case remains.
        WriteBytes(Path(), c.lines);
        const MainSettings s = ReadAll();
        c.check(s, hardware_);
    }
}

TEST_F(ConfigurationTest, TheStepCountGivesTheTuningStep) {
    struct Case {
        const char* value; // nullptr: no key
        double bandStep;
        double expected;
    };
    const Case cases[] = {
        {"3", 0.05, 0.15},     {"25", 0.05, 0.05}, {"20", 0.05, 1.0},
        {nullptr, 0.05, 0.05}, {"0", 0.05, 0.05},  {"-4", 0.05, 0.05},
        {"40", 0.025, 1.0},    {"2", 0.005, 0.01}, {"3", 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        WriteBytes(Path(), c.value ? QByteArray("[Frequency]\nTuneStep=") + c.value : QByteArray());
        MainSettings s;
        ReadTuneStep(IniFile(Path()), s, c.bandStep);
        EXPECT_NEAR(s.TuneStep, c.expected, 1e-12);
    }
}

// The count is the tuning step divided by the FM step, for example 1.0 / 0.005 = 200. A zero step
// on either side stores 1.
TEST_F(ConfigurationTest, TheTuningStepIsStoredAsACountOfFMSteps) {
    struct Case {
        double tuneStep;
        double fmStep;
        const char* stored;
    };
    const Case cases[] = {
        {0.15, 0.05, "TuneStep=3\n"},   {1.0, 0.005, "TuneStep=200\n"},
        {0.025, 0.025, "TuneStep=1\n"}, {0.0, 0.05, "TuneStep=1\n"},
        {0.1, 0.0, "TuneStep=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MainSettings s;
        s.TuneStep = c.tuneStep;
        IniFile ini(Path());
        SaveConfiguration(ini, s, {}, {0, bFM, 87.5, c.fmStep});
        EXPECT_TRUE(ReadBytes(Path()).contains(c.stored));
    }
}

// Only the first letter picks the band: K or k is AM, anything else FM. The number is taken after
// the blanks that follow, so "MM 98.7" still gives FM at 98.7. Every case runs under both
// separators, so "k 001,620" must read as 1.62 with a point too.
TEST_F(ConfigurationTest, TheStartFrequencyTakesItsBandFromTheFirstLetter) {
    struct Case {
        const char* value; // nullptr: no key
        tBand band;
        double frequency;
    };
    const Case cases[] = {
        {"M 098.700", bFM, 98.7},
        {"K 000.999", bAM, 0.999},
        {"k 001,620", bAM, 1.62},
        {nullptr, bFM, 0},
        {"87", bFM, 0},
        {"X 090.000", bFM, 90.0},
        {"K", bAM, 0},
        {"", bFM, 0},
        {"K junk", bAM, 0},
        {"MM 98.7", bFM, 98.7},
        {"M   95.5  ", bFM, 95.5},
    };
    for (const QChar separator : {QChar('.'), QChar(',')}) {
        ScopedLocaleSeparators locale(separator);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value ? c.value : "missing");
            WriteBytes(Path(),
                       c.value ? QByteArray("[Frequency]\nFrequency=") + c.value : QByteArray());
            MainSettings s;
            ReadStartFrequency(IniFile(Path()), s);
            EXPECT_EQ(s.StartBand, c.band);
            EXPECT_DOUBLE_EQ(s.StartFrequency, c.frequency);
        }
    }
}

// Only the numbers in List are read, so Station05 stays unused. Reading leaves Active as it was.
TEST_F(ConfigurationTest, PresetsAreReadFromTheListInBothLocales) {
    for (const QChar separator : {QChar('.'), QChar(',')}) {
        SCOPED_TRACE(QString(separator).toStdString());
        ScopedLocaleSeparators locale(separator);
        const IniFile ini = Load("[Presets]\nList=3,7,\nStation03=M 098.700 Radio One\n"
                                 "Station07=K 000.999 News\nStation05=M 090.000 Not listed\n");
        tFavorites table = EmptyFavorites();
        table[3].Active = true;
        LoadPresetsFromIni(ini, table);
        EXPECT_TRUE(table[3].Used);
        EXPECT_EQ(table[3].Band, bFM);
        EXPECT_DOUBLE_EQ(table[3].Frequency, 98.7);
        EXPECT_EQ(table[3].Name, "Radio One");
        EXPECT_TRUE(table[3].Active); // left as it was
        EXPECT_TRUE(table[7].Used);
        EXPECT_EQ(table[7].Band, bAM);
        EXPECT_DOUBLE_EQ(table[7].Frequency, 0.999);
        EXPECT_EQ(table[7].Name, "News");
        EXPECT_FALSE(table[7].Active);
        EXPECT_FALSE(table[5].Used);
    }
}

// The entries 0, 101, -1, abc and the empty one give no preset, while " 6 " and "0x07" are
// accepted. 1, 2, 3 and 5 are listed, but their values are refused for the reasons on their lines.
// The last entry, 8, counts though no comma follows it.
TEST_F(ConfigurationTest, PresetsThatCannotBeReadAreSkipped) {
    ScopedLocaleSeparators point(QChar('.'));
    const IniFile ini = Load("[Presets]\n"
                             "List= 0,101,-1,abc,,1,2,3,4,5, 6 ,0x07,100,8\n"
                             "Station00=M 076.000 Hundred\n"
                             "Station01=M098.700\n"       // no blank after the letter
                             "Station02=M 000.000 Zero\n" // frequency 0
                             "Station03=M 98,7,5 Junk\n"  // does not convert
                             "Station04=K 000.531\n"      // no name
                             "Station05=M  090.000 Two\n" // two blanks: no frequency
                             "Station06=M 091.000 Six\n"
                             "Station07=M 092.000 Seven\n"
                             "Station08=m 093.000 Last without comma\n");
    tFavorites table = EmptyFavorites();
    LoadPresetsFromIni(ini, table);
    std::vector<int> used;
    for (int n = 0; n <= kPresetCount; ++n) {
        if (table[static_cast<std::size_t>(n)].Used) {
            used.push_back(n);
        }
    }
    EXPECT_EQ(used, (std::vector<int>{4, 6, 7, 8, 100}));
    EXPECT_EQ(table[4].Band, bAM);
    EXPECT_EQ(table[4].Name, "");
    EXPECT_EQ(table[100].Name, "Hundred");
    EXPECT_EQ(table[8].Name, "Last without comma");
}

// The list names only presets whose keys read back; what the reader would skip is not written.
TEST_F(ConfigurationTest, PresetsTheReaderWouldSkipAreNotWritten) {
    // 0.0004 written with three decimals would become 000.000, a frequency the reader refuses. So
    // presets 2 and 3 get no key, and neither does 4, leaving only 1 and 5 listed and used after
    // reading back.
    ScopedLocaleSeparators point(QChar('.'));
    MainSettings s;
    s.Favorites[1] = Preset("One", 98.5, bFM);
    s.Favorites[2] = Preset("Zero", 0, bFM);
    s.Favorites[3] = Preset("Tiny", 0.0004, bAM);
    s.Favorites[4] = Preset("Far", 1000, bFM);
    s.Favorites[5] = Preset("Talk", 0.999, bAM);
    IniFile ini(Path());
    SaveConfiguration(ini, s, {}, {0, bFM, 87.5, 0.05});
    const QByteArray file = ReadBytes(Path());
    EXPECT_TRUE(file.contains("List=1,5,\nStation01=M 098.500 One\nStation05=K 000.999 Talk\n"))
        << file.toStdString();
    for (const char* key : {"Station02", "Station03", "Station04"}) {
        EXPECT_FALSE(file.contains(key)) << key;
    }
    const MainSettings back = ReadAll();
    for (int n = 1; n <= kPresetCount; ++n) {
        EXPECT_EQ(back.Favorites[static_cast<std::size_t>(n)].Used, n == 1 || n == 5) << n;
    }
}

TEST_F(ConfigurationTest, APresetWithAnEmptyNameComesBackAsUsed) {
    // A name of blanks is written as nothing, so the value ends in the blank after the frequency,
    // and the reader still takes the preset as used.
    ScopedLocaleSeparators point(QChar('.'));
    MainSettings s;
    s.Favorites[12] = Preset("  ", 99.9, bFM);
    IniFile ini(Path());
    SaveConfiguration(ini, s, {}, {0, bFM, 87.5, 0.05});
    EXPECT_TRUE(ReadBytes(Path()).contains("List=12,\nStation12=M 099.900 \n"));
    const MainSettings back = ReadAll();
    EXPECT_TRUE(back.Favorites[12].Used);
    EXPECT_EQ(back.Favorites[12].Name, "");
    EXPECT_DOUBLE_EQ(back.Favorites[12].Frequency, 99.9);
}

// A card that never played leaves the volume, the station and the current preset as the file
// has them, text for text; a current preset whose station has gone since reads as none.
TEST_F(ConfigurationTest, ACardThatNeverPlayedKeepsTheStoredStationAndVolume) {
    // The final false stands for a card that never played: volume, start frequency and current
    // preset are copied as the file had them, and 101.3 from the arguments never appears. In the
    // second case preset 3 is unused in s, so its current preset is written as 0. In the third
    // case the file has none of the three, so none is written. TuneStep always comes from s: 0.15
    // / 0.05 = 3.
    ScopedLocaleSeparators point(QChar('.'));
    struct Case {
        const char* name;
        QByteArray file;
        bool presetKept; // preset 3 is still used
        std::vector<const char*> expected;
        std::vector<const char*> absent;
    } cases[] = {
        {"as stored",
         "[Audio]\nVolume=77\n[Frequency]\nFrequency=M 98.5\n[Presets]\nCurrent=3\n",
         true,
         {"[Audio]\nVolume=77\n", "Frequency=M 98.5\n", "Current=3\n"},
         {}},
        {"the current preset has gone", "[Presets]\nCurrent=3\n", false, {"Current=0\n"}, {}},
        {"nothing stored",
         "[Configuration]\nHardware=4\n",
         true,
         {},
         {"Volume=", "Frequency=", "Current="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IniFile ini = Load(c.file);
        MainSettings s = Changed(); // its current preset, 2, is not what the file keeps
        s.CurrentPreset = 2;
        s.Favorites[2] = Preset("Chosen", 94.1, bFM);
        if (c.presetKept) {
            s.Favorites[3] = Preset("Three", 98.5, bFM);
        }
        SaveConfiguration(ini, s, {}, {128, bFM, 101.3, 0.05}, false);
        const QByteArray text = ReadBytes(Path());
        for (const char* part : c.expected) {
            EXPECT_TRUE(text.contains(part)) << part << " in\n" << text.toStdString();
        }
        for (const char* part : c.absent) {
            EXPECT_FALSE(text.contains(part)) << part << " in\n" << text.toStdString();
        }
        EXPECT_FALSE(text.contains("101.3")) << text.toStdString();
        EXPECT_TRUE(text.contains("TuneStep=3\n")) << "the step is the settings' own";
    }
}

TEST_F(ConfigurationTest, SavingErasesEachSectionFirstAndKeepsOtherSections) {
    // Each section the program writes is erased and then appended at the end, so stale keys such
    // as Station77 and ObsoleteKey go. An unknown section stays, now at the front. Default
    // settings have no presets, so List is empty.
    ScopedLocaleSeparators point(QChar('.'));
    IniFile ini = Load("[Presets]\nCurrent=3\nList=3,5,\nStation03=M 098.700 A\n"
                       "Station05=M 099.000 B\nStation77=M 100.000 Stale\n"
                       "[Configuration]\nObsoleteKey=1\n[Organiser]\nKept=yes\n");
    MainSettings s;
    SaveConfiguration(ini, s, {}, {0, bFM, 87.5, 0.05});
    const QByteArray text = ReadBytes(Path());
    EXPECT_TRUE(text.startsWith("[Organiser]\nKept=yes\n\n[WinPos]"));
    EXPECT_TRUE(text.endsWith("[Presets]\nCurrent=0\nList=\n"));
    EXPECT_FALSE(text.contains("Station0"));
    EXPECT_FALSE(text.contains("Station77"));
    EXPECT_FALSE(text.contains("ObsoleteKey"));
}

TEST_F(ConfigurationTest, AFileWithoutPresetsStartsWithNoneAndNoCurrentPreset) {
    // With the Presets section erased, no preset is used and the current preset reads 0, though
    // Changed() wrote 100.
    IniFile ini(Path());
    SaveConfiguration(ini, Changed(), {}, {0, bFM, 87.5, 0.05});
    ini.EraseSection("Presets");
    ini.UpdateFile();
    const MainSettings back = ReadAll();
    EXPECT_EQ(back.CurrentPreset, 0);
    for (const tFavorite& entry : back.Favorites) {
        EXPECT_FALSE(entry.Used);
    }
    EXPECT_EQ(back.AlarmStation, 7); // the other sections are still read
}

TEST_F(ConfigurationTest, AKeyStringWithABlankAtItsEndsSurvives) {
    MainSettings s;
    // The string starts with a blank, which must survive writing and reading.
    s.KeyboardCommands = " D0XM-+,.SA<>!EIOPQJT123ZCRLYKH678945BU";
    IniFile ini(Path());
    SaveConfiguration(ini, s, {}, {0, bFM, 87.5, 0.05});
    EXPECT_EQ(ReadAll().KeyboardCommands, s.KeyboardCommands);
}

TEST_F(ConfigurationTest, ARefusedWriteRaisesTheErrorAndKeepsTheOldFile) {
    ScopedLocaleSeparators point(QChar('.'));
    IniFile ini(Path());
    SaveConfiguration(ini, Changed(), {}, {0, bFM, 87.5, 0.05});
    const QByteArray before = ReadBytes(Path());

    IniFile again(Path());
    try {
        // FileSizeLimit(100) makes writing fail once the file passes 100 bytes. The error must
        // name the file, the old contents must stay, and no other file may be left in the folder.
        FileSizeLimit full(100); // the disk fills up in the middle of the Configuration section
        SaveConfiguration(again, MainSettings{}, {}, {0, bFM, 87.5, 0.05});
        ADD_FAILURE() << "no error raised";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + Path());
    }
    EXPECT_EQ(ReadBytes(Path()), before);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"Veltora.ini"}));

    // A file in a folder that does not exist cannot be written, which also raises the error.
    IniFile nowhere(dir_.filePath("no/such/folder/Veltora.ini"));
    EXPECT_THROW(SaveConfiguration(nowhere, MainSettings{}, {}, {0, bFM, 87.5, 0.05}),
                 EIniFileException);
}

// The program's readers and writers, each as: read a file into text that shows everything read
// (frequencies as the files hold them), or nothing when the reader refuses it; write it back.
struct FileFormat {
    // read returns nothing when the reader refuses the file. rewrite reads from and writes to, as
    // the program does.
    const char* name;
    std::function<std::optional<QString>(const QString& path)> read;
    std::function<void(const QString& from, const QString& to)> rewrite;
};

// Used, band, frequency text and name, so any difference in a preset shows in the comparison.
QString Shown(const tFavorite& p) {
    return QString("%1|%2|%3|%4").arg(p.Used).arg(p.Band).arg(FrequencyText(p.Frequency), p.Name);
}

std::optional<QString> ReadPresets(const QString& path) {
    tFavorites table = EmptyFavorites();
    if (LoadPresetsFile(path, table) != kFileRead) {
        return std::nullopt;
    }
    QStringList shown;
    for (const tFavorite& p : table) {
        shown << Shown(p);
    }
    return shown.join('\n');
}

// ScriptFileLines' first line is dropped; the trimmed title stands in its place, so a leading
// blank in the title does not tell the first read from the second.
std::optional<QString> ReadScript(const QString& path) {
    std::unique_ptr<tScript> script;
    if (LoadScriptFile(path, script) != kFileRead) {
        return std::nullopt;
    }
    // A blank after the semicolon is part of the title only until the writer trims it.
    QStringList shown{TrimText(script->Title)};
    // Each action as the file holds it: kind, time, parameters, the frequency as text.
    shown << ScriptFileLines(*script, EmptyFavorites()).mid(1);
    return shown.join('\n');
}

MainSettings ReadSettingsFile(const QString& path) {
    return ReadWholeSettings(IniFile(path));
}

// The fields the settings reader fills, with every preset through Shown, so a round trip can be
// compared as text.
std::optional<QString> ReadSettingsText(const QString& path) {
    const MainSettings s = ReadSettingsFile(path);
    QStringList shown{QString::number(s.Left),
                      QString::number(s.Top),
                      QString::number(s.Volume),
                      QString::number(s.StartBand),
                      FrequencyText(s.StartFrequency),
                      QString::number(s.TuneStep),
                      s.KeyboardCommands,
                      QString("%1:%2 %3").arg(s.AlarmHour).arg(s.AlarmMinute).arg(s.AlarmStation),
                      QString::number(s.CurrentPreset)};
    for (const tFavorite& p : s.Favorites) {
        shown << Shown(p);
    }
    return shown.join('\n');
}

// ASSERT inside the lambda only leaves the lambda; the failure is still recorded in the test.
const FileFormat kPresetsFormat{"presets", ReadPresets, [](const QString& from, const QString& to) {
                                    tFavorites table = EmptyFavorites();
                                    ASSERT_EQ(LoadPresetsFile(from, table), kFileRead);
                                    ASSERT_TRUE(SavePresetsFile(to, table));
                                }};
const FileFormat kScriptFormat{"script", ReadScript, [](const QString& from, const QString& to) {
                                   std::unique_ptr<tScript> script;
                                   ASSERT_EQ(LoadScriptFile(from, script), kFileRead);
                                   ASSERT_TRUE(SaveScriptFile(to, *script, EmptyFavorites()));
                               }};
const FileFormat kSettingsFormat{
    "Veltora.ini", ReadSettingsText, [](const QString& from, const QString& to) {
        // The settings are passed back as SaveConfiguration's own arguments, with 0.05 as the FM
        // step.
        const MainSettings s = ReadSettingsFile(from);
        IniFile ini(to);
        SaveConfiguration(ini, s, {s.Left, s.Top}, {s.Volume, s.StartBand, s.StartFrequency, 0.05});
    }};

// Whatever a reader takes in, the program writes so that it reads back the same; the second
// writing then gives the same file again.
TEST_F(ConfigurationTest, EveryFileReadsBackAsItWasWritten) {
    // 1016 characters is the longest name the test takes for a value. The key string gets a
    // carriage return and a blank in the middle.
    const QString longName(1016, QChar('n'));
    QString keys = DefaultKeyCommands();
    keys[3] = QChar('\r');
    keys[4] = QChar(' ');
    struct Case {
        const FileFormat& format;
        const char* why;
        QByteArray content;
    };
    const Case cases[] = {
        {kPresetsFormat, "a plain file", "001.087.500.FM.Radio One\r\n007.000.999.AM.News\r\n"},
        {kPresetsFormat, "seven digits without a point", "001.0875000.FM.Damaged\r\n"},
        {kPresetsFormat, "seven digits, a small value", "001.0000875.FM.Odd\r\n"},
        {kPresetsFormat, "1000 MHz", "001.1000.00.FM.Far\r\n"},
        {kPresetsFormat, "a fourth decimal", "001.87.5004.FM.Near\r\n"},
        {kPresetsFormat, "a carriage return in the name", "001.087.500.FM.Ra\rdio\r\n"},
        {kScriptFormat, "a plain script",
         ";Morning\r\nPreset.0630.12.ST\r\nJump to.0700.087.5.fm.st\r\n"},
        {kScriptFormat, "a jump just below 1000000 MHz",
         ";T\r\nJump to.0700.999999.9999.FM.ST\r\n"},
        {kScriptFormat, "a jump to 1000 MHz", ";T\r\nJump to.0700.1000.FM.MN\r\n"},
        {kScriptFormat, "times that fall, two in a minute",
         ";T\r\nOff.2300\r\nMute on.0700\r\nBeep.0700.1.5000.300\r\nMute off.0600\r\n"},
        {kScriptFormat, "a carriage return and a blank in the title",
         "; Mor\rning\r\nOff.0700\r\n"},
        {kSettingsFormat, "a start frequency just below 1000000 MHz",
         "[Frequency]\nFrequency=M 999999.9999\n"},
        {kSettingsFormat, "a start frequency of 1000 MHz", "[Frequency]\nFrequency=K 1000\n"},
        {kSettingsFormat, "a preset below half a kHz",
         "[Presets]\nList=1,2,\nStation01=M 0.0004 Tiny\nStation02=M 0.0005 Small\n"},
        {kSettingsFormat, "a preset name as long as a value can be",
         "[Presets]\nList=1,\nStation01=M 98.7 " + longName.toUtf8() + "\n"},
        {kSettingsFormat, "a carriage return in the key string",
         "[Configuration]\nKeyboardCommands=" + keys.toUtf8() + "\n"},
        {kSettingsFormat, "the settings the program writes",
         "[WinPos]\nX=3\nY=4\n[Audio]\nVolume=257\n[Alarm]\nStation=2\nTime=7.45\n"
         "[Presets]\nCurrent=2\nList=2,\nStation02=k 1.62 AM\n"},
    };
    ScopedLocaleSeparators point(QChar('.'), QChar(':'));
    const QString first = dir_.filePath("first");
    const QString second = dir_.filePath("second");
    const QString third = dir_.filePath("third");
    // First file: the reader may refuse it, in which case the case is skipped. Second file,
    // written from the first: it must read to the same text. Third file, written from the second:
    // it must match it byte for byte. Removing second and third before each rewrite keeps a file
    // left by an earlier case from passing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format.name) + ": " + c.why);
        WriteBytes(first, c.content);
        const std::optional<QString> read = c.format.read(first);
        if (!read) {
            continue; // refused in the first place
        }
        QFile::remove(second);
        c.format.rewrite(first, second);
        const std::optional<QString> again = c.format.read(second);
        if (!again) {
            ADD_FAILURE() << "the written file is refused:\n" << ReadBytes(second).toStdString();
            continue;
        }
        EXPECT_EQ(again->toStdString(), read->toStdString());
        QFile::remove(third);
        c.format.rewrite(second, third);
        EXPECT_EQ(ReadBytes(third), ReadBytes(second));
    }
}

// Section and key names match regardless of case, and "0x08" is read as a number. A serial model
// (4), an unknown value, or the key in another section needs no port access. Removing the file
// first makes the nullptr case run with no file at all.
TEST_F(ConfigurationTest, TheStartCheckReadsOnlyTheConfiguredModel) {
    struct Case {
        const char* text; // nullptr: no file
        bool needsPorts;
    };
    const Case cases[] = {
        {nullptr, false},
        {"[Configuration]\nHardware=0\n", false},
        {"[Configuration]\nHardware=1\n", true},
        {"[configuration]\nhardware=2\n", true},
        {"[Configuration]\nHardware=4\n", false}, // a serial radio
        {"[Configuration]\nHardware=0x08\n", true},
        {"[Configuration]\nHardware=junk\n", false},
        {"[Configuration]\nHardware=99\n", false},
        {"[Audio]\nHardware=1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "no file");
        QFile::remove(Path());
        if (c.text != nullptr) {
            WriteBytes(Path(), c.text);
        }
        EXPECT_EQ(ConfiguredCardNeedsPortIO(dir_.path()), c.needsPorts);
    }
}

} // namespace
} // namespace veltora::test
