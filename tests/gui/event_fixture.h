// A scripted event source for the event tests: poll and wait hand out
// queued events, and the waits' timeouts are kept.
#pragma once

#include <deque>
#include <vector>

#include "gui/event.h"
#include "gui/gui_fixture.h"

namespace event_test {

// A scripted event source: poll and wait hand out queued events.
inline std::deque<InputEvent> queue;
inline std::vector<int> waitTimeouts;
inline int polls = 0;

inline int FakePoll(InputEvent* ev)
{
    ++polls;
    if (queue.empty())
        return 0;
    *ev = queue.front();
    queue.pop_front();
    return 1;
}

inline int FakeWait(InputEvent* ev, int timeout_ms)
{
    waitTimeouts.push_back(timeout_ms);
    if (queue.empty())
        return 0;
    *ev = queue.front();
    queue.pop_front();
    return 1;
}

inline EventSource fake = {FakePoll, FakeWait};
inline int quits = 0;
inline void CountQuit() { ++quits; }

inline InputEvent Ev(int type, int code = 0, int x = 0, int y = 0, int button = 0) { return InputEvent{type, code, x, y, button}; }

class Events : public gui_test::Headless {
protected:
    EventSource* savedSource = nullptr;
    void SetUp() override
    {
        gui_test::Headless::SetUp();
        savedSource = evt_mSource;
        evt_mSource = &fake;
        queue.clear();
        waitTimeouts.clear();
        polls = 0;
        quits = 0;
        gui_mQuitHandler = nullptr;
        gui_mCloseAsk = nullptr;
        gui_mQuitRequested = 0;
    }
    void TearDown() override
    {
        evt_mSource = savedSource;
        gui_mQuitHandler = nullptr;
        gui_mCloseAsk = nullptr;
        gui_mQuitRequested = 0;
        gui_test::Headless::TearDown();
    }
};

} // namespace event_test
