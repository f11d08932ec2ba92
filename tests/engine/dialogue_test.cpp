#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "engine/action.h"
#include "engine/dialogue.h"
#include "gui/timer.h"
#include "gui/view.h"
#include "support/core_engine.h"
#include "text/textfile.h"

using namespace core_test;

namespace {

class Dialogues : public Engine {};

TEST_F(Dialogues, ExitOnTheFirstPassAppliesNothing)
{
    WriteFile("d.dlg", "0:0:0:exit_dialogue::700:1:\n");
    FlowData[0] = 9;
    EXPECT_EQ(Dialogue("d.dlg"), 0);
    EXPECT_EQ(FlowData[700], 0);
    EXPECT_EQ(FlowData[0], 0);
}

TEST_F(Dialogues, EntriesRunInFileOrderAndSeeEarlierAssignments)
{
    WriteFile("d.dlg",
              "701:0:0:::701,702:1,+1:\n"
              "701:1:0:exit_dialogue::702:+5:\n"
              "0:0:0:::703:1:\n");
    EXPECT_EQ(Dialogue("d.dlg"), 0);
    EXPECT_EQ(FlowData[702], 1);
    EXPECT_EQ(FlowData[703], 0);
}

TEST_F(Dialogues, ResultCodes)
{
    WriteFile("fail.dlg", "0:0:0:display_textfile:missing.txt:0:0:\n");
    EXPECT_EQ(Dialogue("fail.dlg"), -1);
    std::strcpy(CurrentPlace, "a.plc");
    WriteFile("leave.dlg", "0:0:0:switch_place:b.plc:0:0:\n");
    EXPECT_EQ(Dialogue("leave.dlg"), 0);
    EXPECT_STREQ(CurrentPlace, "b.plc");
    EXPECT_EQ(DoAction("start_dialogue", "fail.dlg"), -1);
}

TEST_F(Dialogues, ADialogueThatNeverWaitsNorEndsIsEnded)
{
    LogCapture log;
    WriteFile("loop.dlg", "0:0:0:::703:5:\n0:0:0:say:Hi:0:0:\n");
    EXPECT_EQ(Dialogue("loop.dlg"), 0);
    EXPECT_EQ(FlowData[703], 5);
    // The second pass changed nothing: ended there, without a wait.
    EXPECT_EQ(log.Count("neither waits nor ends"), 1);
    EXPECT_TRUE(source.waits.empty());
    // A script that does not exist, or holds no records, ends at once.
    EXPECT_EQ(Dialogue("missing.dlg"), 0);
    EXPECT_TRUE(log.Has("has no entries"));
    WriteFile("empty.dlg", "# nothing\n");
    EXPECT_EQ(Dialogue("empty.dlg"), 0);
}

TEST_F(Dialogues, ADialogueThatStartsItselfEndsTheConversation)
{
    LogCapture log;
    WriteFile("self.dlg", "0:0:0:start_dialogue:self.dlg:705:+1:\n");
    WriteFile("a.dlg", "0:0:0:start_dialogue:b.dlg:0:0:\n");
    WriteFile("b.dlg", "0:0:0:start_dialogue:a.dlg:0:0:\n");
    EXPECT_EQ(Dialogue("self.dlg"), 0);
    EXPECT_EQ(log.Count("started inside 16 dialogues"), 1);
    EXPECT_EQ(FlowData[705], 0);  // no level went on to its assignments
    EXPECT_EQ(DoAction("start_dialogue", "a.dlg"), 0);
    EXPECT_EQ(log.Count("started inside 16 dialogues"), 2);
    // A dialogue started afterwards runs normally.
    WriteFile("d.dlg", "0:0:0:exit_dialogue::706:1:\n");
    EXPECT_EQ(Dialogue("d.dlg"), 0);
    EXPECT_EQ(log.Count("started inside"), 2);
}

TEST_F(Dialogues, PassesThatOnlySeemToWaitAreEnded)
{
    // Each dialogue below loops without waiting for the player: a voice-only
    // line that has no voice, the clock slots moving, a counter that runs for
    // ever. None may spin; each ends with a log line.
    struct Case {
        const char* script;
        int speech;
    } cases[] = {
        {"0:0:0:say:Hello:0:0:\n", 2},
        {"0:0:0:::65520,65521:+1,+1:\n", 0},
        {"0:0:0:::707:+1:\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        LogCapture log;
        Speech = c.speech;
        WriteFile("spin.dlg", c.script);
        EXPECT_EQ(Dialogue("spin.dlg"), 0);
        EXPECT_TRUE(log.Has("neither waits nor ends"));
    }
    Speech = 0;
}

// Game time runs while a dialogue waits on it (the tick comes from the
// virtual clock as the input wait sleeps).
class TimedDialogues : public Dialogues {
protected:
    void SetUp() override
    {
        Dialogues::SetUp();
        OS_TimerRemoveAll();
        ASSERT_GE(InitGameTime(FLOW_GAMETIME, FLOW_PLACETIME), 0);
        CheckGameTimeEvent();
    }
    void TearDown() override
    {
        OS_TimerRemoveAll();
        Dialogues::TearDown();
    }
};

TEST_F(TimedDialogues, AWaitOnTheClockEndsAfterItsTicksAndOnlyAStuckOneIsCutOff)
{
    struct Case {
        const char* script;
        int ticks;      // ticks the dialogue lasts
        bool cutOff;    // ended by the engine with its log line
    } cases[] = {
        // "When place time is past 3, go on": the fourth tick.
        {"65521:+3:0:::701:1:\n701:1:0:exit_dialogue::0:0:\n", 4, false},
        {"65520:2:0:exit_dialogue::0:0:\n", 2, false},
        // Nothing can ever change: no condition reads the clock.
        {"0:0:0:::703:5:\n700:1:0:exit_dialogue::0:0:\n", 0, true},
        {"65521:65535:0:::703:5:\n700:1:0:exit_dialogue::0:0:\n", 0, true},  // 65535 reads nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        LogCapture log;
        std::memset(FlowData, 0, sizeof FlowData);
        source.waits.clear();
        WriteFile("timed.dlg", c.script);
        const uint64_t start = clock_Millis();
        const uint64_t firstTick = OS_NextTick();
        ASSERT_GT(firstTick, start);
        EXPECT_EQ(Dialogue("timed.dlg"), 0);
        EXPECT_EQ(FlowData[FLOW_PLACETIME], c.ticks);
        EXPECT_EQ(FlowData[FLOW_GAMETIME], c.ticks);
        EXPECT_EQ(clock_Millis(), c.ticks ? firstTick + uint64_t(c.ticks - 1) * TIMER_PERIOD_MS : start);
        // One sleep for each tick waited for: the idle passes never spin.
        EXPECT_EQ(source.waits.size(), size_t(c.ticks));
        EXPECT_EQ(log.Count("neither waits nor ends"), c.cutOff ? 1 : 0);
    }
}

TEST_F(Dialogues, ChangingVariablesIsProgress)
{
    // Counts to 200 without the player, then leaves: never cut short.
    WriteFile("count.dlg", "704:+199:0:exit_dialogue::0:0:\n0:0:0:::704:+1:\n");
    EXPECT_EQ(Dialogue("count.dlg"), 0);
    EXPECT_EQ(FlowData[704], 200);
}

TEST_F(Dialogues, ChoosingTheSecondLineStoresTwo)
{
    WriteFile("c.dlg",
              "704:0:705:choose:Yes=Fine|No=Pity|Maybe=Hmm:704:1:\n"
              "704:1:0:exit_dialogue::0:0:\n");
    // Box font 8 high: lines 10 apart from y = 480 - (3 * 10 + 40) = 410.
    source.Click(45, 405, 4);  // above the menu: nothing
    source.Click(45, 425, 1);  // a right click on "No": nothing
    source.Click(45, 425, 4);
    EXPECT_EQ(Dialogue("c.dlg"), 0);
    EXPECT_EQ(FlowData[705], 2);
    EXPECT_EQ(FlowData[704], 1);
}

TEST_F(Dialogues, TheViewStaysPutUnderTheMenu)
{
    WriteFile("c.dlg",
              "704:0:705:choose:Yes=Fine|No=Pity:704:1:\n"
              "704:1:0:exit_dialogue::0:0:\n");
    gfx_SetScrollArea(1024, 768);
    const int scrolling = mouse_SetScroll(1);
    // Lines 10 apart from y = 480 - (2 * 10 + 40) = 420; on the way to
    // "Yes" the pointer passes through the right scroll band.
    source.Push(EVT_MOTION_ABS, 635, 300);
    source.Click(45, 425, 4);
    EXPECT_EQ(Dialogue("c.dlg"), 0);
    EXPECT_EQ(FlowData[705], 1);
    int vx = -1, vy = -1;
    gfx_GetVirtualOffset(&vx, &vy);
    EXPECT_EQ(vx, 0);
    EXPECT_EQ(vy, 0);
    EXPECT_EQ(mouse_SetScroll(scrolling), 1) << "edge scrolling is switched back on after the menu";
}

TEST_F(Dialogues, OnlyTheScreenLimitsTheMenu)
{
    std::string list;
    for (int i = 1; i <= 33; ++i)
        list += (i > 1 ? "|" : "") + std::string("c=r");  // a script line holds at most 254 characters
    WriteFile("c.dlg", "704:0:705:choose:" + list + ":704:1:\n704:1:0:exit_dialogue::0:0:\n");
    // Box font 8 high: 33 lines 10 apart from y = 480 - (33 * 10 + 40) = 110;
    // the last one is at 430.
    source.Click(45, 435, 4);
    EXPECT_EQ(Dialogue("c.dlg"), 0);
    EXPECT_EQ(FlowData[705], 33);
    // 45 lines need 45 * 10 + 40 = 490 rows: more than the screen.
    for (int i = 34; i <= 45; ++i)
        list += "|c=r";
    WriteFile("c.dlg", "0:0:705:choose:" + list + ":706:1:\n");
    LogCapture log;
    FlowData[705] = 0;
    EXPECT_EQ(Dialogue("c.dlg"), 0);
    EXPECT_TRUE(log.Has("45 choices do not fit on the screen"));
    EXPECT_EQ(FlowData[705], 0);
    EXPECT_EQ(FlowData[706], 0);
}

TEST_F(Dialogues, AMalformedChoiceListEndsTheDialogue)
{
    WriteFile("c.dlg", "0:0:705:choose:Yes=Fine|No:706:1:\n");
    gui_test::Blits() = 0;
    EXPECT_EQ(Dialogue("c.dlg"), 0);
    EXPECT_EQ(FlowData[706], 0);
    EXPECT_EQ(gui_test::Blits(), 0);  // nothing was drawn
}

TEST(ChooseMenu, ParseAndGeometry)
{
    std::vector<Choice> menu(CHOOSE_MAX);
    Choice* c = menu.data();
    EXPECT_EQ(ChooseParse("", c), 0);
    EXPECT_EQ(ChooseParse("A=a|B", c), 0);
    EXPECT_EQ(ChooseParse("|A=a", c), 0);  // an empty first piece has no "="
    ASSERT_EQ(ChooseParse("Hi there=Hello|Bye=See you=later|X=", c), 3);
    EXPECT_STREQ(c[0].text, "Hi there");
    EXPECT_STREQ(c[0].reply, "Hello");
    EXPECT_STREQ(c[1].reply, "See you=later");
    EXPECT_STREQ(c[2].reply, "");
    // No count of its own limits a list: as many choices as its text holds.
    std::string many;
    for (int i = 0; i < CHOOSE_MAX; ++i)
        many += (i ? "|" : "") + std::string("=");
    ASSERT_EQ(many.size(), 1023u);
    EXPECT_EQ(ChooseParse(many.c_str(), c), CHOOSE_MAX);
    std::string longText(400, 't');
    ASSERT_EQ(ChooseParse((longText + "=" + std::string(400, 'r')).c_str(), c), 1);
    EXPECT_EQ(std::strlen(c[0].text), 254u);
    EXPECT_EQ(std::strlen(c[0].reply), 256u);
}

TEST(ChooseMenu, ThreeLinesSitAboveTheBottom)
{
    Choice c[3];
    ASSERT_EQ(ChooseParse("a=1|b=2|c=3", c), 3);
    const int h = 14;
    ChooseLayout(c, 3, h, 480, 0, 0);
    EXPECT_EQ(c[2].y1, 480 - 40 - h);
    EXPECT_EQ(c[0].y1, 480 - 40 - 3 * h);
    EXPECT_EQ(c[1].y2 - c[1].y1, 10);
    EXPECT_EQ(c[0].x1, 40);
    // In a scrolled place the menu follows the visible window.
    ChooseLayout(c, 3, h, 480, 100, 50);
    EXPECT_EQ(c[0].x1, 140);
    EXPECT_EQ(c[0].y1, 50 + 480 - 40 - 3 * h);
}

TEST(SplitBarPieces, Table)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"Hello|World", {"Hello", "World"}},
        {"", {""}},
        {"a|", {"a", ""}},
        {"a||b", {"a", "|b"}},  // the character after a "|" is not a separator
        {"|a", {"", "a"}},
        {"a|b|c", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buf[64];
        std::strcpy(buf, c.text);
        char* pieces[8];
        int n = SplitBar(buf, pieces, 8);
        ASSERT_EQ(n, int(c.pieces.size()));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(pieces[i], c.pieces[size_t(i)]);
    }
}

static std::vector<std::string> g_subtitles;

TEST_F(Dialogues, SayShowsEachLineInTurn)
{
    Speech = 1;
    g_subtitles.clear();
    source.onWait = [] {
        if (SubtitleText && (g_subtitles.empty() || g_subtitles.back() != SubtitleText))
            g_subtitles.push_back(SubtitleText);
    };
    EXPECT_EQ(Say("Hello|World"), 0);
    ASSERT_EQ(g_subtitles.size(), 2u);
    EXPECT_EQ(g_subtitles[0], "Hello");
    EXPECT_EQ(g_subtitles[1], "World");
    // A text longer than the copy is cut, never overrun.
    std::string huge(5000, 'x');
    EXPECT_EQ(Say(huge.c_str()), 0);
    Speech = 0;
}

} // namespace
