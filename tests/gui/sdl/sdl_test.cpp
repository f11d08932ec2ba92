// The SDL2 back end: key table, event translation, and a real (dummy
// driver) window that is opened, shown and closed.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/log.h"
#include "gui/display.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/sdl/sdl_backend.h"
#include "gui/sdl/sdl_events.h"
#include "gui/timer.h"
#include "gui/view.h"
#include "support/core_support.h"

namespace {

// Drops whatever the window system queued, so pushed events come next.
void Flush()
{
    // SDL_FlushEvents drops only what is already in SDL's queue, so the pump must first bring in
    // what the system still holds.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// Pushes one event and handles everything queued; on a real X server other
// events may arrive around it. Returns the results OR-ed together.
int PushAndPoll(SDL_Event e, int mask)
{
    Flush();
    SDL_PushEvent(&e);
    int result = 0;
    // With a null pointer SDL_PollEvent only tells whether an event is waiting and leaves it in
    // the queue. GUI_PollEvent is what removes it, and the loop relies on that to end.
    while (SDL_PollEvent(nullptr))
        result |= GUI_PollEvent(mask);
    return result;
}

// Scancodes name the physical key and not the character printed on it, so the mapping does not
// depend on the keyboard layout. The codes are the ones the keyboard state is indexed by, such as
// 30 for A and 42 for left shift.
TEST(SdlKeys, KnownKeysMapToTheEngineCodes)
{
    const struct {
        SDL_Scancode sc;
        int code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},   {SDL_SCANCODE_1, 2},       {SDL_SCANCODE_0, 11},     {SDL_SCANCODE_BACKSPACE, 14},
        {SDL_SCANCODE_TAB, 15},     {SDL_SCANCODE_Q, 16},      {SDL_SCANCODE_P, 25},     {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_LCTRL, 29},   {SDL_SCANCODE_A, 30},      {SDL_SCANCODE_L, 38},     {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_Z, 44},       {SDL_SCANCODE_M, 50},      {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_LALT, 56},
        {SDL_SCANCODE_SPACE, 57},   {SDL_SCANCODE_F1, 59},     {SDL_SCANCODE_F10, 68},   {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_F12, 88},     {SDL_SCANCODE_KP_ENTER, 96}, {SDL_SCANCODE_RCTRL, 97}, {SDL_SCANCODE_RALT, 100},
        {SDL_SCANCODE_HOME, 102},   {SDL_SCANCODE_UP, 103},    {SDL_SCANCODE_LEFT, 105}, {SDL_SCANCODE_RIGHT, 106},
        {SDL_SCANCODE_DOWN, 108},   {SDL_SCANCODE_DELETE, 111}, {SDL_SCANCODE_INSERT, 110},
    };
    for (auto& c : cases)
        EXPECT_EQ(sdl_KeyCode(c.sc), c.code) << SDL_GetScancodeName(c.sc);
}

TEST(SdlKeys, UnmappedAndOutOfRangeGiveZero)
{
    EXPECT_EQ(sdl_KeyCode(SDL_SCANCODE_F13), 0);
    EXPECT_EQ(sdl_KeyCode(SDL_SCANCODE_UNKNOWN), 0);
    // -1 and SDL_NUM_SCANCODES lie just outside SDL's range on either side and must not be used as
    // a table index.
    EXPECT_EQ(sdl_KeyCode(-1), 0);
    EXPECT_EQ(sdl_KeyCode(SDL_NUM_SCANCODES), 0);
    // The keyboard state ignores codes from 128 up, so a larger value here would be a key that can
    // never be seen as pressed.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        ASSERT_LT(sdl_KeyCode(sc), 128) << sc;
}

// Builds a key event with just the fields the translation cases vary; the rest stay zero.
SDL_Event Key(Uint32 type, SDL_Scancode sc, Uint16 mod = 0, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

TEST(SdlTranslate, Keys)
{
    // The same record is reused for each call, so the checks also show that a consumed event
    // overwrites the previous type with EVT_OTHER.
    InputEvent ev;
    EXPECT_EQ(sdl_TranslateEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_A), &ev), SDL_ACT_NONE);
    EXPECT_EQ(ev.type, EVT_KEYDOWN);
    EXPECT_EQ(ev.code, 30);
    sdl_TranslateEvent(Key(SDL_KEYUP, SDL_SCANCODE_A), &ev);
    EXPECT_EQ(ev.type, EVT_KEYUP);
    EXPECT_EQ(ev.code, 30);
    // Auto-repeat, unmapped keys: consumed.
    sdl_TranslateEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_A, 0, 1), &ev);
    EXPECT_EQ(ev.type, EVT_OTHER);
    sdl_TranslateEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_F13), &ev);
    EXPECT_EQ(ev.type, EVT_OTHER);
    // The back end's own keys never reach the game.
    EXPECT_EQ(sdl_TranslateEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN), &ev), SDL_ACT_SCREENSHOT);
    EXPECT_EQ(ev.type, EVT_OTHER);
    // The release is swallowed without an action: one press gives one screenshot, and the game
    // sees no release of a key it never saw pressed.
    EXPECT_EQ(sdl_TranslateEvent(Key(SDL_KEYUP, SDL_SCANCODE_PRINTSCREEN), &ev), SDL_ACT_NONE);
    EXPECT_EQ(ev.type, EVT_OTHER);
    EXPECT_EQ(sdl_TranslateEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT), &ev), SDL_ACT_TOGGLE_FULLSCREEN);
    EXPECT_EQ(ev.type, EVT_OTHER);
    EXPECT_EQ(sdl_TranslateEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_RALT), &ev), SDL_ACT_TOGGLE_FULLSCREEN);
    // Without Alt, Return is an ordinary key again and arrives as code 28.
    EXPECT_EQ(sdl_TranslateEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), &ev), SDL_ACT_NONE);
    EXPECT_EQ(ev.code, 28);
}

