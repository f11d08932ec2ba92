#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/clock.h"
#include "gui/timer.h"

namespace {

std::vector<int> calls;  // slot numbers in call order
std::vector<int> args;
template <int N>
void P(int a)
{
    calls.push_back(N);
    args.push_back(a);
}

class Timer : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_UseVirtual(0);
        OS_TimerRemoveAll();
        calls.clear();
        args.clear();
    }
    void TearDown() override { OS_TimerRemoveAll(); }
};

TEST_F(Timer, SlotsFillLowestFirstAndRefuseSixth)
{
    EXPECT_EQ(OS_TimerAdd(P<0>), 0);
    EXPECT_EQ(OS_TimerAdd(P<1>), 1);
    EXPECT_EQ(OS_TimerAdd(P<2>), 2);
    EXPECT_EQ(OS_TimerAdd(P<3>), 3);
    EXPECT_EQ(OS_TimerAdd(P<3>), 4);  // the same procedure again takes a slot
    EXPECT_EQ(OS_TimerAdd(P<5>), -1);
    OS_TimerRemove(1);
    EXPECT_EQ(OS_TimerAdd(P<1>), 1);
    OS_TimerRemove(-1);  // the result of a failed add: nothing happens
    OS_TimerRemove(5);
    OS_TimerHandler(0);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 3}));
}

TEST_F(Timer, OneSlotCalledOnceWithArgumentZero)
{
    for (int i = 0; i < 4; ++i)
        OS_TimerAdd(P<9>);
    OS_TimerRemove(0);
    OS_TimerRemove(1);
    OS_TimerRemove(2);
    OS_TimerAdd(nullptr);  // an empty procedure is never called
    OS_TimerHandler(14);
    EXPECT_EQ(calls, std::vector<int>{9});
    EXPECT_EQ(args, std::vector<int>{0});
}

// The timer starts once per process; the cases run relative to its schedule.
TEST_F(Timer, TicksFollowTheClockOnTheMainThread)
{
    clock_AdvanceTo(1000);
    OS_TimerAdd(P<0>);
    OS_TimerAdd(P<1>);
    if (OS_NextTick() == UINT64_MAX) {
        clock_Advance(5000);
        EXPECT_TRUE(calls.empty());  // nothing before OS_InitTimer
        ASSERT_EQ(OS_InitTimer(), 1);
        EXPECT_EQ(OS_NextTick(), 6500u);
    } else {
        ASSERT_EQ(OS_InitTimer(), 1);
        clock_AdvanceTo(OS_NextTick() - 1);
        calls.clear();
    }
    const uint64_t t = OS_NextTick();
    clock_AdvanceTo(t - 1);
    EXPECT_TRUE(calls.empty());
    clock_AdvanceTo(t);
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    EXPECT_EQ(OS_NextTick(), t + 500);

    // Ticks at t+500, t+1000, t+1500 and t+2000 missed: each runs in turn,
    // every slot in order.
    calls.clear();
    clock_AdvanceTo(t + 2100);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(OS_NextTick(), t + 2500);

    // A sleep until the next tick runs it; a later read in the same
    // millisecond runs nothing more.
    calls.clear();
    clock_SleepUntil(OS_NextTick());
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    calls.clear();
    EXPECT_EQ(clock_Millis(), t + 2500);
    EXPECT_TRUE(calls.empty());

    // A clock read on another thread runs no tick; the next one here does.
    std::thread other([t] { clock_AdvanceTo(t + 3000); });
    other.join();
    EXPECT_TRUE(calls.empty());
    clock_Millis();
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));

    // Initialising again keeps the schedule.
    ASSERT_EQ(OS_InitTimer(), 1);
    EXPECT_EQ(OS_NextTick(), t + 3500);
    EXPECT_EQ(OS_ExitTimer(), 1);
}

// A process stopped for years catches up in at most one cycle of ticks, and
// what the procedures keep (16-bit counters, flags) reads as if every
// missed tick had run.
TEST_F(Timer, LongStopCostsAtMostOneCycle)
{
    ASSERT_EQ(OS_InitTimer(), 1);
    static uint64_t runs;
    static uint16_t counter;
    runs = 0;
    counter = 0;
    OS_TimerAdd([](int) {
        ++runs;
        counter = uint16_t(counter + 1);
    });
    const uint64_t ticks = 10ull * 365 * 24 * 7200 + 12345;  // ten years and a bit
    clock_AdvanceTo(OS_NextTick() + (ticks - 1) * TIMER_PERIOD_MS);
    EXPECT_LE(runs, TIMER_CYCLE);
    EXPECT_GE(runs, 1u);
    EXPECT_EQ(counter, uint16_t(ticks));
    EXPECT_EQ(OS_NextTick(), clock_Millis() + TIMER_PERIOD_MS);
    // A short stop still runs every tick.
    runs = 0;
    clock_Advance(100 * TIMER_PERIOD_MS);
    EXPECT_EQ(runs, 100u);
}

}  // namespace
