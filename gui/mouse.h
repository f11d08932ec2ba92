// Mouse and keyboard state between polls, and the game's own pointer.
#pragma once

#include <cstdint>

#include "gui/gfx.h"

struct MouseInfo {
    int32_t x, y;
    int32_t buttons;
    int32_t minX, minY;
    int32_t maxX, maxY;
    int32_t scroll;
    void (*update)();
    void (*waitForUpdate)();
    void (*exit)();
};

struct KeyboardInfo {
    void (*update)();
    void (*exit)();
};

struct KeymapEntry {
    int32_t plain, shift, ctrlAlt;
};

// The back end's operations, copied from its records by GUI_Init.
extern void (*mouse_Update)();
extern void (*mouse_WaitForUpdate)();
extern void (*keyboard_Update)();

extern MouseInfo* mouse_mInfo;
extern KeyboardInfo* keyboard_mInfo;
extern GfxImg* mouse_mPointer[9];
extern int mouse_mShape;
extern volatile int mouse_mScrollTick;
extern int32_t keyboard_mBuffer[128];
extern KeymapEntry keyboard_mKeymap[128];

int mouse_GetX();
int mouse_GetY();
int mouse_GetB();
int mouse_SetB(int state);
void mouse_SetPos(int sx, int sy);
void mouse_AddPos(int dx, int dy);
int mouse_SetScroll(int enabled);
void mouse_SetPointer(int slot, GfxImg* image);
void mouse_ManageScroll();
void mouse_UpdatePointer();
void mouse_timer_proc(int);
void keyboard_SetKey(int code, int state);
int keyboard_GetState(int code);
int keyboard_GetAscii();
int keyboard_GetKey();
// Takes an unread press of a key whose key map entry gives ch alone (27:
// the Escape key of most key maps): 1 when there was one, which then reads
// as reported; 0 otherwise, nothing changed.
int keyboard_TakeChar(int ch);
void keyboard_SetKeymapEntry(int code, int plain, int shift, int ctrlAlt);
void keyboard_ClearKeymapK(KeymapEntry* keymap);
int keyboard_ClearBuffer();

// Fills a mouse record: centre of the limits, no button, edge scrolling on,
// no operations. The back end and headless tests use it.
void mouse_InitInfo(MouseInfo* info, int minX, int minY, int maxX, int maxY);
