#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "data/input.h"
#include "gui/gui_fixture.h"
#include "gui/mouse.h"
#include "gui/timer.h"
#include "support/core_support.h"
#include "support/scripted_source.h"
#include "support/test_ticks.h"

using namespace core_test;

namespace {

// The wait: it sleeps until the next deadline instead of spinning, and a
// tick ends it.
class InputWait : public gui_test::Headless {
protected:
    ScriptedSource source;
    std::optional<TestTicks> ticks;
    void SetUp() override
    {
        gui_test::Headless::SetUp();
        source.Install();
        ticks.emplace();
        ASSERT_GE(ticks->slot, 0);
    }
    void TearDown() override
    {
        ticks.reset();
        source.Uninstall();
        gui_test::Headless::TearDown();
    }
};

TEST_F(InputWait, TickEndsTheWaitAfterOneSleep)
{
    uint64_t start = clock_Millis();
    uint64_t tick = OS_NextTick();
    ASSERT_GT(tick, start);
    EXPECT_EQ(CheckInput(), INPUT_TICK);
    ASSERT_EQ(source.waits.size(), 1u);
    EXPECT_EQ(uint64_t(source.waits[0]), tick - start);
    EXPECT_GE(clock_Millis(), tick);
}

TEST_F(InputWait, EventsComeFirstOneAtATime)
{
    source.Push(EVT_MOTION_ABS, 100, 50);
    source.Push(EVT_KEYDOWN, 0, 0, 0, 30);
    EXPECT_EQ(CheckInput(), INPUT_MOUSE);
    EXPECT_EQ(mouse_GetX(), 100);
    EXPECT_EQ(mouse_GetY(), 50);
    EXPECT_EQ(CheckInput(), INPUT_KEY);
    EXPECT_TRUE(source.waits.empty());
}

TEST_F(InputWait, IdlePassPresentsOnlyWhatChanged)
{
    CheckInput();  // whatever was shown before, the screen is now current
    gui_test::Blits() = 0;
    // A tick with nothing changed: nothing is shown again.
    EXPECT_EQ(CheckInput(), INPUT_TICK);
    EXPECT_EQ(gui_test::Blits(), 0);
    // The pointer moved: shown at the next idle pass.
    source.Push(EVT_MOTION_ABS, 200, 100);
    EXPECT_EQ(CheckInput(), INPUT_MOUSE);
    EXPECT_EQ(gui_test::Blits(), 0);
    CheckInput();
    EXPECT_EQ(gui_test::Blits(), 1);
    // The page changed behind the wait's back.
    Set(300, 300, 0xF800);
    CheckInput();
    EXPECT_EQ(gui_test::Blits(), 2);
    EXPECT_EQ(gui_test::Shown()[300 * GFX_PAGE_W + 300], 0xF800);
    // Something asked for the page to be shown again (another page was on screen).
    input_Invalidate();
    CheckInput();
    EXPECT_EQ(gui_test::Blits(), 3);
    CheckInput();
    EXPECT_EQ(gui_test::Blits(), 3);
}

TEST_F(InputWait, WaitForReleaseSleepsUntilTheRelease)
{
    mouse_SetB(4);
    source.Push(EVT_MOTION_ABS, 10, 10);
    source.Push(EVT_BUTTONUP, 0, 0, 4);
    EXPECT_EQ(WaitForRelease(4), 0);
    mouse_SetB(0);
    source.Push(EVT_BUTTONDOWN, 0, 0, 1);
    EXPECT_EQ(WaitForButton(4 | 2 | 1), 1);
    mouse_SetB(0);
}

// Idle work registered with the wait, in the manner of the timer table.
namespace idle {
std::vector<int> gRan;
uint64_t gDueA = UINT64_MAX, gDueB = UINT64_MAX;
int gChanged = 0;
// A: every 30 ms; B: a deadline that ends the wait.
int RunA(uint64_t now)
{
    gRan.push_back(1);
    if (now >= gDueA)
        gDueA = now + 30;
    return gChanged;
}
int RunB(uint64_t)
{
    gRan.push_back(2);
    return 0;
}
uint64_t DueA() { return gDueA; }
uint64_t DueB() { return gDueB; }
const InputIdle kA = {RunA, DueA, 0};
const InputIdle kB = {RunB, DueB, 1};
} // namespace idle

TEST_F(InputWait, IdlePassesRunInSlotOrderAndTheirDeadlinesBoundTheSleep)
{
    using namespace idle;
    gRan.clear();
    gChanged = 0;
    const uint64_t start = clock_Millis();
    gDueA = start + 30;
    gDueB = UINT64_MAX;
    const int a = input_AddIdle(&kA);
    const int b = input_AddIdle(&kB);
    ASSERT_GE(a, 0);
    ASSERT_GT(b, a);
    const uint64_t tick = OS_NextTick();
    ASSERT_GT(tick, start);
    EXPECT_EQ(CheckInput(), INPUT_TICK);  // the tick still ends the wait
    ASSERT_FALSE(source.waits.empty());
    EXPECT_EQ(uint64_t(source.waits[0]), std::min<uint64_t>(30, tick - start));
    for (int w : source.waits)
        EXPECT_LE(w, 30) << "a sleep past the pass's deadline";
    ASSERT_GE(gRan.size(), 2u);
    for (size_t i = 0; i + 1 < gRan.size(); i += 2) {
        EXPECT_EQ(gRan[i], 1);
        EXPECT_EQ(gRan[i + 1], 2);
    }

    // B's deadline hands the wait back (0) after one idle pass.
    gDueA = UINT64_MAX;
    gDueB = clock_Millis() + 20;
    gRan.clear();
    source.waits.clear();
    EXPECT_EQ(CheckInput(), 0);
    ASSERT_EQ(source.waits.size(), 1u);
    EXPECT_EQ(source.waits[0], 20);
    EXPECT_EQ(gRan, (std::vector<int>{1, 2}));  // one idle pass, the sleep, then back

    // A pass that changed the page has it shown again, though nothing else did.
    gDueB = UINT64_MAX;
    CheckInput();
    gui_test::Blits() = 0;
    gChanged = INPUT_IDLE_CHANGED;
    EXPECT_EQ(CheckInput(), INPUT_TICK);
    EXPECT_GE(gui_test::Blits(), 1);

    // Removed, they run no more; the table has its fixed number of slots.
    input_RemoveIdle(a);
    input_RemoveIdle(b);
    gRan.clear();
    EXPECT_EQ(CheckInput(), INPUT_TICK);
    EXPECT_TRUE(gRan.empty());
    std::vector<int> slots;
    for (int i = 0; i <= INPUT_IDLE_SLOTS; ++i)
        slots.push_back(input_AddIdle(&kA));
    EXPECT_EQ(slots.back(), -1);
    for (int s : slots)
        input_RemoveIdle(s);
}

TEST(InputCover, CoversNest)
{
    EXPECT_EQ(input_Covered(), 0);
    {
        InputCover outer;
        EXPECT_EQ(input_Covered(), 1);
        {
            InputCover inner;
            EXPECT_EQ(input_Covered(), 1);
        }
        EXPECT_EQ(input_Covered(), 1);
    }
    EXPECT_EQ(input_Covered(), 0);
}

} // namespace
