// The key map file: which character each key produces alone, with Shift
// and with the third modifier combination, handed to the keyboard layer.
#pragma once

#include <cstdint>

struct KeyString {
    char name[20];
    int32_t code;
};
extern const KeyString KeyStrings[];

// Reads the configured key map file, or "keymap.default"; 0 after a log
// line when it cannot be opened.
int ReadKeyMap();
// Parses one key map line (line numbers count from 1, for the log). Returns
// 1 and fills key and the three mapping fields when the line maps a key; 0
// for comments, blank lines and lines that are ignored (logged).
int input_ParseKeyMapLine(const char* line, int lineNo, int* key, int fields[3]);
// Code of a KeyStrings name (case-sensitive), or -1.
int input_KeyStringCode(const char* name);
