/*
 * Tests drawing, saving, scrolling and back end selection against an in-memory 1024x768 page of
 * 16-bit pixels, with a 640x480 window on it. Drawing is checked by comparing page pixels with the
 * source image, above all where the image crosses the page's edges. The scroll tests set the
 * shared display info and mouse state directly, then check that both are changed together. The
 * last test swaps in its own list of back ends and puts the old one back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "gui/display.h"
#include "gui/gfx.h"
#include "gui/view.h"
#include "gui_fixture.h"

using gui_test::Headless;

namespace {

// Images from gfx_AllocNewImg have to go back through gfx_FreeImg, so a plain delete will not do.
// With this deleter they are also freed when an ASSERT leaves the test early.
struct ImgDeleter {
    void operator()(GfxImg* i) const { gfx_FreeImg(i); }
};
using ImgPtr = std::unique_ptr<GfxImg, ImgDeleter>;

// Every pixel distinct and nonzero, so a sprite draws like an opaque copy.
ImgPtr Pattern(int w, int h)
{
    ImgPtr img(gfx_AllocNewImg(w, h));
    // The remainder is at most 64999, so values run from 1 to 65000: they fit in 16 bits and are
    // never the 0 that sprites skip. A step of one column or row changes the value, which shows up
    // an image drawn one pixel off.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->pixels[y * w + x] = B16(1 + ((x * 7 + y * 131) % 65000));
    return img;
}

ImgPtr Filled(int w, int h, B16 v)
{
    ImgPtr img(gfx_AllocNewImg(w, h));
    for (int i = 0; i < w * h; ++i)
        img->pixels[i] = v;
    return img;
}

// Where an image placed at (x, y) lands on the page: [x0, x1) x [y0, y1).
struct ClipCase {
    const char* name;
    int x, y, w, h;
    int x0, y0, x1, y1;  // empty when x0 == x1
};

// Right and bottom ends are exclusive. A 20x20 image at (-5, -7) loses 5 columns and 7 rows, which
// leaves x 0 to 14 and y 0 to 12. The INT_MAX and INT_MIN rows are there because x + w or a
// negated x would overflow an int.
const ClipCase kClipCases[] = {
    {"inside", 10, 20, 30, 40, 10, 20, 40, 60},
    {"cut at right edge to 24 columns", 1000, 0, 100, 10, 1000, 0, 1024, 10},
    {"cut at bottom edge", 5, 760, 10, 20, 5, 760, 15, 768},
    {"bottom-right corner", 1020, 760, 10, 10, 1020, 760, 1024, 768},
    {"at y = 768 draws nothing", 0, 768, 10, 10, 0, 0, 0, 0},
    {"below the page draws nothing", 0, 900, 10, 10, 0, 0, 0, 0},
    {"at x = 1024 draws nothing", 1024, 0, 10, 10, 0, 0, 0, 0},
    {"negative x and y clip", -5, -7, 20, 20, 0, 0, 15, 13},
    {"wholly left of the page", -100, 0, 50, 10, 0, 0, 0, 0},
    {"wholly above the page", 0, -30, 10, 30, 0, 0, 0, 0},
    {"wider than the screen, narrower than the page", 100, 50, 900, 10, 100, 50, 1000, 60},
    {"page-sized at origin", 0, 0, 1024, 768, 0, 0, 1024, 768},
    {"larger than the page, negative corner", -10, -10, 1100, 800, 0, 0, 1024, 768},
    {"huge coordinates", INT_MAX, INT_MAX, 10, 10, 0, 0, 0, 0},
    {"very negative coordinates", INT_MIN, INT_MIN, 10, 10, 0, 0, 0, 0},
};

class Clip : public Headless, public ::testing::WithParamInterface<ClipCase> {};

// An empty rectangle has x0 == x1, so no pixel is inside it. The wide parameters take sums that do
// not fit in an int.
bool Inside(const ClipCase& c, long long px, long long py) { return px >= c.x0 && px < c.x1 && py >= c.y0 && py < c.y1; }

TEST_P(Clip, DisplayImgAndSpriteDrawExactlyTheClippedRectangle)
{
    const ClipCase& c = GetParam();
    ImgPtr img = Pattern(c.w, c.h);
    for (int sprite = 0; sprite < 2; ++sprite) {
        // Each pass starts from a zero page, so a pixel outside the clipped rectangle must still
        // be 0 afterwards.
        gfx_ClearCP(0, page);
        if (sprite)
            gfx_DisplaySprite(c.x, c.y, img.get());
        else
            gfx_DisplayImg(c.x, c.y, img.get());
        // Mismatches are counted and checked once, so a failure gives one message and not one for
        // each of the page's 786432 pixels.
        int wrong = 0;
        for (int py = 0; py < GFX_PAGE_H; ++py)
            for (int px = 0; px < GFX_PAGE_W; ++px) {
                B16 want = 0;
                // The index is worked out only for pixels inside the rectangle. For the INT_MIN
                // case py - c.y would overflow, but there Inside is false throughout.
                if (Inside(c, px, py))
                    want = img->pixels[(long long)(py - c.y) * c.w + (px - c.x)];
                wrong += At(px, py) != want;
            }
        EXPECT_EQ(wrong, 0) << c.name << (sprite ? " (sprite)" : " (opaque)");
    }
}

TEST_P(Clip, SaveImgReadsOnlyThePageAndLeavesTheRestOfTheImage)
{
    const ClipCase& c = GetParam();
    for (int py = 0; py < GFX_PAGE_H; ++py)
        for (int px = 0; px < GFX_PAGE_W; ++px)
            Set(px, py, B16(px ^ (py << 5)));
    // The page values set above stay below 0x6000, so 0xDEAD cannot come from the page and marks
    // the image pixels that gfx_SaveImg must leave alone.
    ImgPtr img = Filled(c.w, c.h, 0xDEAD);
    gfx_SaveImg(img.get(), c.x, c.y);
    int wrong = 0;
    for (int iy = 0; iy < c.h; ++iy)
        for (int ix = 0; ix < c.w; ++ix) {
            // Widened before adding, since INT_MAX + 1 would overflow an int.
            long long px = (long long)c.x + ix, py = (long long)c.y + iy;
            B16 want = 0xDEAD;
            if (Inside(c, px, py))
                want = At(int(px), int(py));
            wrong += img->pixels[iy * c.w + ix] != want;
        }
    EXPECT_EQ(wrong, 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Clip, ::testing::ValuesIn(kClipCases));

using Gfx = Headless;

TEST_F(Gfx, SpriteSkipsZeroPixels)
{
    // The fill value is a byte, so each 16-bit pixel reads 0x5555.
    gfx_ClearCP(0x55, page);
    ImgPtr none = Filled(8, 8, 0);
    gfx_DisplaySprite(10, 10, none.get());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(At(x, y), 0x5555);

    ImgPtr img = Filled(3, 1, 0xF800);
    img->pixels[1] = 0;  // pure black shows the page
    gfx_DisplaySprite(100, 100, img.get());
    EXPECT_EQ(At(100, 100), 0xF800);
    EXPECT_EQ(At(101, 100), 0x5555);
    EXPECT_EQ(At(102, 100), 0xF800);
}

TEST_F(Gfx, SpriteMinusOneCentresOnTheVisibleWindow)
{
    info.virtualX = 200;
    info.virtualY = 100;
    ImgPtr img = Filled(100, 50, 0x1234);
    // The image is centred in the window and then moved by the scroll offset: x = 200 + (640 -
    // 100) / 2 = 470 and y = 100 + (480 - 50) / 2 = 315. Its last pixel is at (569, 364).
    gfx_DisplaySprite(-1, -1, img.get());
    EXPECT_EQ(At(470, 315), 0x1234);
    EXPECT_EQ(At(569, 364), 0x1234);
    EXPECT_EQ(At(469, 315), 0);
    EXPECT_EQ(At(470, 314), 0);
    EXPECT_EQ(At(570, 364), 0);
    // Opaque drawing gives -1 no meaning: it is a coordinate and clips.
    gfx_ClearCP(0, page);
    // Column 0 and row 0 fall off the page, so the last pixel, (99, 49), lands at (98, 48).
    gfx_DisplayImg(-1, -1, img.get());
    EXPECT_EQ(At(0, 0), 0x1234);
    EXPECT_EQ(At(98, 48), 0x1234);
    EXPECT_EQ(At(99, 49), 0);
}

TEST_F(Gfx, SaveThenDisplayRestoresThePage)
{
    for (int y = 0; y < GFX_PAGE_H; ++y)
        for (int x = 0; x < GFX_PAGE_W; ++x)
            Set(x, y, B16(x * 3 + y));
    std::vector<B16> before(page, page + GFX_PAGE_W * GFX_PAGE_H);
    // One spot is well inside, one is cut at the right and bottom (1000 + 64 > 1024, 740 + 48 >
    // 768), and one at the left and top. Saving and drawing back must clip alike, or the restored
    // part would be shifted.
    const int spots[][2] = {{300, 200}, {1000, 740}, {-20, -10}};
    for (auto& s : spots) {
        ImgPtr save = Filled(64, 48, 0);
        ImgPtr ptr = Filled(64, 48, 0xFFFF);
        gfx_SaveImg(save.get(), s[0], s[1]);
        gfx_DisplaySprite(s[0], s[1], ptr.get());
        gfx_DisplayImg(s[0], s[1], save.get());
        // The whole page is compared, so a stray write far from the spot is caught too.
        EXPECT_TRUE(std::equal(before.begin(), before.end(), page)) << s[0] << "," << s[1];
    }
}

TEST_F(Gfx, DisplayImgRectPlacesRows1024ApartAndClips)
{
    ImgPtr img = Pattern(50, 40);
    // The last four numbers are left, top, right and bottom within the image, with right and
    // bottom exclusive: 10 columns and 3 rows. The rectangle's own corner, not the image's, lands
    // at (100, 200).
    gfx_DisplayImgRect(100, 200, img.get(), 10, 5, 20, 8);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c)
            ASSERT_EQ(At(100 + c, 200 + r), img->pixels[(5 + r) * 50 + 10 + c]);
    EXPECT_EQ(At(110, 200), 0);
    EXPECT_EQ(At(100, 203), 0);
    EXPECT_EQ(At(99, 200), 0);

    // A rectangle reaching past the image is cut to the image.
    gfx_ClearCP(0, page);
    // From (45, 35) the image has only 5 columns and 5 rows left, so its last pixel, (49, 39),
    // lands at (4, 4).
    gfx_DisplayImgRect(0, 0, img.get(), 45, 35, 500, 500);
    EXPECT_EQ(At(4, 4), img->pixels[39 * 50 + 49]);
    EXPECT_EQ(At(5, 4), 0);
    EXPECT_EQ(At(4, 5), 0);
    // Negative left/top shift the destination like the image's own corner.
    gfx_ClearCP(0, page);
    // Pixel 0 lies 2 columns and 3 rows into the rectangle, so it lands at (10 + 2, 10 + 3).
    gfx_DisplayImgRect(10, 10, img.get(), -2, -3, 2, 2);
    EXPECT_EQ(At(12, 13), img->pixels[0]);
    EXPECT_EQ(At(11, 13), 0);
    // Right at the page edge.
    gfx_ClearCP(0, page);
    // Only 4 columns and 2 rows fit on the page, so its last pixel shows column 3 of row 1.
    gfx_DisplayImgRect(1020, 766, img.get(), 0, 0, 50, 40);
    EXPECT_EQ(At(1023, 767), img->pixels[1 * 50 + 3]);
    // Empty or inverted rectangles draw nothing.
    gfx_ClearCP(0, page);
    gfx_DisplayImgRect(0, 0, img.get(), 20, 20, 10, 30);
    gfx_DisplaySpriteRect(0, 0, img.get(), 0, 0, 0, 10);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(At(x, y), 0);
}

TEST_F(Gfx, NullAndEmptyImagesDrawNothing)
{
    gfx_DisplayImg(0, 0, nullptr);
    gfx_DisplaySprite(-1, -1, nullptr);
    gfx_SaveImg(nullptr, 0, 0);
    gfx_DisplayImgRect(0, 0, nullptr, 0, 0, 10, 10);
    // An image of no size is still a real object that has to be freed, unlike the null returned
    // for a refused size.
    ImgPtr empty(gfx_AllocNewImg(0, 0));
    ASSERT_NE(empty, nullptr);
    gfx_DisplayImg(5, 5, empty.get());
    gfx_DisplaySprite(-1, -1, empty.get());
    gfx_SaveImg(empty.get(), 5, 5);
    EXPECT_EQ(At(5, 5), 0);
    EXPECT_EQ(gfx_FreeImg(nullptr), 1);
    EXPECT_EQ(gfx_FreePage(nullptr), 0);
}

TEST_F(Gfx, ImagesOutsideSixteenBitsAreRefused)
{
    EXPECT_EQ(gfx_AllocNewImg(-1, 10), nullptr);
    EXPECT_EQ(gfx_AllocNewImg(10, -1), nullptr);
    EXPECT_EQ(gfx_AllocNewImg(65536, 1), nullptr);
    ImgPtr ok(gfx_AllocNewImg(65535, 1));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->width, 65535);
    EXPECT_EQ(ok->height, 1);
}

TEST_F(Gfx, ClearFillsEveryByte)
{
    // Only the low byte, 0xAB, is used, and it fills both halves of every pixel.
    gfx_ClearCP(0x1AB, page);
    EXPECT_EQ(At(0, 0), 0xABAB);
    EXPECT_EQ(At(1023, 767), 0xABAB);
}

struct ScrollCase {
    int w, h, wantW, wantH;
};

TEST_F(Gfx, ScrollAreaIsClampedBetweenScreenAndPageAndResetsOffsets)
{
    const ScrollCase cases[] = {
        {2000, 100, 1024, 480}, {100, 100, 640, 480}, {800, 600, 800, 600}, {1024, 768, 1024, 768}, {-5, 99999, 640, 768},
    };
    for (const ScrollCase& c : cases) {
        info.virtualX = 100;
        info.virtualY = 50;
        gfx_SetScrollArea(c.w, c.h);
        EXPECT_EQ(info.scrollXSize, c.wantW) << c.w;
        EXPECT_EQ(info.scrollYSize, c.wantH) << c.h;
        EXPECT_EQ(info.virtualX, 0);
        EXPECT_EQ(info.virtualY, 0);
    }
}

TEST_F(Gfx, ScrollAreaKeepsThePointerAtItsScreenSpot)
{
    info.scrollXSize = 1024;
    info.scrollYSize = 768;
    info.virtualX = 384;
    info.virtualY = 100;
    mouse.x = 1000;  // screen (616, 200)
    mouse.y = 300;
    // The offset drops to 0, so the pointer's page position must become its screen position: 1000
    // - 384 = 616 and 300 - 100 = 200. Left at 1000 it would be outside the new area.
    gfx_SetScrollArea(640, 480);
    EXPECT_EQ(mouse.x, 616);
    EXPECT_EQ(mouse.y, 200);
    EXPECT_EQ(mouse_mShape, 0);

    // In the right band the re-placement still picks the scroll shape.
    info.scrollXSize = 1024;
    info.virtualX = 10;
    mouse.x = 645;  // screen x 635
    // Picking the shape must not scroll the view by itself, so the offset is still 0 below.
    gfx_SetScrollArea(1024, 768);
    EXPECT_EQ(mouse.x, 635);
    EXPECT_EQ(mouse_mShape, 5);
    EXPECT_EQ(info.virtualX, 0);
}

// The view moved by hand stays where edge scrolling could take it, and the
// pointer stays at its screen spot.
TEST_F(Gfx, ViewOffsetIsClampedToTheScrollArea)
{
    // The largest offset is the area less the screen: 1024 - 640 = 384, 768 - 480 = 288 and 800 -
    // 640 = 160. An area the size of the screen allows only 0.
    const struct {
        int areaW, areaH, x, y, wantX, wantY;
    } cases[] = {
        {1024, 768, 100, 50, 100, 50},   {1024, 768, 1024, 768, 384, 288}, {1024, 768, -5, -5, 0, 0},
        {640, 480, 100, 100, 0, 0},      {800, 480, 300, 10, 160, 0},
    };
    for (const auto& c : cases) {
        info.scrollXSize = c.areaW;
        info.scrollYSize = c.areaH;
        info.virtualX = 20;
        info.virtualY = 10;
        mouse.x = 20 + 300;  // screen (300, 200)
        mouse.y = 10 + 200;
        mouse_mShape = 5;
        EXPECT_EQ(gfx_SetViewOffset(c.x, c.y), 1);
        EXPECT_EQ(info.virtualX, c.wantX) << c.areaW << " " << c.x;
        EXPECT_EQ(info.virtualY, c.wantY) << c.areaH << " " << c.y;
        EXPECT_EQ(mouse.x, c.wantX + 300);
        EXPECT_EQ(mouse.y, c.wantY + 200);
        EXPECT_EQ(mouse_mShape, 0);  // an edge scroll under way stops
    }
}

TEST_F(Gfx, GeometryGetters)
{
    info.virtualX = 12;
    info.virtualY = 34;
    int x = -1, y = -1;
    gfx_GetVirtualOffset(&x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    EXPECT_EQ(gfx_GetXSize(), 1024);
    EXPECT_EQ(gfx_GetYSize(), 768);
    EXPECT_EQ(gfx_GetRealXSize(), 640);
    EXPECT_EQ(gfx_GetRealYSize(), 480);
    EXPECT_EQ(gfx_GetBpp(), 2);
    EXPECT_EQ(gfx_GetColors(), 65536);
}

// A back end under the name "sdl" that records how it was started and
// fails, so that nothing of it is copied.
std::string gStartedWith;
int gStartScale = -1;
// Returning 0 reports a failed start, which GUI_Init passes on.
int RecordingStart(const char* argument, int scale)
{
    gStartedWith = argument;
    gStartScale = scale;
    return 0;
}
const GuiBackend gRecording = {"sdl", RecordingStart};
// The null entry ends the list.
const GuiBackend* const gBackends[] = {&gRecording, nullptr};

TEST_F(Gfx, OnlyAnOfferedBackEndOfTheExactNameStarts)
{
    const GuiBackend* const* before = gui_mBackends;
    gui_mBackends = gBackends;
    const char* names[] = {"SDL", "svga", "sdl ", ""};
    for (const char* n : names) {
        log.Clear();
        EXPECT_EQ(GUI_Init(n, "auto", 0), 0) << n;
        EXPECT_TRUE(log.Has(std::string("GUI! Unsupported GUI: ") + n + "\n")) << n;
    }
    EXPECT_EQ(GUI_Init(nullptr, nullptr, 0), 0);
    // Still -1, so none of the refused names reached the back end.
    EXPECT_EQ(gStartScale, -1);
    log.Clear();
    // This 0 comes from the back end itself, as the missing log line and the recorded arguments
    // show.
    EXPECT_EQ(GUI_Init("sdl", "full", 3), 0);
    EXPECT_FALSE(log.Has("Unsupported GUI"));
    EXPECT_EQ(gStartedWith, "full");
    EXPECT_EQ(gStartScale, 3);
    gui_mBackends = nullptr;
    EXPECT_EQ(GUI_Init("sdl", "auto", 0), 0);
    EXPECT_TRUE(log.Has("GUI! Unsupported GUI: sdl\n"));
    // The list is a global, so later tests would otherwise find no back ends.
    gui_mBackends = before;
}

}  // namespace
