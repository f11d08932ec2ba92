// The 500 ms periodic tick and its five procedure slots.
#pragma once

using TimerProc = void (*)(int);

constexpr int TIMER_SLOTS = 5;
constexpr int TIMER_PERIOD_MS = 500;

int OS_InitTimer();
int OS_ExitTimer();
int OS_TimerAdd(TimerProc procedure);
void OS_TimerRemove(int slot);
void OS_TimerRemoveAll();
void OS_TimerHandler(int);
