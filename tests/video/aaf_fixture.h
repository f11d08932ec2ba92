// Helpers of the video tests: AAF files built in memory, a headless display
// whose blits are recorded with their clock time, and an event source that
// delivers events at given times on the virtual clock.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/endian.h"
#include "base/log.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/nulldisplay.h"
#include "support/core_support.h"
#include "video/aaf.h"
#include "video/aafwrite.h"

namespace aaf_test {

using Bytes = std::vector<uint8_t>;

// Little-endian 16-bit words.
inline Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes b;
    for (uint32_t w : words)
        le_Append16(b, w);
    return b;
}
inline Bytes Words(const std::vector<uint16_t>& words) { return aaf_Words(words); }

// Payload of a sound frame: slot, 6 bytes not examined (not zero here), the name.
inline Bytes SoundPayload(int slot, const std::string& name) { return aaf_SoundPayload(slot, name, 0xEE); }

// A raw frame of one colour.
inline Bytes SolidRaw(int w, int h, uint16_t colour)
{
    return Words(std::vector<uint16_t>(size_t(w) * size_t(h), colour));
}

// A file whose bytes that no reader examines are not zero, so that a reader
// that looked at them would be seen to.
struct Aaf : AafWriter {
    Aaf() : AafWriter({1, 2, 3, 4}) {}
    // length < 0: the payload's own size.
    Aaf& Frame(int id, const Bytes& payload = {}, long length = -1)
    {
        AafWriter::Frame(id, payload, length, 0xBEEF);
        return *this;
    }
    Aaf& Header(int w, int h, int x, int y, int fps) { return Frame(AAF_ID_HEADER_ZAAF, aaf_HeaderPayload(w, h, x, y, fps)); }
    Aaf& Data() { return Frame(AAF_ID_HEADER_DATA); }
    Aaf& End() { return Frame(AAF_ID_END); }
    void Write(const std::string& path) const;
};

inline void WriteBytes(const std::string& path, const Bytes& b)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!b.empty())
        std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}
inline void WriteText(const std::string& path, const std::string& s) { WriteBytes(path, Bytes(s.begin(), s.end())); }

inline void Aaf::Write(const std::string& path) const { WriteBytes(path, bytes); }

// One blit: when it happened and what the page held.
struct Blit {
    uint64_t at;
    std::vector<B16> page;
};
inline std::vector<Blit>& Blits()
{
    static std::vector<Blit> v;
    return v;
}
inline void RecordBlit(GfxPage* page)
{
    Blits().push_back({clock_Millis(), std::vector<B16>(page, page + GFX_PAGE_W * GFX_PAGE_H)});
}

// Input events that arrive at given virtual times. Waiting moves the clock
// to the next event or by the timeout, never further.
struct TimedSource {
    struct Timed {
        uint64_t at;
        InputEvent ev;
    };
    std::vector<Timed> events;  // in time order
    size_t next = 0;
    int waits = 0;

    void Press(uint64_t at, int button = 4) { events.push_back({at, InputEvent{EVT_BUTTONDOWN, 0, 0, 0, button}}); }
    void Release(uint64_t at) { events.push_back({at, InputEvent{EVT_BUTTONUP, 0, 0, 0, 0}}); }
    void Motion(uint64_t at, int x, int y) { events.push_back({at, InputEvent{EVT_MOTION_ABS, 0, x, y, 0}}); }
    void Key(uint64_t at, int code, bool down) { events.push_back({at, InputEvent{down ? EVT_KEYDOWN : EVT_KEYUP, code, 0, 0, 0}}); }

    static TimedSource*& Current()
    {
        static TimedSource* s = nullptr;
        return s;
    }
    static int Poll(InputEvent* ev)
    {
        TimedSource* s = Current();
        if (!s || s->next >= s->events.size() || s->events[s->next].at > clock_Millis())
            return 0;
        *ev = s->events[s->next++].ev;
        return 1;
    }
    static int Wait(InputEvent* ev, int timeout)
    {
        TimedSource* s = Current();
        if (++s->waits > 1000000) {
            ADD_FAILURE() << "the code under test waits forever";
            std::abort();
        }
        if (Poll(ev))
            return 1;
        const uint64_t now = clock_Millis();
        const uint64_t limit = timeout < 0 ? UINT64_MAX : now + uint64_t(timeout);
        if (s->next < s->events.size() && s->events[s->next].at <= limit) {
            clock_AdvanceTo(s->events[s->next].at);
            return Poll(ev);
        }
        if (timeout < 0) {
            ADD_FAILURE() << "endless wait with no event to come";
            std::abort();
        }
        clock_AdvanceTo(limit);
        return 0;
    }
};

// The null display with recorded blits, the log and the virtual clock; the
// working directory is a scratch directory.
class VideoTest : public ::testing::Test, public NullDisplay {
protected:
    core_test::LogCapture log;
    EventSource source{TimedSource::Poll, TimedSource::Wait};
    TimedSource input;
    std::string oldDir, dir;

    void SetUp() override
    {
        clock_UseVirtual(0);
        clock_AdvanceTo(clock_Millis() + 1000);
        Open(RecordBlit);
        ASSERT_NE(page, nullptr);
        std::memset(page, 0x55, size_t(GFX_PAGE_W) * GFX_PAGE_H * 2);
        mouse_Update = nullptr;
        TimedSource::Current() = &input;
        evt_mSource = &source;
        Blits().clear();

        char buf[4096];
        oldDir = getcwd(buf, sizeof buf) ? buf : ".";
        char t[] = "/tmp/tarvel_video_XXXXXX";
        dir = mkdtemp(t);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        evt_mSource = nullptr;
        TimedSource::Current() = nullptr;
        Close();
        if (chdir(oldDir.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    B16 At(int x, int y) const { return page[size_t(y) * GFX_PAGE_W + size_t(x)]; }
};

}  // namespace aaf_test
