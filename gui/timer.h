// The 500 ms periodic tick and its five procedure slots.
#pragma once

#include <cstdint>

using TimerProc = void (*)(int);

constexpr int TIMER_SLOTS = 5;
constexpr int TIMER_PERIOD_MS = 500;
// Procedures keep only 16-bit counters and flags, so what they do repeats
// after this many ticks; a catch-up after a long stop skips whole cycles.
constexpr uint64_t TIMER_CYCLE = 65536;

int OS_InitTimer();
int OS_ExitTimer();
int OS_TimerAdd(TimerProc procedure);
void OS_TimerRemove(int slot);
void OS_TimerRemoveAll();
void OS_TimerHandler(int);

// Absolute clock_Millis() time of the next tick; UINT64_MAX before
// OS_InitTimer. Ticks run from the clock's read hook on the main thread, so
// the input wait sleeps until this time and the next clock read runs them.
uint64_t OS_NextTick();
