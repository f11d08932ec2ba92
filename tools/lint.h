// tarvelkit lint: checks a game directory the way the engine reads it and
// reports each problem as "FILE:LINE: error: ..." or "FILE:LINE: warning: ...".
#pragma once

#include <cstdio>

// Checks the game in dir, writing one line per finding to out. Returns the
// number of errors; *warnings (when given) receives the number of warnings.
// Changes the working directory to dir while it runs and back afterwards.
int lint_Game(const char* dir, FILE* out, int* warnings);
