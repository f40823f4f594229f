/*
 * Checks the helpers of the tuner data types. These cover the empty preset table and the folder
 * and station records, trimming, the platform checks, number, time and frequency texts, the
 * capability sentences and the colour maps. Locale-dependent checks pin the decimal and time
 * separators with ScopedLocaleSeparators. The platform check swaps the version query through
 * SetOsVersionQueryForTesting and restores it at the end.
 */
#include "tunerdata/TunerTypes.h"
#include "platform/Locale.h"
#include "platform/VersionQuery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace veltora;

TEST(TunerTypes, EmptyTableAndNodeRecords) {
    const tFavorites table = EmptyFavorites();
    // The table holds 101 entries, so preset numbers up to 100 index it directly.
    ASSERT_EQ(table.size(), 101u);
    for (const tFavorite& f : table) {
        EXPECT_TRUE(f.Name.isEmpty());
        EXPECT_EQ(f.Frequency, 0.0);
        EXPECT_EQ(f.Band, bFM);
        EXPECT_FALSE(f.Active);
        EXPECT_FALSE(f.Used);
    }
    const tFolder folder(0, 7);
    EXPECT_EQ(folder.Kind, 1);
    EXPECT_EQ(folder.ParentId, 0);
    EXPECT_EQ(folder.Id, 7);
    // The station is held through a tFolder pointer to show that its constructor sets Kind 2 over
    // the folder's 1.
    std::unique_ptr<tFolder> node = std::make_unique<tStation>(7, 8, bAM, 0.999);
    EXPECT_EQ(node->Kind, 2);
    const auto* station = static_cast<const tStation*>(node.get());
    EXPECT_EQ(station->ParentId, 7);
    EXPECT_EQ(station->Id, 8);
    EXPECT_EQ(station->Band, bAM);
    EXPECT_EQ(station->Frequency, 0.999);
}

TEST(TunerTypes, TrimRemovesControlCharactersAndBlanksOnly) {
    // Characters of code 32 and below are cut from both ends only, so the inner blank of "Radio
    // One" stays.
    EXPECT_EQ(TrimText(QString(" \t\r\n\x01Radio One \x1f ")), "Radio One");
    EXPECT_EQ(TrimText(QString("  ")), "");
    // Non-breaking space (160) is above 32 and stays.
    EXPECT_EQ(TrimText(QString(QChar(0xA0)) + "x"), QString(QChar(0xA0)) + "x");
}

// IsWindows95 holds only for a version of 1 and 4, and IsWindowsNT for 2 with a second value of 4
// or more. A failed query gives false for both.
TEST(TunerTypes, PlatformChecks) {
    struct Case {
        std::optional<OsVersion> version;
        bool is95, isNT;
    } cases[] = {
        {OsVersion{1, 4}, true, false},  // 95 and 98
        {OsVersion{1, 3}, false, false}, // Win32s era
        {OsVersion{2, 4}, false, true},  // NT 4
        {OsVersion{2, 10}, false, true}, // later NT
        {OsVersion{2, 3}, false, false}, {OsVersion{0, 6}, false, false},
        {std::nullopt, false, false}, // the query fails
    };
    for (const Case& c : cases) {
        SetOsVersionQueryForTesting([&] { return c.version; });
        EXPECT_EQ(IsWindows95(), c.is95);
        EXPECT_EQ(IsWindowsNT(), c.isNT);
    }
    // An empty function gives the default query back to later tests.
    SetOsVersionQueryForTesting({});
}

TEST(TunerTypes, NumberTexts) {
    // Preset numbers keep two digits, so 100 is written as "00", the same as 0.
    EXPECT_EQ(PresetNumberText(100), "00");
    EXPECT_EQ(PresetNumberText(5), "05");
    EXPECT_EQ(PresetNumberText(10), "10");
    EXPECT_EQ(PresetNumberText(0), "00");
    // IntToStrZero pads to the width but never cuts a longer number. RepeatChar gives an empty
    // text for zero or negative counts.
    EXPECT_EQ(IntToStrZero(5, 3), "005");
    EXPECT_EQ(IntToStrZero(123, 2), "123");
    EXPECT_EQ(RepeatChar('x', 3), "xxx");
    EXPECT_EQ(RepeatChar('x', 0), "");
    EXPECT_EQ(RepeatChar('x', -4), "");
}

