#include <gtest/gtest.h>

#include <cstring>

#include "base/clock.h"
#include "data/config.h"
#include "data/input.h"
#include "engine/flow.h"
#include "engine/resource.h"
#include "gui/gui_fixture.h"
#include "gui/mouse.h"
#include "gui/timer.h"
#include "support/core_support.h"

using namespace core_test;

namespace {

struct KeyLineCase {
    const char* line;
    int stored;  // 1 when the line maps a key
    int key, plain, shift, ctrlAlt;
    const char* log;  // part of a log line, or null
};

TEST(KeyMapLine, Table)
{
    const KeyLineCase cases[] = {
        {"30 a A #", 1, 30, 'a', 'A', 0, nullptr},
        {"30 a A b\n", 1, 30, 'a', 'A', 'b', nullptr},
        {"  \t2 1 !", 1, 2, '1', '!', 0, nullptr},
        {"# 30 a A", 0, 0, 0, 0, 0, nullptr},
        {"   # indented comment", 0, 0, 0, 0, 0, nullptr},
        {"", 0, 0, 0, 0, 0, nullptr},
        {"  \r\n", 0, 0, 0, 0, 0, nullptr},
        {"1 @ESCAPE", 1, 1, 27, 0, 0, nullptr},
        {"1 @ESCAPE x y", 1, 1, 27, 0, 0, nullptr},
        {"28 @ENTER", 1, 28, 13, 0, 0, nullptr},
        {"1 @Escape", 0, 0, 0, 0, 0, "Unknown KeyString. Ignoring line 7."},
        {"5 @65 @66 @200", 1, 5, 65, 66, 200, nullptr},
        {"5 a @B", 1, 5, 'a', '@', 0, nullptr},     // names only in the first field
        {"5 @a", 1, 5, '@', 0, 0, nullptr},         // "@" then a lower-case letter: literal
        {"5 @", 1, 5, '@', 0, 0, nullptr},
        {"5 a", 1, 5, 'a', 0, 0, nullptr},          // missing fields are 0
        {"5 # a b", 1, 5, 0, 0, 0, nullptr},
        {"5 a # b", 1, 5, 'a', 0, 0, nullptr},
        {"128 a A", 0, 0, 0, 0, 0, "key number 128 is not in 0..127"},
        {"-1 a A", 0, 0, 0, 0, 0, "no key number"},
        {"x a A", 0, 0, 0, 0, 0, "no key number"},
        {"127 z Z", 1, 127, 'z', 'Z', 0, nullptr},
        {"0 a", 1, 0, 'a', 0, 0, nullptr},
    };
    for (const KeyLineCase& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        int key = -1, f[3] = {-1, -1, -1};
        int r = input_ParseKeyMapLine(c.line, 7, &key, f);
        EXPECT_EQ(r, c.stored);
        if (c.stored != 0) {
            EXPECT_EQ(key, c.key);
            EXPECT_EQ(f[0], c.plain);
            EXPECT_EQ(f[1], c.shift);
            EXPECT_EQ(f[2], c.ctrlAlt);
        }
        if (c.log) {
            EXPECT_TRUE(log.Has(c.log));
        }
    }
}

TEST(KeyStrings, TableEndsAndNamesAreCaseSensitive)
{
    EXPECT_EQ(input_KeyStringCode("ESCAPE"), 27);
    EXPECT_EQ(input_KeyStringCode("F12"), 26);
    EXPECT_EQ(input_KeyStringCode("DELETE"), 14);
    EXPECT_EQ(input_KeyStringCode("escape"), -1);
    EXPECT_EQ(input_KeyStringCode(""), -1);
    int n = 0;
    while (KeyStrings[n].name[0])
        ++n;
    EXPECT_EQ(n, 22);
}

class KeyMapFile : public gui_test::Headless {
protected:
    ScratchDir dir;
    void TearDown() override
    {
        KeymapFile[0] = '\0';
        gui_test::Headless::TearDown();
    }
};

TEST_F(KeyMapFile, DefaultFileIsReadWhenNoneIsConfigured)
{
    WriteFile("keymap.default", "# map\n30 a A\n\n1 @ESCAPE\n999 q Q\n");
    KeymapFile[0] = '\0';
    LogCapture log;
    ASSERT_EQ(ReadKeyMap(), 1);
    EXPECT_EQ(keyboard_mKeymap[30].plain, 'a');
    EXPECT_EQ(keyboard_mKeymap[30].shift, 'A');
    EXPECT_EQ(keyboard_mKeymap[1].plain, 27);
    EXPECT_TRUE(log.Has("INP! Keymap: Reading file 'keymap.default'"));
    EXPECT_TRUE(log.Has("line 5"));
}

TEST_F(KeyMapFile, NamedFileMissingDoesNotFallBack)
{
    WriteFile("keymap.default", "30 a A\n");
    std::strcpy(KeymapFile, "keymap.de");
    LogCapture log;
    EXPECT_EQ(ReadKeyMap(), 0);
    EXPECT_TRUE(log.Has("INP! Cannot open specified keymap 'keymap.de'."));
    EXPECT_EQ(keyboard_mKeymap[30].plain, 0);
}

TEST_F(KeyMapFile, NoDefaultFile)
{
    LogCapture log;
    EXPECT_EQ(ReadKeyMap(), 0);
    EXPECT_TRUE(log.Has("INP! Cannot open default keymap 'keymap.default'."));
}

TEST_F(KeyMapFile, MissingPointerPictureStopsInitInput)
{
    WriteFile("keymap.default", "30 a A\n");
    WriteJpeg("gamedata/misc/mousepointer/mouse.jpg", 16, 16, 255, 255, 255);
    LogCapture log;
    EXPECT_EQ(InitInput(), 0);
    EXPECT_TRUE(log.Has("INP! Error loading gamedata/misc/mousepointer/mousep.jpg."));
}

// The mouse layer keeps the pointer pictures: a place picture of the same
// name must not free them under it.
TEST_F(KeyMapFile, PointerPicturesOutliveScriptPicturesOfTheSameName)
{
    WriteFile("keymap.default", "30 a A\n");
    for (const char* f : {"mouse", "mousep", "mouseq", "mousesl", "mousesr", "mousesu", "mousesd"})
        WriteJpeg(std::string("gamedata/misc/mousepointer/") + f + ".jpg", 16, 16, 255, 255, 255);
    FreeResourceLevel(0);
    ResourceType(RES_PICTURE, gfx_FreeImgResource);
    ResourceLevel(0);
    ASSERT_EQ(InitInput(), 1);
    GfxImg* up = mouse_mPointer[0];
    GfxImg* save = mouse_mPointer[8];
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(GetResource("MOUSEP_UP"), up);
    EXPECT_EQ(GetResource("PBACKSAVE"), save);

    ResourceLevel(1);
    AddResource("MOUSEP_UP", gfx_AllocNewImg(4, 4), RES_PICTURE);
    AddResource("PBACKSAVE", gfx_AllocNewImg(4, 4), RES_PICTURE);
    FreeResourceLevel(1);
    EXPECT_EQ(GetResource("MOUSEP_UP"), up);
    EXPECT_EQ(GetResource("PBACKSAVE"), save);
    EXPECT_EQ(mouse_mPointer[0], up);
    EXPECT_EQ(up->width, 16);

    ResourceLevel(0);
    FreeResourceLevel(0);
    for (GfxImg*& p : mouse_mPointer)
        p = nullptr;
}

// The wait: it sleeps until the next deadline instead of spinning, and a
// game-time tick ends it.
class InputWait : public gui_test::Headless {
protected:
    ScriptedSource source;
    void SetUp() override
    {
        gui_test::Headless::SetUp();
        source.Install();
        static bool timeStarted = false;
        if (!timeStarted) {
            InitGameTime(FLOW_GAMETIME, FLOW_PLACETIME);
            timeStarted = true;
        }
        CheckGameTimeEvent();
    }
    void TearDown() override
    {
        source.Uninstall();
        gui_test::Headless::TearDown();
    }
};

TEST_F(InputWait, TickEndsTheWaitAfterOneSleep)
{
    uint64_t start = clock_Millis();
    uint64_t tick = OS_NextTick();
    ASSERT_GT(tick, start);
    EXPECT_EQ(CheckInput(), INPUT_TICK);
    ASSERT_EQ(source.waits.size(), 1u);
    EXPECT_EQ(uint64_t(source.waits[0]), tick - start);
    EXPECT_GE(clock_Millis(), tick);
}

TEST_F(InputWait, EventsComeFirstOneAtATime)
{
    source.Push(EVT_MOTION_ABS, 100, 50);
    source.Push(EVT_KEYDOWN, 0, 0, 0, 30);
    EXPECT_EQ(CheckInput(), INPUT_MOUSE);
    EXPECT_EQ(mouse_GetX(), 100);
    EXPECT_EQ(mouse_GetY(), 50);
    EXPECT_EQ(CheckInput(), INPUT_KEY);
    EXPECT_TRUE(source.waits.empty());
}

TEST_F(InputWait, IdlePassPresentsOnlyWhatChanged)
{
    CheckInput();  // whatever was shown before, the screen is now current
    gui_test::Blits() = 0;
    // A tick with nothing changed: nothing is shown again.
    EXPECT_EQ(CheckInput(), INPUT_TICK);
    EXPECT_EQ(gui_test::Blits(), 0);
    // The pointer moved: shown at the next idle pass.
    source.Push(EVT_MOTION_ABS, 200, 100);
    EXPECT_EQ(CheckInput(), INPUT_MOUSE);
    EXPECT_EQ(gui_test::Blits(), 0);
    CheckInput();
    EXPECT_EQ(gui_test::Blits(), 1);
    // The page changed behind the wait's back.
    Set(300, 300, 0xF800);
    CheckInput();
    EXPECT_EQ(gui_test::Blits(), 2);
    EXPECT_EQ(gui_test::Shown()[300 * GFX_PAGE_W + 300], 0xF800);
    // Something asked for the page to be shown again (another page was on screen).
    input_Invalidate();
    CheckInput();
    EXPECT_EQ(gui_test::Blits(), 3);
    CheckInput();
    EXPECT_EQ(gui_test::Blits(), 3);
}

TEST_F(InputWait, WaitForReleaseSleepsUntilTheRelease)
{
    mouse_SetB(4);
    source.Push(EVT_MOTION_ABS, 10, 10);
    source.Push(EVT_BUTTONUP, 0, 0, 4);
    EXPECT_EQ(WaitForRelease(4), 0);
    mouse_SetB(0);
    source.Push(EVT_BUTTONDOWN, 0, 0, 1);
    EXPECT_EQ(WaitForButton(4 | 2 | 1), 1);
    mouse_SetB(0);
}

TEST_F(InputWait, IdleWaitKeepsGameTimeCounting)
{
    int16_t before = FlowData[FLOW_GAMETIME];
    // No event for a while: the wait wakes at each tick, game time counts.
    for (int i = 0; i < 3; ++i)
        source.waits.clear(), CheckInput();
    EXPECT_EQ(int16_t(FlowData[FLOW_GAMETIME] - before), 3);
}

} // namespace
