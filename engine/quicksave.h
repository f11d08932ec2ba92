// Quick save and load: F5 saves the running game as "quick.sav", F9 loads
// it, both from the place loop, through the saved games' journalled files.
#pragma once

#include "engine/script.h"

constexpr const char* QUICK_SAVE_FILE = "quick.sav";
constexpr int QUICK_KEY_SAVE = 19;  // the character the key map gives F5
constexpr int QUICK_KEY_LOAD = 23;  // F9

// Results of quick_Key.
constexpr int QUICK_NONE = 0;    // not a quick key here: the game's own
constexpr int QUICK_TAKEN = 1;   // handled; the game goes on in the place
constexpr int QUICK_LOADED = 2;  // a game was loaded: parse CurrentPlace

// The place loop's look at the key of the last poll, with the current
// place's descriptors and whether a game runs (not on the title screen).
// Left to the game when quicksave is off or when a descriptor of the place
// tests the last-key slot for it (the game has a use of its own for it).
// F5 saves while a game runs, with a one-line confirmation; F9 loads, after
// the message window's question when the game has changed since the save.
// A hover label must be off the screen before (the line saves the page).
int quick_Key(int key, const Descriptor* entries, int count, int running);
// 1 for the keys quick_Key may take.
inline int quick_IsKey(int key) { return key == QUICK_KEY_SAVE || key == QUICK_KEY_LOAD; }
// 1 when the running game differs from the saved game at path: its flow
// variables (but for the clock, the last key and the other slots the engine
// sets on its own), the place, the notebook or the mail. Also 1 when path
// cannot be read.
int quick_Changed(const char* path);
