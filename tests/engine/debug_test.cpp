// The author's tools inside the engine: reading variables, values and place
// paths; the change of place asked for from outside the place loop; the
// nudge that ends the input wait; the console's commands and its reading of
// standard input; the hot-spot overlay drawn over a copy of the page.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/flowdata.h"
#include "base/place.h"
#include "data/input.h"
#include "data/items.h"
#include "engine/console.h"
#include "engine/debug.h"
#include "engine/debug_overlay.h"
#include "engine/trace.h"
#include "support/core_engine.h"
#include "video/picture.h"

namespace {

using core_test::WriteFile;

TEST(DebugParse, VariablesAndValues)
{
    struct Case {
        const char* text;
        int var;    // -1: refused as a variable
        int value;  // -99999: refused as a value
    } cases[] = {
        {"0", 0, 0},
        {"65535", 65535, -99999},
        {"0xfff0", 0xfff0, -99999},
        {"0XFFFF", 0xffff, -99999},
        {"65536", -1, -99999},
        {"0x10000", -1, -99999},
        {"-1", -1, -1},
        {"-32768", -1, -32768},
        {"32767", 32767, 32767},
        {"32768", 32768, -99999},
        {"-32769", -1, -99999},
        {"12a", -1, -99999},
        {"0x", -1, -99999},
        {"", -1, -99999},
        {" 5", -1, -99999},
        {"+5", -1, -99999},
        {"1e3", -1, -99999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int out = 0;
        std::string err;
        EXPECT_EQ(debug_ParseVar(c.text, &out, &err), c.var >= 0);
        if (c.var >= 0)
            EXPECT_EQ(out, c.var);
        else
            EXPECT_NE(err.find("0..65535"), std::string::npos) << err;
        err.clear();
        EXPECT_EQ(debug_ParseValue(c.text, &out, &err), c.value != -99999);
        if (c.value != -99999)
            EXPECT_EQ(out, c.value);
        else
            EXPECT_NE(err.find("-32768..32767"), std::string::npos) << err;
    }
}

TEST(DebugParse, PlacePathsStayInsideTheGame)
{
    struct Case {
        std::string text, path;  // path empty: refused
    } cases[] = {
        {"gamedata/hall.plc", "gamedata/hall.plc"},
        {"./gamedata//hall.plc", "gamedata/hall.plc"},
        {"gamedata/./a/b.plc/", "gamedata/a/b.plc"},
        {"a b.plc", "a b.plc"},
        {"/etc/passwd", ""},
        {"../other/x.plc", ""},
        {"gamedata/../../x.plc", ""},
        {"gamedata/..", ""},
        {"", ""},
        {"./", ""},
        {"a\tb.plc", ""},
        {"a\nb.plc", ""},
        {"gamedata\\x.plc", ""},
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(256, 'a'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out, err;
        ASSERT_EQ(debug_PlacePath(c.text.c_str(), &out, &err), !c.path.empty()) << err;
        if (!c.path.empty())
            EXPECT_EQ(out, c.path);
        else
            EXPECT_NE(err.find("place '"), std::string::npos);
    }
}

TEST(DebugParse, GamePlaceMustBeAPlaceScriptOfTheGame)
{
    core_test::ScratchDir dir;
    WriteFile("gamedata/hall.plc", "0:0:0:0:1:1:4:::0:0::0::\n");
    WriteFile("gamedata/talk.dlg", "0:0:0:exit_dialogue::0:0:\n");
    std::string out, err;
    EXPECT_EQ(debug_GamePlace("./gamedata/hall.plc", &out, &err), 1) << err;
    EXPECT_EQ(out, "gamedata/hall.plc");
    EXPECT_EQ(debug_GamePlace("gamedata/nowhere.plc", &out, &err), 0);
    EXPECT_NE(err.find("no script of the game"), std::string::npos) << err;
    EXPECT_EQ(debug_GamePlace("gamedata/talk.dlg", &out, &err), 0);
    EXPECT_NE(err.find("is a dialogue"), std::string::npos) << err;
    EXPECT_EQ(debug_GamePlace("../x.plc", &out, &err), 0);
}

TEST(DebugPlace, GotoGoesAsSwitchPlaceReloadStays)
{
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "a.plc");
    std::snprintf(PreviousPlace, sizeof PreviousPlace, "before.plc");
    EXPECT_EQ(debug_TakePlace(), 0);

    debug_RequestPlace("first.plc");
    debug_RequestPlace("b.plc");  // the later request wins
    EXPECT_EQ(debug_PlacePending(), 1);
    EXPECT_EQ(debug_TakePlace(), 1);
    EXPECT_STREQ(CurrentPlace, "b.plc");
    EXPECT_STREQ(PreviousPlace, "a.plc");
    EXPECT_EQ(debug_PlacePending(), 0);
    EXPECT_EQ(debug_TakePlace(), 0);

    debug_RequestReload();
    EXPECT_EQ(debug_TakePlace(), 1);
    EXPECT_STREQ(CurrentPlace, "b.plc");
    EXPECT_STREQ(PreviousPlace, "a.plc");
    CurrentPlace[0] = PreviousPlace[0] = '\0';
    debug_Reset();  // the requests nudged a wait that never came
}

class DebugWait : public core_test::Screen {};

core_test::ScriptedSource* g_source = nullptr;

// A nudge ends the wait the engine sleeps in, once: the next wait sleeps
// again until something happens.
TEST_F(DebugWait, NudgeEndsOneWait)
{
    debug_Poke();
    EXPECT_EQ(CheckInput(), 0);
    EXPECT_LE(source.waits.size(), 3u);

    source.waits.clear();
    g_source = &source;
    source.onWait = [] {
        if (g_source->waits.size() == 5)
            g_source->Push(EVT_MOTION_ABS, 7, 8);
    };
    EXPECT_EQ(CheckInput(), INPUT_MOUSE);
    EXPECT_EQ(source.waits.size(), 5u);
    source.onWait = nullptr;
}

// --- The console ------------------------------------------------------------

class Console : public core_test::Screen {
protected:
    void SetUp() override
    {
        core_test::Screen::SetUp();
        WriteFile(ITEM_FILE, "[Keycard] 110 111 1 10 20 30 40 (Keycard) icon.jpg\n"
                             "[Lamp] 112 113 -1 0 0 8 8 (Lamp) icon.jpg\n");
        ASSERT_EQ(ItemInit(), 1);
        WriteFile("gamedata/hall.plc", "0:0:0:0:1:1:4:::0:0::0::\n");
        std::snprintf(CurrentPlace, sizeof CurrentPlace, "gamedata/room.plc");
        std::snprintf(PreviousPlace, sizeof PreviousPlace, "gamedata/start.plc");
        debug_mOverlay = 0;
        trace_mOn = 0;
    }
    void TearDown() override
    {
        console_Stop();
        debug_Reset();
        debug_mOverlay = 0;
        trace_mOn = 0;
        ItemFree();
        core_test::Screen::TearDown();
    }
};

TEST_F(Console, EveryCommandAnswersOneLine)
{
    FlowData[7] = 3;
    FlowData[0xfff0] = 12;
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {"get 7", "var 7 = 3"},
        {"get 0xfff0", "var 65520 = 12"},
        {"  set 7 -5  \r", "var 7 = -5 (was 3)"},
        {"get 7", "var 7 = -5"},
        {"vars 0-10", "vars 0-10: 7=-5"},
        {"vars 8-9", "vars 8-9: all 0"},
        {"vars 0x0-0xffff", "vars 0-65535: 7=-5 111=1 112=1 113=1 65520=12"},
        {"place", "place gamedata/room.plc (previous gamedata/start.plc)"},
        {"give Keycard", "give Keycard: var 110 = 1"},
        {"take Lamp", "take Lamp: var 112 = 0"},
        {"trace on", "trace on"},
        {"overlay on", "overlay on"},
        {"goto ./gamedata/hall.plc", "goto gamedata/hall.plc"},
        {"reload", "reload gamedata/room.plc"},
        {"help", "commands: get N, set N V, vars A-B, place, goto PATH, reload, give ITEM, take ITEM, trace on|off, "
                 "overlay on|off, help"},
        {"", ""},
        // What is wrong, in one line.
        {"get", "error: get N"},
        {"get 65536", "error: variable '65536' is not a number 0..65535 (decimal or 0x-hex)"},
        {"set 7", "error: set N V"},
        {"set 7 40000", "error: value '40000' is not a decimal number -32768..32767"},
        {"set 7 1.5", "error: value '1.5' is not a decimal number -32768..32767"},
        {"vars 9-8", "error: vars A-B with A at most B"},
        {"vars 9", "error: vars A-B"},
        {"place x", "error: place takes nothing"},
        {"goto ../x.plc", "error: place '../x.plc' leaves the game directory ('..')"},
        {"goto gamedata/none.plc", "error: place 'gamedata/none.plc' is no script of the game"},
        {"give Sword", "error: no item 'Sword' (items: Keycard, Lamp)"},
        {"trace maybe", "error: trace on or off"},
        {"overlay", "error: overlay on or off"},
        {"jump 3", "error: unknown command 'jump' (help lists the commands)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(console_Run(c.line), c.answer);
    }
    EXPECT_EQ(trace_mOn, 1);
    EXPECT_EQ(debug_mOverlay, 1);
    // The reload came after the goto: it is the request that waits.
    EXPECT_EQ(debug_TakePlace(), 1);
    EXPECT_STREQ(CurrentPlace, "gamedata/room.plc");
}

// What changes the game nudges the wait to an end, so that the place looks
// at once; what only reads does not.
TEST_F(Console, ChangesEndTheWait)
{
    g_source = &source;
    source.onWait = [] {
        if (g_source->waits.size() == 20)
            g_source->Push(EVT_MOTION_ABS, 1, 1);
    };
    const struct {
        const char* line;
        bool nudges;
    } cases[] = {
        {"set 7 1", true}, {"give Keycard", true}, {"take Keycard", true}, {"goto gamedata/hall.plc", true},
        {"reload", true},  {"get 7", false},       {"vars 1-9", false},    {"place", false},
        {"set 7 x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        source.waits.clear();
        console_Run(c.line);
        EXPECT_EQ(CheckInput(), c.nudges ? 0 : INPUT_MOUSE);
        EXPECT_EQ(source.waits.size() < 20, c.nudges);
        debug_TakePlace();
    }
    source.onWait = nullptr;
}

// Standard input through a pipe: lines are read when they are complete,
// whatever pieces they come in; the end of the input stops the reading and
// leaves the game's events coming; F12 toggles the overlay and goes no
// further.
TEST_F(Console, ReadsLinesFromADescriptorWithoutWaiting)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    console_Start(fds[0]);
    testing::internal::CaptureStdout();
    EXPECT_EQ(evt_HandleOne(3), 0);  // nothing written yet: no wait, no event

    ASSERT_EQ(write(fds[1], "set 9 4\nge", 10), 10);
    EXPECT_EQ(evt_HandleOne(3), 0);
    EXPECT_EQ(FlowData[9], 4);
    ASSERT_EQ(write(fds[1], "t 9\n", 4), 4);
    evt_HandleOne(3);
    const std::string longLine(CONSOLE_LINE + 10, 'x');
    ASSERT_EQ(write(fds[1], longLine.data(), longLine.size()), ssize_t(longLine.size()));
    ASSERT_EQ(write(fds[1], "\nget 9", 6), 6);
    for (int i = 0; i < 4; ++i)
        evt_HandleOne(3);
    close(fds[1]);  // the end of the input: the last line without line end runs
    evt_HandleOne(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "var 9 = 4 (was 0)\n"
              "var 9 = 4\n"
              "error: line longer than 1023 characters\n"
              "var 9 = 4\n");

    // The game's own events still come, and the overlay key stays with the console.
    source.Push(EVT_KEYDOWN, 0, 0, 0, CONSOLE_KEY);
    source.Push(EVT_KEYUP, 0, 0, 0, CONSOLE_KEY);
    source.Push(EVT_MOTION_ABS, 30, 40);
    EXPECT_EQ(evt_HandleOne(3), 0);
    EXPECT_EQ(debug_mOverlay, 1);
    EXPECT_EQ(keyboard_GetState(CONSOLE_KEY), 0);
    EXPECT_EQ(evt_HandleOne(3), 0);
    EXPECT_EQ(debug_mOverlay, 1);
    EXPECT_EQ(evt_HandleOne(3), INPUT_MOUSE);
    EXPECT_EQ(mouse_GetX(), 30);
    close(fds[0]);
}

// A wait with standard input open sleeps in slices on the real clock only.
TEST_F(Console, WaitPassesTheTimeoutOnOnAVirtualClock)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    console_Start(fds[0]);
    source.waits.clear();
    EXPECT_EQ(evt_WaitOne(3, 500), 0);
    ASSERT_EQ(source.waits.size(), 1u);
    EXPECT_EQ(source.waits[0], 500);
    close(fds[1]);
    close(fds[0]);
}

// --- The overlay ------------------------------------------------------------

class Overlay : public core_test::Engine {
protected:
    std::vector<B16> copy;
    void SetUp() override
    {
        core_test::Engine::SetUp();
        static bool colours = false;
        if (!colours) {
            InitColor(65536);
            colours = true;
        }
        gfx_mInfo->scrollXSize = GFX_SCREEN_W;
        gfx_mInfo->scrollYSize = GFX_SCREEN_H;
    }
    void Draw()
    {
        copy.assign(page, page + GFX_PAGE_W * GFX_PAGE_H);
        overlay_Draw(copy.data());
    }
    B16 Drawn(int x, int y) const { return copy[size_t(y) * GFX_PAGE_W + size_t(x)]; }
};

TEST_F(Overlay, OutlinesOnTheScriptsEdgesInTheColourOfTheCondition)
{
    WriteFile("p.plc", "# two hot spots and an event\n"
                       "0:0:100:200:300:260:4:::0:0::0::\n"
                       "500:1:400:300:450:400:1:::0:0::0::\n"
                       "0:0:0:0:639:479:0:::0:0::0::\n");
    sEntries = ParseScriptLines("p.plc", sEntry, sizeof(Descriptor), plcField, sLine);
    ASSERT_EQ(sEntries, 3);
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "p.plc");
    const B16 holds = B16(rgb2b16(0, 220, 0)), fails = B16(rgb2b16(40, 40, 255));
    Draw();
    // The edges are the rectangle's own, inclusive; inside and outside stay.
    EXPECT_EQ(Drawn(100, 230), holds);
    EXPECT_EQ(Drawn(300, 230), holds);
    EXPECT_EQ(Drawn(200, 200), holds);
    EXPECT_EQ(Drawn(200, 260), holds);
    EXPECT_EQ(Drawn(99, 230), 0);
    EXPECT_EQ(Drawn(301, 230), 0);
    EXPECT_EQ(Drawn(200, 240), 0);
    EXPECT_EQ(Drawn(400, 350), fails);
    EXPECT_EQ(Drawn(450, 400), fails);
    // The event over the whole place is listed, not framed.
    EXPECT_EQ(Drawn(639, 300), 0);
    EXPECT_EQ(Drawn(320, 479), 0);
    // Drawn over a copy: the page itself is untouched.
    EXPECT_EQ(At(100, 230), 0);

    // The colours follow the variables.
    FlowData[500] = 1;
    Draw();
    EXPECT_EQ(Drawn(400, 350), holds);
    FlowData[500] = 0;

    // Nothing over a screen that covers the place.
    {
        InputCover cover;
        Draw();
        EXPECT_EQ(Drawn(100, 230), 0);
        EXPECT_EQ(Drawn(2, 2), 0);
    }
    CurrentPlace[0] = '\0';
}

} // namespace
