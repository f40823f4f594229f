#pragma once

#include "radiocard/CardModels.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace veltora {

// A date-time value as the program keeps it: a count of days whose fraction is the time of day.
// Only the time of day is ever used.
using tDateTime = double;

constexpr int kPresetCount = 100;  // presets 1..100; entry 0 of the table is never used
constexpr int kPresetNameMax = 40; // longest name a preset file or the name prompt holds
constexpr int kMinutesPerDay = 1440;

// One preset.
struct tFavorite {
    QString Name;
    double Frequency = 0; // MHz on both bands
    tBand Band = bFM;
    bool Active = false; // the current preset
    bool Used = false;
};

using tFavorites = std::array<tFavorite, kPresetCount + 1>;

// A table with every entry empty.
tFavorites EmptyFavorites();

// Node data of one folder of the station organiser's tree.
class tFolder {
public:
    static constexpr std::uint8_t kKindFolder = 1;
    static constexpr std::uint8_t kKindStation = 2;

    tFolder(int parentId, int id)
        : Kind(kKindFolder)
        , ParentId(parentId)
        , Id(id) {}
    // The tree frees stations through their folder pointer.
    virtual ~tFolder() = default;

    std::uint8_t Kind;
    int ParentId; // 0 = the root
    int Id;
};

// Node data of one station of the organiser's tree.
class tStation : public tFolder {
public:
    tStation(int parentId, int id, tBand band, double frequency)
        : tFolder(parentId, id)
        , Frequency(frequency)
        , Band(band) {
        Kind = kKindStation;
    }

    double Frequency;
    tBand Band;
};

// Removes every character with a code from 0 to 32 at both ends.
QString TrimText(const QString& text);

// The platform checks of the start-up.
bool IsWindows95();
bool IsWindowsNT();

// Decimal text of value left-padded with "0" to width; a longer text is not cut.
QString IntToStrZero(int value, int width);
// Two digits, preset 100 as "00".
QString PresetNumberText(int n);
QString RepeatChar(QChar ch, int n);

// The four sentences of the settings dialog about the card's volume and mute abilities.
QString CardCapabilityText(bool canVolume, bool canMute, bool soundCardPresent);

// The one test of two frequencies for equality: their "000.000" texts are equal, as the readout
// shows them. Never compare the Doubles: a value read from a file (0.567) and the card's grid
// value (0.531 + 4 x 0.009) differ in the last bit.
bool SameFrequency(double a, double b);

tDateTime TimeOfDay(int hour, int minute, int second = 0);
int HourOfTime(tDateTime t);
int MinuteOfTime(tDateTime t);
// 60 x hour + minute: 0..1439.
int MinuteNumberOfTime(tDateTime t);

bool IsNumberInRange(const QString& text, int lo, int hi);
// A floating-point text with the locale's decimal separator.
bool IsFloatText(const QString& text);
// Hours, the locale's time separator, minutes and optional seconds.
bool IsTimeText(const QString& text);
void ColonsToDots(QString& text);

// A frequency as the program's files hold it: digits with an optional fraction after the point,
// the comma or the locale's decimal separator, so that a file reads back in any locale.
// Empty for anything else, also for 1000 MHz and more, which the "000.000" text of the files
// cannot hold.
std::optional<double> ParseFrequencyText(const QString& text);

// A time of day of hours and minutes with optional seconds, separated by the locale's time
// separator, ":" or "."; empty for anything else.
std::optional<tDateTime> ParseTimeOfDayText(const QString& text);

// The volume line named by a settings-dialog list item; exact comparison.
tVolumeLine VolumeLineOfText(const QString& text);

// Colour value (red + 256 x green + 65536 x blue) of a palette index 0..15; black outside.
std::uint32_t PaletteColor(int index);
// Palette index of a text colour choice 0..7; white (as choice 0) outside.
int DisplayColorIndex(int choice);
// The dim companion of a bright palette index; dark indices are their own companion and
// anything outside the palette dims to gray.
int DimColorIndex(int index);

} // namespace veltora
