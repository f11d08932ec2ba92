/*
 * Script conditions are tested and their effects applied on the shared FlowData array; a value's
 * low byte is the operand and its upper 16 bits pick the operator. Proc, once InitGameTime has
 * bound its two slots and registered it, advances them and raises GameTimeEvent.
 * CheckGameTimeEvent clears that count, which is how the input wait learns of a tick.
 */
#include "engine/flow.h"

#include "data/input.h"
#include "gui/timer.h"

uint16_t GameTimeEvent = 0;

// The two slots a tick advances (game time, place time).
static int16_t* TimeCount[2] = {nullptr, nullptr};

// Entries 0..254; slot 255 holds the count, so never read past 255 entries.
static int flow_Count(const VarList vars)
{
    return vars[255] > 255 ? 255 : vars[255];
}

int CheckVars(const VarList vars, const ValueList values)
{
    int count = flow_Count(vars);
    int result = 1;
    for (int i = 0; i < count; ++i) {
        if (vars[i] == 0xFFFF)
            continue;
        uint32_t value = uint32_t(values[i]);
        if (value == 65535)
            continue;
        int32_t v = FlowData[vars[i]];
        uint32_t k = value & 0xFF;
        // The greater-than test is unsigned, so a negative variable passes it: 0x10009 holds for
        // 10 and for -1, but not for 9.
        bool holds = (value >> 16) ? uint32_t(v) > k : v == int32_t(k);
        if (!holds)
            result = 0;
    }
    return result;
}

void SetVars(const VarList vars, const ValueList values)
{
    int count = flow_Count(vars);
    for (int i = 0; i < count; ++i) {
        uint32_t value = uint32_t(values[i]);
        uint16_t k = uint16_t(value & 0xFF);
        int16_t& slot = FlowData[vars[i]];
        // Adding through uint16_t wraps: 32767 plus 1 stores -32768.
        if (value >> 16)
            slot = int16_t(uint16_t(uint16_t(slot) + k));
        else
            slot = int16_t(k);
    }
}

int InitGameTime(uint16_t slotA, uint16_t slotB)
{
    if (!OS_InitTimer())
        return 0;
    TimeCount[0] = &FlowData[slotA];
    TimeCount[1] = &FlowData[slotB];
    GameTimeEvent = 0;
    // The input wait ends at a tick, so that the place scans again.
    input_mTick = CheckGameTimeEvent;
    return OS_TimerAdd(Proc);
}

void Proc(int)
{
    for (int16_t* slot : TimeCount)
        if (slot)
            *slot = int16_t(uint16_t(uint16_t(*slot) + 1));
    GameTimeEvent = uint16_t(GameTimeEvent + 1);
}

int CheckGameTimeEvent()
{
    if (!GameTimeEvent)
        return 0;
    // Ticks gathered since the last call collapse into one report.
    GameTimeEvent = 0;
    return 1;
}
