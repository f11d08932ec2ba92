// The one wait for input: it returns after one mouse or key event or one
// game-time tick, and while nothing happens it runs the idle work that
// registered with it and keeps the pointer and the page on screen.
#pragma once

#include <cstdint>

constexpr int INPUT_MOUSE = 1;
constexpr int INPUT_KEY = 2;
constexpr int INPUT_TICK = 4;

int CheckInput();
int WaitForButton(int mask);
int WaitForRelease(int mask);

// The screen changed outside the input wait (a label removed, a page drawn
// back); the next idle pass of CheckInput presents it.
void input_Invalidate();
// Counts the calls of CheckInput and of the button waits' sleeps: a loop that
// sees it unchanged has not waited for the player or the clock.
unsigned input_Waits();

// --- Idle work -------------------------------------------------------------
// The wait does no work of its own while nothing happens: it runs the idle
// passes registered with it, in slot order, in the manner of the timer
// table, and then shows the page again if anything on it changed. It sleeps
// no longer than the earliest deadline of the passes and the timer.

// Bits of what an idle pass did.
constexpr int INPUT_IDLE_CHANGED = 1;  // the page changed: show it again
constexpr int INPUT_IDLE_BARE = 2;     // show the page as it is, without the pointer (a subtitle is up)

struct InputIdle {
    // Does the work due at now; INPUT_IDLE_* bits.
    int (*run)(uint64_t now);
    // Clock time at which the pass next has work; UINT64_MAX for none.
    uint64_t (*nextDue)();
    // Nonzero: once that time has come the wait returns 0 (after at least one
    // idle pass), so that the screen waiting in it can look.
    int endsWait;
};

constexpr int INPUT_IDLE_SLOTS = 6;

// Registers a pass in the lowest free slot; the slot, or -1 when all are
// taken. The record must outlive its registration.
int input_AddIdle(const InputIdle* pass);
void input_RemoveIdle(int slot);

// Game time's tick: called whenever no event is waiting; nonzero ends the
// wait with INPUT_TICK. Null (no ticks) until game time starts.
extern int (*input_mTick)();

// Held by a screen for as long as it is drawn over the place (the PDA, the
// dialogue menu, the listing and scrolling texts): while any cover is held
// no hover label comes or goes and animation frames go only into the saved
// background, so that the place neither paints over the screen nor saves
// it as its background.
struct InputCover {
    InputCover();
    ~InputCover();
    InputCover(const InputCover&) = delete;
    InputCover& operator=(const InputCover&) = delete;
};
// Nonzero while any cover is held.
int input_Covered();
