// What runs underneath while a screen covers the place: the place's idle
// pass paints neither over the screen nor, through a label's save, with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../pda/pda_fixture.h"
#include "base/flowdata.h"
#include "data/config.h"
#include "data/input.h"
#include "engine/dialogue.h"
#include "engine/game.h"
#include "engine/resource.h"
#include "support/core_support.h"
#include "support/scripted_source.h"
#include "video/aaf.h"
#include "video/aafwrite.h"
#include "video/backanim.h"
#include "video/picture.h"

namespace {

using core_test::WriteFile;

int ButtonX(int i) { return (PDA_BUTTON_RECT[i].x1 + PDA_BUTTON_RECT[i].x2) / 2; }
constexpr int BUTTON_Y = 419;

// The PDA over a place: its picture written, the place's pass registered.
class PlaceUnderCover : public pda_test::Pda {
protected:
    int savedBack = 0;
    void SetUp() override
    {
        pda_test::Pda::SetUp();
        InitColor(65536);
        savedBack = EnableBackAnims;
        ResourceType(RES_PICTURE, gfx_FreeImgResource);
        sEntries = 0;
        PoppedEntry = nullptr;
        xpos = ypos = 0;
        core_test::WriteJpeg("gamedata/misc/pda/pdaback.jpg", 640, 480, 60, 60, 60);
        game_RegisterIdle();
    }
    void TearDown() override
    {
        EnableBackAnims = savedBack;
        FreeResourceLevel(1);
        PoppedEntry = nullptr;
        sEntries = 0;
        pda_test::Pda::TearDown();
    }
    void Place(const std::string& path, const std::string& text)
    {
        core_test::WriteFile(path, text);
        sEntries = ParseScript(path.c_str(), sEntry, sizeof(Descriptor), plcField);
    }
    // A looping 2 x 2 animation at (600, 10), 10 frames a second, of frames
    // raw frames, started; null when it does not load.
    BackAnim* StartAnim(int frames)
    {
        AafWriter a({'1', '2', '3', '4'});
        a.Frame(AAF_ID_HEADER_ZAAF, aaf_HeaderPayload(2, 2, 600, 10, 10)).Frame(AAF_ID_HEADER_DATA);
        for (int i = 1; i <= frames; ++i)
            a.Frame(AAF_FRAME_B16RAW, std::vector<uint8_t>(8, uint8_t(0x11 * i)));
        a.Frame(AAF_ID_END);
        EnableBackAnims = 1;
        BackAnim* anim = a.Write("anim.aaf") ? LoadBackAnim("anim.aaf") : nullptr;
        return anim && StartBackAnim(anim, 1) ? anim : nullptr;
    }
    void Run()
    {
        FlowData[FLOW_PDA] = 0;
        PDA2000("menu");
        EXPECT_EQ(Widgets(), 0) << "the PDA left widgets behind";
    }
};

// The place's idle work goes on while the PDA waits (the hover label of the
// hot spot that opened it, a running background animation) but paints
// neither over the PDA nor, through the saved background, over the place
// after the PDA has closed.
namespace underneath {
constexpr B16 BACKGROUND = 0xF81F;
int waits = 0;
bool wiped = false;
core_test::ScriptedSource* events = nullptr;
B16 page_At(int x, int y) { return gfx_mVPage[size_t(y) * GFX_PAGE_W + size_t(x)]; }
void OnWait()
{
    // The PDA picture covers (300, 200) as long as it is open.
    if (page_At(300, 200) == BACKGROUND)
        wiped = true;
    if (++waits == 12)  // well past a few animation frames: close it
        events->Click(ButtonX(4), BUTTON_Y, 4);
}
} // namespace underneath

TEST_F(PlaceUnderCover, ThePlaceUnderneathPaintsNeitherOverThePdaNorWithIt)
{
    using namespace underneath;
    std::fill(page, page + size_t(GFX_PAGE_W) * GFX_PAGE_H, BACKGROUND);
    std::fill(sbuffer->pixels, sbuffer->pixels + size_t(GFX_PAGE_W) * GFX_PAGE_H, BACKGROUND);
    // The hot spot that opened the PDA, with its label, under the click.
    Place("p.plc", "0:0:100:100:400:300:4:PDA2000:menu:0:0:Open the PDA:1::\n");
    xpos = 250, ypos = 200;
    BackAnim* anim = StartAnim(2);
    ASSERT_NE(anim, nullptr);
    const uint32_t copies = BackAnim_Copies();

    waits = 0;
    wiped = false;
    events = &source;
    source.onWait = OnWait;
    Run();
    source.onWait = nullptr;
    CloseBackAnim(anim);

    EXPECT_GE(waits, 12);
    EXPECT_FALSE(wiped) << "a frame or a label was copied over the open PDA";
    EXPECT_EQ(BackAnim_Copies(), copies);
    EXPECT_EQ(FlowData[FLOW_PDA], 2);
    // Closed: the place as it was, in the page and in its saved background,
    // with the animation's latest frame; the hot spot is where it was.
    EXPECT_EQ(page_At(300, 200), BACKGROUND);
    EXPECT_EQ(sbuffer->pixels[size_t(200) * GFX_PAGE_W + 300], BACKGROUND);
    EXPECT_NE(page_At(600, 10), BACKGROUND);
    EXPECT_EQ(PoppedEntry, nullptr);
    EXPECT_EQ(xpos, 250);
    EXPECT_EQ(ypos, 200);
    EXPECT_EQ(input_Covered(), 0);
}

// The dialogue menu covers the place too: the hot spot under the click that
// started the dialogue does not pop its label over the menu (which would
// save the menu as the place's background), and animation frames do not
// wipe the menu.
namespace menu {
int waits = 0;
core_test::ScriptedSource* events = nullptr;
Descriptor* popped = nullptr;
uint32_t copies = 0;
bool copied = false;
void OnWait()
{
    if (PoppedEntry)
        popped = PoppedEntry;
    if (BackAnim_Copies() != copies)
        copied = true;
    if (++waits == 12)
        events->Click(45, 425, 4);  // the first choice
}
} // namespace menu

TEST_F(PlaceUnderCover, TheDialogueMenuCoversThePlace)
{
    Place("p.plc", "0:0:0:0:639:479:4:start_dialogue:d.dlg:0:0:Talk:1::\n");
    xpos = 320, ypos = 240;  // the click that started the dialogue
    BackAnim* anim = StartAnim(1);
    ASSERT_NE(anim, nullptr);

    menu::waits = 0;
    menu::popped = nullptr;
    menu::copied = false;
    menu::copies = BackAnim_Copies();
    menu::events = &source;
    source.onWait = menu::OnWait;
    EXPECT_NE(Choose("Hello=Hi.|Bye=Bye.", 700), 0);
    source.onWait = nullptr;
    CloseBackAnim(anim);

    EXPECT_GE(menu::waits, 12);
    EXPECT_EQ(FlowData[700], 1);
    EXPECT_EQ(menu::popped, nullptr) << "a label popped up under the menu";
    EXPECT_FALSE(menu::copied) << "an animation frame was copied over the menu";
    EXPECT_EQ(input_Covered(), 0);
}

} // namespace
