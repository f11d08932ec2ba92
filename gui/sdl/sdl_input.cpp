// SDL input: events become InputEvents, which evt_Apply turns into mouse
// and keyboard state.
#include <cstdlib>

#include "base/clock.h"
#include "base/log.h"
#include "gui/mouse.h"
#include "gui/sdl/sdl_backend.h"
#include "gui/sdl/sdl_events.h"
#include "gui/timer.h"

// Longest sleep of a wait, so that a quit request from a signal handler is
// seen soon even when no event arrives.
constexpr int SDL_WAIT_SLICE_MS = 250;

static int sdl_Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

SdlAction sdl_TranslateEvent(const SDL_Event& e, InputEvent* out)
{
    *out = InputEvent{};
    out->type = EVT_OTHER;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Scancode sc = e.key.keysym.scancode;
        const bool down = e.type == SDL_KEYDOWN;
        if (sc == SDL_SCANCODE_PRINTSCREEN)
            return down && !e.key.repeat ? SDL_ACT_SCREENSHOT : SDL_ACT_NONE;
        if (down && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))
            return e.key.repeat ? SDL_ACT_NONE : SDL_ACT_TOGGLE_FULLSCREEN;
        // A held key is one press: auto-repeat never reaches the game.
        if (down && e.key.repeat)
            return SDL_ACT_NONE;
        const int code = sdl_KeyCode(int(sc));
        if (code == 0)
            return SDL_ACT_NONE;
        out->type = down ? EVT_KEYDOWN : EVT_KEYUP;
        out->code = code;
        return SDL_ACT_NONE;
    }
    case SDL_MOUSEMOTION:
        if (gui_mFullscreen) {
            out->type = EVT_MOTION_REL;
            out->x = e.motion.xrel;
            out->y = e.motion.yrel;
        } else {
            // The renderer reports logical coordinates; the letterbox margins
            // lie outside the 640 x 480 screen.
            out->type = EVT_MOTION_ABS;
            out->x = sdl_Clamp(e.motion.x, 0, GFX_SCREEN_W - 1);
            out->y = sdl_Clamp(e.motion.y, 0, GFX_SCREEN_H - 1);
        }
        return SDL_ACT_NONE;
    case SDL_MOUSEBUTTONDOWN:
        out->type = EVT_BUTTONDOWN;
        out->button = e.button.button == SDL_BUTTON_LEFT     ? 4
                      : e.button.button == SDL_BUTTON_MIDDLE ? 2
                      : e.button.button == SDL_BUTTON_RIGHT  ? 1
                                                             : 0;
        return SDL_ACT_NONE;
    case SDL_MOUSEBUTTONUP:
        out->type = EVT_BUTTONUP;
        out->button = e.button.button == SDL_BUTTON_LEFT     ? 4
                      : e.button.button == SDL_BUTTON_MIDDLE ? 2
                      : e.button.button == SDL_BUTTON_RIGHT  ? 1
                                                             : 0;
        return SDL_ACT_NONE;
    case SDL_QUIT:
        out->type = EVT_QUIT;
        return SDL_ACT_NONE;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            return SDL_ACT_REPRESENT;
        return SDL_ACT_NONE;
    default:
        return SDL_ACT_NONE;
    }
}

static void sdl_RunAction(SdlAction a)
{
    switch (a) {
    case SDL_ACT_TOGGLE_FULLSCREEN:
        sdl_ToggleFullscreen();
        break;
    case SDL_ACT_SCREENSHOT:
        sdl_SaveScreenshot();
        break;
    case SDL_ACT_REPRESENT:
        sdl_Present();
        break;
    default:
        break;
    }
}

static int sdl_Poll(InputEvent* ev)
{
    SDL_Event e;
    if (!SDL_PollEvent(&e))
        return 0;
    sdl_RunAction(sdl_TranslateEvent(e, ev));
    return 1;
}

// Sleeps at most one slice, whatever the timeout: a quit request that a
// signal left is then seen by the caller's loop (every caller waits again
// after a timeout).
static int sdl_Wait(InputEvent* ev, int timeout_ms)
{
    SDL_Event e;
    int slice = timeout_ms < 0 || timeout_ms > SDL_WAIT_SLICE_MS ? SDL_WAIT_SLICE_MS : timeout_ms;
#ifdef __EMSCRIPTEN__
    // SDL's own wait would poll every millisecond; in the page events come
    // in only while the engine sleeps, and an input event ends the sleep.
    int got = SDL_PollEvent(&e);
    if (!got) {
        clock_SleepForInput(uint32_t(slice));
        got = SDL_PollEvent(&e);
    }
#else
    int got = SDL_WaitEventTimeout(&e, slice);
#endif
    if (!got)
        return 0;
    sdl_RunAction(sdl_TranslateEvent(e, ev));
    return 1;
}

EventSource sdl_mEventSource = {sdl_Poll, sdl_Wait};

int HandleEvent_sdl(int mask) { return evt_HandleOne(mask); }
int PollEvent_sdl(int mask) { return HandleEvent_sdl(mask); }

// ---------------------------------------------------------------------------
// Mouse and keyboard records

int mouse_Init_sdl(int minX, int minY, int maxX, int maxY)
{
    auto* m = static_cast<MouseInfo*>(std::calloc(1, sizeof(MouseInfo)));
    if (!m) {
        GLogging(LOG_MSG, "GUI! SDL(MOUSE): Error allocating info struct.\n");
        return 0;
    }
    mouse_InitInfo(m, minX, minY, maxX, maxY);
    m->update = mouse_update_sdl;
    m->waitForUpdate = mouse_waitforupdate_sdl;
    m->exit = mouse_Exit_sdl;
    mouse_mInfo = m;
    return 1;
}

void mouse_Exit_sdl()
{
    std::free(mouse_mInfo);
    mouse_mInfo = nullptr;
}

void mouse_update_sdl() { HandleEvent_sdl(1); }

// Sleeps in the event queue until a mouse event has been handled; each wake
// reads the clock, which runs the timer ticks that fell due meanwhile.
void mouse_waitforupdate_sdl()
{
    for (;;) {
        const uint64_t now = clock_Millis();
        const uint64_t next = OS_NextTick();
        int timeout = SDL_WAIT_SLICE_MS;
        if (next != UINT64_MAX)
            timeout = next <= now ? 0 : int(next - now < uint64_t(timeout) ? next - now : uint64_t(timeout));
        if (evt_WaitOne(1, timeout) & 1)
            return;
    }
}

int keyboard_Init_sdl()
{
    keyboard_ClearBuffer();
    auto* k = static_cast<KeyboardInfo*>(std::calloc(1, sizeof(KeyboardInfo)));
    if (!k) {
        GLogging(LOG_MSG, "GUI! SDL(KEYB): Error allocating info struct.\n");
        return 0;
    }
    k->update = keyboard_update_sdl;
    k->exit = keyboard_Exit_sdl;
    keyboard_mInfo = k;
    return 1;
}

void keyboard_Exit_sdl()
{
    std::free(keyboard_mInfo);
    keyboard_mInfo = nullptr;
}

void keyboard_update_sdl() { HandleEvent_sdl(2); }
