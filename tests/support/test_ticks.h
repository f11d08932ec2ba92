// Timer ticks handed to the input wait the way game time hands them, for
// the tests of what lies below the engine: the wait returns INPUT_TICK at
// each tick while a TestTicks lives.
#pragma once

#include <cstdint>

#include "data/input.h"
#include "gui/timer.h"

namespace core_test {

inline uint16_t& TestTickCount()
{
    static uint16_t n = 0;
    return n;
}
inline void TestTickCount(int) { ++TestTickCount(); }
inline int TestTakeTick()
{
    if (!TestTickCount())
        return 0;
    TestTickCount() = 0;
    return 1;
}

struct TestTicks {
    int slot = -1;
    TestTicks()
    {
        OS_InitTimer();
        slot = OS_TimerAdd(TestTickCount);
        TestTickCount() = 0;
        input_mTick = TestTakeTick;
    }
    ~TestTicks()
    {
        input_mTick = nullptr;
        OS_TimerRemove(slot);
    }
    TestTicks(const TestTicks&) = delete;
    TestTicks& operator=(const TestTicks&) = delete;
};

} // namespace core_test
