// The AAF serial reader and the player: frames in and out of step, the
// player's placement and timing on the virtual clock, clicks, sounds, and
// files that break the format's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "aaf_fixture.h"
#include "data/config.h"
#include "data/pack.h"
#include "gui/view.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "support/core_support.h"
#include "video/aaf.h"
#include "video/picture.h"

using namespace aaf_test;

namespace {

class Reader : public VideoTest {
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        ASSERT_EQ(VideoInit(320, 200), 1);
    }
    void TearDown() override
    {
        VideoExit();
        VideoTest::TearDown();
    }
    struct Got {
        int id;
        size_t size;
        Bytes payload;
    };
    std::vector<Got> ReadAll()
    {
        std::vector<Got> out;
        for (int guard = 0; guard < 1000; ++guard) {
            uint8_t* p = nullptr;
            const int id = ReadFrame(&p);
            const size_t n = aaf_PayloadSize();
            out.push_back({id, n, p ? Bytes(p, p + n) : Bytes{}});
            if (id == 0)
                break;
        }
        return out;
    }
};

// The one AAF writer (the kit's, the demo's and these tests'): what it
// writes is what the reader parses.
TEST(AafWriter, WritesWhatTheReaderParses)
{
    AafWriter w({9, 8, 7, 6});
    w.Frame(AAF_ID_HEADER_ZAAF, aaf_HeaderPayload(320, 200, 16, 24, 12));
    w.Frame(AAF_ID_SOUND_MIXER, aaf_SoundPayload(3, "beep.wav", 0xEE), -1, 0xBEEF);
    w.Frame(AAF_FRAME_DELTA, aaf_Words({0x8000, 0}), 99);
    const Bytes& b = w.bytes;
    ASSERT_EQ(b.size(), size_t(8 + 8 + AAF_HEADER_SIZE + 8 + AAF_SOUND_NAME_AT + 9 + 8 + 4));
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{'Z', 'A', 'A', 'F', 9, 8, 7, 6}));
    const AAFFrame f1 = aaf_ParseFrame(&b[8]);
    EXPECT_EQ(f1.id, AAF_ID_HEADER_ZAAF);
    EXPECT_EQ(f1.reserved, 0);
    EXPECT_EQ(f1.length, uint32_t(AAF_HEADER_SIZE));
    const AAFHeader h = aaf_ParseHeader(&b[16], AAF_HEADER_SIZE);
    EXPECT_EQ(h.width, 320);
    EXPECT_EQ(h.height, 200);
    EXPECT_EQ(h.x, 16);
    EXPECT_EQ(h.y, 24);
    EXPECT_EQ(h.fps, 12);
    const size_t at = 16 + AAF_HEADER_SIZE;
    const AAFFrame f2 = aaf_ParseFrame(&b[at]);
    EXPECT_EQ(f2.id, AAF_ID_SOUND_MIXER);
    EXPECT_EQ(f2.reserved, 0xBEEF);
    EXPECT_EQ(f2.length, uint32_t(AAF_SOUND_NAME_AT + 9));
    EXPECT_EQ(b[at + 8], 3);
    EXPECT_EQ(b[at + 8 + 2], 0xEE);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[at + 8 + AAF_SOUND_NAME_AT]), "beep.wav");
    const AAFFrame f3 = aaf_ParseFrame(&b[at + 8 + AAF_SOUND_NAME_AT + 9]);
    EXPECT_EQ(f3.id, AAF_FRAME_DELTA);
    EXPECT_EQ(f3.length, 99u);  // a length of the writer's choosing
}

TEST_F(Reader, BufferIsOneFourTwoZeroPicture)
{
    EXPECT_EQ(aaf_BufferSize(), 96000u);
    EXPECT_EQ(log.Count("AAF! Using serial reader ( 1 buffer of 96000 bytes ).\n"), 1);
    log.Clear();
    EXPECT_EQ(VideoInit(0, 200), 0);
    EXPECT_EQ(log.Count("AAF! Cannot allocate memory for buffer.\n"), 1);
    EXPECT_EQ(aaf_BufferSize(), 0u);
}

