// The spoken-line and listing screens driven through the real input wait on
// the virtual clock, with a scripted event source and fake sound operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "data/config.h"
#include "base/place.h"
#include "font_fixture.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/nulldisplay.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "support/core_support.h"
#include "text/font.h"
#include "text/textfile.h"

namespace {

// --- Scripted input: events that arrive at given virtual times -------------

struct Timed {
    // Virtual time in milliseconds. Events must be queued in order of time, because only the one
    // at gNext is looked at: a late event in front holds back those behind it.
    uint64_t at;
    InputEvent ev;
};
std::vector<Timed> gEvents;
size_t gNext = 0;
// Set when a screen waits without limit and the script has run out; TearDown turns it into a
// failure.
bool gStarved = false;

int ScriptPoll(InputEvent* ev)
{
    // An event stays hidden until the clock reaches it, so a screen that polls cannot see a click
    // early.
    if (gNext < gEvents.size() && gEvents[gNext].at <= clock_Millis()) {
        *ev = gEvents[gNext++].ev;
        return 1;
    }
    return 0;
}

int ScriptWait(InputEvent* ev, int timeout)
{
    uint64_t now = clock_Millis();
    // An event within the timeout ends the wait at its own time. At time 100 with a timeout of 50,
    // an event at 130 sets the clock to 130 and is handed out; with one at 151 the clock goes to
    // 150 and the wait returns 0.
    if (gNext < gEvents.size() && (timeout < 0 || gEvents[gNext].at <= now + uint64_t(timeout))) {
        clock_AdvanceTo(gEvents[gNext].at);
        *ev = gEvents[gNext++].ev;
        return 1;
    }
    if (timeout >= 0) {
        clock_Advance(uint64_t(timeout));
        return 0;
    }
    // Waiting for ever with nothing to come: the screen would hang. Click
    // and release to get out, and fail the test.
    gStarved = true;
    // Presses and releases take turns, so a screen that waits for a press and then for its release
    // gets both and can return.
    static int phase = 0;
    *ev = InputEvent{(phase++ & 1) ? EVT_BUTTONUP : EVT_BUTTONDOWN, 0, 0, 0, 4};
    return 1;
}

EventSource gScript{ScriptPoll, ScriptWait};

// Button 4 is the left one, 1 the right and 2 the middle. Calls must follow each other in time, as
// they append to gEvents.
void Click(uint64_t down, uint64_t up, int button = 4)
{
    gEvents.push_back({down, InputEvent{EVT_BUTTONDOWN, 0, 0, 0, button}});
    gEvents.push_back({up, InputEvent{EVT_BUTTONUP, 0, 0, 0, button}});
}

// --- Presented frames --------------------------------------------------------

struct Shown {
    uint64_t at;
    // A copy of the text, since SubtitleText is cleared before the tests look at the frames.
    std::string subtitle;  // SubtitleText at the time, "-" when none
    uint64_t due;          // Text_NextDue() at the time
    // Full page width but only GFX_SCREEN_H rows, so At must not be asked for a row further down.
    std::vector<B16> page;
};
std::vector<Shown> gShown;

// SetUp hands this to Open as the function that shows a page. It copies the pixels because the
// screens go on drawing on the same page.
void RecordBlit(GfxPage* page)
{
    gShown.push_back({clock_Millis(), SubtitleText ? SubtitleText : "-", Text_NextDue(),
                      std::vector<B16>(page, page + size_t(GFX_PAGE_W) * GFX_SCREEN_H)});
}

// --- Fake sound operations ---------------------------------------------------

WAVFILE gWave{};
std::vector<std::string> gLoaded;
int gClosed = 0;
uint64_t gVoiceEnds = 0;
uint64_t gVoiceLength = 0;

WAVFILE* FakeLoad(const char* path)
{
    // Noted before the outcome is known, so gLoaded also holds paths that fail to load.
    gLoaded.emplace_back(path);
    return std::strcmp(path, "voices/missing.wav") == 0 ? nullptr : &gWave;
}
int FakeAdd(WAVFILE*, int loop)
{
    EXPECT_EQ(loop, 0);
    // The voice plays on the virtual clock: FakeStatus reports 1 until this time is reached. With
    // a length of 0 it has ended at once.
    gVoiceEnds = clock_Millis() + gVoiceLength;
    return 1;
}
int FakeStatus(WAVFILE*) { return clock_Millis() < gVoiceEnds ? 1 : 0; }
// Counted so that a test can compare it with the waves that were really loaded.
void FakeClose(WAVFILE*) { gClosed++; }

struct ScreensTest : ::testing::Test, NullDisplay {
    core_test::LogCapture log;
    std::vector<B16> before;
    GfxImg* savedSbuffer = nullptr;
    int savedSpeech = 0;

