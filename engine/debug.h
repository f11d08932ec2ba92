// What an author's tools ask of the running game, shared by the command
// line, the console and replays: the switches of the hot-spot overlay, a
// change of place asked for from outside the place loop, a nudge that ends
// the input wait so that the place looks again, and the reading of variable
// numbers, values and place paths.
#pragma once

#include <string>

#include "gui/gfx.h"

// --debug: F12 toggles the overlay and standard input is the console.
extern int debug_mEnabled;
// The overlay is shown on screen.
extern int debug_mOverlay;
// A replay asked for the overlay ("overlay on"): its shots show it too.
extern int debug_mShotOverlay;
// Draws the overlay over a copy of the visible page (nothing while a cover is
// held); null until the overlay module starts. The replay's shots use it.
extern void (*debug_mDrawOverlay)(GfxPage* page);
// The page the overlay shows in place of gfx_mVPage; blits of it show the
// place (the replay's blit takes it for gfx_mVPage).
extern GfxPage* debug_mOverlayPage;

// A change of place for the place loop to carry out at its next look:
// "goto" as switch_place does it (the current place becomes the previous
// one), "reload" the current place read again (scripts and pictures).
// A later request replaces an earlier one.
void debug_RequestPlace(const char* path);
void debug_RequestReload();
// Nonzero while a request waits; screens that wait for the player (the
// dialogue's menu) give way to it.
int debug_PlacePending();
// The place loop: carries out a waiting request on CurrentPlace and
// PreviousPlace; 1 when there was one.
int debug_TakePlace();

// Ends the input wait the game is in at its next idle pass (after a
// variable was set from outside, so that the place looks at it at once).
void debug_Poke();
// Forgets a waiting change of place and nudge (tests).
void debug_Reset();

// A flow variable's number: 0..65535, decimal or 0x-hex. 1, or 0 with err.
int debug_ParseVar(const char* text, int* out, std::string* err);
// A value a flow variable holds: decimal, -32768..32767. 1, or 0 with err.
int debug_ParseValue(const char* text, int* out, std::string* err);
// A place path inside the game directory: relative, no "..", no control
// characters, shorter than a place path; "." components and repeated "/"
// are dropped. 1 with the path in out, or 0 with err.
int debug_PlacePath(const char* text, std::string* out, std::string* err);
// The same, and the script must be in the game (a plain file or a package
// entry) and be no dialogue. Run in the game directory.
int debug_GamePlace(const char* text, std::string* out, std::string* err);