TEST(TunerTypes, CapabilitySentences) {
    // The sentences are joined with CR alone, and the last one depends on which of card volume and
    // sound card are present.
    EXPECT_EQ(CardCapabilityText(true, false, true),
              "Your radio card can control volume sound.\rYour radio card can't mute/unmute.\r"
              "A sound cards is installed in your computer.\r"
              "You can set volume sound with radio card or sound card.");
    EXPECT_TRUE(CardCapabilityText(false, false, false)
                    .endsWith("In your computer no sound cards are installed.\r"
                              "You can set volume sound only through the speakers."));
    EXPECT_TRUE(CardCapabilityText(false, false, true)
                    .endsWith("You can set volume sound only through the sound card."));
    EXPECT_TRUE(CardCapabilityText(false, true, false)
                    .endsWith("You can set volume sound only through the radio card."));
}

// Both values are taken to the thousandth: 87.5004 still gives 87.500 while 87.5006 gives 87.501.
TEST(TunerTypes, SameFrequencyComparesTheThousandths) {
    ScopedLocaleSeparators point(QChar('.'));
    EXPECT_TRUE(SameFrequency(87.5, 87.5004));
    EXPECT_FALSE(SameFrequency(87.5, 87.5006));
    EXPECT_TRUE(SameFrequency(0, 0.0004));
}

// A time is a fraction of a day, and any whole days in front are ignored. It is rounded to the
// millisecond, so 12:00 minus 1e-9 of a day counts as 12:00. NaN gives 00:00.
TEST(TunerTypes, TimeOfDayParts) {
    struct Case {
        double t;
        int hour, minute;
    } cases[] = {
        {TimeOfDay(6, 30), 6, 30},
        {TimeOfDay(23, 59), 23, 59},
        {TimeOfDay(0, 0), 0, 0},
        {46000.0 + TimeOfDay(7, 5), 7, 5}, // a date in front does not matter
        {TimeOfDay(12, 0) - 1e-9, 12, 0},  // rounded to the millisecond
        {1.0 - 1e-10, 0, 0},               // the very end of a day is the next midnight
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HourOfTime(c.t), c.hour) << c.t;
        EXPECT_EQ(MinuteOfTime(c.t), c.minute) << c.t;
    }
    // 23 * 60 + 59 = 1439.
    EXPECT_EQ(MinuteNumberOfTime(TimeOfDay(23, 59)), 1439);
}

// Only digits with an optional plus pass, with no blanks or decimal point. A value too long for an
// integer counts as out of range.
TEST(TunerTypes, NumberAndFloatChecks) {
    struct Case {
        const char* text;
        bool inRange1To100;
    } numbers[] = {{"", false},   {"abc", false},
                   {"0", false},  {"100", true},
                   {"001", true}, {"101", false},
                   {"5 ", false}, {"1.0", false},
                   {"+7", true},  {"99999999999999999999999", false}};
    for (const Case& c : numbers) {
        EXPECT_EQ(IsNumberInRange(c.text, 1, 100), c.inRange1To100) << c.text;
    }
    {
        // IsFloatText takes only the locale's own decimal separator, allows a sign and an
        // exponent, and refuses infinity.
        ScopedLocaleSeparators comma(QChar(','));
        EXPECT_TRUE(IsFloatText("087,500"));
        EXPECT_FALSE(IsFloatText("087.500"));
    }
    {
        ScopedLocaleSeparators point(QChar('.'));
        EXPECT_FALSE(IsFloatText("087,500"));
        EXPECT_TRUE(IsFloatText("087.500"));
        EXPECT_TRUE(IsFloatText("-1.5e3"));
        EXPECT_FALSE(IsFloatText(""));
        EXPECT_FALSE(IsFloatText("."));
        EXPECT_FALSE(IsFloatText("1e999")); // no infinity
    }
}

