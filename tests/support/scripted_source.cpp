/*
 * Feeds queued events to the code under test and turns its waits into jumps of the virtual clock.
 * Install puts the two callbacks into evt_mSource and keeps the source it replaces for Uninstall.
 * The callbacks find the queue through one global pointer, so only one ScriptedSource can be in
 * use at a time.
 */
#include "support/scripted_source.h"

#include <cstdio>
#include <cstdlib>

#include "base/clock.h"

namespace core_test {

static ScriptedSource* g_source = nullptr;

static int SrcPoll(InputEvent* ev)
{
    if (!g_source || g_source->events.empty())
        return 0;
    *ev = g_source->events.front();
    g_source->events.pop_front();
    return 1;
}

static int SrcWait(InputEvent* ev, int timeout)
{
    if (SrcPoll(ev))
        return 1;
    g_source->waits.push_back(timeout);
    if (int(g_source->waits.size()) > g_source->maxWaits) {
        std::fprintf(stderr, "ScriptedSource: too many waits; the code under test hangs\n");
        std::abort();
    }
    if (g_source->onWait)
        g_source->onWait();
    // A wait without limit moves the clock by 1000, so that time still passes; a timeout of 0
    // leaves it alone.
    if (timeout > 0)
        clock_Advance(uint64_t(timeout));
    else if (timeout < 0)
        clock_Advance(1000);
    // Polled again because onWait may have queued an event.
    return SrcPoll(ev);
}

static EventSource g_eventSource = {SrcPoll, SrcWait};
static EventSource* g_previous = nullptr;

void ScriptedSource::Install()
{
    // A clock that is already virtual keeps its time.
    clock_UseVirtual(clock_IsVirtual() ? clock_Millis() : 0);
    g_source = this;
    g_previous = evt_mSource;
    evt_mSource = &g_eventSource;
}

void ScriptedSource::Uninstall()
{
    evt_mSource = g_previous;
    g_source = nullptr;
}

void ScriptedSource::Push(int type, int x, int y, int button, int code)
{
    InputEvent ev{};
    ev.type = type;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    ev.code = code;
    events.push_back(ev);
}

void ScriptedSource::Click(int x, int y, int button)
{
    Push(EVT_MOTION_ABS, x, y);
    Push(EVT_BUTTONDOWN, 0, 0, button);
    Push(EVT_BUTTONUP, 0, 0, button);
}

} // namespace core_test
