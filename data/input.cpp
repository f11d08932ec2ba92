// The one wait for input, the button waits built on it, and the idle passes
// and covers the wait serves.
#include "data/input.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/clock.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/timer.h"

static bool input_mDirty = true;

void input_Invalidate() { input_mDirty = true; }

// Every blit is counted, whoever makes it: a page that some screen showed
// behind the wait's back means the screen no longer shows what the wait
// last presented.
static void (*input_mInnerBlit)(GfxPage*) = nullptr;
static unsigned input_mBlits = 0;

static void input_CountingBlit(GfxPage* page)
{
    ++input_mBlits;
    if (input_mInnerBlit)
        input_mInnerBlit(page);
}

static void input_HookBlit()
{
    if (gfx_BlitP && gfx_BlitP != input_CountingBlit) {
        input_mInnerBlit = gfx_BlitP;
        gfx_BlitP = input_CountingBlit;
        input_mBlits += 1;  // a new display: nothing of it was presented here
    }
}

// What the screen shows since the last present: the pointer and the page
// window. An idle pass presents only when this differs.
struct InputShown {
    int x, y, buttons, shape, vx, vy, bare;
    unsigned blits;
    uint64_t hash;
    bool operator==(const InputShown&) const = default;
};
static InputShown input_mShown{};

static uint64_t input_WindowHash(int vx, int vy)
{
    if (!gfx_mVPage)
        return 0;
    const int w = gfx_GetRealXSize(), h = gfx_GetRealYSize(), pitch = gfx_GetXSize();
    uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < h; ++y) {
        const B16* row = gfx_mVPage + size_t(vy + y) * size_t(pitch) + size_t(vx);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            uint64_t v;
            std::memcpy(&v, row + x, sizeof v);
            hash = (hash ^ v) * 1099511628211ull;
        }
        for (; x < w; ++x)
            hash = (hash ^ row[x]) * 1099511628211ull;
    }
    return hash;
}

static InputShown input_Now(int bare)
{
    InputShown s{};
    s.x = mouse_GetX();
    s.y = mouse_GetY();
    s.buttons = mouse_GetB();
    s.shape = mouse_mShape;
    gfx_GetVirtualOffset(&s.vx, &s.vy);
    s.bare = bare;
    s.blits = input_mBlits;
    s.hash = input_WindowHash(s.vx, s.vy);
    return s;
}

static std::array<const InputIdle*, INPUT_IDLE_SLOTS> input_mIdle{};
int (*input_mTick)() = nullptr;
static int input_mCovers = 0;

int input_AddIdle(const InputIdle* pass)
{
    for (size_t i = 0; i < input_mIdle.size(); ++i) {
        if (!input_mIdle[i]) {
            input_mIdle[i] = pass;
            return int(i);
        }
    }
    return -1;
}

void input_RemoveIdle(int slot)
{
    if (slot >= 0 && slot < INPUT_IDLE_SLOTS)
        input_mIdle[size_t(slot)] = nullptr;
}

InputCover::InputCover() { ++input_mCovers; }
InputCover::~InputCover() { --input_mCovers; }
int input_Covered() { return input_mCovers > 0 ? 1 : 0; }

// One idle step: the registered passes, then the pointer and the page shown
// again only if something changed since they were last shown.
static void input_IdlePass(uint64_t now)
{
    input_HookBlit();
    bool force = input_mDirty;
    input_mDirty = false;
    int done = 0;
    for (const InputIdle* pass : input_mIdle)
        if (pass && pass->run)
            done |= pass->run(now);
    if (done & INPUT_IDLE_CHANGED)
        force = true;
    bool scroll = mouse_mScrollTick && mouse_mShape != 0;
    if (mouse_mScrollTick && !scroll)
        mouse_mScrollTick = 0;  // nothing to scroll: the tick is spent, as a pointer update would
    const int bare = (done & INPUT_IDLE_BARE) ? 1 : 0;
    InputShown state = input_Now(bare);
    if (!force && !scroll && state == input_mShown)
        return;
    if (bare)
        gfx_BlitP(gfx_mVPage);
    else
        mouse_UpdatePointer();
    state = scroll ? input_Now(bare) : state;
    state.blits = input_mBlits;
    input_mShown = state;
}

// Whether a pass whose deadline ends the wait has come to it.
static bool input_DeadlineCame(uint64_t now)
{
    for (const InputIdle* pass : input_mIdle)
        if (pass && pass->endsWait && pass->nextDue && pass->nextDue() <= now)
            return true;
    return false;
}

// Milliseconds until the earliest deadline of the timer and the passes; -1: none.
static int input_Timeout(uint64_t now, uint64_t* due)
{
    uint64_t next = OS_NextTick();
    for (const InputIdle* pass : input_mIdle) {
        if (!pass || !pass->nextDue)
            continue;
        uint64_t t = pass->nextDue();
        if (t < next)
            next = t;
    }
    *due = next;
    if (next == UINT64_MAX)
        return -1;
    if (next <= now)
        return 0;
    uint64_t d = next - now;
    return d > 0x7FFFFFFF ? 0x7FFFFFFF : int(d);
}

// Calls of the waits that hand control to the player or the clock.
static unsigned input_mWaits = 0;

unsigned input_Waits() { return input_mWaits; }

int CheckInput()
{
    ++input_mWaits;
    bool first = true;
    int idleSpins = 0;
    for (;;) {
        int r = evt_HandleOne(3);
        if (r)
            return r;
        uint64_t now = clock_Millis();  // a due game-time tick runs here
        if (input_mTick && input_mTick())
            return INPUT_TICK;
        // A screen's deadline: hand control back so it can look.
        if (!first && input_DeadlineCame(now))
            return 0;

        first = false;
        input_IdlePass(now);

        uint64_t due;
        int timeout = input_Timeout(clock_Millis(), &due);
        if (timeout == 0) {
            // Due now: go round once to run it; a deadline that stays in the
            // past must not turn the wait into a spin.
            if (++idleSpins < 3)
                continue;
            timeout = 1;
        }
        idleSpins = 0;
        r = evt_WaitOne(3, timeout);
        if (r)
            return r;
    }
}

// Waits for the next event, or until the next game-time tick falls due so
// that game time keeps counting while a button is held.
static void input_WaitEvent(int mask)
{
    ++input_mWaits;
    if (evt_HandleOne(mask))
        return;
    uint64_t now = clock_Millis();
    uint64_t next = OS_NextTick();
    int timeout = next == UINT64_MAX ? -1 : next <= now ? 0 : int(next - now > 0x7FFFFFFF ? 0x7FFFFFFF : next - now);
    if (timeout != 0)
        evt_WaitOne(mask, timeout);
}

int WaitForButton(int mask)
{
    while (!(mouse_GetB() & mask))
        input_WaitEvent(3);
    return mouse_GetB();
}

int WaitForRelease(int mask)
{
    while (mouse_GetB() & mask)
        input_WaitEvent(3);
    return mouse_GetB();
}
