// Dialogues: scripts of DialogueEntry records, the choice menu, spoken lines.
#pragma once

#include "engine/script.h"

// Choices a list can hold: its 1023 characters give at most 512 pieces
// ("=" and "|" each), so only the screen limits a menu.
constexpr int CHOOSE_MAX = 512;
constexpr int DIALOGUE_MAX_DEPTH = 16;  // dialogues started inside one another
// Passes in a row that change variables but never wait (a counter that runs
// for ever) before a dialogue is ended; above any count a variable can reach.
constexpr int DIALOGUE_MAX_BUSY = 100000;

extern DialogueEntry dEntry[SCRIPT_MAX_RECORDS];

struct Choice {
    char text[255];
    char reply[257];
    int x1, y1, x2, y2;
};

// 0 when the dialogue ended normally, -1 when an action inside it failed.
int Dialogue(const char* path);
// Nonzero after a choice was made and its reply shown; 0 when the list is
// malformed or the reply could not be shown.
int Choose(const char* choiceList, int variable);
// 0 when the lines were shown, -1 when DisplayText failed.
int Say(const char* text);

// Splits a choice list into choices (no drawing). Returns the number of
// choices (at most CHOOSE_MAX), 0 when the list is malformed (empty, or a
// piece without "=").
int ChooseParse(const char* choiceList, Choice* choices);
// Lays the menu out: line height h, screen height, the scroll offsets.
void ChooseLayout(Choice* choices, int n, int h, int screenH, int offsetX, int offsetY);
// Splits buf in place at "|" the way both lists are split: the character
// right after a "|" is never itself a separator, so a piece may start with
// one. Stores at most max piece starts. Returns the number of pieces.
int SplitBar(char* buf, char** pieces, int max);
