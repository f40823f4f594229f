/*
 * Tests the shared tray timer manager against a clock that the test owns: the fixture's clock
 * lambda returns now_, and RunUntil advances now_ by the manager's current period and then calls
 * TimerTick, so every check of the items happens at a known time. Items are registered through
 * AddItem with an enabled flag, an interval and a handler. The tests pin down several behaviours:
 * the shared period follows the fastest enabled item, or is 150 ms when every enabled item is
 * slower. An item fires on the first tick at or past its due time and counts again from that tick.
 * Enabling an item or changing its interval restarts every count. Elapsed time survives the wrap
 * of the 32-bit tick count, and a handler may change the items while a tick runs.
 */
#include "controls/TrayTimers.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltora::test {
namespace {

// A manager on a clock the test moves itself; ticks are driven by hand.
class TrayTimerTest : public ::testing::Test {
protected:
    // Advances the clock in steps of the shared timer's period, ticking after each step.
    void RunUntil(std::uint32_t end) {
        // Stops at the first step that reaches end. Because the step is re-read each time, a
        // change to the period during the run changes the remaining steps too.
        while (now_ < end) {
            now_ += static_cast<std::uint32_t>(manager_.TimerInterval());
            manager_.TimerTick();
        }
    }
    TTrayTimerItem& Recording(int interval, std::vector<std::uint32_t>& fired,
                              bool enabled = true) {
        return manager_.AddItem(enabled, interval,
                                [this, &fired](TTrayTimerItem&) { fired.push_back(now_); });
    }

    std::uint32_t now_ = 0;
    // Declared after now_, so now_ is already initialised when the manager first reads the clock.
    TTrayTimerManager manager_{[this] { return now_; }};

    // A manager that is never enabled keeps no timer running (see
    // DisabledManagerDoesNotReschedule), so every fixture test starts from an enabled one.
    void SetUp() override { manager_.SetEnabled(true); }
};

TEST_F(TrayTimerTest, SlowItemsShareA150msTickAndFireUpToOneTickLate) {
    std::vector<std::uint32_t> slow, slower;
    Recording(400, slow);
    Recording(1000, slower);
    EXPECT_TRUE(manager_.TimerActive());
    EXPECT_EQ(manager_.TimerInterval(), 150);

    RunUntil(2100);
    // Trace for 400 ms: due at 400, the ticks fall at 150, 300 and 450, so it fires at 450. The
    // next count starts at 450, so it is due at 850 and seen at 900, and so on. For 1000 ms: it is
    // due at 1000 and fires at 1050, then is due at 2050 and fires at 2100.
    EXPECT_EQ(slow, (std::vector<std::uint32_t>{450, 900, 1350, 1800}));
    EXPECT_EQ(slower, (std::vector<std::uint32_t>{1050, 2100}));
    // The first firing is no earlier than its interval and at most one 150 ms tick later.
    for (const std::uint32_t t : {slow.front()}) {
        EXPECT_GE(t, 400u);
        EXPECT_LE(t, 550u);
    }
}

TEST_F(TrayTimerTest, TickFollowsTheFastestEnabledItem) {
    std::vector<std::uint32_t> ignored;
    TTrayTimerItem& slow = Recording(400, ignored);
    TTrayTimerItem& fast = Recording(70, ignored, false);
    // The disabled 70 ms item does not count towards the period.
    EXPECT_EQ(manager_.TimerInterval(), 150);
    fast.SetEnabled(true);
    EXPECT_EQ(manager_.TimerInterval(), 70);
    fast.SetEnabled(false);
    slow.SetEnabled(false);
    EXPECT_FALSE(manager_.TimerActive()) << "no enabled item, no timer";
    slow.SetEnabled(true);
    EXPECT_TRUE(manager_.TimerActive());
}

TEST_F(TrayTimerTest, ChangingAnyItemRestartsTheCountOfEveryEnabledItem) {
    std::vector<std::uint32_t> first, second;
    Recording(400, first);
    TTrayTimerItem& other = Recording(1000, second, false);
    RunUntil(300);
    // The period stays at 150, because the new 1000 ms item is slower than that.
    other.SetEnabled(true); // restarts the first item's count at 300
    RunUntil(1200);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), 750u) << "due at 700, seen by the tick at 750";

    // Changing the interval of an enabled item restarts the counts as well.
    first.clear();
    // At this point now_ is 1200, since RunUntil(1200) lands exactly on a multiple of 150.
    other.SetInterval(900);
    const std::uint32_t restart = now_;
    RunUntil(restart + 450);
    ASSERT_FALSE(first.empty());
    // The first item is due at restart + 400, and the tick at restart + 450 is the first one to
    // see it.
    EXPECT_EQ(first.front(), restart + 450);
}

TEST_F(TrayTimerTest, ElapsedTimeIsRightAcrossTheWrapOfTheTickCount) {
    // Ticks of 150 ms give elapsed times of 150, 300 and 450 from the start. Only the third
    // reaches 400, and it lands on 0 + 194 after the wrap.
    now_ = 0xFFFFFF00u; // 256 ms before the wrap
    std::vector<std::uint32_t> fired;
    Recording(400, fired);
    for (const std::size_t expected : {0u, 0u, 1u}) { // the second tick lies past the wrap
        now_ += 150;
        manager_.TimerTick();
        EXPECT_EQ(fired.size(), expected);
    }
    EXPECT_EQ(fired.front(), 450u - 256u) << "fired 450 ms after the start, 194 ms after the wrap";
}

TEST_F(TrayTimerTest, DisabledManagerDoesNotReschedule) {
    // This manager is built without SetEnabled, unlike the fixture's own manager.
    TTrayTimerManager idle([this] { return now_; });
    idle.AddItem(true, 400, [](TTrayTimerItem&) {});
    EXPECT_FALSE(idle.TimerActive());
    idle.SetEnabled(true);
    EXPECT_TRUE(idle.TimerActive());
}

TEST_F(TrayTimerTest, ZeroIntervalFiresOnEveryTickWithoutStarvingTheOthers) {
    std::vector<std::uint32_t> zero, slow;
    Recording(400, slow);
    Recording(0, zero);
    // RunUntil then steps 1 ms at a time. That gives 500 ticks up to 500, with one firing each,
    // while the 400 ms item fires exactly at 400.
    EXPECT_EQ(manager_.TimerInterval(), 1) << "the shared timer never runs at 0 ms";
    RunUntil(500);
    EXPECT_EQ(zero.size(), 500u);
    EXPECT_EQ(slow, (std::vector<std::uint32_t>{400}));
}

TEST_F(TrayTimerTest, HandlerMayDisableItselfAndAddItems) {
    std::vector<std::uint32_t> late;
    // This item fires at 150, disables itself and adds a 150 ms item in the same tick. The new
    // item counts from 150 and fires at 300, 450 and 600, and the disabled item stays in Items().
    TTrayTimerItem& once = manager_.AddItem(true, 150, [this, &late](TTrayTimerItem& self) {
        self.SetEnabled(false);
        Recording(150, late);
    });
    RunUntil(600);
    EXPECT_FALSE(once.Enabled());
    EXPECT_EQ(manager_.Items().size(), 2u);
    EXPECT_EQ(late, (std::vector<std::uint32_t>{300, 450, 600}));
}

} // namespace
} // namespace veltora::test
