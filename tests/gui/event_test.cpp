/*
 * Feeds made-up input events through the event layer and checks the keyboard, mouse and quit state
 * they leave behind. The first tests apply events directly; the later ones put them in the
 * fixture's queue, from which evt_HandleOne polls and evt_WaitOne waits. The mask decides which
 * kinds of event are reported in the result: 1 for the mouse, 2 for keys. Quit events and quit
 * requests go to the quit handler instead and are not reported.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "event_fixture.h"
#include "gui/event.h"

using gui_test::Headless;
using namespace event_test;

namespace {

struct ApplyCase {
    const char* name;
    InputEvent ev;
    int mask;
    int want;
};

TEST_F(Events, ApplyResultByKindAndMask)
{
    const ApplyCase cases[] = {
        {"key down, mask 3", Ev(EVT_KEYDOWN, 30), 3, 2},
        {"key down, mask 1: applied, not reported", Ev(EVT_KEYDOWN, 30), 1, 0},
        {"key up, mask 2", Ev(EVT_KEYUP, 30), 2, 2},
        {"key code 128 is dropped", Ev(EVT_KEYDOWN, 128), 3, 0},
        {"negative key code is dropped", Ev(EVT_KEYDOWN, -3), 3, 0},
        {"absolute motion, mask 3", Ev(EVT_MOTION_ABS, 0, 10, 10), 3, 1},
        {"absolute motion, mask 2", Ev(EVT_MOTION_ABS, 0, 10, 10), 2, 0},
        {"relative motion, mask 1", Ev(EVT_MOTION_REL, 0, 1, 1), 1, 1},
        {"button down", Ev(EVT_BUTTONDOWN, 0, 0, 0, 4), 3, 1},
        {"other button down", Ev(EVT_BUTTONDOWN, 0, 0, 0, 0), 3, 1},
        {"button up", Ev(EVT_BUTTONUP), 1, 1},
        {"quit is not applied", Ev(EVT_QUIT), 3, 0},
        {"other", Ev(EVT_OTHER), 3, 0},
        {"none", Ev(EVT_NONE), 3, 0},
    };
    // The case name is printed on a mismatch, since all cases share this one line.
    for (const ApplyCase& c : cases)
        EXPECT_EQ(evt_Apply(c.ev, c.mask), c.want) << c.name;
}

TEST_F(Events, KeysSetAndClearTheKeyState)
{
    evt_Apply(Ev(EVT_KEYDOWN, 57), 2);
    EXPECT_EQ(keyboard_GetState(57), 1);
    evt_Apply(Ev(EVT_KEYDOWN, 57), 1);  // the other mask still applies it
    EXPECT_EQ(keyboard_GetState(57), 1);
    evt_Apply(Ev(EVT_KEYUP, 57), 1);
    EXPECT_EQ(keyboard_GetState(57), 0);
}

TEST_F(Events, MotionIsAbsoluteOrRelative)
{
    info.scrollXSize = 1024;
    info.virtualX = 100;
    // Absolute positions are screen positions, so the scroll offset is added: 300 + 100 = 400. The
    // relative move below starts from that page position and adds no offset: 400 - 15 = 385.
    evt_Apply(Ev(EVT_MOTION_ABS, 0, 300, 200), 1);
    EXPECT_EQ(mouse_GetX(), 400);
    EXPECT_EQ(mouse_GetY(), 200);
    evt_Apply(Ev(EVT_MOTION_REL, 0, -15, 7), 1);
    EXPECT_EQ(mouse_GetX(), 385);
    EXPECT_EQ(mouse_GetY(), 207);
}

TEST_F(Events, ButtonPressReplacesAndAnyReleaseClears)
{
    evt_Apply(Ev(EVT_BUTTONDOWN, 0, 0, 0, 1), 1);
    EXPECT_EQ(mouse_GetB(), 1);
    evt_Apply(Ev(EVT_BUTTONDOWN, 0, 0, 0, 4), 1);
    EXPECT_EQ(mouse_GetB(), 4);
    // Button 0 is reported as a mouse event but must leave the held button as it was.
    evt_Apply(Ev(EVT_BUTTONDOWN, 0, 0, 0, 0), 1);  // a wheel or side button
    EXPECT_EQ(mouse_GetB(), 4);
    evt_Apply(Ev(EVT_BUTTONDOWN, 0, 0, 0, 2), 1);
    EXPECT_EQ(mouse_GetB(), 2);
    // The release names no button, yet it clears button 2: only one button state is kept.
    evt_Apply(Ev(EVT_BUTTONUP), 1);
    EXPECT_EQ(mouse_GetB(), 0);
}

TEST_F(Events, HandleOneTakesAtMostOneEvent)
{
    queue = {Ev(EVT_KEYDOWN, 30), Ev(EVT_BUTTONDOWN, 0, 0, 0, 4)};
    EXPECT_EQ(evt_HandleOne(1), 0);  // key applied, not a mouse event
    EXPECT_EQ(keyboard_GetState(30), 1);
    EXPECT_EQ(mouse_GetB(), 0);
    EXPECT_EQ(evt_HandleOne(1), 1);
    EXPECT_EQ(mouse_GetB(), 4);
    EXPECT_EQ(evt_HandleOne(3), 0);  // nothing pending
    // evt_HandleOne must only poll; a wait here would stall its caller.
    EXPECT_TRUE(waitTimeouts.empty());

    // With no source set, both calls return 0 instead of calling through the null pointer.
    evt_mSource = nullptr;
    EXPECT_EQ(evt_HandleOne(3), 0);
    EXPECT_EQ(evt_WaitOne(3, 10), 0);
}

TEST_F(Events, WaitOnePassesTheTimeout)
{
    queue = {Ev(EVT_KEYDOWN, 30)};
    // The first wait takes the queued key and the second finds the queue empty, but both must hand
    // their timeout on unchanged.
    EXPECT_EQ(evt_WaitOne(3, 40), 2);
    EXPECT_EQ(evt_WaitOne(3, 40), 0);
    ASSERT_EQ(waitTimeouts.size(), 2u);
    EXPECT_EQ(waitTimeouts[0], 40);
    EXPECT_EQ(polls, 0);
}

TEST_F(Events, QuitRunsTheHandlerOrIsDropped)
{
    // The first quit is used up while no handler is set and leaves no request behind, so only the
    // second one can reach CountQuit.
    queue = {Ev(EVT_QUIT), Ev(EVT_QUIT)};
    EXPECT_EQ(evt_HandleOne(3), 0);  // no handler: dropped, the game goes on
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(gui_mQuitRequested, 0);
    gui_mQuitHandler = CountQuit;
    EXPECT_EQ(evt_WaitOne(3, 5), 0);
    EXPECT_EQ(quits, 1);
}

// The close button asks first when a question is set; a request left by a
// signal (or the end of a replay) never asks.
int g_closeAnswer = 0, g_closeAsked = 0;
// Stands in for the question box: it counts how often it is asked and gives the answer the test
// has chosen, 0 to stay and 1 to quit.
int CloseAnswer()
{
    ++g_closeAsked;
    return g_closeAnswer;
}

TEST_F(Events, CloseButtonAsksAndSignalsDoNot)
{
    gui_mQuitHandler = CountQuit;
    gui_mCloseAsk = CloseAnswer;
    g_closeAsked = 0;
    g_closeAnswer = 0;
    queue = {Ev(EVT_QUIT)};
    EXPECT_EQ(evt_HandleOne(3), 0);
    EXPECT_EQ(g_closeAsked, 1);
    EXPECT_EQ(quits, 0);  // "No": the game goes on
    EXPECT_EQ(gui_mQuitRequested, 0);
    g_closeAnswer = 1;
    queue = {Ev(EVT_QUIT)};
    EXPECT_EQ(evt_WaitOne(3, 5), 0);
    EXPECT_EQ(g_closeAsked, 2);
    EXPECT_EQ(quits, 1);
    // The queue is empty by now, so the second quit can only come from this request. It runs the
    // handler though g_closeAsked stays at 2.
    gui_RequestQuit();  // SIGTERM
    evt_HandleOne(3);
    EXPECT_EQ(g_closeAsked, 2);
    EXPECT_EQ(quits, 2);
    gui_mCloseAsk = nullptr;
}

TEST_F(Events, SignalRequestIsServedAtTheNextPoll)
{
    gui_mQuitRequested = 1;
    // Unlike a quit event, a request made before the handler is set must not be lost.
    evt_HandleOne(3);  // no handler yet: left pending
    EXPECT_EQ(gui_mQuitRequested, 1);
    gui_mQuitHandler = CountQuit;
    evt_HandleOne(3);
    EXPECT_EQ(quits, 1);
    // Serving the request clears it; otherwise each later poll would run the handler again.
    EXPECT_EQ(gui_mQuitRequested, 0);
    gui_mQuitRequested = 1;
    evt_WaitOne(3, 5);
    EXPECT_EQ(quits, 2);
}

}  // namespace
