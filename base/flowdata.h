// The flow variables: the whole game state that scripts see, and the slots
// of fixed meaning the engine keeps in them.
#pragma once

#include <cstdint>

constexpr uint16_t FLOW_ZERO = 0;
constexpr uint16_t FLOW_GAMETIME = 0xfff0;
constexpr uint16_t FLOW_PLACETIME = 0xfff1;
constexpr uint16_t FLOW_PDA = 0xfffa;
constexpr uint16_t FLOW_SCROLLSET = 0xfffb;
constexpr uint16_t FLOW_LASTKEY = 0xfffe;

extern int16_t FlowData[65536];
