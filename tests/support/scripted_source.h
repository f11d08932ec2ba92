// The input of a test: an event source on the virtual clock.
#pragma once

#include <deque>
#include <vector>

#include "gui/event.h"

namespace core_test {

// An event source that hands out queued events and, when asked to wait,
// moves the virtual clock on by the timeout (recording every wait).
struct ScriptedSource {
    std::deque<InputEvent> events;
    std::vector<int> waits;   // timeouts the engine asked for
    int maxWaits = 100000;    // safety net for a test that would hang
    void (*onWait)() = nullptr;
    void Install();
    void Uninstall();
    void Push(int type, int x = 0, int y = 0, int button = 0, int code = 0);
    void Click(int x, int y, int button);
};

} // namespace core_test
