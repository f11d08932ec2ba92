// The PDA's screens driven through PDA2000 and the screen functions, with
// pictures written into a scratch game directory: the shell with mask and
// rectangle buttons, Escape, game control, settings and the item screens.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/flowdata.h"
#include "data/config.h"
#include "data/items.h"
#include "pda_fixture.h"
#include "support/core_support.h"
#include "text/font.h"
#include "video/backanim.h"
#include "video/picture.h"

namespace {

using core_test::ReadFile;
using core_test::WriteFile;

using core_test::WriteJpeg;

// What each repaint showed: the texts of the widgets drawn, in slot order
// (captions, the top line of text areas, the shown option of combo boxes).
std::vector<std::string>& Screens()
{
    static std::vector<std::string> v;
    return v;
}

void RecordScreen(GfxPage*)
{
    std::string s;
    for (const Widget* w : PDA_mWidget) {
        if (!w || !(w->state & PDA_VISIBLE) || (PDA_mExclusive != -1 && w->group != PDA_mExclusive))
            continue;
        const char* t = w->text;
        if ((w->kind == PDA_TEXTAREA || w->kind == PDA_COMBOBOX) && w->data) {
            TextFile lines = static_cast<TextFile>(w->data);
            int i = w->kind == PDA_COMBOBOX ? w->value : w->top;
            t = (i >= 0 && i < w->count && lines[i]) ? lines[i] : "";
        }
        std::string piece(t, std::strcspn(t, "\r\n"));  // description lines keep their line ends
        if (!piece.empty())
            s += std::string(s.empty() ? "" : "|") + piece;
    }
    Screens().push_back(s);
}

bool Showed(const std::string& screen)
{
    for (const std::string& s : Screens())
        if (s == screen)
            return true;
    return false;
}

// Page positions: the PDA picture lies at (0, 0), the origin at (160, 75).
constexpr int OX = 160, OY = 75;
// Centre of main button i on the demo's device picture.
int ButtonX(int i) { return (PDA_BUTTON_RECT[i].x1 + PDA_BUTTON_RECT[i].x2) / 2; }
constexpr int BUTTON_Y = 419;

class ScreenTest : public pda_test::Pda {
protected:
    int savedAnimations = 0, savedVideomode = 0, savedBack = 0, savedSound = 0, savedSpeech = 0;
    void SetUp() override
    {
        pda_test::Pda::SetUp();
        InitColor(65536);
        gfx_BlitP = RecordScreen;
        Screens().clear();
        savedAnimations = Animations;
        savedVideomode = Videomode;
        savedBack = EnableBackAnims;
        savedSound = SoundFX;
        savedSpeech = Speech;
        WriteJpeg("gamedata/misc/pda/pdaback.jpg", 640, 480, 60, 60, 60);
        const char* icons[] = {"new", "load", "save", "config", "exit"};
        for (const char* i : icons)
            WriteJpeg(std::string("gamedata/misc/pda/pda.icon_") + i + ".jpg", 48, 48, 200, 200, 0);
    }
    void TearDown() override
    {
        Animations = savedAnimations;
        Videomode = savedVideomode;
        EnableBackAnims = savedBack;
        SoundFX = savedSound;
        Speech = savedSpeech;
        ItemFree();
        pda_test::Pda::TearDown();
    }
    void MainButton(int i) { Click(ButtonX(i), BUTTON_Y); }
    void Icon(int i) { Click(OX + 10 + 60 * i + 24, OY + 25 + 24); }
    // Text buttons are 50 x (2 * font height) from their position.
    void TextButton(int x, int y) { Click(OX + x + 10, OY + y + 5); }
    void Run(const char* request = "menu")
    {
        FlowData[FLOW_PDA] = 0;
        PDA2000(request);
        EXPECT_EQ(Widgets(), 0) << "the PDA left widgets behind";
        EXPECT_EQ(PDA_mExclusive, -1);
        EXPECT_EQ(PDA_mBack, nullptr);
    }
};

TEST_F(ScreenTest, WithoutAMaskTheButtonsAreRectangles)
{
    core_test::LogCapture log;
    Click(5, 5);              // outside every button
    Click(ButtonX(4) - 22, BUTTON_Y);  // on the rectangle's edge: nothing
    MainButton(4);
    Run();
    EXPECT_EQ(FlowData[FLOW_PDA], 2);
    EXPECT_TRUE(log.Has("PDA! No mask picture 'gamedata/misc/pda/pdamask.jpg'; using the button rectangles."));
    EXPECT_TRUE(source.events.size() <= 1);
}

TEST_F(ScreenTest, ASmallerMaskFallsBackToo)
{
    WriteJpeg("gamedata/misc/pda/pdamask.jpg", 320, 240, 0, 0, 255);
    core_test::LogCapture log;
    MainButton(4);
    Run();
    EXPECT_EQ(FlowData[FLOW_PDA], 2);
    EXPECT_TRUE(log.Has("PDA! Mask picture 320x240 does not match the PDA picture 640x480"));
}

TEST_F(ScreenTest, AMaskButtonClosesThePda)
{
    // All blue: the whole picture is the close button.
    WriteJpeg("gamedata/misc/pda/pdamask.jpg", 640, 480, 0, 0, 255);
    core_test::LogCapture log;
    Click(300, 200);
    Run();
    EXPECT_EQ(FlowData[FLOW_PDA], 2);
    EXPECT_FALSE(log.Has("button rectangles"));
}

TEST_F(ScreenTest, EscapeClosesThePdaFromTheMainLevelAndItsScreens)
{
    WriteJpeg("gamedata/misc/pda/pdamask.jpg", 640, 480, 0, 0, 0);  // a mask no button matches
    Key(27);
    Run();
    EXPECT_EQ(FlowData[FLOW_PDA], 2);
    // From game control, through the item list, mailbox and notebook.
    for (int button : {3, 0, 1, 2}) {
        SCOPED_TRACE(button);
        std::remove("gamedata/misc/pda/pdamask.jpg");
        MainButton(button);
        Key(27);
        Run();
        EXPECT_EQ(FlowData[FLOW_PDA], 2);
    }
}

TEST_F(ScreenTest, GameControlNewAnsweredNoThenYes)
{
    MainButton(3);
    Icon(0);
    TextButton(200, 175);  // "No": game control stays open
    MainButton(4);
    Run();
    EXPECT_EQ(FlowData[FLOW_PDA], 2);  // the way out overwrites the 4
    EXPECT_TRUE(Showed("New Game|Really start new game ?|Yes|No"));
    EXPECT_TRUE(Showed("New|Load|Save|Config|Exit"));

    FlowData[500] = 9;
    MainButton(3);
    Icon(0);
    TextButton(70, 175);  // "Yes": a new game, and the PDA closes
    Run();
    EXPECT_EQ(FlowData[FLOW_PDA], 4);
    EXPECT_EQ(FlowData[500], 0);
}

TEST_F(ScreenTest, GameControlExitAndSwitchingScreens)
{
    MainButton(3);
    Icon(4);
    TextButton(70, 175);  // "Really quit ?" Yes
    Run();
    EXPECT_EQ(FlowData[FLOW_PDA], 1);
    // The mailbox button while game control is open goes straight there.
    MainButton(3);
    MainButton(2);
    MainButton(4);
    Run();
    EXPECT_EQ(FlowData[FLOW_PDA], 2);
    ASSERT_GE(Screens().size(), 2u);
    // The mailbox was the last screen shown, opened from game control.
    EXPECT_NE(Screens().back(), "New|Load|Save|Config|Exit");
    EXPECT_NE(Screens().back(), "");
}

// "Exit" asks first: No keeps the game control screen (the close button then
// closes the PDA with outcome 2); with confirmquit off it ends at once.
TEST_F(ScreenTest, ExitAsksBeforeTheGameEnds)
{
    core_test::LogCapture log;
    MainButton(3);
    Icon(4);
    TextButton(200, 175);  // No
    MainButton(4);
    Run();
    EXPECT_EQ(FlowData[FLOW_PDA], 2);
    EXPECT_TRUE(log.Has("PDA! Exit: quit refused."));
    ConfirmQuit = 0;
    MainButton(3);
    Icon(4);
    Run();
    ConfirmQuit = 1;
    EXPECT_EQ(FlowData[FLOW_PDA], 1);
    EXPECT_FALSE(log.Has("PDA! Exit: quit confirmed."));
}

TEST_F(ScreenTest, LoadGameRequestShowsOnlyTheLoadScreen)
{
    // The load screen's "Cancel" (250, 85); the PDA closes with outcome 3.
    TextButton(250, 85);
    Run("load_game");
    EXPECT_EQ(FlowData[FLOW_PDA], 3);
}

TEST_F(ScreenTest, SettingsScreenIsModalAndAppliesOnOk)
{
    Animations = 0;
    Videomode = 1;
    EnableBackAnims = 1;
    SoundFX = 1;
    Speech = 3;
    // Combo box n lies at (130, 45 + 20 n); options in rows from y1 + 5.
    auto choose = [&](int box, int option) {
        Click(OX + 132, OY + 45 + 20 * box + 2);
        Click(OX + 132, OY + 45 + 20 * box + 5 + 12 * option + 3);
    };
    choose(1, 2);           // "Interlaced"
    choose(0, 1);           // animations "On"
    choose(4, 1);           // "Speech Only"
    MainButton(4);          // the close button takes no clicks meanwhile
    TextButton(170, 195);   // "OK"
    Screen_Settings();
    EXPECT_EQ(Videomode, 3);
    EXPECT_EQ(Animations, 1);
    EXPECT_EQ(Speech, 2);
    EXPECT_EQ(SoundFX, 1);
    EXPECT_EQ(EnableBackAnims, 1);
    EXPECT_EQ(Widgets(), 0);
    EXPECT_TRUE(Showed("Animations :|On|Videomode  :|Interlaced|Backanims  :|On|Sound FX   :|On|Speech     :|"
                       "Speech Only|Load|Cancel|OK|Save"));
    // "Cancel" keeps the globals.
    choose(3, 0);
    TextButton(100, 195);
    Screen_Settings();
    EXPECT_EQ(SoundFX, 1);
}

TEST_F(ScreenTest, SettingsSaveRewritesTheFileAndLoadRereadsIt)
{
    WriteFile("thetarvel.rc", "# mine\nsound = yes # loud\nanimations = no\nspeech = 3\nvideomode = 1\n"
                              "backanims = yes\nkeymap = keys.map\n");
    Animations = 0;
    Videomode = 1;
    SoundFX = 1;
    Speech = 3;
    EnableBackAnims = 1;
    auto choose = [&](int box, int option) {
        Click(OX + 132, OY + 45 + 20 * box + 2);
        Click(OX + 132, OY + 45 + 20 * box + 5 + 12 * option + 3);
    };
    choose(3, 0);          // sound off
    choose(1, 3);          // "Interpolated"
    TextButton(240, 195);  // "Save"
    Screen_Settings();
    EXPECT_EQ(SoundFX, 0);
    EXPECT_EQ(Videomode, 4);
    EXPECT_EQ(ReadFile("thetarvel.rc"),
              "# mine\nsound = no\nanimations = no\nspeech = 3\nvideomode = 4\nbackanims = yes\nkeymap = keys.map\n");
    // "Load" shows the file's values and stays open; "Cancel" keeps them.
    WriteFile("thetarvel.rc", "sound = yes\nspeech = 1\nvideomode = 2\n");
    Screens().clear();
    TextButton(30, 195);   // "Load"
    TextButton(100, 195);  // "Cancel"
    Screen_Settings();
    EXPECT_EQ(SoundFX, 1);
    EXPECT_EQ(Speech, 1);
    EXPECT_EQ(Videomode, 2);
    ASSERT_FALSE(Screens().empty());
    EXPECT_TRUE(Showed("Animations :|Off|Videomode  :|Double|Backanims  :|On|Sound FX   :|On|Speech     :|"
                       "Text Only|Load|Cancel|OK|Save"));
}

TEST_F(ScreenTest, SettingsErrorsShowAMessageAndClose)
{
    // No configuration file: "Load" fails, and so does "Save".
    TextButton(30, 195);
    TextButton(70, 175);  // the error window's "Yes"
    Screen_Settings();
    EXPECT_TRUE(Showed("Error|Cannot load config file!|Yes|No"));
    Speech = 1;
    Click(OX + 132, OY + 125 + 2);
    Click(OX + 132, OY + 125 + 5 + 24 + 3);  // "Text & Speech"
    TextButton(240, 195);
    TextButton(200, 175);  // "No"
    Screen_Settings();
    EXPECT_EQ(Speech, 3);  // applied all the same
    EXPECT_TRUE(Showed("Error|Cannot save config file!|Yes|No"));
    EXPECT_EQ(Widgets(), 0);
    EXPECT_EQ(PDA_mExclusive, -1);
}

TEST_F(ScreenTest, OutOfRangeSettingsDoNotBreakTheScreen)
{
    Videomode = 9;
    Speech = 0;
    TextButton(170, 195);  // "OK" with nothing chosen keeps them
    Screen_Settings();
    EXPECT_EQ(Videomode, 9);
    EXPECT_EQ(Speech, 0);
}

// Settings at the ends of the int's range in the file: read clamped to
// their ranges, so the screen's list positions (value - 1) cannot overflow
// (UBSan stops the sanitizer run on a signed overflow).
TEST_F(ScreenTest, ExtremeSettingsInTheFileOpenTheScreen)
{
    for (const char* value : {"2147483648", "-2147483648", "99999999999", "-99999999999"}) {
        SCOPED_TRACE(value);
        WriteFile("thetarvel.rc", std::string("videomode = ") + value + "\nspeech = " + value +
                                      "\nsound = " + value + "\nanimations = " + value + "\n");
        ASSERT_EQ(LoadConfig(), 1);
        EXPECT_GE(Videomode, 1);
        EXPECT_LE(Videomode, 4);
        EXPECT_GE(Speech, 0);
        EXPECT_LE(Speech, 3);
        EXPECT_NE(SoundFX, 0) << "a huge number is on, never wrapped round to off";
        TextButton(240, 195);  // "Save" writes what the screen shows
        Screen_Settings();
        ASSERT_EQ(LoadConfig(), 1);
        EXPECT_GE(Videomode, 1);
        EXPECT_LE(Videomode, 4);
    }
}

class ItemScreenTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        WriteFile("gamedata/items.dat",
                  "[Key] 500 501 1 0 0 10 10 (Brass key) gamedata/k.jpg\nA brass key.\nOld.\n"
                  "[Map] 502 503 1 0 0 10 10 (Star map) gamedata/m.jpg\nA map of the stars.\n"
                  "[Coin] 504 505 1 0 0 10 10 (Gold coin) gamedata/missing.jpg\nA coin.\n");
        WriteJpeg("gamedata/k.jpg", 40, 30, 200, 0, 0);
        WriteJpeg("gamedata/m.jpg", 40, 30, 0, 200, 0);
        ASSERT_EQ(ItemInit(), 1);
    }
};

