// Bringing the display up and down: GUI_Init starts the back end that the
// settings name and copies its operations into the graphics, mouse and
// keyboard pointers; GUI_Exit takes it down again.
#pragma once

#include "gui/gfx.h"

// A display back end: the name the setting "display" gives it, and its
// start, which fills gfx_mInfo, mouse_mInfo and keyboard_mInfo; argument is
// the setting "displayarg", scale the window scale (0 automatic, 1 to 4).
struct GuiBackend {
    const char* name;
    int (*init)(const char* argument, int scale);
};
// The back ends the program offers, ended by a null pointer; none until the
// program sets them (the SDL back end, gui/sdl, is the one there is).
extern const GuiBackend* const* gui_mBackends;

// Starts the back end named display (compared exactly): 0 after a log line
// when there is none of that name or it fails.
int GUI_Init(const char* display, const char* argument, int scale);
// The window's whole-number scale as the player has it now (the back end
// sets it while its window is open; null otherwise). Full screen is
// gui_mFullscreen (gui/event.h).
extern int (*gui_mWindowScale)();
void GUI_Exit();