TEST(SdlTranslate, MouseAndWindow)
{
    InputEvent ev;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // Position and relative motion are given values that cannot be confused, so the result shows
    // which pair was read. In a window it is the position, cut to 0..639 and 0..479; in full
    // screen it is the raw motion, sign included.
    e.motion.x = 700;
    e.motion.y = -4;
    e.motion.xrel = -3;
    e.motion.yrel = 9;
    gui_mFullscreen = 0;
    sdl_TranslateEvent(e, &ev);
    EXPECT_EQ(ev.type, EVT_MOTION_ABS);
    EXPECT_EQ(ev.x, 639);  // letterbox margins clamp to the screen
    EXPECT_EQ(ev.y, 0);
    gui_mFullscreen = 1;
    sdl_TranslateEvent(e, &ev);
    EXPECT_EQ(ev.type, EVT_MOTION_REL);
    EXPECT_EQ(ev.x, -3);
    EXPECT_EQ(ev.y, 9);
    // The flag is global, so it is put back for the cases that follow.
    gui_mFullscreen = 0;

    const struct {
        Uint8 sdl;
        // These are bit values of the button state: left 4, middle 2, right 1. An extra button
        // still gives a button event, but with no bit.
        int button;
    } buttons[] = {{SDL_BUTTON_LEFT, 4}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_X1, 0}};
    for (auto& b : buttons) {
        e = SDL_Event{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = b.sdl;
        sdl_TranslateEvent(e, &ev);
        EXPECT_EQ(ev.type, EVT_BUTTONDOWN);
        EXPECT_EQ(ev.button, b.button);
        // A release says which button went up (the recorder writes it).
        e.type = SDL_MOUSEBUTTONUP;
        sdl_TranslateEvent(e, &ev);
        EXPECT_EQ(ev.type, EVT_BUTTONUP);
        EXPECT_EQ(ev.button, b.button);
    }

    e = SDL_Event{};
    e.type = SDL_QUIT;
    sdl_TranslateEvent(e, &ev);
    EXPECT_EQ(ev.type, EVT_QUIT);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    EXPECT_EQ(sdl_TranslateEvent(e, &ev), SDL_ACT_REPRESENT);
    EXPECT_EQ(ev.type, EVT_OTHER);
    e.type = SDL_TEXTINPUT;
    EXPECT_EQ(sdl_TranslateEvent(e, &ev), SDL_ACT_NONE);
    EXPECT_EQ(ev.type, EVT_OTHER);
}

// Automatic choice takes the smaller of w / 640 and h / 480 in whole numbers, at least 1 and at
// most 3. 1920x1050 gives min(3, 2) = 2, 1280x959 misses 2 by one row, and 3840x2100 would allow 4
// but stops at 3. A configured 1 or 4 is used even if the window does not fit, while 5 and -1 fall
// back to the automatic choice.
TEST(SdlScale, LargestWholeScaleThatFitsOrTheConfiguredOne)
{
    const struct {
        int configured, w, h, want;
    } cases[] = {
        {0, 1920, 1050, 2}, {0, 2560, 1440, 3}, {0, 3840, 2100, 3}, {0, 1280, 959, 1},
        {0, 800, 600, 1},   {0, 320, 200, 1},   {4, 800, 600, 4},    {1, 3840, 2160, 1},
        {5, 1920, 1080, 2}, {-1, 1920, 1080, 2},
    };
    for (auto& c : cases)
        EXPECT_EQ(sdl_ChooseScale(c.configured, c.w, c.h), c.want) << c.configured << " " << c.w << "x" << c.h;
}

