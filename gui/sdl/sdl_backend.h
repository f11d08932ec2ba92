// The SDL2 back end behind the graphics, mouse and keyboard pointers.
// This header does not include SDL, so plain code may call the entry points.
#pragma once

#include <cstdint>

// Window flags of the last gfx_Init_sdl (0, or desktop full screen).
extern uint32_t sdl_flags;

#include "gui/display.h"

// The SDL back end as the program offers it, under the name "sdl".
extern const GuiBackend sdl_mGuiBackend;

// scale: the window scale wanted (0 automatic, 1 to 4; see sdl_ChooseScale).
int GUI_Init_sdl(const char* argument, int scale);
int gfx_Init_sdl(const char* argument, int scale);
void gfx_Exit_sdl();
void gfx_Blit_sdl(uint16_t* page);
int PollEvent_sdl(int mask);
int HandleEvent_sdl(int mask);

int mouse_Init_sdl(int minX, int minY, int maxX, int maxY);
void mouse_Exit_sdl();
void mouse_update_sdl();
void mouse_waitforupdate_sdl();
int keyboard_Init_sdl();
void keyboard_Exit_sdl();
void keyboard_update_sdl();

// Window scale for a desktop of the given size: the configured one (1 to 4)
// or, for 0 (or anything out of range), the largest of 1 to 3 that fits.
int sdl_ChooseScale(int configured, int desktopW, int desktopH);
// The largest scale up to scale (at least 1) whose window, with a frame of
// frameW x frameH pixels around it, fits the usable area.
int sdl_FitScale(int scale, int usableW, int usableH, int frameW, int frameH);
// The window's scale as the player has it now: from its size (resizing
// changes it), and in full screen the window's it returns to.
int sdl_WindowScale();
// Switches between a window and desktop full screen (Alt+Enter).
void sdl_ToggleFullscreen();
// Writes the screen to the first free "tarvelNNNN.bmp" in the current
// directory (Print Screen). 1 on success.
int sdl_SaveScreenshot();
// Scale the window was opened with (0 when no window is open).
int sdl_CurrentScale();