TEST_F(Reader, FramesComeInOrderUntilTheEnd)
{
    Aaf a;
    a.Header(2, 1, 0, 0, 12).Frame(77, {9, 9}).Data().Frame(AAF_FRAME_B16RAW, Words({1, 2})).Frame(200, {1}).End();
    a.Frame(AAF_FRAME_B16RAW, Words({3, 4}));  // behind the end frame
    a.Write("v.aaf");
    ASSERT_EQ(VideoOpen("v.aaf"), 1);
    const std::vector<Got> got = ReadAll();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].id, AAF_ID_HEADER_ZAAF);
    EXPECT_EQ(got[0].payload, aaf_HeaderPayload(2, 1, 0, 0, 12));
    EXPECT_EQ(got[1].id, 77);
    EXPECT_EQ(got[2].id, AAF_ID_HEADER_DATA);
    EXPECT_EQ(got[2].size, 0u);
    EXPECT_EQ(got[3].id, AAF_FRAME_B16RAW);
    EXPECT_EQ(got[3].payload, Words({1, 2}));
    EXPECT_EQ(got[4].id, 200);
    EXPECT_EQ(got[5].id, 0);
    // Reading on after an end frame is the caller's choice; the file end is 0.
    uint8_t* p = nullptr;
    EXPECT_EQ(ReadFrame(&p), AAF_FRAME_B16RAW);
    EXPECT_EQ(ReadFrame(&p), 0);
    EXPECT_EQ(ReadFrame(&p), 0);
    VideoClose();
    EXPECT_EQ(ReadFrame(&p), 0);
    EXPECT_EQ(p, nullptr);
}

TEST_F(Reader, TruncatedFilesEndCleanly)
{
    Aaf a;
    a.Header(4, 4, 0, 0, 10).Data().Frame(AAF_FRAME_B16RAW, Words({1, 2, 3, 4}), 32);
    a.Write("short.aaf");
    ASSERT_EQ(VideoOpen("short.aaf"), 1);
    std::vector<Got> got = ReadAll();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].id, AAF_FRAME_B16RAW);
    EXPECT_EQ(got[2].size, 8u);  // what the file held of the 32 bytes
    EXPECT_EQ(got[3].id, 0);

    // A frame header cut in the middle is the end.
    Aaf b;
    b.Data();
    b.bytes.insert(b.bytes.end(), {27, 0, 0});
    b.Write("cut.aaf");
    ASSERT_EQ(VideoOpen("cut.aaf"), 1);
    got = ReadAll();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].id, 0);
}

TEST_F(Reader, OversizedPayloadIsSkippedInStep)
{
    Aaf a;
    a.Data().Frame(AAF_FRAME_B16RAW, Bytes(96001, 7)).Frame(AAF_FRAME_DELTA, Words({5})).Frame(AAF_FRAME_B16RAW, Bytes(96000, 1));
    a.Frame(AAF_FRAME_JPEG, {}, 0x7FFFFFF0);  // claims more than the file holds
    a.Write("big.aaf");
    ASSERT_EQ(VideoOpen("big.aaf"), 1);
    const std::vector<Got> got = ReadAll();
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[1].id, AAF_FRAME_SKIPPED);
    EXPECT_EQ(got[1].size, 0u);
    EXPECT_EQ(got[2].id, AAF_FRAME_DELTA);
    EXPECT_EQ(got[2].payload, Words({5}));
    EXPECT_EQ(got[3].id, AAF_FRAME_B16RAW);  // exactly the buffer: fits
    EXPECT_EQ(got[3].size, 96000u);
    EXPECT_EQ(got[4].id, AAF_FRAME_SKIPPED);
    EXPECT_EQ(got[5].id, 0);
    EXPECT_EQ(log.Count("AAF! Frame [1b] of 96001 bytes does not fit the buffer of 96000 bytes; skipped.\n"), 1);
}

TEST_F(Reader, OpeningFailures)
{
    EXPECT_EQ(VideoOpen("missing.aaf"), 0);
    EXPECT_EQ(log.Count("AAF! Unable to open file 'missing.aaf'.\n"), 1);
    WriteText("bad.aaf", "ZAAX1234");
    EXPECT_EQ(VideoOpen("bad.aaf"), 0);
    EXPECT_EQ(log.Count("AAF! 'ZAAF' not found in ID header.\n"), 1);
    WriteText("tiny.aaf", "ZA");
    EXPECT_EQ(VideoOpen("tiny.aaf"), 0);
    EXPECT_EQ(log.Count("AAF! 'ZAAF' not found in ID header.\n"), 2);
}

