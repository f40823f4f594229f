/*
 * Text, time and lookup helpers for tuner data. It trims text and strictly parses whole numbers,
 * decimals, frequencies and times of day. It converts between a time held as a fraction of a day
 * (12:00 is 0.5) and hours and minutes. It also checks the OS family and maps names and indexes to
 * volume lines and palette entries. The parsers return nullopt, or false, rather than guess at
 * text that is not fully in form.
 */
#include "tunerdata/TunerTypes.h"

#include "platform/Locale.h"
#include "platform/VersionQuery.h"
#include "radiocard/FrequencyText.h"

#include <charconv>
#include <cmath>
#include <initializer_list>

namespace veltora {

namespace {

// The files hold a frequency as "000.000": from 1000 MHz on (after rounding to the kHz) it
// would be written with more digits than any reader takes. No radio band comes near it.
constexpr double kFrequencyTextLimitKHz = 1e6;

// Only ASCII digits count, so digits from other scripts are rejected.
bool IsAsciiDigit(QChar c) {
    return c >= QChar('0') && c <= QChar('9');
}

// Counts the ASCII digits of text starting at pos and moves pos past them.
int SkipDigits(const QString& text, qsizetype& pos) {
    const qsizetype start = pos;
    while (pos < text.size() && IsAsciiDigit(text.at(pos))) {
        ++pos;
    }
    return static_cast<int>(pos - start);
}

// A whole number in text with an optional sign: digits only, nothing around them.
std::optional<long long> ParseWholeNumber(const QString& text) {
    qsizetype pos = 0;
    // At most one leading sign is skipped.
    if (pos < text.size() && (text.at(pos) == QChar('+') || text.at(pos) == QChar('-'))) {
        ++pos;
    }
    const int digits = SkipDigits(text, pos);
    // Rejecting more than 18 digits before conversion keeps every accepted value within long long.
    if (digits == 0 || pos != text.size() || digits > 18) {
        return std::nullopt;
    }
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    return ok ? std::optional<long long>(value) : std::nullopt;
}

bool IsOneOf(QChar c, std::initializer_list<QChar> set) {
    for (QChar s : set) {
        if (c == s) {
            return true;
        }
    }
    return false;
}

// Sign, digits, an optional fraction after one of the separators and, when allowed, an
// exponent; a finite double or nothing.
std::optional<double> ParseDecimal(const QString& text, std::initializer_list<QChar> separators,
                                   bool allowSign, bool allowExponent) {
    // from_chars reads only the C form of a number, so the text is first turned into that ASCII
    // form; a null result rejects the text.
    const std::optional<std::string> ascii =
        DecimalTextToAscii(text, separators, allowSign, allowExponent);
    if (!ascii) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = ascii->data() + ascii->size();
    const auto [ptr, ec] = std::from_chars(ascii->data(), end, value);
    // The whole text must be consumed. A value out of double's range sets ec, and infinity or NaN
    // is also refused.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Reads one field of 1 or 2 digits in 0..limit-1.
std::optional<int> TimeField(const QString& text, qsizetype& pos, int limit) {
    const qsizetype start = pos;
    const int digits = SkipDigits(text, pos);
    // One or two digits are read, and the value must stay below limit, so "24" fails as an hour
    // and "7" passes.
    if (digits < 1 || digits > 2) {
        return std::nullopt;
    }
    const int value = text.mid(start, digits).toInt();
    return value < limit ? std::optional<int>(value) : std::nullopt;
}

// Accepts H:M or H:M:S, each separator taken from the given set, with nothing after the last
// field. For example, "7.05" with "." in the set gives 07:05:00.
std::optional<tDateTime> ParseTime(const QString& text, std::initializer_list<QChar> separators) {
    qsizetype pos = 0;
    const auto hour = TimeField(text, pos, 24);
    if (!hour || pos >= text.size() || !IsOneOf(text.at(pos), separators)) {
        return std::nullopt;
    }
    ++pos;
    const auto minute = TimeField(text, pos, 60);
    if (!minute) {
        return std::nullopt;
    }
    int second = 0;
    if (pos < text.size()) {
        if (!IsOneOf(text.at(pos), separators)) {
            return std::nullopt;
        }
        ++pos;
        const auto s = TimeField(text, pos, 60);
        if (!s || pos != text.size()) {
            return std::nullopt;
        }
        second = *s;
    }
    return TimeOfDay(*hour, *minute, second);
}

// Milliseconds into the day of t, rounded as the time is decoded.
long long MillisecondsOfDay(tDateTime t) {
    // A time that is not finite counts as midnight.
    if (!std::isfinite(t)) {
        return 0;
    }
    // Only the fractional part is used, so the day is ignored. fabs turns -0.25 into 0.25, which
    // is 06:00.
    const double fraction = std::fabs(t - std::trunc(t));
    const long long ms = std::llround(fraction * 86400000.0);
    // A fraction that rounds up to a whole day is taken back to 0 by the modulo, so 23:59:59.9996
    // reads as 00:00.
    return ms % 86400000LL;
}

bool IsPlatform(int platformId) {
    const std::optional<OsVersion> version = QueryOsVersion();
    // A missing version, or a major version of 3 or less, counts as not that platform.
    return version && version->platformId == platformId && version->majorVersion > 3;
}

} // namespace

tFavorites EmptyFavorites() {
    return tFavorites{};
}

QString TrimText(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every character up to code 32 is trimmed, spaces and control characters alike; other blanks
    // such as the no-break space are kept.
    while (begin < end && text.at(begin).unicode() <= 32) {
        ++begin;
    }
    while (end > begin && text.at(end - 1).unicode() <= 32) {
        --end;
    }
    return text.mid(begin, end - begin);
}

bool IsWindows95() {
    return IsPlatform(kPlatform95);
}

bool IsWindowsNT() {
    return IsPlatform(kPlatformNT);
}

QString IntToStrZero(int value, int width) {
    return QString::number(value).rightJustified(width, QChar('0'));
}

QString PresetNumberText(int n) {
    // 100 is shown as "00" to keep two digits, and 7 becomes "07".
    return n == 100 ? QStringLiteral("00") : IntToStrZero(n, 2);
}

QString RepeatChar(QChar ch, int n) {
    // A count of zero or less gives an empty string.
    return n > 0 ? QString(n, ch) : QString();
}

QString CardCapabilityText(bool canVolume, bool canMute, bool soundCardPresent) {
    QString text;
    // Each line ends with CR except the last sentence.
    text += canVolume ? QStringLiteral("Your radio card can control volume sound.\r")
                      : QStringLiteral("Your radio card can't control volume sound.\r");
    text += canMute ? QStringLiteral("Your radio card can mute/unmute.\r")
                    : QStringLiteral("Your radio card can't mute/unmute.\r");
    text += soundCardPresent ? QStringLiteral("A sound cards is installed in your computer.\r")
                             : QStringLiteral("In your computer no sound cards are installed.\r");
    if (canVolume || canMute) {
        text += soundCardPresent
                    ? QStringLiteral("You can set volume sound with radio card or sound card.")
                    : QStringLiteral("You can set volume sound only through the radio card.");
    } else {
        text += soundCardPresent
                    ? QStringLiteral("You can set volume sound only through the sound card.")
                    : QStringLiteral("You can set volume sound only through the speakers.");
    }
    return text;
}

bool SameFrequency(double a, double b) {
    return FrequencyText(a) == FrequencyText(b);
}

tDateTime TimeOfDay(int hour, int minute, int second) {
    // For example, 18:30 gives 66600 / 86400, about 0.77.
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

int HourOfTime(tDateTime t) {
    return static_cast<int>(MillisecondsOfDay(t) / 3600000LL);
}

int MinuteOfTime(tDateTime t) {
    return static_cast<int>(MillisecondsOfDay(t) / 60000LL % 60);
}

int MinuteNumberOfTime(tDateTime t) {
    // For example, 18:30 gives 1110.
    return HourOfTime(t) * 60 + MinuteOfTime(t);
}

bool IsNumberInRange(const QString& text, int lo, int hi) {
    const std::optional<long long> value = ParseWholeNumber(text);
    return value && *value >= lo && *value <= hi;
}

bool IsFloatText(const QString& text) {
    // Only the locale's decimal separator is taken here, and a sign and an exponent are allowed.
    return ParseDecimal(text, {DecimalSeparator()}, true, true).has_value();
}

bool IsTimeText(const QString& text) {
    return ParseTime(text, {TimeSeparator()}).has_value();
}

void ColonsToDots(QString& text) {
    text.replace(QChar(':'), QChar('.'));
}

std::optional<double> ParseFrequencyText(const QString& text) {
    const std::optional<double> value =
        ParseDecimal(text, {QChar('.'), QChar(','), DecimalSeparator()}, false, false);
    if (!value || std::round(*value * 1000.0) >= kFrequencyTextLimitKHz) {
        return std::nullopt;
    }
    return value;
}

std::optional<tDateTime> ParseTimeOfDayText(const QString& text) {
    // A colon, a dot or the locale's time separator is accepted between fields.
    return ParseTime(text, {TimeSeparator(), QChar(':'), QChar('.')});
}

tVolumeLine VolumeLineOfText(const QString& text) {
    // The text must match exactly, letter case included; any other text gives vlNone.
    if (text == QLatin1String("Radio card")) {
        return vlNative;
    }
    if (text == QLatin1String("Line In")) {
        return vlLineIn;
    }
    if (text == QLatin1String("Microphone")) {
        return vlMicIn;
    }
    if (text == QLatin1String("Compact disk")) {
        return vlCd;
    }
    return vlNone;
}

std::uint32_t PaletteColor(int index) {
    static constexpr std::array<std::uint32_t, 16> kPalette = {
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
    };
    // An index out of range gives the first entry.
    if (index < 0 || index >= static_cast<int>(kPalette.size())) {
        return kPalette[0];
    }
    return kPalette[static_cast<std::size_t>(index)];
}

int DisplayColorIndex(int choice) {
    static constexpr std::array<int, 8> kChoices = {15, 7, 9, 11, 10, 14, 12, 13};
    // A choice out of range gives the first entry.
    if (choice < 0 || choice >= static_cast<int>(kChoices.size())) {
        return kChoices[0];
    }
    return kChoices[static_cast<std::size_t>(choice)];
}

int DimColorIndex(int index) {
    // Indexes 9 to 14 map to 8 less than themselves, and 7 and 15 both map to 8; an index outside
    // 0..15 also gives 8.
    switch (index) {
    case 7:
    case 15:
        return 8;
    case 9:
        return 1;
    case 10:
        return 2;
    case 11:
        return 3;
    case 12:
        return 4;
    case 13:
        return 5;
    case 14:
        return 6;
    default:
        // Black, the dark colours and gray are dim already.
        return index >= 0 && index <= 8 ? index : 8;
    }
}

} // namespace veltora
