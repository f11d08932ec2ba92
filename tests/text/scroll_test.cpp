#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "font_fixture.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/nulldisplay.h"
#include "text/font.h"
#include "text/textfile.h"

namespace {

struct Frame {
    uint64_t at;
    bool faceAt471;   // the first line's face row at frame 1
    bool anyText;
};

std::vector<Frame> gFrames;
int gUpdates = 0;
int gPressAtUpdate = -1;
const B16* gBackground = nullptr;
int gViewX = 0, gViewY = 0;  // the scroll offsets the blit shows

void CountingBlit(GfxPage* page)
{
    Frame f{clock_Millis(), false, false};
    // 'A' (3 wide) centred on 320 starts at 319; its top row at frame 1 is
    // 480 + 3 - 6 - 6 = 471 (in the visible window).
    f.faceAt471 = page[size_t(gViewY + 471) * GFX_PAGE_W + size_t(gViewX + 319)] == 65535;
    f.anyText = std::memcmp(page, gBackground, size_t(GFX_PAGE_W) * GFX_SCREEN_H * sizeof(B16)) != 0;
    gFrames.push_back(f);
}

void ScriptedMouseUpdate()
{
    if (++gUpdates == gPressAtUpdate)
        mouse_mInfo->buttons = 4;
}

struct ScrollTest : ::testing::Test, NullDisplay {
    std::vector<B16> before;

    void SetUp() override
    {
        InitGLog("text_scroll_test.log");
        if (!clock_IsVirtual())
            clock_UseVirtual(1000);
        Open(CountingBlit);
        ASSERT_NE(page, nullptr);
        for (size_t i = 0; i < size_t(GFX_PAGE_W) * GFX_PAGE_H; i++)
            page[i] = B16(i * 7);
        before = Page();
        gBackground = before.data();
        mouse_Update = ScriptedMouseUpdate;
        gFrames.clear();
        gUpdates = 0;
        gPressAtUpdate = -1;
        FreeFonts();
        std::vector<uint8_t> b = fixture_BuildZfon({fixture_TinyFont()});
        ASSERT_EQ(font_LoadMemory(b.data(), b.size(), "tiny"), 1);
        ASSERT_EQ(SetFont("TINY"), 1);
    }
    void TearDown() override
    {
        FreeFonts();
        mouse_Update = nullptr;
        Close();
    }
    std::vector<B16> Page() const { return std::vector<B16>(page, page + size_t(GFX_PAGE_W) * GFX_PAGE_H); }
};

TEST_F(ScrollTest, EmptyTextRisesTheBaseRowOffTheScreenAtSixtyFrames)
{
    TextFile t = AllocTextFile(0);
    uint64_t start = clock_Millis();
    EXPECT_EQ(ScrollText(t), 1);
    // Base row from 480 down to -3: 480 + 3 + 1 frames; no line, no input.
    ASSERT_EQ(gFrames.size(), size_t(484));
    EXPECT_EQ(gUpdates, 0);
    EXPECT_FALSE(gFrames[0].anyText);
    // Frame n is shown at n/60 s: the run sleeps between frames, it does not
    // race ahead.
    EXPECT_EQ(gFrames[0].at, start);
    EXPECT_EQ(gFrames[60].at, start + 1000);
    EXPECT_EQ(gFrames[483].at, start + 483 * 1000 / 60);
    EXPECT_EQ(Page(), before) << "the visible page is left as it was";
    FreeTextFile(t);
}

TEST_F(ScrollTest, LinesRiseFromTheBottomAndLeaveAtTheTop)
{
    TextFile t = AllocTextFile(2);
    std::strcpy(t[0], "A");
    std::strcpy(t[1], "AB");
    EXPECT_EQ(ScrollText(t), 1);
    // 484 frames for the base row, then each line takes H = 3 frames to
    // leave; the frame after the last has left ends the run.
    ASSERT_EQ(gFrames.size(), size_t(484 + 2 * 3));
    EXPECT_TRUE(gFrames[0].faceAt471);
    EXPECT_TRUE(gFrames[0].anyText);
    EXPECT_FALSE(gFrames.back().anyText) << "nothing is left on screen at the end";
    EXPECT_EQ(Page(), before);
    FreeTextFile(t);
}

TEST_F(ScrollTest, LinesRiseThroughTheVisibleWindowOfAScrolledPlace)
{
    info.scrollXSize = GFX_PAGE_W;
    info.scrollYSize = GFX_PAGE_H;
    info.virtualX = gViewX = 384;
    info.virtualY = gViewY = 288;
    TextFile t = AllocTextFile(1);
    std::strcpy(t[0], "A");
    EXPECT_EQ(ScrollText(t), 1);
    gViewX = gViewY = 0;
    ASSERT_EQ(gFrames.size(), size_t(484 + 3));
    EXPECT_TRUE(gFrames[0].faceAt471) << "the line starts at the bottom of what the screen shows";
    FreeTextFile(t);
}

TEST_F(ScrollTest, AButtonEndsTheRunAfterThatFrame)
{
    TextFile t = AllocTextFile(3);
    for (int i = 0; i < 3; i++)
        std::strcpy(t[i], "AB");
    // Input is handled after each drawn line; all three lines are inside
    // the drawing range from the first frame (480 + 2 * 3 <= 480 + 2 * 3),
    // so the 10th look is the first line of frame 4, which still finishes.
    gPressAtUpdate = 10;
    EXPECT_EQ(ScrollText(t), 1);
    EXPECT_EQ(gFrames.size(), size_t(4));
    EXPECT_EQ(gUpdates, 12);
    FreeTextFile(t);
}

} // namespace
