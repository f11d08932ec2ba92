// The SDL back end's mouse and keyboard records over the event layer.
#include <gtest/gtest.h>

#include "../event_fixture.h"
#include "gui/mouse.h"
#include "gui/sdl/sdl_backend.h"

using namespace event_test;

namespace {

TEST_F(Events, WaitForUpdateSleepsUntilAMouseEvent)
{
    queue = {Ev(EVT_KEYDOWN, 30), Ev(EVT_OTHER), Ev(EVT_MOTION_ABS, 0, 50, 60), Ev(EVT_KEYDOWN, 31)};
    mouse_waitforupdate_sdl();
    EXPECT_EQ(mouse_GetX(), 50);
    EXPECT_EQ(queue.size(), 1u);  // stopped right after the mouse event
    EXPECT_EQ(polls, 0);
    ASSERT_EQ(waitTimeouts.size(), 3u);
    for (int t : waitTimeouts) {
        EXPECT_GE(t, 0);
        EXPECT_LE(t, 250);  // finite, so a pending quit is seen soon
    }
}

TEST_F(Events, UpdateHandlesOnePendingEvent)
{
    queue = {Ev(EVT_BUTTONDOWN, 0, 0, 0, 1), Ev(EVT_KEYDOWN, 30)};
    mouse_update_sdl();
    EXPECT_EQ(mouse_GetB(), 1);
    keyboard_update_sdl();
    EXPECT_EQ(keyboard_GetState(30), 1);
    EXPECT_EQ(PollEvent_sdl(3), 0);
}

}  // namespace