TEST_F(ItemScreenTest, NoItems)
{
    MainButton(0);
    MainButton(4);
    Run();
    EXPECT_TRUE(Showed("No items picked up."));
    EXPECT_EQ(FlowData[FLOW_PDA], 2);
}

TEST_F(ItemScreenTest, ListAndDescriptionPages)
{
    MainButton(0);
    // The first icon, then "Next" twice, then "List", then the close button.
    Click(OX + 10 + 20, OY + 10 + 15);
    TextButton(260, 270);
    Click(OX + 10 + 20, OY + 25 + 15);  // the picture does nothing
    TextButton(260, 270);
    TextButton(260, 270);  // there is no "Next" on the last page
    TextButton(10, 270);   // "Prev"
    TextButton(135, 270);  // "List"
    MainButton(4);
    FlowData[FLOW_PDA] = 0;
    FlowData[500] = FlowData[502] = FlowData[504] = 1;
    PDA2000("menu");
    EXPECT_EQ(Widgets(), 0);
    EXPECT_EQ(FlowData[FLOW_PDA], 2);
    EXPECT_TRUE(Showed("Key|Map|Coin"));
    EXPECT_TRUE(Showed("Brass key|A brass key.|List|Next"));
    EXPECT_TRUE(Showed("Star map|A map of the stars.|Prev|List|Next"));
    EXPECT_TRUE(Showed("Gold coin|A coin.|Prev|List"));
    EXPECT_EQ(Screens().back(), "Key|Map|Coin");
}

TEST_F(ItemScreenTest, DescriptionTextScrolls)
{
    std::string text;
    for (int i = 0; i < 20; i++)
        text += "Line " + std::to_string(i) + "\n";
    WriteFile("gamedata/items.dat", "[Log] 500 501 1 0 0 10 10 (Log book) gamedata/k.jpg\n" + text);
    ASSERT_EQ(ItemInit(), 1);
    FlowData[500] = 1;
    // The text area (10, 65)-(210, 225): its scroll bar is the right 5 pixels.
    Click(OX + 207, OY + 220);
    Click(OX + 207, OY + 220);
    TextButton(135, 270);
    EXPECT_EQ(ItemDesc(0, 1), PDA_ITEM_BACK);
    EXPECT_TRUE(Showed("Log book|Line 0|List"));
    EXPECT_TRUE(Showed("Log book|Line 2|List"));
    EXPECT_EQ(Widgets(), 0);
}

} // namespace
namespace {
struct Dump : ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (info.result()->Failed())
            for (const std::string& s : Screens())
                std::printf("  screen: %s\n", s.c_str());
    }
};
const bool kDump = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Dump);
    return true;
}();
} // namespace
