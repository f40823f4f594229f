/*
 * Checks the time rules the script editor keeps for actions held as rising minutes of the day, 0
 * to 1439. These are: the window an action's time may take between its neighbours, the hour and
 * minute field ranges and how fields are held inside that window, the time given to an appended or
 * inserted action, and where a moved action lands. The tests pass plain vectors of minutes, and
 * ActionMinutes turns a tScript into one.
 */
#include "tunerdata/ScriptTimeRules.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Minute number of a time of day; for example, 8:01 is 481.
constexpr int At(int hour, int minute) {
    return hour * 60 + minute;
}

QString Window(const tTimeWindow& w) {
    return WindowBeginText(w) + "-" + WindowEndText(w);
}

} // namespace

// A window runs from one minute after the previous action to one minute before the next, or to
// 00:00 and 23:59 at the ends. Index -1 or an index past the list gives the whole day. For
// example, 12:00 between 10:15 and 12:30 gets 10:16-12:29.
TEST(ScriptTimeRules, TimeWindows) {
    struct Case {
        std::vector<int> times;
        int i;
        const char* window;
    } cases[] = {
        {{}, -1, "00:00-23:59"},
        {{At(10, 15)}, 0, "00:00-23:59"},
        {{At(10, 15), At(12, 0)}, -1, "00:00-23:59"},
        {{At(10, 15), At(12, 0)}, 0, "00:00-11:59"},
        {{At(10, 15), At(12, 0)}, 1, "10:16-23:59"},
        {{At(10, 15), At(12, 0), At(12, 30)}, 1, "10:16-12:29"},
        {{At(10, 15), At(12, 0), At(12, 30)}, 2, "12:01-23:59"},
        {{At(8, 0), At(8, 1), At(8, 2)}, 1, "08:01-08:01"},
        {{At(8, 0)}, 3, "00:00-23:59"}, // an index past the list
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Window(TimeWindowOf(c.times, c.i)), c.window) << c.window;
    }
}

// The minute field is narrowed to the window only when the window begins and ends in the same
// hour.
TEST(ScriptTimeRules, FieldRangesFollowTheWindow) {
    const tTimeWindow day = TimeWindowOf({At(9, 0)}, 0);
    EXPECT_EQ(HourFieldRange(day).Low, 0);
    EXPECT_EQ(HourFieldRange(day).High, 23);
    EXPECT_EQ(MinuteFieldRange(day).Low, 0);
    EXPECT_EQ(MinuteFieldRange(day).High, 59);
    const tTimeWindow narrow = {12, 1, 12, 29};
    EXPECT_EQ(MinuteFieldRange(narrow).Low, 1);
    EXPECT_EQ(MinuteFieldRange(narrow).High, 29);
    const tTimeWindow wide = {10, 30, 12, 15};
    EXPECT_EQ(MinuteFieldRange(wide).Low, 0); // the minute is held by the hour it goes with
    EXPECT_EQ(MinuteFieldRange(wide).High, 59);
}

// Fields outside the window are pulled to its nearest edge. In the 12:01-12:29 window, 11:10
// becomes 12:10: the hour rises to 12 and the minute 10 then fits.
TEST(ScriptTimeRules, FieldsAreHeldInsideTheWindow) {
    const tTimeWindow wide = {10, 30, 12, 15};
    const tTimeWindow narrow = {12, 1, 12, 29};
    struct Case {
        tTimeWindow window;
        int hour, minute, heldHour, heldMinute;
    } cases[] = {
        {wide, 10, 20, 10, 30}, // hour changed from 11:20 to 10
        {wide, 12, 40, 12, 15}, // hour changed from 11:40 to 12
        {wide, 11, 59, 11, 59}, {wide, 9, 0, 10, 30},     {wide, 13, 59, 12, 15},
        {narrow, 12, 0, 12, 1}, {narrow, 12, 45, 12, 29}, {narrow, 11, 10, 12, 10},
    };
    for (const Case& c : cases) {
        const tTimeFields held = HoldTimeFields(c.window, c.hour, c.minute);
        EXPECT_EQ(held.Hour, c.heldHour) << c.hour << ":" << c.minute;
        EXPECT_EQ(held.Minute, c.heldMinute) << c.hour << ":" << c.minute;
    }
}

