#include "base/clock.h"

#include <cerrno>
#include <ctime>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

void (*clock_mReadHook)(uint64_t now) = nullptr;
void (*clock_mBeforeSleep)() = nullptr;

static bool clock_mVirtual = false;
static uint64_t clock_mVirtualNow = 0;
static bool clock_mInHook = false;

static uint64_t clock_RealMillis()
{
    static timespec start{};
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (start.tv_sec == 0 && start.tv_nsec == 0)
        start = ts;
    return uint64_t(ts.tv_sec - start.tv_sec) * 1000u + uint64_t((ts.tv_nsec - start.tv_nsec) / 1000000L);
}

static void clock_RunHook(uint64_t now)
{
    // A hook that reads the clock must not recurse into itself.
    if (clock_mReadHook && !clock_mInHook) {
        clock_mInHook = true;
        clock_mReadHook(now);
        clock_mInHook = false;
    }
}

uint64_t clock_Millis()
{
    uint64_t now = clock_mVirtual ? clock_mVirtualNow : clock_RealMillis();
    clock_RunHook(now);
    return now;
}

int64_t clock_WallSeconds()
{
    if (clock_mVirtual)
        return 1767225600 + int64_t(clock_mVirtualNow / 1000); // 2026-01-01 plus virtual time
    return int64_t(std::time(nullptr));
}

#ifdef __EMSCRIPTEN__
// In a web page the engine runs on the page's one thread: a sleep must hand
// it back to the browser (drawing, input, the audio callback), which
// ASYNCIFY does by unwinding the stack and resuming it from a timer.
static void clock_HandOver()
{
    if (clock_mBeforeSleep)
        clock_mBeforeSleep();
}

static void clock_RealSleep(uint32_t ms)
{
    clock_HandOver();
    emscripten_sleep(ms);
}

// As emscripten_sleep, and the page's input handlers end it early
// (Module.tarvelWake, which the page calls after each input event).
EM_ASYNC_JS(void, clock_WebWaitInput, (uint32_t ms), {
    await new Promise((resolve) => {
        const done = () => {
            clearTimeout(timer);
            if (Module.tarvelWake === done)
                Module.tarvelWake = null;
            resolve();
        };
        const timer = setTimeout(done, ms);
        Module.tarvelWake = done;
    });
});

void clock_SleepForInput(uint32_t ms)
{
    clock_HandOver();
    clock_WebWaitInput(ms);
}

// A run on the virtual clock never sleeps for real; it still gives the page
// a turn now and then (a tenth of a second of real time), so that the
// canvas shows the run and the page answers. Only when time moves, never on
// a poll that finds time standing.
static void clock_YieldNowAndThen()
{
    static uint64_t last = 0;
    const uint64_t now = uint64_t(emscripten_get_now());
    if (now - last >= 100) {
        clock_HandOver();
        emscripten_sleep(0);
        last = uint64_t(emscripten_get_now());
    }
}
#else
static void clock_RealSleep(uint32_t ms)
{
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void clock_SleepForInput(uint32_t ms) { clock_RealSleep(ms); }
static void clock_YieldNowAndThen() {}
#endif

void clock_SleepRealMs(uint32_t ms) { clock_RealSleep(ms); }

void clock_SleepMs(uint32_t ms)
{
    if (clock_mVirtual) {
        clock_Advance(ms);
        return;
    }
    clock_RealSleep(ms);
    clock_RunHook(clock_RealMillis());
}

void clock_SleepUntil(uint64_t deadline)
{
    uint64_t now = clock_Millis();
    if (deadline > now)
        clock_SleepMs(uint32_t(deadline - now > 0xFFFFFFFFu ? 0xFFFFFFFFu : deadline - now));
}

void clock_UseVirtual(uint64_t start_ms)
{
    clock_mVirtual = true;
    clock_mVirtualNow = start_ms;
}

bool clock_IsVirtual() { return clock_mVirtual; }

void clock_Advance(uint64_t ms) { clock_AdvanceTo(clock_mVirtualNow + ms); }

void clock_AdvanceTo(uint64_t when)
{
    if (!clock_mVirtual || when <= clock_mVirtualNow)
        return;
    clock_mVirtualNow = when;
    clock_YieldNowAndThen();
    clock_RunHook(clock_mVirtualNow);
}
