// Input events between a source (the SDL back end, or the replay driver)
// and the mouse and keyboard state. Applying an event is plain code, so
// tests and the replay driver run without a window.
#pragma once

#include <csignal>

enum InputEventType {
    EVT_NONE = 0,
    EVT_KEYDOWN,      // code: engine key code (0..127)
    EVT_KEYUP,
    EVT_MOTION_ABS,   // x, y: screen position in the 640 x 480 window
    EVT_MOTION_REL,   // x, y: relative motion (full screen)
    EVT_BUTTONDOWN,   // button: 4 left, 2 middle, 1 right
    EVT_BUTTONUP,
    EVT_QUIT,         // window close button, SIGINT, SIGTERM
    EVT_OTHER,        // consumed and ignored (expose, focus, ...)
};

struct InputEvent {
    int type;
    int code;
    int x, y;
    int button;
};

struct EventSource {
    // Takes one pending event; 0 when none is waiting.
    int (*poll)(InputEvent* ev);
    // Sleeps until an event arrives or timeout_ms pass (-1: no timeout);
    // returns 1 with the event, 0 on timeout. Never busy-waits. May return
    // 0 before the timeout (the SDL source wakes every 250 ms so that a
    // signal's quit request is seen): callers wait again.
    int (*wait)(InputEvent* ev, int timeout_ms);
};

// The active source; the SDL back end installs itself at start-up, the
// replay driver replaces it.
extern EventSource* evt_mSource;

// The one way to quit: every request (the window's close button, SIGINT,
// SIGTERM, the end of a replay) only sets gui_mQuitRequested, and the main
// thread runs gui_mQuitHandler, the engine's clean shutdown, at its next
// poll (evt_HandleOne, evt_WaitOne and the waits built on them).
extern volatile sig_atomic_t gui_mQuitRequested;
// Null by default. Without a handler a quit event is dropped and the game
// goes on; a pending request stays pending until one is installed.
extern void (*gui_mQuitHandler)();
// Asked on the main thread when the window's close button is pressed, and
// only then (SIGINT, SIGTERM and the end of a replay never ask): nonzero
// quits, 0 keeps the game going. Null: the close button quits at once.
extern int (*gui_mCloseAsk)();
// Leaves a quit request; async-signal-safe.
void gui_RequestQuit();
// Runs the handler for a pending request (main thread only).
void gui_CheckQuit();
// Nonzero while the display is full screen: the pointer then moves by
// relative motion. Set by the back end.
extern int gui_mFullscreen;

// Applies one event to the mouse and keyboard state; returns mask & 1 for a
// mouse event, mask & 2 for a key event, else 0.
int evt_Apply(const InputEvent& ev, int mask);
// Takes and applies at most one event from the active source.
int evt_HandleOne(int mask);
// Sleeps until an event is pending or timeout_ms pass; then takes and
// applies it like evt_HandleOne. Returns its result (0 on timeout).
int evt_WaitOne(int mask, int timeout_ms);
