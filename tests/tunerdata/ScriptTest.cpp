/*
 * Checks the action types of a script: kinds 1 to 7 with their keywords and defaults, the text
 * checks the reader relies on, and how copied scripts compare. CreateAction makes an action from
 * its kind number. ActionKeyword and ScriptActionOf map kinds to keywords and back, and SameAs
 * compares two actions' kind, time and parameters.
 */
#include "tunerdata/Script.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

TEST(ScriptActions, KindsKeywordsAndDefaults) {
    const tDateTime t = TimeOfDay(6, 30);
    const tCardStation fmStereo{bFM, true};
    const char* keywords[] = {"Mute on", "Mute off", "Beep", "Volume", "Jump to", "Preset", "Off"};
    // Kinds run from 1 to 7 in keyword order; 0 and 8 lie outside and give no action.
    for (std::uint8_t kind = 1; kind <= 7; ++kind) {
        const auto action = CreateAction(kind, t, fmStereo);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->Kind, kind);
        EXPECT_EQ(action->Time, t);
        EXPECT_EQ(ActionKeyword(kind), keywords[kind - 1]);
        EXPECT_EQ(ScriptActionOf(keywords[kind - 1]), kind);
    }
    EXPECT_EQ(CreateAction(0, t), nullptr);
    EXPECT_EQ(CreateAction(8, t), nullptr);

    const zBeep beep(t);
    EXPECT_EQ(beep.Count, 1);
    EXPECT_EQ(beep.Frequency, 5000);
    EXPECT_EQ(beep.Duration, 300);
    EXPECT_EQ(zVolume(t).Volume, 0);

    // A new jump takes its band and stereo from the card station and starts at 76.0 on FM or 0.531
    // on AM.
    const zJumpTo onFM(t, fmStereo);
    EXPECT_EQ(onFM.Frequency, 76.0);
    EXPECT_EQ(onFM.Band, bFM);
    EXPECT_TRUE(onFM.Stereo);
    const zJumpTo onAM(t, {bAM, false});
    EXPECT_EQ(onAM.Frequency, 0.531);
    EXPECT_EQ(onAM.Band, bAM);
    EXPECT_FALSE(onAM.Stereo);

    const zPreset preset(t, fmStereo);
    EXPECT_EQ(preset.Preset, 0);
    EXPECT_TRUE(preset.Stereo);
}

TEST(ScriptActions, TextChecks) {
    EXPECT_EQ(ScriptActionOf("mute ON"), 1);
    EXPECT_EQ(ScriptActionOf("JUMP TO"), 5);
    // The keyword must match the whole text, except for case; a trailing blank or a missing one is
    // refused.
    for (const char* text : {"", "Mute", "Mute on ", "Jumpto", "Of"}) {
        EXPECT_EQ(ScriptActionOf(text), 0) << text;
    }
    struct Case {
        const char* text;
        bool valid;
    } times[] = {{"0000", true},  {"2359", true},  {"0630.12", true},
                 {"2400", false}, {"1260", false}, {"700", false},
                 {"07:0", false}, {"", false},     {"-100", false}};
    // A text that starts with a valid HHMM passes even with more after it, as "0630.12" shows.
    // Hours run 00 to 23 and minutes 00 to 59.
    for (const Case& c : times) {
        EXPECT_EQ(IsTimeHHMM(c.text), c.valid) << c.text;
    }
    // Band and stereo texts ignore surrounding blanks and case, but the whole word must match.
    EXPECT_TRUE(IsBandText(" fm "));
    EXPECT_TRUE(IsBandText("AM"));
    EXPECT_FALSE(IsBandText("SW"));
    EXPECT_TRUE(IsStereoText("st"));
    EXPECT_TRUE(IsStereoText(" MN"));
    EXPECT_FALSE(IsStereoText("STEREO"));
    EXPECT_EQ(TimeKey(TimeOfDay(7, 5)), "0705");
}

TEST(ScriptActions, CopiesCompareEqualAndChangesShow) {
    tScript script;
    script.Title = "Morning";
    Append<zJumpTo>(script, TimeOfDay(7, 0), tCardStation{bFM, true}).Frequency = 98.5;
    Append<zBeep>(script, TimeOfDay(7, 1)).Count = 3;

    tScript copy;
    // The copy starts with an action of its own, and CopyFrom must drop it, so the count ends at
    // 2.
    Append<zOff>(copy, 0.0);
    copy.CopyFrom(script);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Title, "Morning");
    EXPECT_NE(copy.Item(0), script.Item(0)); // copies, not the same objects
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(copy.Item(i)->SameAs(*script.Item(i))) << i;
    }
    // The cast holds because Item(0) was appended as a zJumpTo.
    static_cast<zJumpTo*>(copy.Item(0))->Stereo = false;
    EXPECT_FALSE(copy.Item(0)->SameAs(*script.Item(0)));
    static_cast<zBeep*>(copy.Item(1))->Duration = 301;
    EXPECT_FALSE(copy.Item(1)->SameAs(*script.Item(1)));
    EXPECT_FALSE(zMuteOn(0.0).SameAs(zMuteOff(0.0)));
    EXPECT_FALSE(zMuteOn(0.0).SameAs(zMuteOn(TimeOfDay(0, 1))));
}
