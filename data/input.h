// Key map, pointer pictures and the one wait for input.
#pragma once

#include <cstdint>

struct KeyString {
    char name[20];
    int32_t code;
};
extern const KeyString KeyStrings[];

constexpr int INPUT_MOUSE = 1;
constexpr int INPUT_KEY = 2;
constexpr int INPUT_TICK = 4;

int ReadKeyMap();
int InitInput();
int CloseInput();
int CheckInput();
int WaitForButton(int mask);
int WaitForRelease(int mask);

// Parses one key map line (line numbers count from 1, for the log). Returns
// 1 and fills key and the three mapping fields when the line maps a key; 0
// for comments, blank lines and lines that are ignored (logged).
int input_ParseKeyMapLine(const char* line, int lineNo, int* key, int fields[3]);
// Code of a KeyStrings name (case-sensitive), or -1.
int input_KeyStringCode(const char* name);
// The screen changed outside the input wait (a label removed, a page drawn
// back); the next idle pass of CheckInput presents it.
void input_Invalidate();
// Counts the calls of CheckInput and of the button waits' sleeps: a loop that
// sees it unchanged has not waited for the player or the clock.
unsigned input_Waits();