// A package holding a video without an end frame, followed by another
// entry: the video ends at its own entry's end.
TEST_F(Reader, VideoInsidePackageEndsAtItsEntry)
{
    Aaf v;
    v.Header(1, 1, 0, 0, 10).Data().Frame(AAF_FRAME_B16RAW, Words({0x1234}));
    Aaf other;
    other.Frame(AAF_FRAME_B16RAW, Words({0x4321}));  // would read as a frame
    Bytes pkg = v.bytes;
    pkg.insert(pkg.end(), other.bytes.begin(), other.bytes.end());
    WriteBytes("data.pkg", pkg);

    Bytes idx = {'Z', 'P', 'K', 'G'};
    le_Append32(idx, 12);
    le_Append32(idx, 3);
    auto entry = [&](const std::string& name, int32_t off, int32_t size) {
        Bytes e(56, 0);
        std::memcpy(e.data(), name.data(), name.size());
        idx.insert(idx.end(), e.begin(), e.end());
        le_Append32(idx, uint32_t(off));
        le_Append32(idx, uint32_t(size));
    };
    entry("data.pkg", -1, -1);
    entry("video.aaf", 0, int32_t(v.bytes.size()));
    entry("other", int32_t(v.bytes.size()), int32_t(other.bytes.size()));
    WriteBytes("gamedata.idx", idx);
    PackFileFlushCache();

    ASSERT_EQ(VideoOpen("video.aaf"), 1);
    const std::vector<Got> got = ReadAll();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2].payload, Words({0x1234}));
    EXPECT_EQ(got[3].id, 0);
    VideoClose();
    PackFileFlushCache();
}

// ---------------------------------------------------------------------------
// Player

struct SoundLog {
    std::vector<std::string> calls;
    std::map<WAVFILE*, std::string> names;
    std::vector<WAVFILE*> live;
    int loaded = 0, closed = 0;
};
SoundLog* g_sound = nullptr;

std::string Name(WAVFILE* s) { return g_sound->names.count(s) ? g_sound->names[s] : "?"; }

WAVFILE* FakeLoad(const char* path)
{
    if (std::strstr(path, "missing"))
        return nullptr;
    auto* s = new WAVFILE{};
    g_sound->names[s] = path;
    g_sound->live.push_back(s);
    g_sound->loaded++;
    g_sound->calls.push_back(std::string("load ") + path);
    return s;
}
void FakeClose(WAVFILE* s)
{
    g_sound->calls.push_back("close " + Name(s));
    g_sound->closed++;
    std::erase(g_sound->live, s);
    delete s;
}
int FakeAdd(WAVFILE* s, int loop)
{
    g_sound->calls.push_back("add " + Name(s) + " " + std::to_string(loop));
    return 1;
}
int FakeQueue(WAVFILE* s, int loop)
{
    g_sound->calls.push_back("queue " + Name(s) + " " + std::to_string(loop));
    return 1;
}
int FakePlay(WAVFILE* s, int loop)
{
    g_sound->calls.push_back("play " + Name(s) + " " + std::to_string(loop));
    return 1;
}
void FakeStop(WAVFILE* s, int mode) { g_sound->calls.push_back("stop " + Name(s) + " " + std::to_string(mode)); }

class Player : public Reader {
protected:
    SoundLog sounds;
    void SetUp() override
    {
        Reader::SetUp();
        nColors = 65536;
        Videomode = 1;
        g_sound = &sounds;
        LoadWave = FakeLoad;
        CloseWave = FakeClose;
        AddSound = FakeAdd;
        QueueSound = FakeQueue;
        PlaySound = FakePlay;
        StopSound = FakeStop;
    }
    void TearDown() override
    {
        sound_ClearOps();
        g_sound = nullptr;
        Videomode = 1;
        Reader::TearDown();
    }
    // A delta frame that sets the four corner pixels of a w x h picture.
    // (A whole 320 x 200 raw frame does not fit the player's buffer.)
    static Bytes Corners(int w, int h, uint16_t colour)
    {
        std::vector<uint16_t> d;
        for (int r = 0; r < h; ++r) {
            if (r == 0 || r == h - 1)
                d.insert(d.end(), {0x0000, colour, uint16_t(w - 2), colour});
            else
                d.insert(d.end(), {0x8000, 0});
        }
        return Words(d);
    }
    // A 320 x 200 video at fps with n frames of colours 1 .. n.
    static Aaf Video(int n, int fps = 12)
    {
        Aaf a;
        a.Header(320, 200, 7, 9, fps).Data();
        for (int i = 1; i <= n; ++i)
            a.Frame(AAF_FRAME_DELTA, Corners(320, 200, uint16_t(i)));
        return a;
    }
    std::vector<uint64_t> BlitTimes() const
    {
        std::vector<uint64_t> t;
        for (const Blit& b : Blits())
            t.push_back(b.at);
        return t;
    }
    static B16 ShownAt(size_t blit, int x, int y) { return Blits()[blit].page[size_t(y) * GFX_PAGE_W + size_t(x)]; }
};

