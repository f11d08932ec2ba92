#include "gui/timer.h"

#include <pthread.h>

#include <array>
#include <cstddef>

#include "base/clock.h"

// The table of tick procedures. Ticks run on the main thread from the clock
// module's read hook, so procedures may touch engine state freely.
static std::array<TimerProc, TIMER_SLOTS> OS_mTimerProc{};
static uint64_t OS_mNextTick = UINT64_MAX;
static void (*OS_mChainedHook)(uint64_t) = nullptr;
// Ticks run only on the thread that started the timer (the main thread), so
// a clock read on another thread (the audio callback) never runs them.
static pthread_t OS_mThread;

static void OS_ClockHook(uint64_t now)
{
    // Missed ticks are run one after another, each through every slot.
    if (!pthread_equal(pthread_self(), OS_mThread))
        return;
    if (OS_mNextTick != UINT64_MAX && now >= OS_mNextTick) {
        // After a long stop only the last cycle is run: whole cycles change
        // nothing that a procedure keeps, so the catch-up costs at most one
        // cycle however long the process was stopped.
        const uint64_t missed = (now - OS_mNextTick) / TIMER_PERIOD_MS + 1;
        if (missed > TIMER_CYCLE)
            OS_mNextTick += (missed - 1) / TIMER_CYCLE * TIMER_CYCLE * TIMER_PERIOD_MS;
    }
    while (OS_mNextTick != UINT64_MAX && now >= OS_mNextTick) {
        OS_mNextTick += TIMER_PERIOD_MS;
        OS_TimerHandler(0);
    }
    if (OS_mChainedHook)
        OS_mChainedHook(now);
}

int OS_InitTimer()
{
    if (clock_mReadHook != OS_ClockHook) {
        OS_mChainedHook = clock_mReadHook;
        clock_mReadHook = nullptr;  // the read below must not tick
    }
    OS_mThread = pthread_self();
    if (OS_mNextTick == UINT64_MAX)
        OS_mNextTick = clock_Millis() + TIMER_PERIOD_MS;
    clock_mReadHook = OS_ClockHook;
    return 1;
}

int OS_ExitTimer() { return 1; }

int OS_TimerAdd(TimerProc procedure)
{
    for (int i = 0; i < TIMER_SLOTS; ++i) {
        if (!OS_mTimerProc[std::size_t(i)]) {
            OS_mTimerProc[std::size_t(i)] = procedure;
            return i;
        }
    }
    return -1;
}

void OS_TimerRemove(int slot)
{
    if (slot >= 0 && slot < TIMER_SLOTS)
        OS_mTimerProc[std::size_t(slot)] = nullptr;
}

void OS_TimerRemoveAll() { OS_mTimerProc.fill(nullptr); }

void OS_TimerHandler(int)
{
    for (int i = 0; i < TIMER_SLOTS; ++i) {
        // Read the slot afresh: a procedure may remove a later one.
        TimerProc p = OS_mTimerProc[std::size_t(i)];
        if (p)
            p(0);
    }
}

uint64_t OS_NextTick() { return OS_mNextTick; }
