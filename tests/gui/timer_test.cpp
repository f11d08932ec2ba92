#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/clock.h"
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

// All clock-driven cases in one test: the timer starts once per process.
TEST_F(Timer, TicksFollowTheClockOnTheMainThread)
{
    clock_AdvanceTo(1000);
    OS_TimerAdd(P<0>);
    OS_TimerAdd(P<1>);
    EXPECT_EQ(OS_NextTick(), UINT64_MAX);
    clock_Advance(5000);
    EXPECT_TRUE(calls.empty());  // nothing before OS_InitTimer

    ASSERT_EQ(OS_InitTimer(), 1);
    EXPECT_EQ(OS_NextTick(), 6500u);
    clock_AdvanceTo(6499);
    EXPECT_TRUE(calls.empty());
    clock_AdvanceTo(6500);
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    EXPECT_EQ(OS_NextTick(), 7000u);

    // Ticks at 7000, 7500, 8000 and 8500 missed: each runs in turn, every
    // slot in order.
    calls.clear();
    clock_AdvanceTo(8600);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(OS_NextTick(), 9000u);

    // A sleep until the next tick runs it; so does any clock read after it.
    calls.clear();
    clock_SleepUntil(OS_NextTick());
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    calls.clear();
    EXPECT_EQ(clock_Millis(), 9000u);
    EXPECT_TRUE(calls.empty());

    // A clock read on another thread runs no tick; the next one here does.
    std::thread other([] { clock_AdvanceTo(9500); });
    other.join();
    EXPECT_TRUE(calls.empty());
    clock_Millis();
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    calls.clear();

    // Initialising again keeps the schedule.
    ASSERT_EQ(OS_InitTimer(), 1);
    EXPECT_EQ(OS_NextTick(), 10000u);
    EXPECT_EQ(OS_ExitTimer(), 1);
}

}  // namespace