    void SetUp() override
    {
        InitGLog("text_screens_test.log");
        // The clock is made virtual once and then only moves on, so time does not run backwards
        // between tests.
        if (!clock_IsVirtual())
            clock_UseVirtual(1000);
        clock_Advance(10000);
        Open(RecordBlit);
        ASSERT_NE(page, nullptr);
        // The background repeats the values 2, 0x0843 and 0x1084. None of them is 65535 (the
        // face), 1 (the outline) or 0, so text stands out, and neighbours differ, so a restore
        // that is off by a pixel shows.
        for (size_t i = 0; i < size_t(GFX_PAGE_W) * GFX_PAGE_H; i++)
            page[i] = B16(0x0841 * (i % 3) + 2);
        before = Page();
        savedSbuffer = sbuffer;
        // The screens get an sbuffer of page size for the test; the old pointer is kept and put
        // back in TearDown.
        sbuffer = gfx_AllocNewImg(GFX_PAGE_W, GFX_PAGE_H);
        ASSERT_TRUE(sbuffer);
        evt_mSource = &gScript;
        gEvents.clear();
        gNext = 0;
        gStarved = false;
        gShown.clear();
        gLoaded.clear();
        gClosed = 0;
        gVoiceLength = 0;
        LoadWave = FakeLoad;
        AddSound = FakeAdd;
        SoundStatus = FakeStatus;
        CloseWave = FakeClose;
        savedSpeech = Speech;
        FreeFonts();
        // Solid glyphs 4 wide and 14 high: a text is 4 pixels a character, and its top left pixel
        // is always face colour, which is what the position checks look at.
        std::vector<uint8_t> b = fixture_BuildZfon({fixture_BlockFont(14, 4)});
        ASSERT_EQ(font_LoadMemory(b.data(), b.size(), "block"), 1);
        ASSERT_EQ(SetFont("BLOCK"), 1);
    }
    void TearDown() override
    {
        EXPECT_FALSE(gStarved) << "a screen waited for input that never came";
        EXPECT_EQ(SubtitleText, nullptr);
        // UINT64_MAX means that nothing is due: a finished screen must leave no deadline behind.
        EXPECT_EQ(Text_NextDue(), UINT64_MAX);
        Speech = savedSpeech;
        sound_ClearOps();
        evt_mSource = nullptr;
        // The test's own image is freed before the pointer to the saved one overwrites it.
        gfx_FreeImg(sbuffer);
        sbuffer = savedSbuffer;
        Close();
        FreeFonts();
    }
    static TextFile Text(const std::vector<std::string>& lines) { return core_test::Lines(lines); }
    static B16 At(const std::vector<B16>& p, int x, int y) { return p[size_t(y) * GFX_PAGE_W + x]; }
    B16 At(const GfxPage* p, int x, int y) const { return p[size_t(y) * GFX_PAGE_W + x]; }
    // The page as it is now.
    std::vector<B16> Page() const { return std::vector<B16>(page, page + size_t(GFX_PAGE_W) * GFX_PAGE_H); }
};

TEST_F(ScreensTest, SpeechOffShowsNothing)
{
    // The values as the tests use them: 0 shows nothing, 1 text, 2 voices only, 3 text and voices.
    Speech = 0;
    TextFile t = Text({"hello"});
    EXPECT_EQ(DisplayText(t), 1);
    EXPECT_TRUE(gShown.empty());
    EXPECT_EQ(Page(), before);
    FreeTextFile(t);
}

TEST_F(ScreensTest, SubtitleStaysForItsLengthOverEightPlusTwoSeconds)
{
    Speech = 1;
    TextFile t = Text({"12345678901234567890"});  // 20 characters: 2 + 2 s
    uint64_t start = clock_Millis();
    EXPECT_EQ(DisplayText(t), 1);
    uint64_t took = clock_Millis() - start;
    // The division is in whole numbers: 20 / 8 is 2, plus 2 gives 4 seconds. The few milliseconds
    // above it are room for the steps of the wait.
    EXPECT_GE(took, 4000u);
    EXPECT_LE(took, 4005u);
    ASSERT_GE(gShown.size(), 2u);
    const Shown& first = gShown.front();
    EXPECT_EQ(first.subtitle, "12345678901234567890");
    EXPECT_EQ(first.due, start + 4000);
    // Centred on 320 (80 px wide: from 280), top row at 480 - 50 - 6.
    EXPECT_EQ(At(first.page, 280, 424), 65535);
    EXPECT_EQ(At(first.page, 279, 424), 1);
    EXPECT_EQ(At(first.page, 280, 423), 1);
    // Afterwards the page is restored and shown once more.
    EXPECT_EQ(gShown.back().subtitle, "-");
    EXPECT_EQ(Page(), before);
    FreeTextFile(t);
}

TEST_F(ScreensTest, LeftClickEndsALineAndItsReleaseIsAwaited)
{
    Speech = 1;
    uint64_t start = clock_Millis();
    Click(start + 1000, start + 1300);
    Click(start + 1500, start + 1600, 1);  // the right button does not end a line
    // "@." stands for a colon and "@@" for a single @, so the second line is shown as "Time:
    // 12@00".
    TextFile t = Text({"first line", "Time@. 12@@00"});
    EXPECT_EQ(DisplayText(t), 1);
    // Second line: 11 characters, 3 s from the release of the click.
    uint64_t took = clock_Millis() - start;
    EXPECT_GE(took, 4300u);
    EXPECT_LE(took, 4305u);
    std::vector<std::string> subtitles;
    // Equal subtitles in a row are folded into one, since how often a line is presented is not
    // what is tested.
    for (const Shown& s : gShown)
        if (subtitles.empty() || subtitles.back() != s.subtitle)
            subtitles.push_back(s.subtitle);
    EXPECT_EQ(subtitles, (std::vector<std::string>{"first line", "Time: 12@00", "-"}));
    FreeTextFile(t);
}

TEST_F(ScreensTest, VoiceKeepsTheLineUntilItEnds)
{
    Speech = 3;
    gVoiceLength = 6000;  // longer than the text's own 2 s
    TextFile t = Text({"@$voices/a.wav@Hi"});
    uint64_t start = clock_Millis();
    EXPECT_EQ(DisplayText(t), 1);
    uint64_t took = clock_Millis() - start;
    EXPECT_GE(took, 6000u);
    // The end of a voice is no input event; the screen has to ask for the status, so it may notice
    // up to 100 ms late.
    EXPECT_LE(took, 6100u) << "the voice's end is noticed promptly";
    EXPECT_EQ(gLoaded, (std::vector<std::string>{"voices/a.wav"}));
    EXPECT_EQ(gClosed, 1);
    ASSERT_FALSE(gShown.empty());
    EXPECT_EQ(gShown.front().subtitle, "Hi");
    FreeTextFile(t);
}

TEST_F(ScreensTest, VoiceThatFailsToLoadLeavesTheText)
{
    // Two ways to have no voice: LoadWave returns null, or LoadWave itself is null. In both the
    // text keeps its own time, 5 / 8 + 2 = 2 seconds.
    for (bool soundOff : {false, true}) {
        SCOPED_TRACE(soundOff ? "sound off" : "missing voice");
        gShown.clear();
        gLoaded.clear();
        LoadWave = soundOff ? nullptr : FakeLoad;
        Speech = 3;
        TextFile t = Text({"@$voices/missing.wav@Hello"});
        uint64_t start = clock_Millis();
        EXPECT_EQ(DisplayText(t), 1);
        EXPECT_GE(clock_Millis() - start, 2000u);
        ASSERT_FALSE(gShown.empty());
        EXPECT_EQ(gShown.front().subtitle, "Hello");
        // No wave was loaded, so there is none to close.
        EXPECT_EQ(gClosed, 0);

        // With voices only, the same line is skipped.
        gShown.clear();
        Speech = 2;
        start = clock_Millis();
        EXPECT_EQ(DisplayText(t), 1);
        EXPECT_EQ(clock_Millis() - start, 0u);
        ASSERT_EQ(gShown.size(), 1u);  // the final show of the page
        EXPECT_EQ(gShown.front().subtitle, "-");
        FreeTextFile(t);
    }
}

TEST_F(ScreensTest, VoicesOnlySkipsLinesWithoutVoiceAndPlaysTheOthersSilently)
{
    Speech = 2;
    gVoiceLength = 1500;
    TextFile t = Text({"no voice here", "@$voices/b.wav@spoken", "nor here"});
    uint64_t start = clock_Millis();
    EXPECT_EQ(DisplayText(t), 1);
    uint64_t took = clock_Millis() - start;
    // The voice alone accounts for the time: a line without a voice would add at least 2 seconds
    // if it were shown.
    EXPECT_GE(took, 1500u);
    EXPECT_LE(took, 1600u);
    EXPECT_EQ(gLoaded, (std::vector<std::string>{"voices/b.wav"}));
    for (const Shown& s : gShown)
        EXPECT_EQ(s.subtitle, "-") << "no text is shown with voices only";
    FreeTextFile(t);
}

TEST_F(ScreensTest, UnterminatedVoiceStopsTheScreen)
{
    Speech = 3;
    TextFile t = Text({"fine", "@$voices/open.wav"});
    // The click ends the first line after 20 ms, so the screen reaches the second one, whose file
    // name has no closing @. It then returns 0 without trying to load anything.
    Click(clock_Millis() + 10, clock_Millis() + 20);
    EXPECT_EQ(DisplayText(t), 0);
    bool logged = false;
    // Compares whole lines, where Has would also accept the message as part of a longer one.
    for (const std::string& l : log.Lines())
        logged |= l == "TXT! @$ without ending @.\n";
    EXPECT_TRUE(logged);
    EXPECT_TRUE(gLoaded.empty());
    FreeTextFile(t);
}

TEST_F(ScreensTest, UpdateTextDrawsOnlyWhileASubtitleIsSet)
{
    EXPECT_EQ(UpdateText(0), 0);
    EXPECT_EQ(Page(), before);
    SubtitleText = "AB";
    EXPECT_EQ(UpdateText(1), 1);
    // Cleared before the check because TearDown expects no subtitle; the pixels already drawn stay
    // on the page. "AB" is 8 wide and starts at 320 - 4 = 316.
    SubtitleText = nullptr;
    EXPECT_EQ(At(page, 316, 424), 65535);
}

// In a scrolled place the screens use the visible window, not the page's
// top left corner.
TEST_F(ScreensTest, ScrolledPlaceShowsTheTextInTheVisibleWindow)
{
    info.scrollXSize = GFX_PAGE_W;
    info.scrollYSize = GFX_PAGE_H;
    info.virtualX = 200;
    info.virtualY = 100;
    SubtitleText = "AB";
    EXPECT_EQ(UpdateText(0), 1);
    SubtitleText = nullptr;
    EXPECT_EQ(At(page, 200 + 316, 100 + 424), 65535);
    // The place the text would have without the scroll offset keeps its background.
    EXPECT_EQ(At(page, 316, 424), At(before, 316, 424));

    TextFile t = Text({"one", "two", "three", "four", "five"});
    uint64_t start = clock_Millis();
    Click(start + 500, start + 700);
    EXPECT_EQ(ListText(t), 1);
    ASSERT_EQ(gShown.size(), 1u);
    const std::vector<B16>& p = gShown[0].page;
    EXPECT_EQ(At(p, 200 + 10, 100 + 200), 65535);
    EXPECT_EQ(At(p, 200 + 10, 100 + 300), 65535) << "prompt";
    EXPECT_EQ(At(p, 10, 200), At(before, 10, 200));
    // The view position is global and shifts where text lands, so it is put back for the tests
    // that follow.
    info.virtualX = info.virtualY = 0;
    FreeTextFile(t);
}

TEST_F(ScreensTest, SpokenLineStaysWhereItWasPutUpWhenTheViewMoves)
{
    Speech = 1;
    info.scrollXSize = GFX_PAGE_W;
    info.scrollYSize = GFX_PAGE_H;
    info.virtualX = 200;
    info.virtualY = 40;  // the shown pages keep rows 0 to 479
    TextFile t = Text({"12345678901234567890"});
    uint64_t start = clock_Millis();
    // The pointer enters the right band: the view moves a pixel mid-line.
    gEvents.push_back({start + 1000, InputEvent{EVT_MOTION_ABS, 0, 630, 200, 0}});
    EXPECT_EQ(DisplayText(t), 1);
    // The view has really moved; without this the checks on the frames would prove nothing.
    EXPECT_EQ(info.virtualX, 201);
    // At least the line as put up, the line after the move and the restored page.
    ASSERT_GE(gShown.size(), 3u);
    for (const Shown& s : gShown) {
        if (s.subtitle == "-")
            continue;
        // 80 pixels from 200 + 280: nothing of the face beyond them.
        EXPECT_EQ(At(s.page, 200 + 280, 40 + 424), 65535) << s.at - start;
        // The face covers columns 480 to 559. Had the text followed the view by one pixel, column
        // 560 would be face colour.
        EXPECT_NE(At(s.page, 200 + 360, 40 + 424), 65535) << s.at - start;
    }
    info.virtualX = info.virtualY = 0;
    FreeTextFile(t);
}

TEST_F(ScreensTest, ListTextCentresAShortTextAndWaitsForAnyButton)
{
    TextFile t = Text({"one", "two", "three", "four", "five"});
    uint64_t start = clock_Millis();
    Click(start + 500, start + 700, 2);  // the middle button turns the page too
    EXPECT_EQ(ListText(t), 1);
    EXPECT_GE(clock_Millis() - start, 700u) << "the release is awaited";
    ASSERT_EQ(gShown.size(), 1u);
    // Five lines of 16 make 80 rows, from 200 to 279. The last line starts at 264 and the prompt
    // at 280 + 20 = 300; the rows just above a text show its outline.
    const std::vector<B16>& p = gShown[0].page;
    // Line height 16: (480 - 80) / 2 = 200; the prompt 20 below the last row.
    EXPECT_EQ(At(p, 10, 200), 65535);
    EXPECT_EQ(At(p, 10, 199), 1);
    EXPECT_EQ(At(p, 10, 264), 65535);
    EXPECT_EQ(At(p, 10, 300), 65535);
    EXPECT_EQ(At(p, 10, 299), 1);
    EXPECT_EQ(Page(), before) << "restored after the click";
    FreeTextFile(t);
}

TEST_F(ScreensTest, ListTextTurnsPagesOfALongText)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 100; i++)
        lines.push_back("line " + std::to_string(i));
    TextFile t = Text(lines);
    // 27 lines a screen (rows 0 to 416): four screens, four clicks.
    uint64_t start = clock_Millis();
    // Left and right clicks take turns, one a second, to show that either turns the page.
    for (int i = 0; i < 4; i++)
        Click(start + 100 + 1000 * i, start + 200 + 1000 * i, i % 2 ? 1 : 4);
    EXPECT_EQ(ListText(t), 1);
    // 100 lines are three screens of 27 and one of 19. A full screen ends at row 432, which puts
    // its prompt at 452.
    ASSERT_EQ(gShown.size(), 4u);
    for (const Shown& s : gShown) {
        EXPECT_EQ(At(s.page, 10, 0), 65535) << "each screen starts at the top";
    }
    EXPECT_EQ(At(gShown[0].page, 10, 416), 65535);
    EXPECT_EQ(At(gShown[0].page, 10, 452), 65535) << "prompt";
    // The last screen has 19 lines, the prompt below them.
    EXPECT_EQ(At(gShown[3].page, 10, 18 * 16), 65535);
    // The row where a twentieth line would start still has its background, so nothing of an
    // earlier screen is left there.
    EXPECT_EQ(At(gShown[3].page, 10, 19 * 16), before[size_t(19 * 16) * GFX_PAGE_W + 10]);
    EXPECT_EQ(At(gShown[3].page, 10, 19 * 16 + 20), 65535);
    // Every click was used: each screen took one press and its release.
    EXPECT_EQ(gNext, gEvents.size());
    FreeTextFile(t);
}

TEST_F(ScreensTest, ListTextOfATallTextThatWouldBeCentredStartsAtRowZero)
{
    // 40 lines take 640 rows, so centring them on 480 would give a start of -80. The list has to
    // begin at row 0 and go on to a second screen with the other 13 lines.
    std::vector<std::string> lines(40, "x");
    TextFile t = Text(lines);
    uint64_t start = clock_Millis();
    Click(start + 100, start + 200);
    Click(start + 300, start + 400);
    EXPECT_EQ(ListText(t), 1);
    ASSERT_EQ(gShown.size(), 2u);
    EXPECT_EQ(At(gShown[0].page, 10, 0), 65535);
    FreeTextFile(t);
}

} // namespace
