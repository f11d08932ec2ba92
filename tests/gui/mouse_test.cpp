/*
 * Checks how the mouse record, the scrolled view and the pointer picture move together, on a page
 * held in memory. The mouse position is in page coordinates, while mouse_SetPos takes screen
 * coordinates and adds the view offset. Entering an edge band nudges the view by 1 and sets
 * mouse_mShape; after that, each timer tick followed by mouse_UpdatePointer scrolls by 20.
 * Relative motion through mouse_AddPos moves the view at once and needs no tick. The pointer cases
 * compare the page with the copy taken at the blit.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gui/mouse.h"
#include "gui_fixture.h"

using gui_test::Headless;

namespace {

struct ImgDeleter {
    void operator()(GfxImg* i) const { gfx_FreeImg(i); }
};
using ImgPtr = std::unique_ptr<GfxImg, ImgDeleter>;

ImgPtr Filled(int w, int h, B16 v)
{
    ImgPtr img(gfx_AllocNewImg(w, h));
    for (int i = 0; i < w * h; ++i)
        img->pixels[i] = v;
    return img;
}

class Mouse : public Headless {
protected:
    // One scroll step needs both calls in this order: the timer procedure allows a step, and
    // mouse_UpdatePointer carries it out and leaves mouse_mScrollTick at 0.
    void Tick()
    {
        mouse_timer_proc(0);
        mouse_UpdatePointer();
    }
    void BigPicture()
    {
        // With a 640x480 screen this leaves room for offsets up to 1024 - 640 = 384 and 768 - 480
        // = 288.
        info.scrollXSize = 1024;
        info.scrollYSize = 768;
    }
};

TEST_F(Mouse, StartsAtTheCentreWithNoButtonAndScrollingOn)
{
    EXPECT_EQ(mouse_GetX(), 320);
    EXPECT_EQ(mouse_GetY(), 240);
    EXPECT_EQ(mouse_GetB(), 0);
    EXPECT_EQ(mouse.scroll, 1);
    // mouse_SetScroll returns the setting it replaces, whereas mouse_SetB returns the new value.
    EXPECT_EQ(mouse_SetScroll(0), 1);
    EXPECT_EQ(mouse_SetScroll(1), 0);
    EXPECT_EQ(mouse_SetB(4), 4);
    EXPECT_EQ(mouse_GetB(), 4);
}

TEST_F(Mouse, RightBandScrollsInTimedStepsUntilThePointerStops)
{
    BigPicture();
    mouse_SetPos(630, 200);
    // The nudge comes after the position is taken, so x is 630 + 0 and not 631.
    EXPECT_EQ(info.virtualX, 1);
    EXPECT_EQ(mouse_mShape, 5);
    EXPECT_EQ(mouse_GetX(), 630);

    Tick();
    EXPECT_EQ(info.virtualX, 21);
    EXPECT_EQ(mouse_GetX(), 650);
    EXPECT_EQ(mouse_mScrollTick, 0);
    for (int i = 2; i <= 19; ++i)
        Tick();
    // After 19 ticks the view is at 1 + 19 * 20 = 381 and the pointer at 630 + 19 * 20 = 1010. One
    // more step would give 401 and 1030: the view is cut to 384, while the pointer does not move
    // at all.
    EXPECT_EQ(info.virtualX, 381);
    EXPECT_EQ(mouse_GetX(), 1010);
    EXPECT_EQ(mouse_mShape, 5);
    Tick();  // the view reaches its end, the pointer has no room left
    EXPECT_EQ(info.virtualX, 384);
    EXPECT_EQ(mouse_GetX(), 1010);
    EXPECT_EQ(mouse_mShape, 0);
    Tick();
    EXPECT_EQ(info.virtualX, 384);
    EXPECT_EQ(info.virtualY, 0);
}

TEST_F(Mouse, NoScrollWithoutTick)
{
    BigPicture();
    mouse_SetPos(630, 200);
    mouse_UpdatePointer();
    mouse_UpdatePointer();
    EXPECT_EQ(info.virtualX, 1);
}

TEST_F(Mouse, BandsNeedRoomAndScrollingEnabled)
{
    mouse_SetPos(630, 470);  // picture the size of the screen
    EXPECT_EQ(info.virtualX, 0);
    EXPECT_EQ(info.virtualY, 0);
    EXPECT_EQ(mouse_mShape, 0);

    BigPicture();
    mouse_SetScroll(0);
    mouse_SetPos(630, 470);
    EXPECT_EQ(info.virtualX, 0);
    EXPECT_EQ(info.virtualY, 0);
    EXPECT_EQ(mouse_mShape, 0);
    mouse_AddPos(100, 100);
    EXPECT_EQ(info.virtualX, 0);
    EXPECT_EQ(info.virtualY, 0);
}

TEST_F(Mouse, SwitchingScrollingOffStopsAScrollUnderWay)
{
    // The PDA switches scrolling off while the pointer may still be in a
    // band: later ticks must not move the view under it.
    BigPicture();
    mouse_SetPos(300, 470);
    EXPECT_EQ(mouse_mShape, 7);
    EXPECT_EQ(info.virtualY, 1);
    EXPECT_EQ(mouse_SetScroll(0), 1);
    EXPECT_EQ(mouse_mShape, 0);
    Tick();
    Tick();
    EXPECT_EQ(info.virtualY, 1);
    EXPECT_EQ(mouse_GetY(), 470);
    EXPECT_EQ(mouse_SetScroll(1), 0);
    Tick();
    EXPECT_EQ(info.virtualY, 1);  // until the pointer moves into a band again
    mouse_SetPos(300, 470);
    Tick();
    // The second mouse_SetPos nudges the view from 1 to 2, and the tick adds 20.
    EXPECT_EQ(info.virtualY, 22);
}

TEST_F(Mouse, VerticalBandWinsAndLeftTopBandsNeedAnOffset)
{
    BigPicture();
    mouse_SetPos(630, 470);
    EXPECT_EQ(info.virtualX, 1);
    EXPECT_EQ(info.virtualY, 1);
    EXPECT_EQ(mouse_mShape, 7);

    mouse_SetPos(5, 5);  // both offsets are 1 now: both move back
    EXPECT_EQ(info.virtualX, 0);
    EXPECT_EQ(info.virtualY, 0);
    EXPECT_EQ(mouse_mShape, 6);
    EXPECT_EQ(mouse_GetX(), 6);  // position taken before the nudge
    EXPECT_EQ(mouse_GetY(), 6);

    mouse_SetPos(5, 5);  // offsets 0: no band applies
    EXPECT_EQ(mouse_mShape, 0);
}

TEST_F(Mouse, LeftAndUpStepsStopAtZero)
{
    BigPicture();
    info.virtualX = 30;
    mouse_SetPos(5, 200);  // page x 35, view 29
    EXPECT_EQ(mouse_mShape, 4);
    Tick();
    EXPECT_EQ(info.virtualX, 9);
    EXPECT_EQ(mouse_GetX(), 15);
    Tick();
    // 9 - 20 is cut to 0. The pointer at 15 has less than a full step to the left, so it keeps its
    // place and the scroll ends.
    EXPECT_EQ(info.virtualX, 0);
    EXPECT_EQ(mouse_mShape, 0);  // x < 20: the pointer stays
    EXPECT_EQ(mouse_GetX(), 15);

    info.virtualY = 25;
    // Page y is 3 + 25 = 28 and the nudge takes the view to 24; the tick then subtracts 20 from
    // both, giving 8 and 4.
    mouse_SetPos(300, 3);
    EXPECT_EQ(mouse_mShape, 6);
    Tick();
    EXPECT_EQ(info.virtualY, 4);
    EXPECT_EQ(mouse_GetY(), 8);
}

// One horizontal move: x and wantX are page coordinates, vx and wantVx the view offset before and
// after.
struct RelCase {
    const char* name;
    int scrollW, scroll, vx, x, dx;
    int wantX, wantVx;
};

TEST_F(Mouse, RelativeMotionTable)
{
    const RelCase cases[] = {
        {"screen-sized picture: past the right edge gives max x", 640, 1, 0, 630, 50, 640, 0},
        {"big picture: the view follows the overshoot", 1024, 1, 0, 630, 50, 680, 50},
        {"big picture: the view stops at its end", 1024, 1, 380, 1000, 100, 1024, 384},
        {"scrolling off: stopped at the right screen edge", 1024, 0, 0, 630, 50, 640, 0},
        {"left: the view follows and stops at 0", 1024, 1, 50, 60, -700, 0, 0},
        {"left: view follows a small move", 1024, 1, 100, 105, -20, 85, 80},
        {"left with no offset: clamped at min x", 640, 1, 0, 10, -30, 0, 0},
        {"left, scrolling off: kept on screen", 1024, 0, 100, 150, -100, 100, 100},
        {"inside the screen: plain move", 1024, 1, 100, 300, 25, 325, 100},
    };
    // When the target leaves the screen, the view moves by the whole dx and not just by the part
    // that sticks out: 630 + 50 = 680 is 40 past the edge, yet the view goes to 50. Both values
    // are then cut to their limits, as in 1000 + 100 to 1024 and 380 + 100 to 384.
    for (const RelCase& c : cases) {
        info.scrollXSize = c.scrollW;
        info.virtualX = c.vx;
        mouse.scroll = c.scroll;
        mouse.x = c.x;
        mouse_AddPos(c.dx, 0);
        EXPECT_EQ(mouse.x, c.wantX) << c.name;
        EXPECT_EQ(info.virtualX, c.wantVx) << c.name;
        EXPECT_EQ(info.virtualY, 0) << c.name;
        EXPECT_EQ(mouse_mShape, 0) << c.name;
    }
}

TEST_F(Mouse, RelativeMotionVerticalAxis)
{
    info.scrollYSize = 768;
    mouse.y = 470;
    mouse_AddPos(0, 30);
    EXPECT_EQ(mouse.y, 500);
    EXPECT_EQ(info.virtualY, 30);
    info.scrollYSize = 480;
    info.virtualY = 0;
    mouse.y = 470;
    mouse_AddPos(0, 30);
    EXPECT_EQ(mouse.y, 480);
}

class Pointer : public Mouse {
protected:
    // The fixture owns the images and hands out raw pointers. Members are destroyed after TearDown
    // has closed the display, so the pictures outlive its use of them.
    ImgPtr save = Filled(16, 16, 0);
    ImgPtr shapes[8];
    void SetUp() override
    {
        Mouse::SetUp();
        for (int s = 0; s < 8; ++s) {
            // Slot 2 stays empty on purpose: the row with button value 2 in
            // PictureFollowsButtonsThenShape expects picture 0.
            if (s == 2)
                continue;
            shapes[s] = Filled(16, 16, B16(0x100 + s));
            mouse_SetPointer(s, shapes[s].get());
        }
        mouse_SetPointer(8, save.get());
        // Both bytes of each pixel become 0x11, so untouched background reads 0x1111.
        gfx_ClearCP(0x11, page);
    }
    B16 ShownAt(int x, int y) const { return gui_test::Shown()[size_t(y * GFX_PAGE_W + x)]; }
};

TEST_F(Pointer, IsOnlyOnScreenNeverOnThePage)
{
    mouse.x = 100;
    mouse.y = 50;
    mouse_UpdatePointer();
    EXPECT_EQ(gui_test::Blits(), 1);
    EXPECT_EQ(ShownAt(100, 50), 0x100);
    EXPECT_EQ(ShownAt(115, 65), 0x100);
    EXPECT_EQ(ShownAt(116, 65), 0x1111);
    EXPECT_EQ(At(100, 50), 0x1111);
    EXPECT_EQ(At(115, 65), 0x1111);
}

TEST_F(Pointer, PictureFollowsButtonsThenShape)
{
    struct {
        int buttons, shape;
        // A button picture wins over the shape: {4, 6} shows picture 1 and {1, 5} picture 3. With
        // no button down the shape itself picks the picture.
        B16 want;
    } cases[] = {{4, 0, 0x101}, {1, 5, 0x103}, {2, 0, 0x100}, {0, 5, 0x105}, {0, 7, 0x107}, {4, 6, 0x101}};
    mouse.x = 200;
    mouse.y = 200;
    for (auto& c : cases) {
        mouse.buttons = c.buttons;
        mouse_mShape = c.shape;
        mouse_UpdatePointer();
        EXPECT_EQ(ShownAt(205, 205), c.want) << c.buttons << "/" << c.shape;
    }
}

TEST_F(Pointer, LargerPictureThanSaveAreaDrawsOnlyWhatFits)
{
    ImgPtr big = Filled(40, 30, 0x0F0F);
    mouse_SetPointer(0, big.get());
    mouse.x = 1010;  // also cut by the page's right edge
    mouse.y = 100;
    mouse_UpdatePointer();
    EXPECT_EQ(ShownAt(1010, 100), 0x0F0F);
    // From x = 1010 only 14 columns are left on the 1024-wide page, so the last one drawn is 1023.
    // The save area's 16 rows end at 115.
    EXPECT_EQ(ShownAt(1023, 115), 0x0F0F);
    EXPECT_EQ(ShownAt(1015, 116), 0x1111);  // below the 16 rows that fit
    // The area checked is wider than the picture, so a pixel drawn but not put back would show up
    // here.
    for (int y = 90; y < 140; ++y)
        for (int x = 1000; x < 1024; ++x)
            ASSERT_EQ(At(x, y), 0x1111);

    mouse.x = 300;
    mouse_UpdatePointer();
    EXPECT_EQ(ShownAt(315, 115), 0x0F0F);
    EXPECT_EQ(ShownAt(316, 100), 0x1111);
    for (int y = 90; y < 140; ++y)
        for (int x = 290; x < 350; ++x)
            ASSERT_EQ(At(x, y), 0x1111);
}

TEST_F(Pointer, WithoutSaveAreaThePageIsOnlyShown)
{
    mouse_SetPointer(8, nullptr);
    mouse_UpdatePointer();
    EXPECT_EQ(gui_test::Blits(), 1);
    EXPECT_EQ(ShownAt(320, 240), 0x1111);
}

}  // namespace
