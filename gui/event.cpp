#include "gui/event.h"

#include "gui/mouse.h"

EventSource* evt_mSource = nullptr;
volatile sig_atomic_t gui_mQuitRequested = 0;
void (*gui_mQuitHandler)() = nullptr;
int (*gui_mCloseAsk)() = nullptr;
int gui_mFullscreen = 0;

int evt_Apply(const InputEvent& ev, int mask)
{
    switch (ev.type) {
    case EVT_KEYDOWN:
    case EVT_KEYUP:
        // Codes outside the key table have no state: the event is dropped.
        if (ev.code < 0 || ev.code >= 128)
            return 0;
        keyboard_SetKey(ev.code, ev.type == EVT_KEYDOWN ? 1 : 0);
        return mask & 2;
    case EVT_MOTION_ABS:
        mouse_SetPos(ev.x, ev.y);
        return mask & 1;
    case EVT_MOTION_REL:
        mouse_AddPos(ev.x, ev.y);
        return mask & 1;
    case EVT_BUTTONDOWN:
        // A press replaces the state; other buttons are consumed unchanged.
        if (ev.button == 4 || ev.button == 2 || ev.button == 1)
            mouse_SetB(ev.button);
        return mask & 1;
    case EVT_BUTTONUP:
        mouse_SetB(0);
        return mask & 1;
    default:
        return 0;
    }
}

void gui_RequestQuit() { gui_mQuitRequested = 1; }

// A pending quit runs the engine's handler here, on the main thread; with
// no handler the request is left pending.
void gui_CheckQuit()
{
    if (gui_mQuitRequested && gui_mQuitHandler) {
        gui_mQuitRequested = 0;
        gui_mQuitHandler();
    }
}

static int evt_Dispatch(const InputEvent& ev, int mask)
{
    if (ev.type == EVT_QUIT) {
        if (gui_mQuitHandler && (!gui_mCloseAsk || gui_mCloseAsk())) {
            gui_RequestQuit();
            gui_CheckQuit();
        }
        return 0;
    }
    return evt_Apply(ev, mask);
}

int evt_HandleOne(int mask)
{
    gui_CheckQuit();
    InputEvent ev{};
    if (!evt_mSource || !evt_mSource->poll || !evt_mSource->poll(&ev))
        return 0;
    return evt_Dispatch(ev, mask);
}

int evt_WaitOne(int mask, int timeout_ms)
{
    gui_CheckQuit();
    InputEvent ev{};
    if (!evt_mSource || !evt_mSource->wait || !evt_mSource->wait(&ev, timeout_ms)) {
        gui_CheckQuit();
        return 0;
    }
    return evt_Dispatch(ev, mask);
}