// With no actions the proposed time is used; otherwise an appended action gets the minute after
// the last one, and none is left after 23:59. Inserting before the first action takes the minute
// before it, and before any other action the minute after its predecessor, when free. An index
// with no action gives none.
TEST(ScriptTimeRules, AppendAndInsert) {
    EXPECT_EQ(NextActionTime({}, At(14, 7)), At(14, 7));
    EXPECT_EQ(NextActionTime({At(8, 59)}, At(14, 7)), At(9, 0));
    EXPECT_FALSE(LastAtEndOfDay({At(23, 58)}));
    EXPECT_TRUE(LastAtEndOfDay({At(23, 59)}));
    EXPECT_FALSE(NextActionTime({At(23, 59)}, 0).has_value());

    struct Case {
        std::vector<int> times;
        int c;
        std::optional<int> time;
    } cases[] = {
        {{At(8, 0), At(8, 1)}, 1, std::nullopt},
        {{At(8, 0), At(8, 1)}, 0, At(7, 59)},
        {{At(0, 1)}, 0, std::nullopt},
        {{At(0, 0)}, 0, std::nullopt},
        {{At(0, 2)}, 0, At(0, 1)},
        {{At(10, 0), At(23, 59)}, 1, At(10, 1)}, // a full end of day leaves inserting free
        {{At(10, 0)}, 1, std::nullopt},          // no such action
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InsertionTime(c.times, c.c), c.time) << c.c;
    }
}

// Index is the row the moved action ends on once it has left its old row. For example, moving the
// first of 8:00, 9:00 and 10:00 onto the third puts it after 9:00, at 9:01, as row 1. No move is
// given when the landing minute is taken or lies past 23:59.
TEST(ScriptTimeRules, Moves) {
    const std::vector<int> three = {At(8, 0), At(9, 0), At(10, 0)};
    struct Case {
        std::vector<int> times;
        int s, target;
        std::optional<int> index, time;
    } cases[] = {
        {three, 0, 2, 1, At(9, 1)},  // the first onto the third
        {three, 2, 0, 0, At(7, 59)}, // the last onto the first
        {three, 1, 1, 1, At(8, 1)},  // onto its own row: its window's first minute
        {three, 0, 0, 0, At(7, 59)}, // the first onto itself: a minute earlier
        {three, 0, 1, 0, At(8, 1)},  // onto the row below: its own time + 1
        {three, 0, 3, 2, At(10, 1)}, // below the last
        {three, 2, 3, 2, At(10, 1)}, // the last below itself
        {{At(8, 0), At(23, 59)}, 0, 2, std::nullopt, std::nullopt},
        {{At(8, 0), At(8, 1)}, 0, 1, std::nullopt, std::nullopt},
        {{At(8, 0)}, 0, 1, std::nullopt, std::nullopt}, // one action does not move
    };
    for (const Case& c : cases) {
        const std::optional<tMovedAction> moved = MoveTime(c.times, c.s, c.target);
        ASSERT_EQ(moved.has_value(), c.index.has_value()) << c.s << "->" << c.target;
        if (moved) {
            EXPECT_EQ(moved->Index, *c.index) << c.s << "->" << c.target;
            EXPECT_EQ(moved->Time, *c.time) << c.s << "->" << c.target;
        }
    }
}

TEST(ScriptTimeRules, MinutesOfAScript) {
    tScript script;
    Append<zOff>(script, TimeOfMinuteNumber(At(6, 30)));
    // The seconds are dropped: 23:59:30 counts as minute 1439.
    Append<zOff>(script, TimeOfDay(23, 59, 30));
    EXPECT_EQ(ActionMinutes(script), (std::vector<int>{At(6, 30), At(23, 59)}));
}