// ParseFrequencyText takes '.' or ',' in any locale, but no sign, exponent, blank or second
// separator. The value must stay below 1000 at three decimals: 999.9994 gives 999.999, while
// 999.9996 would need 1000.000.
TEST(TunerTypes, FrequencyTextReadsBackInEveryLocale) {
    struct Case {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"087.500", 87.5},
        {"087,500", 87.5},
        {"000.531", 0.531},
        {"108", 108.0},
        {"", std::nullopt},
        {"87.5.0", std::nullopt},
        {"-87.5", std::nullopt},
        {"1e3", std::nullopt},
        {" 87.5", std::nullopt},
        {"99999999999999999999", std::nullopt},
        // The files' "000.000" holds up to 999.999: more would not read back.
        {"999.999", 999.999},
        {"999.9994", 999.9994},
        {"999.9996", std::nullopt},
        {"1000", std::nullopt},
        {"0875000", std::nullopt},
        {"999999.9999", std::nullopt},
    };
    for (QChar separator : {QChar('.'), QChar(',')}) {
        ScopedLocaleSeparators locale(separator);
        for (const Case& c : cases) {
            EXPECT_EQ(ParseFrequencyText(c.text), c.value) << c.text;
        }
    }
    // Under a locale whose separator is U+066B, that separator reads as well.
    ScopedLocaleSeparators arabic(QChar(0x066B));
    EXPECT_EQ(ParseFrequencyText(QString("087") + QChar(0x066B) + "500"), 87.5);
}

// IsTimeText needs the locale's time separator, allows seconds and refuses a trailing blank.
// ParseTimeOfDayText reads ':' and '.' under any separator.
TEST(TunerTypes, TimeTexts) {
    {
        ScopedLocaleSeparators colon(QChar('.'), QChar(':'));
        EXPECT_TRUE(IsTimeText("06:30"));
        EXPECT_TRUE(IsTimeText("6:30:15"));
        EXPECT_FALSE(IsTimeText("06.30"));
        EXPECT_FALSE(IsTimeText("24:00"));
        EXPECT_FALSE(IsTimeText("06:60"));
        EXPECT_FALSE(IsTimeText("06"));
        EXPECT_FALSE(IsTimeText("06:30 "));
    }
    {
        ScopedLocaleSeparators dot(QChar(','), QChar('.'));
        EXPECT_TRUE(IsTimeText("06.30"));
        EXPECT_FALSE(IsTimeText("06:30"));
    }
    QString text = "06:30:00";
    // Every colon in the text is replaced in place.
    ColonsToDots(text);
    EXPECT_EQ(text, "06.30.00");

    // The stored form reads back whatever the locale's time separator is.
    for (QChar separator : {QChar(':'), QChar('.'), QChar('h')}) {
        ScopedLocaleSeparators locale(QChar('.'), separator);
        for (const char* stored : {"06:30", "06.30"}) {
            const std::optional<tDateTime> t = ParseTimeOfDayText(stored);
            ASSERT_TRUE(t.has_value()) << stored;
            EXPECT_EQ(HourOfTime(*t), 6);
            EXPECT_EQ(MinuteOfTime(*t), 30);
        }
        EXPECT_FALSE(ParseTimeOfDayText("25:00").has_value());
        EXPECT_FALSE(ParseTimeOfDayText("").has_value());
    }
}

// Names match exactly, with case; any other text gives vlNone.
TEST(TunerTypes, VolumeLineNamesAreExact) {
    EXPECT_EQ(VolumeLineOfText("Radio card"), vlNative);
    EXPECT_EQ(VolumeLineOfText("Line In"), vlLineIn);
    EXPECT_EQ(VolumeLineOfText("Microphone"), vlMicIn);
    EXPECT_EQ(VolumeLineOfText("Compact disk"), vlCd);
    EXPECT_EQ(VolumeLineOfText("line in"), vlNone);
    EXPECT_EQ(VolumeLineOfText("None"), vlNone);
}

TEST(TunerTypes, ColourMaps) {
    EXPECT_EQ(PaletteColor(0), 0x000000u);
    EXPECT_EQ(PaletteColor(1), 0x000080u);  // maroon: red 128
    EXPECT_EQ(PaletteColor(12), 0xFF0000u); // blue
    EXPECT_EQ(PaletteColor(15), 0xFFFFFFu);
    // Each of the eight display choices, passed through DisplayColorIndex and then DimColorIndex,
    // must give the listed palette index.
    const int expectedDim[] = {8, 8, 1, 3, 2, 6, 4, 5};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(DimColorIndex(DisplayColorIndex(c)), expectedDim[c]) << c;
    }
    // Values a hand-edited configuration can hold still give colours of the palette.
    for (int v : {-1, 16, 255}) {
        EXPECT_EQ(PaletteColor(v), 0x000000u);
        EXPECT_EQ(DisplayColorIndex(v), 15);
        EXPECT_EQ(DimColorIndex(v), 8);
    }
    EXPECT_EQ(DimColorIndex(4), 4);
}
