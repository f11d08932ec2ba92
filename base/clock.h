// The one place the engine reads time. A real clock for play, a virtual one
// for tests and the replay driver: virtual time moves only when told to
// (clock_Advance) or when the engine sleeps (clock_SleepMs advances it), so
// a replay is a deterministic discrete-event run.
#pragma once

#include <cstdint>

// Monotonic milliseconds since the clock was started (or since virtual 0).
uint64_t clock_Millis();
// Wall-clock seconds since the Unix epoch (saved-game time stamps).
int64_t clock_WallSeconds();
// Sleeps for ms milliseconds (virtual: advances virtual time by ms).
void clock_SleepMs(uint32_t ms);
// Sleeps ms milliseconds of real time, virtual clock or not: for waits on
// the audio thread, which always runs in real time.
void clock_SleepRealMs(uint32_t ms);
// Sleeps until clock_Millis() >= deadline.
void clock_SleepUntil(uint64_t deadline);
// Sleeps at most ms milliseconds of real time, less when input arrives
// meanwhile: for event sources that cannot block by themselves (the
// browser's, whose events come in only while the engine sleeps). Elsewhere
// a plain real sleep.
void clock_SleepForInput(uint32_t ms);

// Switches to the virtual clock, starting at start_ms. Irreversible for the run.
void clock_UseVirtual(uint64_t start_ms = 0);
bool clock_IsVirtual();
// Virtual clock only: moves time forward (never backwards).
void clock_Advance(uint64_t ms);
void clock_AdvanceTo(uint64_t when);

// Where sleeping hands the thread to someone else (a web page's browser),
// called just before each sleep: a display shows there what it was given
// since, as nothing is seen before. Null elsewhere.
extern void (*clock_mBeforeSleep)();

// Called (on the main thread) with the current time after every clock read,
// so periodic work such as the timer table falls due as time passes.
// Set by the timer module; must not read the clock itself.
extern void (*clock_mReadHook)(uint64_t now);
