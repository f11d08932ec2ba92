// Start-up, shutdown and the place loop.
#pragma once

#include <csignal>

#include "base/place.h"
#include "engine/script.h"
#include "gui/gfx.h"

// Firings of descriptors without a poll in between before the place loop
// stops a runaway script and polls again.
constexpr int PLACE_MAX_FIRINGS = 1000;

extern Descriptor sEntry[SCRIPT_MAX_RECORDS];
extern int sEntries;
// The file line each descriptor of the current place starts on.
extern int sLine[SCRIPT_MAX_RECORDS];
extern int xpos, ypos;
extern int AllDesc;
extern Descriptor* PoppedEntry;
extern const char VersionString[];
// Set when UpdateDescriptor drew or removed a label; the place's idle pass
// clears it and has the input wait present the page.
extern int game_mLabelsChanged;

int InitGame();
int PlayGame();
void ExitGame();
void CleanUp(int signal);
void UpdateDescriptor(int redraw);
// Registers the place's idle pass with the input wait (once): animation
// steps, items drawn over a new frame, hover labels.
void game_RegisterIdle();
// Start-up's free functions of the pictures, background animations and item
// lists in the resource registry (the sound's is set when sound starts).
void game_RegisterFreeFunctions();
void KillDescriptor();
// Start-up, in the game directory: completes the writes (saves, loads) a
// crash interrupted and removes the temporary files crashed writes left.
// The numbers of each go to the pointers (either may be null).
void game_RecoverFiles(int* completed, int* removed);

// One visit of the current place after its script was parsed: scans and
// polls until an action reports a change. lastButton carries over between
// places. Returns 1 (parse CurrentPlace again) or -1 (error, end the game).
int PlaceRun(int* lastButton);
// One hit scan. Returns -2 when no descriptor fired, else the result of the
// fired descriptor's action (0 stay, 1 place changed, -1 error).
int PlaceScan(int* lastButton);
// The clean shutdown, one for every way out of the game: ExitGame, then the
// program's exit status (the replay's when one ran) logged and returned.
// The place "exit" (where the PDA's Exit leads) ends the place loop into it.
int game_Shutdown(int status);
// The quit handler (gui_mQuitHandler) that a quit request runs on the main
// thread (window close, SIGINT, SIGTERM, the end of a replay): the clean
// shutdown from wherever the game waits, then exit.
[[noreturn]] void GameQuit();
