/*
 * Checks the replay script parser, the driver that plays a script as input events, and the
 * recorder that writes such scripts. A line is parsed into a ReplayCmd, a whole text into a vector
 * of them; the driver then hands them out through evt_mSource, one event a poll, with waits
 * measured on the virtual clock. The last test closes the circle: events are recorded to a file
 * and the file is parsed again. Source, clock, quit flag and FlowData are globals, so the driver
 * tests set them up and put the event source back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/replay.h"

namespace {

TEST(ReplayParser, GoodLines)
{
    struct Case {
        const char* line;
        // The meaning of a, b and c depends on the type: a move has x and y in a and b, a click
        // has the button in a and the place in b and c. Buttons are bits: right 1, middle 2, left
        // 4. Fields a command does not use must be 0.
        int type, a, b, c;
        // Free text is kept as written after one separating space, so "type  two spaces" keeps its
        // second space. A goto path is tidied instead: "./gamedata//hall.plc " becomes
        // "gamedata/hall.plc".
        const char* text;
    } cases[] = {
        {"wait 500", RP_WAIT, 500, 0, 0, ""},
        {"wait 3600000", RP_WAIT, 3600000, 0, 0, ""},  // the longest: an hour of game time
        {"  wait\t0\r\n", RP_WAIT, 0, 0, 0, ""},
        {"move 0 0", RP_MOVE, 0, 0, 0, ""},
        {"move 639 479", RP_MOVE, 639, 479, 0, ""},
        {"press left", RP_PRESS, 4, 0, 0, ""},
        {"release middle", RP_RELEASE, 2, 0, 0, ""},
        {"click right 10 20", RP_CLICK, 1, 10, 20, ""},
        {"keydown 30", RP_KEYDOWN, 30, 0, 0, ""},
        {"keyup 127", RP_KEYUP, 127, 0, 0, ""},
        {"key ESCAPE", RP_KEY, 0, 0, 0, "ESCAPE"},
        {"key a", RP_KEY, 0, 0, 0, "a"},
        {"key #", RP_KEY, 0, 0, 0, "#"},
        {"type hello world", RP_TYPE, 0, 0, 0, "hello world"},
        {"type  two spaces", RP_TYPE, 0, 0, 0, " two spaces"},
        {"shot out/a.bmp", RP_SHOT, 0, 0, 0, "out/a.bmp"},
        {"expect var 500 3", RP_EXPECT_VAR, 500, 3, 0, ""},
        {"expect var 0xfffe -27", RP_EXPECT_VAR, 0xfffe, -27, 0, ""},
        {"expect place gamedata/a b.plc", RP_EXPECT_PLACE, 0, 0, 0, "gamedata/a b.plc"},
        {"expect log PLC! no resource", RP_EXPECT_LOG, 0, 0, 0, "PLC! no resource"},
        {"quit", RP_QUIT, 0, 0, 0, ""},
        {"set var 0x6e 1", RP_SET_VAR, 110, 1, 0, ""},
        {"set var 7 -300", RP_SET_VAR, 7, -300, 0, ""},
        {"goto ./gamedata//hall.plc ", RP_GOTO, 0, 0, 0, "gamedata/hall.plc"},
        {"scroll 384 288", RP_SCROLL, 384, 288, 0, ""},
        {"scroll 1024 768", RP_SCROLL, 1024, 768, 0, ""},
        {"expect scroll 0 20", RP_EXPECT_SCROLL, 0, 20, 0, ""},
        {"overlay on", RP_OVERLAY, 1, 0, 0, ""},
        {"overlay off", RP_OVERLAY, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ReplayCmd cmd;
        std::string err;
        // The 4 is an arbitrary line number, passed in to see it copied to cmd.line.
        ASSERT_EQ(replay_ParseLine(c.line, 4, &cmd, &err), 1) << err;
        EXPECT_EQ(cmd.type, c.type);
        EXPECT_EQ(cmd.a, c.a);
        EXPECT_EQ(cmd.b, c.b);
        EXPECT_EQ(cmd.c, c.c);
        EXPECT_EQ(cmd.text, c.text);
        EXPECT_EQ(cmd.line, 4);
    }
}

TEST(ReplayParser, BlankAndCommentLines)
{
    for (const char* line : {"", "\n", "   \t", "# a comment", "   # indented", "#wait x"}) {
        ReplayCmd cmd;
        std::string err;
        // 0 means nothing to do, apart from 1 for a command and -1 for an error; a '#' starts a
        // comment even with a command word right behind it.
        EXPECT_EQ(replay_ParseLine(line, 1, &cmd, &err), 0) << line;
    }
}

TEST(ReplayParser, MalformedLines)
{
    // Many cases stand one step past a limit: x 640 and y 480, wait 3600001, key code 128,
    // variable 65536, value 32768, scroll 1025 and 769. Words are case-sensitive, surplus
    // arguments are errors, and hexadecimal is refused for key codes although variable numbers
    // take it. A goto path may neither climb with ".." nor be absolute.
    const char* bad[] = {
        "wait",           "wait -1",         "wait 1.5",         "wait 99999999999", "wait 5 6",
        "wait 3600001",   "wait 2147483647",
        "move 640 0",     "move 0 480",      "move 1",           "move a b",         "press",
        "press up",       "release LEFT",    "click left 1",     "click 1 2 3",      "keydown 128",
        "keyup -1",       "keydown 0x10",    "key",              "key Escape",       "key ab",
        "key ESCAPE x",   "type",            "shot",             "expect",           "expect var 1",
        "expect var 65536 1", "expect var 1 40000", "expect var x 1", "expect place", "expect log",
        "expect color 1", "quit now",        "jump 1",           "Wait 5",
        "set 1 2",        "set var 1",       "set var 65536 1",  "set var 1 32768",  "set var 1 2 3",
        "goto",           "goto ../x.plc",   "goto /etc/x.plc",  "scroll 1",         "scroll -1 0",
        "scroll 1025 0",  "scroll 0 769",    "expect scroll 1",  "overlay",          "overlay yes",
        "overlay on x",
    };
    for (const char* line : bad) {
        ReplayCmd cmd;
        std::string err;
        EXPECT_EQ(replay_ParseLine(line, 1, &cmd, &err), -1) << line;
        // The caller shows this text to the script's writer, so a refusal must come with a
        // message.
        EXPECT_FALSE(err.empty()) << line;
    }
}

TEST(ReplayParser, FileErrorsNameTheLine)
{
    std::vector<ReplayCmd> cmds;
    std::string err;
    std::string good = "# start\nwait 100\n\nclick left 1 2\nquit\n";
    ASSERT_EQ(replay_Parse(good.data(), good.size(), &cmds, &err), 1);
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[1].type, RP_CLICK);
    EXPECT_EQ(cmds[1].line, 4);

    std::string bad = "wait 100\nmove 1 2\nmove 1000 2\nquit\n";
    EXPECT_EQ(replay_Parse(bad.data(), bad.size(), &cmds, &err), 0);
    EXPECT_EQ(err.rfind("replay: line 3: ", 0), 0u) << err;

    // The length is given because the constructor would otherwise stop at the NUL inside the
    // literal: 7 bytes for the first line and 8 for the second make 15.
    std::string nul("wait 1\nwa\0it 2\n", 15);
    EXPECT_EQ(replay_Parse(nul.data(), nul.size(), &cmds, &err), 0);
    EXPECT_EQ(err.rfind("replay: line 2: ", 0), 0u) << err;

    std::string noEnd = "wait 5";  // a last line without a line end counts
    ASSERT_EQ(replay_Parse(noEnd.data(), noEnd.size(), &cmds, &err), 1);
    EXPECT_EQ(cmds.size(), 1u);
}

} // namespace

#include "base/clock.h"
#include "engine/flow.h"
#include "gui/event.h"
#include "gui/gui_fixture.h"
#include "gui/mouse.h"
#include "support/core_support.h"

namespace {

class ReplayDriver : public gui_test::Headless {};

TEST_F(ReplayDriver, OneEventAPollWaitsOnTheVirtualClockAndExpectationsCount)
{
    core_test::ScratchDir dir;
    core_test::WriteFile("r.txt",
                         "wait 100\n"
                         "move 10 20\n"
                         "click left 5 5\n"
                         "expect var 900 1\n"
                         "expect var 901 0\n"
                         "quit\n"
                         "move 1 1\n");
    ASSERT_EQ(replay_Load("r.txt", dir.path.c_str()), 1);
    // A clock that is already virtual keeps its time, so it does not jump back for tests sharing
    // the process.
    clock_UseVirtual(clock_IsVirtual() ? clock_Millis() : 0);
    // Starting the replay puts its own source here; the old one is kept to be restored at the end.
    EventSource* previous = evt_mSource;
    replay_Start();
    // With 0 in variable 900 the script's "expect var 900 1" must fail, while the one for 901
    // holds.
    FlowData[900] = 0;
    gui_mQuitRequested = 0;

    uint64_t start = clock_Millis();
    EXPECT_EQ(evt_HandleOne(3), 0);  // the wait has begun: no event yet
    // The timeout of 40 ends before the wait of 100 does, so no event comes and the clock moves by
    // 40 exactly.
    EXPECT_EQ(evt_WaitOne(3, 40), 0);
    EXPECT_EQ(clock_Millis() - start, 40u);
    // A timeout of -1 waits without limit: the remaining 60 pass on the virtual clock, making 100
    // since the start.
    EXPECT_EQ(evt_WaitOne(3, -1), 1);  // sleeps to the end of the wait, then the motion
    EXPECT_EQ(clock_Millis() - start, 100u);
    EXPECT_EQ(mouse_GetX(), 10);
    EXPECT_EQ(mouse_GetY(), 20);
    EXPECT_EQ(evt_HandleOne(3), 1);  // the click: motion, press, release, one a poll
    EXPECT_EQ(mouse_GetX(), 5);
    EXPECT_EQ(evt_HandleOne(3), 1);
    EXPECT_EQ(mouse_GetB(), 4);
    EXPECT_EQ(evt_HandleOne(3), 1);
    EXPECT_EQ(mouse_GetB(), 0);
    EXPECT_EQ(replay_Failures(), 0);
    EXPECT_EQ(evt_HandleOne(3), 0);  // the expectations, then quit
    // One poll ran both expectations and the quit, and the failed one did not stop the script.
    EXPECT_EQ(replay_Failures(), 1);
    EXPECT_EQ(gui_mQuitRequested, 1);
    // The 0 passed in is replaced by 3 because an expectation failed.
    EXPECT_EQ(replay_Status(0), 3);
    EXPECT_EQ(mouse_GetX(), 5);  // nothing after quit is played

    gui_mQuitRequested = 0;
    evt_mSource = previous;
    // These globals outlast the test; left as they are, they would let later tests see a pending
    // quit or poll a finished replay.
    GLogHook = nullptr;
}

} // namespace

#include "support/scripted_source.h"

namespace {

// The recorder writes which button went up: the one the release names, or
// the one last pressed when the source does not say.
TEST_F(ReplayDriver, RecorderWritesTheReleasedButton)
{
    core_test::ScratchDir dir;
    core_test::ScriptedSource source;
    source.Install();
    ASSERT_EQ(record_Open("rec.rpl"), 1);
    record_Start();
    source.Push(EVT_BUTTONDOWN, 0, 0, 1);
    source.Push(EVT_BUTTONUP, 0, 0, 1);
    source.Push(EVT_BUTTONDOWN, 0, 0, 2);
    // A release with button 0 does not say which one went up, so the recorder must fall back on
    // the middle button pressed just before.
    source.Push(EVT_BUTTONUP, 0, 0, 0);
    source.Push(EVT_BUTTONDOWN, 0, 0, 4);
    source.Push(EVT_BUTTONUP, 0, 0, 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(evt_HandleOne(3), 1);
    // The recording is closed before it is read, so that nothing written is still waiting in a
    // buffer.
    record_Close();
    source.Uninstall();
    EXPECT_EQ(core_test::ReadFile("rec.rpl"), "# tarvel input recording\n"
                                              "press right\nrelease right\n"
                                              "press middle\nrelease middle\n"
                                              "press left\nrelease left\n");
    // What it wrote plays back.
    std::vector<ReplayCmd> cmds;
    std::string text = core_test::ReadFile("rec.rpl"), err;
    ASSERT_EQ(replay_Parse(text.data(), text.size(), &cmds, &err), 1) << err;
    // Seven lines give six commands, as the heading is a comment to the parser.
    ASSERT_EQ(cmds.size(), 6u);
    EXPECT_EQ(cmds[1].type, RP_RELEASE);
    EXPECT_EQ(cmds[1].a, 1);
}

} // namespace
