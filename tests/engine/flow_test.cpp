/*
 * Checks the condition and assignment lists that scripts run on the FlowData variables, and the
 * game clock that counts in two of those slots. Each list test fills FlowData, builds a list with
 * Lists, then calls CheckVars for a verdict or SetVars for stored results. The clock tests start
 * InitGameTime on a virtual clock and move time by hand or through the input wait. FlowData and
 * the timers are global, so tests set the slots they read and remove the timers around their runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "base/clock.h"
#include "data/input.h"
#include "engine/flow.h"
#include "gui/gui_fixture.h"
#include "gui/timer.h"
#include "support/core_support.h"
#include "support/scripted_source.h"

namespace {

// The operator sits above the low 16 bits and the operand below: 3 | PLUS is 0x00010003, 3 | MINUS
// is 0xFFFF0003.
constexpr int32_t PLUS = 0x00010000;
constexpr int32_t MINUS = int32_t(0xFFFF0000u);

struct Lists {
    // Element 255 of both arrays holds the entry count, which leaves 0 to 254 for entries. An
    // empty list therefore has count 0.
    VarList vars{};
    ValueList values{};
    Lists(std::initializer_list<std::pair<uint16_t, int32_t>> entries)
    {
        int i = 0;
        for (auto [var, value] : entries) {
            vars[i] = var;
            values[i] = value;
            ++i;
        }
        vars[255] = uint16_t(i);
        values[255] = i;
    }
};

struct CheckCase {
    const char* what;
    int16_t v7;
    int32_t value;
    int expected;
};

TEST(CheckVars, SingleEntryComparisons)
{
    // Without an operator only the value is cut to its low byte: 259 becomes 3 and matches 3,
    // while a variable holding 259 does not. With one, the comparison is unsigned, so -1 counts as
    // 65535 and exceeds 3.
    const CheckCase cases[] = {
        {"equal holds", 3, 3, 1},
        {"259 is not 3", 259, 3, 0},
        {"-253 is not 3", -253, 3, 0},
        {"value taken modulo 256", 3, 259, 1},
        {"plus: 4 > 3", 4, 3 | PLUS, 1},
        {"plus: 3 not > 3", 3, 3 | PLUS, 0},
        {"plus: negative passes as unsigned", -1, 3 | PLUS, 1},
        {"minus also means greater", 4, 3 | MINUS, 1},
        {"minus: 2 not > 3", 2, 3 | MINUS, 0},
        {"unsigned 65535 is a wildcard", 12, 65535, 1},
        {"plus 65535 means > 255", 255, 65535 | PLUS, 0},
        {"plus 65535: 256 passes", 256, 65535 | PLUS, 1},
        {"variable outside 0..255 never equals", 256, 0, 0},
    };
    for (const CheckCase& c : cases) {
        std::memset(FlowData, 0, sizeof FlowData);
        FlowData[7] = c.v7;
        Lists l{{7, c.value}};
        EXPECT_EQ(CheckVars(l.vars, l.values), c.expected) << c.what;
    }
}

TEST(CheckVars, CountZeroHoldsIgnoredVariableAndNoEarlyExit)
{
    std::memset(FlowData, 0, sizeof FlowData);
    Lists empty{};
    // Were entry 0 read despite the zero count, 99 against 0 would fail.
    FlowData[0] = 99;
    EXPECT_EQ(CheckVars(empty.vars, empty.values), 1);
    FlowData[0] = 0;

    FlowData[0xFFFF] = 5;
    Lists ignored{{0xFFFF, 1}};
    EXPECT_EQ(CheckVars(ignored.vars, ignored.values), 1);

    FlowData[1] = 1;
    FlowData[2] = 2;
    // The first entry fails and the last one holds, so a result taken from the last entry alone
    // would be wrong here.
    Lists failThenHold{{1, 9}, {2, 2}};
    EXPECT_EQ(CheckVars(failThenHold.vars, failThenHold.values), 0);
    Lists both{{1, 1}, {2, 2}};
    EXPECT_EQ(CheckVars(both.vars, both.values), 1);
}

TEST(CheckVars, CountAboveListSizeIsBounded)
{
    std::memset(FlowData, 0, sizeof FlowData);
    VarList vars{};
    ValueList values{};
    vars[255] = 0xFFFF;  // corrupted count: only 255 entries exist
    // Every entry compares variable 0 with 0, so the list holds as long as the loop stays within
    // the entries.
    EXPECT_EQ(CheckVars(vars, values), 1);
    SetVars(vars, values);
}

TEST(SetVars, AssignmentsAndAdditions)
{
    // Only the low byte of the value is used: 300 - 256 stores 44, and 257 adds 1. Both operators
    // add.
    struct Case {
        const char* what;
        int16_t before;
        int32_t value;
        int16_t after;
    } cases[] = {
        {"set", 9, 4, 4},
        {"300 stores 44", 0, 300, 44},
        {"minus adds", 5, 2 | MINUS, 7},
        {"plus adds", 5, 2 | PLUS, 7},
        {"addition wraps at 16 bits", int16_t(-1), 1 | PLUS, 0},
        {"addition of low 8 bits only", 1, 257 | PLUS, 2},
    };
    for (const Case& c : cases) {
        FlowData[7] = c.before;
        Lists l{{7, c.value}};
        SetVars(l.vars, l.values);
        EXPECT_EQ(FlowData[7], c.after) << c.what;
    }
}

TEST(SetVars, LaterEntriesSeeEarlierOnesAndFFFFIsOrdinary)
{
    FlowData[7] = 0;
    FlowData[0xFFFF] = 0;
    Lists l{{7, 1}, {7, 2 | PLUS}, {0xFFFF, 3}};
    SetVars(l.vars, l.values);
    EXPECT_EQ(FlowData[7], 3);
    EXPECT_EQ(FlowData[0xFFFF], 3);
}

TEST(GameTime, TicksAdvanceBothSlotsAndPendingMergesInOnePoll)
{
    if (!clock_IsVirtual())
        clock_UseVirtual(0);
    OS_TimerRemoveAll();
    FlowData[FLOW_GAMETIME] = int16_t(0xFFFF);  // wraps to 0
    FlowData[FLOW_PLACETIME] = 10;
    int slot = InitGameTime(FLOW_GAMETIME, FLOW_PLACETIME);
    EXPECT_GE(slot, 0);
    // Clears any tick left pending, so that the polls below report only this test's ticks.
    CheckGameTimeEvent();
    const uint64_t next = OS_NextTick();
    clock_AdvanceTo(next - 1);
    EXPECT_EQ(CheckGameTimeEvent(), 0);
    clock_AdvanceTo(next);
    EXPECT_EQ(FlowData[FLOW_GAMETIME], 0);
    EXPECT_EQ(FlowData[FLOW_PLACETIME], 11);
    clock_AdvanceTo(next + 1000);  // two more ticks before the next poll
    EXPECT_EQ(FlowData[FLOW_GAMETIME], 2);
    // One tick at next plus two more before any poll; the following poll reports them as one
    // event.
    EXPECT_EQ(GameTimeEvent, 3);
    EXPECT_EQ(CheckGameTimeEvent(), 1);
    EXPECT_EQ(CheckGameTimeEvent(), 0);
    OS_TimerRemoveAll();
}

// Game time ends the input wait at each tick, so that the place scans again
// while the player is idle.
class GameTimeWait : public gui_test::Headless {
protected:
    core_test::ScriptedSource source;
    void SetUp() override
    {
        gui_test::Headless::SetUp();
        source.Install();
        OS_TimerRemoveAll();
        ASSERT_GE(InitGameTime(FLOW_GAMETIME, FLOW_PLACETIME), 0);
        CheckGameTimeEvent();
    }
    void TearDown() override
    {
        OS_TimerRemoveAll();
        source.Uninstall();
        gui_test::Headless::TearDown();
    }
};

TEST_F(GameTimeWait, IdleWaitKeepsGameTimeCounting)
{
    int16_t before = FlowData[FLOW_GAMETIME];
    // No event for a while: the wait wakes at each tick, game time counts.
    for (int i = 0; i < 3; ++i) {
        source.waits.clear();
        EXPECT_EQ(CheckInput(), INPUT_TICK);
    }
    // The cast keeps the difference right if the slot wraps: from 32766 to -32767 is still 3.
    EXPECT_EQ(int16_t(FlowData[FLOW_GAMETIME] - before), 3);
}

}  // namespace