TEST_F(Player, TwelveFramesASecondTakeEightyThreeMillisecondsEach)
{
    Video(4).Write("v.aaf");
    const uint64_t start = clock_Millis();
    EXPECT_EQ(PlayAAF("v.aaf", 0), 1);
    const std::vector<uint64_t> t = BlitTimes();
    ASSERT_EQ(t.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(t[i], start + 83 * i) << i;
    EXPECT_EQ(clock_Millis(), start + 4 * 83);
    // Mode 1 centres the picture, whatever the header's own position.
    EXPECT_EQ(ShownAt(0, 160, 140), 1);
    EXPECT_EQ(ShownAt(0, 479, 339), 1);
    EXPECT_EQ(ShownAt(0, 159, 140), 0);  // the page was cleared to black
    EXPECT_EQ(ShownAt(0, 480, 339), 0);
    EXPECT_EQ(ShownAt(0, 479, 340), 0);
    EXPECT_EQ(ShownAt(3, 160, 140), 4);
    // The player sleeps: a handful of waits per frame, never a spin.
    EXPECT_LE(input.waits, 4 * 2 + 4);
}

TEST_F(Player, DoubledModesDrawRawFramesAtTheDoubledCorner)
{
    for (int mode : {2, 3, 4}) {
        Blits().clear();
        Videomode = mode;
        Video(1).Write("v.aaf");
        EXPECT_EQ(PlayAAF("v.aaf", 0), 1);
        ASSERT_EQ(Blits().size(), 1u);
        EXPECT_EQ(ShownAt(0, 0, 40), 1) << mode;
        EXPECT_EQ(ShownAt(0, 319, 239), 1) << mode;
        EXPECT_EQ(ShownAt(0, 639, 439), 0) << mode;  // undoubled
    }
}

TEST_F(Player, RawFrameFillsItsRectangle)
{
    Aaf a;
    a.Header(240, 200, 0, 0, 25).Data().Frame(AAF_FRAME_B16RAW, SolidRaw(240, 200, 0x7777));
    a.Write("raw.aaf");
    EXPECT_EQ(PlayAAF("raw.aaf", 0), 1);
    ASSERT_EQ(Blits().size(), 1u);
    long n = 0;
    for (int y = 0; y < GFX_SCREEN_H; ++y)
        for (int x = 0; x < GFX_SCREEN_W; ++x) {
            const bool inside = x >= 200 && x < 440 && y >= 140 && y < 340;
            ASSERT_EQ(ShownAt(0, x, y), inside ? 0x7777 : 0) << x << "," << y;
            n += inside;
        }
    EXPECT_EQ(n, 240L * 200);
}

TEST_F(Player, VideoModeOutsideOneToFourPlaysAsNormal)
{
    for (int mode : {0, 5, -3, 1000}) {
        Blits().clear();
        log.Clear();
        Videomode = mode;
        Video(1).Write("v.aaf");
        EXPECT_EQ(PlayAAF("v.aaf", 0), 1);
        ASSERT_EQ(Blits().size(), 1u);
        EXPECT_EQ(ShownAt(0, 160, 140), 1) << mode;
        EXPECT_EQ(ShownAt(0, 159, 139), 0) << mode;
        EXPECT_EQ(log.Count("AAF! Video mode " + std::to_string(mode) + " is not 1 to 4; playing in mode 1.\n"), 1);
    }
}

// A press while a frame waits is seen once the next frame has been read,
// drawn and shown and its sound command run: that frame stays on screen.
TEST_F(Player, ClickStopsAfterTheNextFrameAndWaitsForRelease)
{
    struct Case {
        const char* name;
        uint64_t press, release;  // after the start
        size_t blits;             // frames shown
        B16 shown;                // the picture left on screen
        bool added;               // frame 3's sound command ran
    } cases[] = {
        {"press in frame 1's wait", 40, 700, 2, 2, false},
        {"press in frame 2's wait", 100, 700, 3, 2, true},
        {"quick click in frame 2's wait", 100, 120, 3, 2, true},
        {"press in frame 3's wait", 200, 700, 4, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Blits().clear();
        sounds.calls.clear();
        input = {};
        // Frames: picture 1, picture 2, a mixer command, picture 4, 5, ...
        Aaf a;
        a.Header(320, 200, 0, 0, 12).Frame(AAF_ID_SOUND_MIXER, SoundPayload(1, "beep.wav")).Data();
        a.Frame(AAF_FRAME_DELTA, Corners(320, 200, 1)).Frame(AAF_FRAME_DELTA, Corners(320, 200, 2));
        a.Frame(AAF_SOUND_MIXER_ADD, Words({1}));
        for (int i = 4; i <= 10; ++i)
            a.Frame(AAF_FRAME_DELTA, Corners(320, 200, uint16_t(i)));
        a.Write("v.aaf");
        const uint64_t start = clock_Millis();
        input.Press(start + c.press);
        input.Release(start + c.release);
        EXPECT_EQ(PlayAAF("v.aaf", 1), 1);
        ASSERT_EQ(Blits().size(), c.blits);
        EXPECT_EQ(Blits().back().at, start + 83 * (c.blits - 1));
        EXPECT_EQ(ShownAt(c.blits - 1, 160, 140), c.shown);
        EXPECT_EQ(std::count(sounds.calls.begin(), sounds.calls.end(), "add beep.wav 0"), c.added ? 1 : 0);
        EXPECT_EQ(mouse_GetB(), 0);
        // Returned once the button was up (at once when it already was).
        EXPECT_EQ(clock_Millis(), std::max(start + c.release, Blits().back().at));
    }
}

// Escape skips a video as a click does, once the next frame is shown; the
// press is taken, so nothing after the video reads it. Other keys, and
// Escape with the setting off, let it play on.
TEST_F(Player, EscapeSkipsLikeAClick)
{
    keyboard_ClearBuffer();
    keyboard_SetKeymapEntry(1, 27, 0, 0);    // the Escape key
    keyboard_SetKeymapEntry(30, 'a', 'A', 0);
    const struct {
        const char* name;
        int key, setting;
        size_t blits;
    } cases[] = {
        {"Escape", 1, 1, 3},
        {"another key", 30, 1, 10},
        {"Escape, switched off", 1, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Blits().clear();
        input = {};
        EscapeSkip = c.setting;
        Video(10).Write("v.aaf");
        const uint64_t start = clock_Millis();
        input.Key(start + 100, c.key, true);  // in frame 2's wait
        input.Key(start + 130, c.key, false);
        EXPECT_EQ(PlayAAF("v.aaf", 0), 1);
        EXPECT_EQ(Blits().size(), c.blits);
        if (c.key == 1 && c.setting) {
            EXPECT_EQ(keyboard_GetAscii(), 0) << "the skipping press reached what comes after";
        }
        keyboard_ClearBuffer();
    }
    EscapeSkip = 1;
    keyboard_ClearKeymapK(keyboard_mKeymap);
}

// An event source whose wait returns at once, without time passing.
int NoPoll(InputEvent*) { return 0; }
int NoSleep(InputEvent*, int) { return 0; }

TEST_F(Player, AWaitThatDoesNotSleepKeepsTheTiming)
{
    EventSource eager{NoPoll, NoSleep};
    evt_mSource = &eager;
    Video(3).Write("v.aaf");
    const uint64_t start = clock_Millis();
    EXPECT_EQ(PlayAAF("v.aaf", 0), 1);
    EXPECT_EQ(BlitTimes(), (std::vector<uint64_t>{start, start + 83, start + 166}));
    EXPECT_EQ(clock_Millis(), start + 249);
}

TEST_F(Player, ButtonHeldAtTheStartDoesNotStopTheVideo)
{
    Video(3).Write("v.aaf");
    const uint64_t start = clock_Millis();
    mouse_SetB(4);  // the click that started the video
    input.Motion(start + 20, 5, 5);
    input.Release(start + 50);
    EXPECT_EQ(PlayAAF("v.aaf", 0), 1);
    const std::vector<uint64_t> t = BlitTimes();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], start + 50);  // playback starts on the release
    EXPECT_EQ(t[2], start + 50 + 2 * 83);
}

TEST_F(Player, EndFrameInTheDataPartEndsTheVideo)
{
    Aaf a = Video(2);
    a.End();
    a.Frame(AAF_FRAME_DELTA, Corners(320, 200, 9));
    a.Write("v.aaf");
    EXPECT_EQ(PlayAAF("v.aaf", 0), 1);
    EXPECT_EQ(Blits().size(), 2u);
}

TEST_F(Player, UnlistedAndSoundFramesTakeTheirIntervalToo)
{
    Aaf a = Video(1);
    a.Frame(200, {1, 2, 3}).Frame(AAF_ID_HEADER_ZAAF, aaf_HeaderPayload(1, 1, 0, 0, 1)).Frame(AAF_SOUND_MIXER_ADD, Words({3}));
    a.Frame(AAF_FRAME_DELTA, Corners(320, 200, 2));
    a.Write("v.aaf");
    const uint64_t start = clock_Millis();
    EXPECT_EQ(PlayAAF("v.aaf", 1), 1);
    ASSERT_EQ(Blits().size(), 5u);
    EXPECT_EQ(Blits()[4].at, start + 4 * 83);
    EXPECT_EQ(log.Count("AAF! Unkown frame type [c8].\n"), 1);
    EXPECT_EQ(log.Count("AAF! Unkown frame type [a].\n"), 1);  // header ids count as unlisted here
    EXPECT_EQ(ShownAt(4, 160, 140), 2);                     // the later header changed nothing
}

TEST_F(Player, FileEndingInTheHeaderPartClearsThePageAndStartsItsSound)
{
    Aaf a;
    a.Header(320, 200, 0, 0, 12).Frame(AAF_ID_SOUND_PLAY, SoundPayload(0, "open.wav"));
    a.Write("v.aaf");
    gfx_SetScrollArea(1024, 768);
    info.virtualX = 100;
    info.virtualY = 50;
    EXPECT_EQ(PlayAAF("v.aaf", 1), 1);
    EXPECT_TRUE(Blits().empty());  // no frame to show
    EXPECT_EQ(info.scrollXSize, GFX_SCREEN_W);
    EXPECT_EQ(info.scrollYSize, GFX_SCREEN_H);
    int vx = -1, vy = -1;
    gfx_GetVirtualOffset(&vx, &vy);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
    for (int y = 0; y < GFX_PAGE_H; y += 7)
        for (int x = 0; x < GFX_PAGE_W; x += 5)
            ASSERT_EQ(At(x, y), 0) << x << "," << y;
    // The opening sound started, and is released with the rest at the end.
    EXPECT_EQ(sounds.calls,
              (std::vector<std::string>{"load open.wav", "play open.wav 1", "stop open.wav 0", "close open.wav"}));
    EXPECT_TRUE(sounds.live.empty());
}

TEST_F(Player, EndFrameInTheHeaderPartStartsTheData)
{
    Aaf a;
    a.Header(320, 200, 0, 0, 12).End().Frame(AAF_FRAME_DELTA, Corners(320, 200, 3));
    a.Write("v.aaf");
    EXPECT_EQ(PlayAAF("v.aaf", 0), 1);
    ASSERT_EQ(Blits().size(), 1u);
    EXPECT_EQ(ShownAt(0, 160, 140), 3);
}

TEST_F(Player, SoundsPlayAndAreReleasedAtTheEnd)
{
    Aaf a;
    a.Header(320, 200, 0, 0, 12);
    a.Frame(AAF_ID_SOUND_PLAY, SoundPayload(0, "first.wav"));
    a.Frame(AAF_ID_SOUND_PLAY, SoundPayload(0, "open.wav"));  // replaces the first
    a.Frame(AAF_ID_SOUND_MIXER, SoundPayload(5, "five.wav"));
    a.Frame(AAF_ID_SOUND_MIXER, SoundPayload(127, "last.wav"));
    a.Frame(AAF_ID_SOUND_MIXER, SoundPayload(128, "beyond.wav"));
    a.Frame(AAF_ID_SOUND_MIXER, SoundPayload(65535, "far.wav"));
    a.Frame(AAF_ID_SOUND_MIXER, SoundPayload(6, "missing.wav"));
    a.Data();
    a.Frame(AAF_SOUND_MIXER_ADD, Words({5}));
    a.Frame(AAF_SOUND_MIXER_ADD, Words({6}));    // LoadWave gave nothing
    a.Frame(AAF_SOUND_MIXER_ADD, Words({9}));    // never loaded
    a.Frame(AAF_SOUND_MIXER_ADD, Words({128}));  // no such slot
    a.Frame(AAF_SOUND_MIXER_QUEUE, Words({127}));
    a.Frame(AAF_SOUND_MIXER_STOP, Words({5}));
    a.Frame(AAF_SOUND_MIXER_ADD, {});  // no slot number at all
    a.Write("v.aaf");
    EXPECT_EQ(PlayAAF("v.aaf", 1), 1);
    const std::vector<std::string> expected = {
        "load first.wav", "load open.wav", "stop first.wav 0", "close first.wav", "load five.wav", "load last.wav",
        "play open.wav 1", "add five.wav 0", "queue last.wav 1", "stop five.wav 0",
        // The end: everything the video loaded is stopped and freed.
        "stop open.wav 0", "close open.wav", "stop five.wav 0", "close five.wav", "stop last.wav 0",
        "close last.wav"};
    EXPECT_EQ(sounds.calls, expected);
    EXPECT_TRUE(sounds.live.empty());
    EXPECT_EQ(log.Count("AAF! Mixer slot 128 is not below 128; frame ignored.\n"), 2);
    EXPECT_EQ(log.Count("AAF! Mixer slot 65535 is not below 128; frame ignored.\n"), 1);
    EXPECT_EQ(log.Count("AAF! Mixer frame without a slot number.\n"), 1);
}

TEST_F(Player, ASoundThatDoesNotLoadEmptiesItsSlot)
{
    Aaf a;
    a.Header(320, 200, 0, 0, 12);
    a.Frame(AAF_ID_SOUND_PLAY, SoundPayload(0, "open.wav"));
    a.Frame(AAF_ID_SOUND_PLAY, SoundPayload(0, "missing.wav"));
    a.Frame(AAF_ID_SOUND_MIXER, SoundPayload(5, "five.wav"));
    a.Frame(AAF_ID_SOUND_MIXER, SoundPayload(5, "missing.wav"));
    a.Frame(AAF_ID_SOUND_MIXER, SoundPayload(6, "six.wav"));
    a.Frame(AAF_ID_SOUND_MIXER, Words({6}));  // no name: no sound either
    a.Data();
    a.Frame(AAF_SOUND_MIXER_ADD, Words({5}));
    a.Frame(AAF_SOUND_MIXER_ADD, Words({6}));
    a.Write("v.aaf");
    EXPECT_EQ(PlayAAF("v.aaf", 1), 1);
    // No opening sound plays and no slot sound is added.
    const std::vector<std::string> expected = {"load open.wav", "stop open.wav 0", "close open.wav",
                                               "load five.wav", "stop five.wav 0", "close five.wav",
                                               "load six.wav",  "stop six.wav 0",  "close six.wav"};
    EXPECT_EQ(sounds.calls, expected);
    EXPECT_TRUE(sounds.live.empty());
}

TEST_F(Player, WithoutSoundNothingIsLoadedOrMixed)
{
    Aaf a;
    a.Header(320, 200, 0, 0, 12).Frame(AAF_ID_SOUND_PLAY, SoundPayload(0, "open.wav"));
    a.Frame(AAF_ID_SOUND_MIXER, SoundPayload(5, "five.wav")).Data().Frame(AAF_SOUND_MIXER_ADD, Words({5}));
    a.Write("v.aaf");
    EXPECT_EQ(PlayAAF("v.aaf", 0), 1);
    EXPECT_TRUE(sounds.calls.empty());
    // Sound switched on, but the driver is off (no LoadWave): silent too.
    LoadWave = nullptr;
    EXPECT_EQ(PlayAAF("v.aaf", 1), 1);
    EXPECT_TRUE(sounds.calls.empty());
}

TEST_F(Player, LimitsOfTheFormatAreGuarded)
{
    // 0 frames per second: one frame a second.
    Video(2, 0).Write("zero.aaf");
    uint64_t start = clock_Millis();
    EXPECT_EQ(PlayAAF("zero.aaf", 0), 1);
    ASSERT_EQ(Blits().size(), 2u);
    EXPECT_EQ(Blits()[1].at, start + 1000);
    EXPECT_EQ(log.Count("AAF! Header gives 0 frames per second; playing at 1.\n"), 1);

    // Picture frames before any header frame: skipped, once logged.
    Blits().clear();
    Aaf none;
    none.Data().Frame(AAF_FRAME_B16RAW, SolidRaw(4, 4, 7)).Frame(AAF_FRAME_DELTA, Words({0x8001, 7}));
    none.Frame(AAF_FRAME_MBITMASK, Words({1, 7}));
    none.Write("none.aaf");
    EXPECT_EQ(PlayAAF("none.aaf", 0), 1);
    ASSERT_EQ(Blits().size(), 3u);
    EXPECT_EQ(log.Count("AAF! Picture frame before AAF_ID_HEADER_ZAAF; picture frames are skipped.\n"), 1);
    for (int y = 0; y < GFX_SCREEN_H; y += 7)
        for (int x = 0; x < GFX_SCREEN_W; x += 7)
            ASSERT_EQ(ShownAt(2, x, y), 0);

    // A picture larger than the screen (and than the page) is clipped: a
    // short raw frame, then a delta frame whose row 160 is one full run.
    Blits().clear();
    std::vector<uint16_t> rows;
    for (int r = 0; r < 800; ++r) {
        if (r != 160) {
            rows.insert(rows.end(), {0x8000, 0});
            continue;
        }
        rows.push_back(uint16_t(0x8000 + 1100));
        rows.insert(rows.end(), 1100, 5);
    }
    Aaf huge;
    huge.Header(1100, 800, 0, 0, 10).Data().Frame(AAF_FRAME_B16RAW, SolidRaw(1100, 40, 6));
    huge.Frame(AAF_FRAME_DELTA, Words(rows));
    huge.Write("huge.aaf");
    VideoExit();
    ASSERT_EQ(VideoInit(1100, 800), 1);
    EXPECT_EQ(PlayAAF("huge.aaf", 0), 1);
    EXPECT_EQ(Blits().size(), 2u);
    EXPECT_EQ(log.Count("AAF! Picture of 1100x800 does not fit the screen; drawn clipped.\n"), 1);
    // Placed at (-230, -160): picture row 160 is page row 0, column 230 page column 0.
    EXPECT_EQ(At(0, 0), 5);
    EXPECT_EQ(At(869, 0), 5);
    EXPECT_EQ(At(870, 0), 0);
    EXPECT_EQ(At(0, 1), 0);
}

// A solid 320 x 200 JPEG made by libjpeg, split the way videos carry it:
// the header segments up to the start of scan, then the scan data.
void SplitJpeg(int r, int g, int b, Bytes* header, Bytes* scan)
{
    ASSERT_TRUE(core_test::WriteJpeg("pic.jpg", 320, 200, r, g, b));
    FILE* f = std::fopen("pic.jpg", "rb");
    ASSERT_NE(f, nullptr);
    Bytes all;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        all.push_back(uint8_t(c));
    std::fclose(f);
    for (size_t i = 2; i + 3 < all.size();) {
        ASSERT_EQ(all[i], 0xFF);
        const size_t len = size_t(all[i + 2]) << 8 | all[i + 3];
        if (all[i + 1] == 0xDA) {
            header->assign(all.begin(), all.begin() + long(i + 2 + len));
            scan->assign(all.begin() + long(i + 2 + len), all.end());
            return;
        }
        i += 2 + len;
    }
    FAIL() << "no start of scan";
}

TEST_F(Player, JpegFramesDecodeThroughTheFrameDecoder)
{
    InitColor(65536);
    Bytes header, scan;
    SplitJpeg(200, 100, 50, &header, &scan);
    const B16 expected = B16(rgb2b16(50, 100, 200));
    auto close = [](B16 a, B16 b) {
        // Within one step per channel: the picture went through a lossy codec.
        const int dr = std::abs((a >> 11) - (b >> 11)), dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                  db = std::abs((a & 31) - (b & 31));
        return dr <= 1 && dg <= 2 && db <= 1;
    };
    for (int mode : {1, 2}) {
        Blits().clear();
        Videomode = mode;
        Aaf a;
        a.Header(320, 200, 0, 0, 12).Frame(AAF_ID_HEADER_JFIF, header).Data().Frame(AAF_FRAME_JPEG, scan);
        a.Write("j.aaf");
        EXPECT_EQ(PlayAAF("j.aaf", 0), 1);
        ASSERT_EQ(Blits().size(), 1u);
        if (mode == 1) {
            EXPECT_TRUE(close(ShownAt(0, 160, 140), expected)) << ShownAt(0, 160, 140) << " vs " << expected;
            EXPECT_TRUE(close(ShownAt(0, 479, 339), expected));
            EXPECT_EQ(ShownAt(0, 159, 140), 0);
            EXPECT_EQ(ShownAt(0, 480, 339), 0);
        } else {
            EXPECT_TRUE(close(ShownAt(0, 0, 40), expected));
            EXPECT_TRUE(close(ShownAt(0, 639, 439), expected));
            EXPECT_EQ(ShownAt(0, 0, 39), 0);
        }
    }

    // Without a header frame the frames are skipped, with one log line.
    Blits().clear();
    Aaf bare;
    bare.Header(320, 200, 0, 0, 12).Data().Frame(AAF_FRAME_JPEG, scan).Frame(AAF_FRAME_JPEG, scan);
    bare.Write("bare.aaf");
    EXPECT_EQ(PlayAAF("bare.aaf", 0), 1);
    EXPECT_EQ(Blits().size(), 2u);
    EXPECT_EQ(log.Count("AAF! JPEG frame without a usable AAF_ID_HEADER_JFIF; JPEG frames are skipped.\n"), 1);
    EXPECT_EQ(ShownAt(1, 320, 240), 0);
}

TEST_F(Player, CannotStart)
{
    EXPECT_EQ(PlayAAF("nothing.aaf", 1), 0);
    EXPECT_EQ(log.Count("AAF! Unable to open file 'nothing.aaf'.\n"), 1);
    EXPECT_EQ(log.Count("AAF! Unable to start video 'nothing.aaf'.\n"), 1);
    WriteText("bad.aaf", "RIFF1234");
    EXPECT_EQ(PlayAAF("bad.aaf", 1), 0);
    EXPECT_EQ(log.Count("AAF! 'ZAAF' not found in ID header.\n"), 1);
    EXPECT_EQ(log.Count("AAF! Unable to start video 'bad.aaf'.\n"), 1);
    EXPECT_TRUE(Blits().empty());

    Video(1).Write("v.aaf");
    VideoExit();
    EXPECT_EQ(PlayAAF("v.aaf", 0), 0);  // no frame buffer
    EXPECT_EQ(log.Count("AAF! Unable to start video 'v.aaf'.\n"), 1);
}

}  // namespace
