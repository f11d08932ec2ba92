#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/input.h"
#include "engine/game.h"
#include "gui/view.h"
#include "support/core_engine.h"
#include "video/backanim.h"

using namespace core_test;

namespace {

class PlaceLoop : public Engine {};

TEST_F(PlaceLoop, OnlyTheFirstDescriptorInFileOrderFires)
{
    ASSERT_EQ(Place("p.plc",
                    "0:0:0:0:639:479:4:::600:1::0::\n"
                    "0:0:0:0:639:479:4:::601:1::0::\n"),
              2);
    xpos = ypos = 100;
    mouse_SetB(4);
    source.Push(EVT_BUTTONUP, 0, 0, 4);
    int lastButton = 4;
    EXPECT_EQ(PlaceScan(&lastButton), 0);
    EXPECT_EQ(FlowData[600], 1);
    EXPECT_EQ(FlowData[601], 0);
    // After the release the button no longer matches: nothing fires.
    EXPECT_EQ(lastButton, 0);
    EXPECT_EQ(PlaceScan(&lastButton), -2);
}

TEST_F(PlaceLoop, TheButtonMustMatchExactlyAndTheRectangleIsInclusive)
{
    Place("p.plc", "0:0:10:20:110:220:1:::600:+1::0::\n");
    int lastButton = 4;
    xpos = 10, ypos = 20;
    EXPECT_EQ(PlaceScan(&lastButton), -2);  // a left click on a right-button hot spot
    lastButton = 1;
    mouse_SetB(1);
    source.Push(EVT_BUTTONUP, 0, 0, 1);
    EXPECT_EQ(PlaceScan(&lastButton), 0);
    EXPECT_EQ(FlowData[600], 1);
    lastButton = 1;
    xpos = 111;
    EXPECT_EQ(PlaceScan(&lastButton), -2);
    xpos = 110, ypos = 220;
    mouse_SetB(0);
    EXPECT_EQ(PlaceScan(&lastButton), 0);
    EXPECT_EQ(FlowData[600], 2);
}

TEST_F(PlaceLoop, AnActionThatLeavesDoesNotApplyTheAssignments)
{
    std::strcpy(CurrentPlace, "here.plc");
    Place("p.plc", "0:0:0:0:0:0:0:Switch_Place:there.plc:602:1::0::\n");
    int lastButton = 0;
    EXPECT_EQ(PlaceScan(&lastButton), 1);
    EXPECT_EQ(FlowData[602], 0);
    EXPECT_STREQ(CurrentPlace, "there.plc");
    EXPECT_STREQ(PreviousPlace, "here.plc");
}

TEST_F(PlaceLoop, EntryActionRunsOnceAndExitEndsTheGame)
{
    WriteFile("a.plc",
              "# entry action, then leave\n"
              "603:0:0:0:0:0:0:::603,604:1,+1::0::\n"
              "603:1:0:0:0:0:0:switch_place:EXIT:0:0::0::\n");
    std::strcpy(CurrentPlace, "a.plc");
    EXPECT_EQ(PlayGame(), 0);
    EXPECT_EQ(FlowData[604], 1);
    EXPECT_STREQ(PreviousPlace, "a.plc");
}

TEST_F(PlaceLoop, ExitInAnyCaseEndsAtOnce)
{
    std::strcpy(CurrentPlace, "eXiT");
    EXPECT_EQ(PlayGame(), 0);
}

TEST_F(PlaceLoop, AFailingTextFileEndsTheGameWithOne)
{
    WriteFile("a.plc", "0:0:0:0:0:0:0:display_textfile:missing.txt:0:0::0::\n");
    std::strcpy(CurrentPlace, "a.plc");
    EXPECT_EQ(PlayGame(), 1);
}

TEST_F(PlaceLoop, RunawayDescriptorIsStoppedAfterAThousandFiringsAndPollingGoesOn)
{
    WriteFile("a.plc",
              "606:1:0:0:639:479:0:switch_place:exit:0:0::0::\n"
              "0:0:0:0:639:479:0:::605:+1::0::\n");
    std::strcpy(CurrentPlace, "a.plc");
    static ScriptedSource* src;
    src = &source;
    source.onWait = [] {
        FlowData[606] = 1;
        src->Push(EVT_MOTION_ABS, 0, 0);
    };
    LogCapture log;
    EXPECT_EQ(PlayGame(), 0);
    EXPECT_EQ(FlowData[605], PLACE_MAX_FIRINGS);
    EXPECT_EQ(log.Count("fired 1000 times without input"), 1);
}

static std::vector<B16> g_labelsShown;
static ScriptedSource* g_src;
static int g_step;

TEST_F(PlaceLoop, HoldingTheRightButtonShowsEveryActiveLabel)
{
    WriteFile("a.plc",
              "0:0:100:100:200:120:4:::0:0:Door:1::\n"
              "607:1:300:300:400:320:4:::0:0:Window:1::\n"
              "608:1:0:0:639:479:0:switch_place:exit:0:0::0::\n");
    std::strcpy(CurrentPlace, "a.plc");
    g_src = &source;
    g_step = 0;
    source.Push(EVT_BUTTONDOWN, 0, 0, 1);
    source.onWait = [] {
        if (g_step++ == 1) {
            g_labelsShown = gui_test::Shown();  // the labels are up while the button is held
            g_src->Push(EVT_BUTTONUP, 0, 0, 1);
        } else if (g_step > 2) {
            FlowData[608] = 1;
            g_src->Push(EVT_MOTION_ABS, 5, 5);
        }
    };
    EXPECT_EQ(PlayGame(), 0);
    ASSERT_FALSE(g_labelsShown.empty());
    // "Door" is 24 pixels wide: drawn from x = (100 + 200 - 24) / 2 = 138 at y = 110.
    auto shown = [](int x, int y) { return g_labelsShown[size_t(y) * GFX_PAGE_W + size_t(x)]; };
    EXPECT_NE(shown(140, 113), 0);
    EXPECT_EQ(shown(340, 313), 0);  // its condition does not hold
    EXPECT_EQ(At(140, 113), 0);     // put back afterwards
    EXPECT_EQ(AllDesc, 0);
}

// Labels stay whole inside the visible window: moved in, never cut, in a
// scrolled place too. The fixture font is 6 x 8: "Tower" is 30 pixels wide.
TEST_F(PlaceLoop, LabelsAreMovedInsideTheVisibleWindow)
{
    const struct {
        int vx, vy;              // the window's page offset
        int x1, y1, x2, y2;      // hot spot
        int x, y;                // where the label goes
    } cases[] = {
        {0, 0, 100, 100, 200, 120, 135, 110},      // room enough: centred
        {0, 0, 0, 100, 10, 120, 4, 110},           // at the left edge, 4 pixels in
        {0, 0, 620, 470, 639, 479, 606, 468},      // bottom right corner
        {384, 288, 1000, 300, 1023, 320, 990, 310}, // right edge of a scrolled window
        {384, 288, 300, 250, 400, 260, 388, 292},  // above and left of it
        {200, 100, 900, 650, 1023, 767, 806, 568}, // below it
    };
    Place("p.plc", "0:0:0:0:1:1:4:::0:0:Tower:1::\n");
    gfx_SetScrollArea(1024, 768);
    for (const auto& c : cases) {
        gfx_mInfo->virtualX = c.vx;
        gfx_mInfo->virtualY = c.vy;
        Descriptor d = sEntry[0];
        d.x1 = c.x1, d.y1 = c.y1, d.x2 = c.x2, d.y2 = c.y2;
        int x = -1, y = -1;
        game_LabelPosition(d, &x, &y);
        EXPECT_EQ(x, c.x) << c.vx << "," << c.vy << " " << c.x1 << "," << c.y1;
        EXPECT_EQ(y, c.y) << c.vx << "," << c.vy << " " << c.x1 << "," << c.y1;
    }
    // Wider than the window: from its left edge.
    gfx_mInfo->virtualX = 100;
    gfx_mInfo->virtualY = 0;
    Descriptor wide = sEntry[0];
    std::memset(wide.label, 'W', 120);  // 720 pixels
    wide.label[120] = 0;
    wide.x1 = 500, wide.x2 = 600, wide.y1 = wide.y2 = 10;
    int x = -1, y = -1;
    game_LabelPosition(wide, &x, &y);
    EXPECT_EQ(x, 100 + GAME_LABEL_MARGIN);
}

TEST_F(PlaceLoop, HoverLabelPopsUpAndGoesAway)
{
    Place("p.plc",
          "0:0:100:100:200:120:4:::0:0:Door:1::\n"
          "0:0:100:100:200:120:4:::0:0:Hidden:1::\n"
          "0:0:300:300:400:320:4:::0:0::0::\n");
    for (int i = 0; i < GFX_PAGE_W * GFX_PAGE_H; ++i)
        page[i] = 0x0841;
    xpos = 150, ypos = 110;
    UpdateDescriptor(0);
    ASSERT_EQ(PoppedEntry, &sEntry[0]);  // the earlier of two overlapping ones
    EXPECT_EQ(sEntry[0].popped, 1);
    EXPECT_NE(At(140, 113), 0x0841);
    EXPECT_EQ(game_mLabelsChanged, 1);
    game_mLabelsChanged = 0;
    UpdateDescriptor(0);  // still there: nothing new to show
    EXPECT_EQ(game_mLabelsChanged, 0);
    // A hot spot without a label leaves the shown one alone.
    xpos = 350, ypos = 310;
    UpdateDescriptor(0);
    EXPECT_EQ(PoppedEntry, &sEntry[0]);
    // Nothing under the pointer: removed, the page put back.
    xpos = 10, ypos = 10;
    UpdateDescriptor(0);
    EXPECT_EQ(PoppedEntry, nullptr);
    EXPECT_EQ(sEntry[0].popped, 0);
    EXPECT_EQ(At(140, 113), 0x0841);
    // KillDescriptor removes a shown label.
    xpos = 150, ypos = 110;
    UpdateDescriptor(0);
    ASSERT_NE(PoppedEntry, nullptr);
    KillDescriptor();
    EXPECT_EQ(PoppedEntry, nullptr);
    EXPECT_EQ(At(140, 113), 0x0841);
}

TEST_F(PlaceLoop, AnimationsSwitchedOnAfterStartUpAreClosedNotFreed)
{
    // Background animations off at start-up, switched on later in the
    // settings: a place's animation (a slot of the table) is closed by its
    // own function when the place is left.
    EnableBackAnims = 0;
    game_RegisterFreeFunctions();
    EnableBackAnims = 1;
    ResourceLevel(1);
    aBackAnim[0].active = 1;
    AddResource("ANIM", &aBackAnim[0], RES_BACKANIM);
    FreeResourceLevel(1);
    EXPECT_EQ(aBackAnim[0].active, 0);
    EXPECT_EQ(GetResource("ANIM"), nullptr);
    ResourceType(RES_BACKANIM, nullptr);
    ResourceType(RES_ITEMS, nullptr);
}

TEST(Signals, FatalSignalReportsAndDiesByTheSignal)
{
    // The fatal path must not run the shutdown in the handler; it re-raises.
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, CleanUp);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "ERR! Signal 11 caught");
}

TEST(Signals, QuitSignalOnlyLeavesARequest)
{
    gui_mQuitRequested = 0;
    CleanUp(SIGTERM);
    EXPECT_EQ(gui_mQuitRequested, 1);
    gui_mQuitRequested = 0;
    CleanUp(SIGINT);
    EXPECT_EQ(gui_mQuitRequested, 1);
    gui_mQuitRequested = 0;
}

} // namespace
