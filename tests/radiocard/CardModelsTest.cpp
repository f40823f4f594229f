/*
 * Checks the free helpers around the card models. It covers frequency snapping onto a band grid,
 * the fixed-width frequency text, and the mappings between stored configuration numbers, models,
 * bands and volume lines. It also checks selected rows of the default capability table and the
 * refusal of raw port access without the grant.
 */
#include "radiocard/CardModels.h"
#include "platform/Locale.h"
#include "platform/PortIo.h"
#include "radiocard/FrequencyText.h"

#include <gtest/gtest.h>

using namespace veltora;

// The frequency is first clamped into [lo, hi], then its step count from lo is rounded half to
// even. For example, (1.0 − 0.531) / 0.009 = 52.1 rounds to 52, giving 0.531 + 0.468 = 0.999.
TEST(SnapFrequency, ClampsThenRoundsToTheEvenStep) {
    struct Case {
        double f, step, lo, hi, expected;
    } cases[] = {
        {1.25, 0.5, 0, 10, 1.0},           // index 2.5 -> 2
        {1.75, 0.5, 0, 10, 2.0},           // index 3.5 -> 4
        {120.0, 0.05, 87.0, 108.0, 108.0}, // above the band
        {0.2, 0.009, 0.531, 1.62, 0.531},  // below the band
        {87.51, 0.025, 87.0, 108.0, 87.5}, // onto the 25 kHz grid
        {1.0, 0.009, 0.531, 1.62, 0.999},  // 52 AM steps
        {87.5, 0.005, 87.0, 108.0, 87.5},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SnapFrequency(c.f, c.step, c.lo, c.hi), c.expected, 1e-9) << c.f;
    }
}

// Each band top is a whole number of steps above its bottom, so snapping returns it unchanged:
// (1.62 − 0.531) / 0.009 = 121.
TEST(SnapFrequency, EveryBandEndIsOnItsGrid) {
    EXPECT_NEAR(SnapFrequency(108.0, 0.025, 87.0, 108.0), 108.0, 1e-9);
    EXPECT_NEAR(SnapFrequency(91.0, 0.05, 76.0, 91.0), 91.0, 1e-9);
    EXPECT_NEAR(SnapFrequency(1.62, 0.009, 0.531, 1.62), 1.62, 1e-9);
}

// Text is always three integer digits and three decimals, rounded at the third, with the separator
// taken from the locale in force.
TEST(FrequencyText, RendersThreeIntegerDigitsAndTheLocaleSeparator) {
    {
        ScopedLocaleSeparators point(QChar('.'));
        EXPECT_EQ(FrequencyText(87.5), "087.500");
        EXPECT_EQ(FrequencyText(0.531), "000.531");
        EXPECT_EQ(FrequencyText(108), "108.000");
        EXPECT_EQ(FrequencyText(87.5004), "087.500");
        EXPECT_EQ(FrequencyText(87.5006), "087.501");
        // The clamped form clamps into the band before formatting.
        EXPECT_EQ(FormatFrequencyClamped(0.5, 0.531, 1.62), "000.531");
        EXPECT_EQ(FormatFrequencyClamped(150, 87, 108), "108.000");
    }
    ScopedLocaleSeparators comma(QChar(','));
    EXPECT_EQ(FrequencyText(87.5), "087,500");
}

// Configuration 8 maps to Aztech, and every other tested number, including 9 and negatives, falls
// back to RadioTrack. Every model survives the round trip through its configuration number.
TEST(CardModels, Codings) {
    EXPECT_EQ(ConfigToModel(0), mRadioTrack);
    EXPECT_EQ(ConfigToModel(1), mRadioTrack);
    EXPECT_EQ(ConfigToModel(8), mAztech);
    EXPECT_EQ(ConfigToModel(9), mRadioTrack);
    EXPECT_EQ(ConfigToModel(-3), mRadioTrack);
    for (int m = 0; m < kModelCount; ++m) {
        EXPECT_EQ(ConfigToModel(ModelToConfig(static_cast<tModel>(m))), m);
    }
    // Only configurations 1, 2, 7 and 8 need port I/O.
    const bool needsPorts[] = {false, true, true, false, false, false, false, true, true, false};
    for (int v = 0; v <= 9; ++v) {
        EXPECT_EQ(ConfigNeedsPortIO(v), needsPorts[v]) << v;
    }
    EXPECT_FALSE(ConfigNeedsPortIO(-1));
    // Both K and kHz give AM; M, the empty string and x give FM.
    EXPECT_EQ(LetterToBand("K"), bAM);
    EXPECT_EQ(LetterToBand("kHz"), bAM);
    EXPECT_EQ(LetterToBand("M"), bFM);
    EXPECT_EQ(LetterToBand(""), bFM);
    EXPECT_EQ(LetterToBand("x"), bFM);
    EXPECT_EQ(BandLetter(bAM), "K");
    EXPECT_EQ(BandLetter(bFM), "M");
    // Indices 0 to 4 round-trip, and 5 and −1 map to the card's own volume.
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(VolumeLineToIndex(IndexToVolumeLine(i)), i);
    }
    EXPECT_EQ(IndexToVolumeLine(5), vlNative);
    EXPECT_EQ(IndexToVolumeLine(-1), vlNative);
    EXPECT_EQ(ModelCount(), 8);
}

TEST(CardModels, TableRows) {
    const tDevCaps caps = DefaultDevCaps();
    EXPECT_EQ(caps[mAztech].Name, "FM radio card");
    EXPECT_EQ(caps[mAztech].Ports[1], 0x350);
    EXPECT_EQ(caps[mAztech].Ports[2], 0x358);
    EXPECT_EQ(caps[mAztech].VolumeStep, 84);
    EXPECT_EQ(caps[mZoltrix].FMStep, 0.005);
    EXPECT_TRUE(caps[mRadioMan].HasAM);
    EXPECT_FALSE(caps[mRadionMaru].HasAM);
    EXPECT_EQ(caps[mRadionMaru].AMStep, 0.009);
    EXPECT_FALSE(caps[mWizard].HasAM);
    EXPECT_EQ(caps[mWizard].AMStep, 0);
    // The serial models from Wizard to Rajikoma share port kind, port 2, a Ports[8] of 8 and a
    // forced mute on exit.
    for (int m = mWizard; m <= mRajikoma; ++m) {
        EXPECT_EQ(caps[m].PortKind, kPortKindSerial);
        EXPECT_EQ(caps[m].Port, 2);
        EXPECT_EQ(caps[m].Ports[8], 8);
        EXPECT_TRUE(caps[m].ForceMuteOnExit);
    }
    EXPECT_EQ(caps[mRadioTrack].Port, 1); // matches none of its addresses
}

// Skipped when the process already holds access, since then the calls would go through.
TEST(PortIo, SystemPortsRefuseWithoutTheGrant) {
    if (PortAccessGranted()) {
        GTEST_SKIP() << "this process holds port access";
    }
    EXPECT_THROW(PortIn(0x30C), EPrivilege);
    EXPECT_THROW(PortOut(0x30C, 0), EPrivilege);
}
