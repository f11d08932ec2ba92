// Flow variables and game time.
#pragma once

#include <cstdint>

#include "base/flowdata.h"
#include "engine/script.h"

extern uint16_t GameTimeEvent;

int CheckVars(const VarList vars, const ValueList values);
void SetVars(const VarList vars, const ValueList values);
// Both slots are FlowData indices; returns 0, with nothing bound, when the timer cannot be
// initialised.
int InitGameTime(uint16_t slotA, uint16_t slotB);
void Proc(int);
int CheckGameTimeEvent();
