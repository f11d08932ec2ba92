// The load and save screen.
#pragma once

#include "base/textfile.h"

constexpr int GAMEIO_MAX_NAMES = 50;

// save = 0: the load screen; nonzero: the save screen. -1 after "OK", 0
// after "Cancel" or when the directory cannot be read.
int Screen_GameIO(int save);
// qsort order of the names list (arguments point to line pointers).
int alphacmp(const void* a, const void* b);
// Fills names and descs (GAMEIO_MAX_NAMES lines each) with the saved games
// of the current directory, sorted, invalid files dropped. The count, or -1
// after a log line when the directory cannot be read.
int gameio_Collect(TextFile names, TextFile descs);
