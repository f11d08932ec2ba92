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
