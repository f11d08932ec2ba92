// The notebook: notes kept in "notebook.tmp" in the game directory, added
// by scripts ("note_file") and by the player, and kept with every saved
// game. The notebook screens read and edit them.
#pragma once

#include "base/textfile.h"

constexpr const char* NOTEBOOK_FILE = "notebook.tmp";
constexpr const char* NOTEBOOK_TEMP = "nbtemp.tmp";
constexpr const char* NOTEBOOK_HEADER = "[NBENTRY]";
constexpr const char* NOTEBOOK_NEWTITLE = "Current Data";
constexpr int NOTEBOOK_TITLE = 32;      // title buffers: at most 31 characters
constexpr int NOTEBOOK_MAX_LINES = 255;

// Number of notes; 0 when the file is missing.
int NoteBook_GetNum();
// Note n: its lines (line ends removed) and count, and its title (cut to
// fit NOTEBOOK_TITLE bytes); null after a log line when there is none.
TextFile NoteBook_GetEntry(int n, char* title, int* lines);
// n = -1 adds a new note at the end; otherwise replaces the text of note n
// (refused, 0, when there is no such note). Trailing empty lines are not
// stored. The file is rewritten through "nbtemp.tmp", flushed to disk and
// renamed over the old one. 1 when saved.
int NoteBook_SaveEntry(int n, TextFile lines);
