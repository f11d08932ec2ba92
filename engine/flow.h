// Flow variables and game time.
#pragma once

#include <cstdint>

#include "engine/script.h"

constexpr uint16_t FLOW_ZERO = 0;
constexpr uint16_t FLOW_GAMETIME = 0xfff0;
constexpr uint16_t FLOW_PLACETIME = 0xfff1;
constexpr uint16_t FLOW_PDA = 0xfffa;
constexpr uint16_t FLOW_SCROLLSET = 0xfffb;
constexpr uint16_t FLOW_LASTKEY = 0xfffe;

extern int16_t FlowData[65536];
extern uint16_t GameTimeEvent;

int CheckVars(const VarList vars, const ValueList values);
void SetVars(const VarList vars, const ValueList values);
int InitGameTime(uint16_t slotA, uint16_t slotB);
void Proc(int);
int CheckGameTimeEvent();