// A null entry ends the list. It has static storage because gui_mBackends keeps pointing at it
// during a case.
const GuiBackend* const kBackends[] = {&sdl_mGuiBackend, nullptr};

class SdlWindow : public ::testing::Test {
protected:
    core_test::LogCapture log;
    int scale = 1;  // the window scale asked for
    void SetUp() override
    {
        // The last argument 0 keeps a driver already set in the environment, so the same cases can
        // run on a real display.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        // Slots fill from the lowest, so an empty table is what lets a case expect the mouse timer
        // in slot 0.
        OS_TimerRemoveAll();
        gui_mBackends = kBackends;
    }
    void TearDown() override
    {
        // Also runs after a case that has already called GUI_Exit, so a second call must do no
        // harm. The hooks below are global and would otherwise carry over into the next case.
        GUI_Exit();
        gui_mBackends = nullptr;
        gui_mQuitHandler = nullptr;
        OS_TimerRemoveAll();
    }
};

TEST_F(SdlWindow, OpensShowsTheScrolledWindowAndCloses)
{
    ASSERT_EQ(GUI_Init("sdl", "auto", scale), 1);
    EXPECT_TRUE(log.Has("GUI! SDL(GFX): 640x480x65536 (2 byte) Page = 614400 bytes, fullscreen: No\n"));
    ASSERT_NE(gfx_mVPage, nullptr);
    ASSERT_NE(gfx_BlitP, nullptr);
    ASSERT_NE(GUI_PollEvent, nullptr);
    ASSERT_NE(mouse_Update, nullptr);
    ASSERT_NE(mouse_WaitForUpdate, nullptr);
    ASSERT_NE(keyboard_Update, nullptr);
    EXPECT_EQ(evt_mSource, &sdl_mEventSource);
    EXPECT_EQ(gui_mFullscreen, 0);
    EXPECT_EQ(mouse_GetX(), 320);
    EXPECT_EQ(mouse_GetY(), 240);
    EXPECT_EQ(gfx_GetColors(), 65536);
    EXPECT_EQ(sdl_CurrentScale(), 1);
    // The mouse timer took the first slot.
    EXPECT_EQ(OS_TimerAdd(mouse_timer_proc), 1);

    gfx_ClearCP(0, gfx_mVPage);
    gfx_SetScrollArea(1024, 768);
    // The largest offsets for this picture put the view in the bottom right corner: its last pixel
    // is 384 + 639 = 1023 across and 288 + 479 = 767 down. The rows of the page are 1024 pixels
    // apart, whatever the size of the view.
    gfx_mInfo->virtualX = 384;
    gfx_mInfo->virtualY = 288;
    gfx_mVPage[288 * 1024 + 384] = 0xF800;
    gfx_mVPage[767 * 1024 + 1023] = 0x001F;
    // This green pixel lies one column left of the view. With an offset one too small it would
    // appear at shot[0] in place of the red one.
    gfx_mVPage[288 * 1024 + 383] = 0x07E0;
    gfx_BlitP(gfx_mVPage);

    // The renderer draws the logical screen; read it back at scale 1.
    SDL_Renderer* r = sdl_GetRenderer();
    ASSERT_NE(r, nullptr);
    std::vector<uint16_t> shot(640 * 480);
    ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB565, shot.data(), 640 * 2), 0) << SDL_GetError();
    EXPECT_EQ(shot[0], 0xF800);
    EXPECT_EQ(shot[479 * 640 + 639], 0x001F);
    EXPECT_EQ(shot[1], 0);

    // Closing must clear the global pointers and hooks as well as free what they refer to, because
    // other code tests them for null.
    GUI_Exit();
    EXPECT_EQ(gfx_mVPage, nullptr);
    EXPECT_EQ(gfx_mInfo, nullptr);
    EXPECT_EQ(mouse_mInfo, nullptr);
    EXPECT_EQ(keyboard_mInfo, nullptr);
    EXPECT_EQ(gfx_BlitP, nullptr);
    EXPECT_EQ(evt_mSource, nullptr);
    EXPECT_EQ(OS_TimerAdd(mouse_timer_proc), 0);  // the mouse slot was freed
}

