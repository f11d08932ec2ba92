// What fired, for the author: the trace (one line per firing of a place or
// dialogue record and per place entered, to the log and to standard error)
// and the coverage (how often each record of every script loaded fired,
// written at the clean shutdown).
#pragma once

#include "engine/script.h"

// --trace, and the console's "trace on|off".
extern int trace_mOn;

// Counts the records' firings from now on and names the file the clean
// shutdown writes them to (an absolute path: the author's choice, anywhere).
void trace_SetCoverage(const char* path);
// Whether a coverage file was asked for.
int trace_Covering();

// A script was read: its records start on the file lines lines[0..n-1]
// (each counts from 0 in the coverage). dialogue: a dialogue script.
void trace_Loaded(const char* script, const int* lines, int n, int dialogue);
// A place is entered (its script parsed), coming from previous.
void trace_Enter(const char* place, const char* previous, int records);

// A record of script at line fires: counted, and its trace line is
// written when trace_End reports how it ended (the firings of a dialogue
// it starts come first). sound: the record's sound, or empty.
void trace_Begin(const char* script, int line, const char* action, const char* argument, const char* sound);
// The firing begun last ends with the action's result (0 stay, 1 leave,
// -1 error); assignments: the record's, applied when the result was 0 (null
// for none). note: more to say (a choice made), or null.
void trace_End(int result, const uint16_t* setVar, const int32_t* setValue, const char* note);

// Firings under way: nonzero while an action runs (a spoken line, a text
// screen, a dialogue), which a change of place asked for from outside waits for.
int trace_Firing();

// The clean shutdown: firings still under way are written as cut short,
// and the coverage file is written (through a temporary file, never
// through a link). 0 after a message when it could not be written, else 1.
int trace_Finish();
// Forgets the coverage counts and what is under way (tests).
void trace_Reset();
