#include <gtest/gtest.h>

#include <vector>

#include "base/clock.h"

namespace {

std::vector<uint64_t> reads;
void Hook(uint64_t now)
{
    reads.push_back(now);
    clock_Millis();  // a hook that reads the clock does not recurse
}

// The virtual clock is one-way for the process: every case lives here.
TEST(Clock, VirtualTimeMovesOnlyWhenToldAndRunsTheReadHook)
{
    auto* savedHook = clock_mReadHook;  // another test may have started the timer
    clock_mReadHook = nullptr;
    if (!clock_IsVirtual()) {
        uint64_t real1 = clock_Millis();
        uint64_t real2 = clock_Millis();
        EXPECT_LE(real1, real2);
    }

    clock_UseVirtual(1000);
    EXPECT_TRUE(clock_IsVirtual());
    EXPECT_EQ(clock_Millis(), 1000u);
    EXPECT_EQ(clock_Millis(), 1000u);
    EXPECT_EQ(clock_WallSeconds(), 1767225600 + 1);

    reads.clear();
    clock_mReadHook = Hook;
    clock_Advance(250);
    EXPECT_EQ(reads, std::vector<uint64_t>{1250});
    clock_AdvanceTo(1200);  // never backwards, and no hook call
    EXPECT_EQ(reads.size(), 1u);
    EXPECT_EQ(clock_Millis(), 1250u);
    EXPECT_EQ(reads.size(), 2u);

    reads.clear();
    clock_SleepMs(100);
    EXPECT_EQ(reads, std::vector<uint64_t>{1350});
    clock_SleepUntil(2000);
    EXPECT_EQ(clock_Millis(), 2000u);
    clock_SleepUntil(1500);  // already past: no change
    EXPECT_EQ(clock_Millis(), 2000u);
    clock_mReadHook = savedHook;
}

}  // namespace
