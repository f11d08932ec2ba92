#include <gtest/gtest.h>

#include <cstring>
#include <optional>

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

} // namespace