TEST_F(SdlWindow, FullOpensDesktopFullScreenAndAltEnterToggles)
{
    ASSERT_EQ(GUI_Init("sdl", "full", scale), 1);
    EXPECT_TRUE(log.Has("fullscreen: Yes\n"));
    EXPECT_EQ(gui_mFullscreen, 1);
    // Called directly the toggle goes from 1 to 0; the key press below then takes the path through
    // the event queue back to 1.
    sdl_ToggleFullscreen();
    EXPECT_EQ(gui_mFullscreen, 0);
    EXPECT_EQ(PushAndPoll(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT), 2), 0);  // not a game event
    EXPECT_EQ(gui_mFullscreen, 1);
    // Return is code 28; it must not stay behind as a held key after switching modes.
    EXPECT_EQ(keyboard_GetState(28), 0);
}

TEST_F(SdlWindow, ConfiguredScaleSizesTheWindow)
{
    // The page stays 640x480 and only the window grows: 640 * 2 = 1280 by 480 * 2 = 960.
    scale = 2;
    ASSERT_EQ(GUI_Init("sdl", "auto", scale), 1);
    EXPECT_EQ(sdl_CurrentScale(), 2);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl_GetWindow(), &w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    EXPECT_TRUE(log.Has("GUI! SDL(GFX): window scale 2"));
}

// The mode is compared with case, so "Full" opens a window just as "auto" does.
TEST_F(SdlWindow, OnlyFullExactlyMeansFullScreen)
{
    ASSERT_EQ(GUI_Init("sdl", "Full", scale), 1);
    EXPECT_TRUE(log.Has("fullscreen: No\n"));
    EXPECT_EQ(gui_mFullscreen, 0);
}

TEST_F(SdlWindow, EventsReachTheStateThroughThePoll)
{
    ASSERT_EQ(GUI_Init("sdl", "auto", scale), 1);
    // Mask 1 asks for mouse events and 2 for keys. The mask limits the answer and not the
    // handling: the result is 0 here, yet the key state has changed.
    EXPECT_EQ(PushAndPoll(Key(SDL_KEYDOWN, SDL_SCANCODE_A), 1), 0);  // a key event answers mask 2 only
    EXPECT_EQ(keyboard_GetState(30), 1);
    EXPECT_EQ(PushAndPoll(Key(SDL_KEYUP, SDL_SCANCODE_A), 2), 2);
    EXPECT_EQ(keyboard_GetState(30), 0);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    EXPECT_EQ(PushAndPoll(e, 3), 1);
    EXPECT_EQ(mouse_GetB(), 1);

    // The close button: dropped without a handler, the handler's job with one.
    static int quits;
    // A static can be used in the lambda without a capture. It keeps its value between runs in one
    // process, hence the reset.
    quits = 0;
    e = SDL_Event{};
    e.type = SDL_QUIT;
    EXPECT_EQ(PushAndPoll(e, 3), 0);
    gui_mQuitHandler = [] { ++quits; };
    EXPECT_EQ(PushAndPoll(e, 3), 0);
    EXPECT_EQ(quits, 1);
}

TEST_F(SdlWindow, PrintScreenWritesTheFirstFreeNumberedFile)
{
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    std::string dir = std::string(::testing::TempDir()) + "tarvel_shot_XXXXXX";
    // mkdtemp writes the chosen name over the X characters in place, so dir holds the real path
    // afterwards.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // An empty file takes number 1, which forces the search on to 0002. The screenshot goes to the
    // current directory, which is why the case moves into a fresh one first.
    std::FILE* f = std::fopen("tarvel0001.bmp", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    ASSERT_EQ(GUI_Init("sdl", "auto", scale), 1);
    EXPECT_EQ(PushAndPoll(Key(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN), 3), 0);
    EXPECT_EQ(access("tarvel0002.bmp", F_OK), 0);
    // The key acts in the back end alone and leaves no pressed state behind.
    EXPECT_EQ(keyboard_GetState(99), 0);
    EXPECT_TRUE(log.Has("GUI! Screen written to tarvel0002.bmp\n"));

    std::remove("tarvel0001.bmp");
    std::remove("tarvel0002.bmp");
    // The working directory belongs to the whole process, so later cases need the old one back.
    // rmdir removes only an empty directory, which is why both files go first.
    ASSERT_EQ(chdir(old), 0);
    rmdir(dir.c_str());
}

}  // namespace
