// Background animations: loading into five slots, stepping on the virtual
// clock (intervals, once and looping), the shared frame buffer, and files
// that break the format's limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aaf_fixture.h"
#include "video/backanim.h"
#include "video/picture.h"

using namespace aaf_test;

namespace {

// Gives each test an image as large as the page, in which untouched pixels read 0x0101.
// PutBackAnim draws due frames into that image and copies it to the page, so Img() shows what was
// drawn and At() what reached the page. Time passes only when a test moves the virtual clock.
class BackAnims : public VideoTest {
protected:
    GfxImg* image = nullptr;
    void SetUp() override
    {
        VideoTest::SetUp();
        nColors = 65536;
        image = gfx_AllocNewImg(GFX_PAGE_W, GFX_PAGE_H);
        ASSERT_NE(image, nullptr);
        // No frame in these tests uses 0x0101 (257), so a pixel still holding it was never drawn.
        std::fill(image->pixels, image->pixels + size_t(GFX_PAGE_W) * GFX_PAGE_H, B16(0x0101));
    }
    void TearDown() override
    {
        // The slots are global and outlive the fixture. One left open would shift the slot order
        // that the next test sees and keep the frame buffer allocated. Slots the test never loaded
        // are closed as well.
        for (BackAnim& a : aBackAnim)
            CloseBackAnim(&a);
        gfx_FreeImg(image);
        VideoTest::TearDown();
    }
    // Coordinates are not checked, so callers must stay inside the image.
    B16 Img(int x, int y) const { return image->pixels[size_t(y) * image->width + size_t(x)]; }

    // An animation of n raw 2 x 2 frames of colours first .. first + n - 1.
    static Aaf Anim(int n, int fps, int x = 10, int y = 20, uint16_t first = 1, bool end = true)
    {
        Aaf a;
        a.Header(2, 2, x, y, fps).Data();
        for (int i = 0; i < n; ++i)
            a.Frame(AAF_FRAME_B16RAW, SolidRaw(2, 2, uint16_t(first + i)));
        // Without the end frame the file simply stops after its last picture, which
        // EndOfFileActsAsEndFrame relies on.
        if (end)
            a.End();
        return a;
    }
    // Runs the input poll's part for ms milliseconds of virtual time, one
    // call per millisecond; returns the colour seen at (x, y) after each
    // call that changed it.
    std::vector<int> Run(int ms, int x = 10, int y = 20)
    {
        std::vector<int> seen;
        // The colour already there is the starting point and is not reported, so a first frame of
        // that same colour would go unnoticed.
        B16 last = Img(x, y);
        // The poll comes before the advance, so polls fall at offsets 0 to ms - 1. Run(600) at 10
        // frames a second therefore sees the steps at 100 to 500, and the one due at 600 is left
        // for the next poll.
        for (int i = 0; i < ms; ++i) {
            PutBackAnim(image);
            if (Img(x, y) != last) {
                last = Img(x, y);
                seen.push_back(last);
            }
            clock_Advance(1);
        }
        return seen;
    }
};

TEST_F(BackAnims, FiveSlotsAndNoMore)
{
    Anim(1, 10).Write("a.aaf");
    std::vector<BackAnim*> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(LoadBackAnim("a.aaf"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(got[size_t(i)], &aBackAnim[size_t(i)]);
    EXPECT_EQ(LoadBackAnim("a.aaf"), nullptr);
    EXPECT_EQ(log.Count("BCK! Cannot add backanim. ( Max = 5 )\n"), 1);
    // Freeing a slot in the middle shows that loading takes the free slot wherever it is, rather
    // than counting upwards.
    EXPECT_EQ(CloseBackAnim(got[2]), 1);
    EXPECT_EQ(LoadBackAnim("a.aaf"), &aBackAnim[2]);
    EXPECT_EQ(CloseBackAnim(nullptr), 0);
}

TEST_F(BackAnims, BadFilesTakeNoSlot)
{
    Aaf wrongMagic = Anim(1, 10);
    // Spoils the fourth byte of the file's magic and leaves the rest valid, so only the format
    // check can reject it.
    wrongMagic.bytes[3] = 'X';
    wrongMagic.Write("magic.aaf");
    Aaf noHeader;
    noHeader.Data().Header(2, 2, 0, 0, 10).Write("first.aaf");
    Aaf noData;
    noData.Header(2, 2, 0, 0, 10).Frame(AAF_FRAME_B16RAW, SolidRaw(2, 2, 1)).Write("second.aaf");
    Aaf cut;
    cut.Header(2, 2, 0, 0, 10);
    // Cuts into the header, which is the last thing in the file. The loader is expected to report
    // the missing second frame, not the header.
    cut.bytes.erase(cut.bytes.end() - 5, cut.bytes.end());
    cut.Write("cut.aaf");
    const struct {
        const char* file;
        const char* log;
    } cases[] = {
        {"missing.aaf", "BCK! Unable to open file 'missing.aaf'.\n"},
        {"magic.aaf", "BCK! Wrong Format ( not ZAAF ).\n"},
        {"first.aaf", "BCK! 1st frame must be AAF_ID_HEADER_ZAAF.\n"},
        {"second.aaf", "BCK! 2nd frame must be AAF_ID_HEADER_DATA.\n"},
        {"cut.aaf", "BCK! 2nd frame must be AAF_ID_HEADER_DATA.\n"},
    };
    for (const auto& c : cases) {
        // Two cases expect the same message, so without clearing, the second of them would count
        // 2.
        log.Clear();
        EXPECT_EQ(LoadBackAnim(c.file), nullptr) << c.file;
        EXPECT_EQ(log.Count(c.log), 1) << c.file;
        // A failed load must leave the first slot free, or repeated failures would use up all
        // five.
        EXPECT_EQ(aBackAnim[0].file, nullptr) << c.file;
    }
    EXPECT_FALSE(backanim_HasBuffer());
}

TEST_F(BackAnims, StepsAtItsIntervalAtItsOwnPosition)
{
    Anim(3, 10, 100, 50).Write("a.aaf");
    BackAnim* a = LoadBackAnim("a.aaf");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->interval, 100);
    EXPECT_EQ(a->active, 0);
    // UINT64_MAX stands for "nothing due": a loaded animation does not count until it is started.
    EXPECT_EQ(BackAnim_NextDue(), UINT64_MAX);
    const uint64_t start = clock_Millis();
    ASSERT_EQ(StartBackAnim(a, 0), 1);
    EXPECT_EQ(BackAnim_NextDue(), start + 100);

    clock_AdvanceTo(start + 99);
    PutBackAnim(image);
    EXPECT_EQ(Img(100, 50), 0x0101);  // not yet
    EXPECT_EQ(At(100, 50), 0x5555);   // nor on the page
    clock_AdvanceTo(start + 100);
    PutBackAnim(image);
    EXPECT_EQ(Img(100, 50), 1);
    EXPECT_EQ(Img(101, 51), 1);
    EXPECT_EQ(Img(102, 50), 0x0101);
    EXPECT_EQ(At(101, 51), 1);       // the image went onto the page
    // The whole image is copied, not just the frame's rectangle, so the far corner of the page now
    // shows the image's fill.
    EXPECT_EQ(At(0, 0), 0x0101);
    EXPECT_EQ(BackAnim_NextDue(), start + 200);
}

// While a screen is drawn over the place (the PDA), frames go on into the
// image only; the page gets them with the next step that copies.
TEST_F(BackAnims, SteppingIntoTheImageLeavesThePageAlone)
{
    Anim(3, 10, 100, 50).Write("a.aaf");
    BackAnim* a = LoadBackAnim("a.aaf");
    ASSERT_NE(a, nullptr);
    const uint64_t start = clock_Millis();
    ASSERT_EQ(StartBackAnim(a, 0), 1);
    // Taken before any step, so that the copies made by this test can be counted whatever the
    // counter held.
    const uint32_t copies = BackAnim_Copies();
    EXPECT_FALSE(BackAnim_StepInto(image));  // not due yet
    clock_AdvanceTo(start + 100);
    EXPECT_TRUE(BackAnim_StepInto(image));
    EXPECT_EQ(Img(100, 50), 1);        // the animation ran on
    EXPECT_EQ(At(100, 50), 0x5555);    // but the page was left alone
    EXPECT_EQ(BackAnim_Copies(), copies);
    // The second step goes through PutBackAnim, so the page changes from 0x5555 straight to colour
    // 2 and never shows colour 1.
    clock_AdvanceTo(start + 200);
    PutBackAnim(image);
    EXPECT_EQ(Img(100, 50), 2);
    EXPECT_EQ(At(100, 50), 2);
    EXPECT_EQ(BackAnim_Copies(), copies + 1);
}

TEST_F(BackAnims, IntervalsFollowTheRate)
{
    // 3 frames a second: a frame every 333 ms.
    Anim(3, 3).Write("a.aaf");
    BackAnim* a = LoadBackAnim("a.aaf");
    ASSERT_NE(a, nullptr);
    // 1000 / 3 is cut to a whole number, and the loss adds up: the third frame comes at 999, not
    // 1000.
    EXPECT_EQ(a->interval, 333);
    const uint64_t start = clock_Millis();
    StartBackAnim(a, 0);
    std::vector<uint64_t> when;
    B16 last = Img(10, 20);
    for (int i = 0; i < 1200; ++i) {
        PutBackAnim(image);
        if (Img(10, 20) != last) {
            last = Img(10, 20);
            when.push_back(clock_Millis() - start);
        }
        clock_Advance(1);
    }
    EXPECT_EQ(when, (std::vector<uint64_t>{333, 666, 999}));
}

TEST_F(BackAnims, PlayOnceStopsAtTheEndAndCanPlayAgain)
{
    Anim(3, 10).Write("a.aaf");
    BackAnim* a = LoadBackAnim("a.aaf");
    ASSERT_NE(a, nullptr);
    StartBackAnim(a, 0);
    // Frames come at 100, 200 and 300. The step at 400 meets the end frame, draws nothing and
    // clears active.
    EXPECT_EQ(Run(1000), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a->active, 0);
    EXPECT_EQ(Img(10, 20), 3);  // the last frame stays
    EXPECT_EQ(StartBackAnim(a, 0), 1);
    EXPECT_EQ(Run(1000), (std::vector<int>{1, 2, 3}));
}

TEST_F(BackAnims, LoopRewindsAfterADrawlessStep)
{
    Anim(2, 10).Write("a.aaf");
    BackAnim* a = LoadBackAnim("a.aaf");
    ASSERT_NE(a, nullptr);
    const uint64_t start = clock_Millis();
    StartBackAnim(a, 1);
    std::vector<std::pair<uint64_t, int>> seen;
    B16 last = Img(10, 20);
    // Runs up to and including 700, since the third round's first frame is due exactly then.
    for (int i = 0; i <= 700; ++i) {
        PutBackAnim(image);
        if (Img(10, 20) != last) {
            last = Img(10, 20);
            seen.push_back({clock_Millis() - start, last});
        }
        clock_Advance(1);
    }
    // 100: 1, 200: 2, 300: the end frame (nothing), 400: 1 again, ...
    const std::vector<std::pair<uint64_t, int>> expected = {{100, 1}, {200, 2}, {400, 1}, {500, 2}, {700, 1}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(a->active, 1);
}

TEST_F(BackAnims, StartingARunningAnimationChangesNothing)
{
    Anim(3, 10).Write("a.aaf");
    BackAnim* a = LoadBackAnim("a.aaf");
    ASSERT_NE(a, nullptr);
    StartBackAnim(a, 0);
    const uint64_t due = BackAnim_NextDue();
    // One late poll at 150 draws one frame, colour 1, which is why the later Run reports only 2
    // and 3.
    clock_Advance(150);
    PutBackAnim(image);
    EXPECT_EQ(StartBackAnim(a, 1), 0);
    EXPECT_EQ(a->loop, 0);
    EXPECT_EQ(StartBackAnim(nullptr, 0), 0);
    EXPECT_EQ(Run(1000), (std::vector<int>{2, 3}));  // not restarted, not looping
    // The animation has ended by now, so its old due time must be gone.
    EXPECT_NE(due, BackAnim_NextDue());
}

TEST_F(BackAnims, EndOfFileActsAsEndFrame)
{
    Anim(2, 10, 10, 20, 1, false).Write("a.aaf");
    BackAnim* a = LoadBackAnim("a.aaf");
    ASSERT_NE(a, nullptr);
    StartBackAnim(a, 0);
    EXPECT_EQ(Run(1000), (std::vector<int>{1, 2}));
    EXPECT_EQ(a->active, 0);
    StartBackAnim(a, 1);
    EXPECT_EQ(Run(600), (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(BackAnims, FiveRunAtOnceOverOneSharedBuffer)
{
    std::vector<BackAnim*> anims;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "a" + std::to_string(i) + ".aaf";
        // Rates 10, 20, ... 50 frames a second; positions 10 pixels apart.
        Anim(3, 10 * (i + 1), 10 * i, 0, uint16_t(100 * (i + 1))).Write(name);
        anims.push_back(LoadBackAnim(name.c_str()));
        ASSERT_NE(anims.back(), nullptr);
        StartBackAnim(anims.back(), 0);
    }
    // Read after the starts, yet equal to their start time, because the virtual clock has not
    // moved in between.
    const uint64_t start = clock_Millis();
    EXPECT_EQ(BackAnim_NextDue(), start + 20);  // the fastest
    // 300 ms is just enough for the slowest one: at 10 frames a second its third frame is due at
    // 300.
    for (int t = 0; t <= 300; ++t) {
        PutBackAnim(image);
        // Checked after the poll and before the advance, so the clock stands at exactly start +
        // 60, when the fastest has stepped at 20, 40 and 60.
        if (t == 60) {
            // 50/s: 3 frames done; 10/s: none yet.
            EXPECT_EQ(Img(40, 0), 502);
            EXPECT_EQ(Img(0, 0), 0x0101);
        }
        clock_Advance(1);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Img(10 * i, 0), 100 * (i + 1) + 2) << i;
    EXPECT_TRUE(backanim_HasBuffer());
    // The buffer belongs to all open slots together and goes only with the last one, even though
    // all five animations have finished playing.
    CloseBackAnim(anims[0]);
    EXPECT_TRUE(backanim_HasBuffer());
    for (int i = 1; i < 5; ++i)
        CloseBackAnim(anims[size_t(i)]);
    EXPECT_FALSE(backanim_HasBuffer());
}

TEST_F(BackAnims, DeltaBitmaskAndOtherFrames)
{
    Aaf a;
    a.Header(4, 1, 0, 0, 10).Data();
    a.Frame(AAF_FRAME_B16RAW, Words({1, 2, 3, 4}));
    // Leaves pixel 0 alone and sets pixel 1 to 9. The frames build on the picture already in the
    // image, so their order matters.
    a.Frame(AAF_FRAME_DELTA, Words({0x0001, 9}));
    a.Frame(AAF_FRAME_MBITMASK, Words({0x0008, 7}));  // 4 pixels: no whole mask word
    a.Frame(AAF_FRAME_JPEG, {0xFF, 0xD9});
    a.Frame(AAF_ID_SOUND_PLAY, SoundPayload(0, "x.wav"));
    a.End();
    a.Write("a.aaf");
    BackAnim* anim = LoadBackAnim("a.aaf");
    ASSERT_NE(anim, nullptr);
    StartBackAnim(anim, 0);
    auto row = [&] { return std::vector<B16>{Img(0, 0), Img(1, 0), Img(2, 0), Img(3, 0)}; };
    clock_Advance(100);
    PutBackAnim(image);
    EXPECT_EQ(row(), (std::vector<B16>{1, 2, 3, 4}));
    clock_Advance(100);
    PutBackAnim(image);
    EXPECT_EQ(row(), (std::vector<B16>{1, 9, 3, 4}));
    clock_Advance(100);
    PutBackAnim(image);
    // Mask word 8 is also the first stored pixel: bit 3 set, pixel 3 = 8.
    EXPECT_EQ(row(), (std::vector<B16>{1, 9, 3, 8}));
    // Wipes the start of the page so that the next check can only pass if the image is copied
    // again.
    std::fill(page, page + 16, B16(0));
    clock_Advance(100);
    PutBackAnim(image);
    EXPECT_EQ(log.Count("BCK! Unkown frame type [1f].\n"), 1);
    EXPECT_EQ(At(3, 0), 8);  // nothing drawn, but the image was copied
    clock_Advance(100);
    PutBackAnim(image);
    EXPECT_EQ(log.Count("BCK! Unkown frame type [81].\n"), 1);
    clock_Advance(100);
    PutBackAnim(image);
    // The two unknown frames each took a step of their own, so the end frame is reached at the
    // sixth.
    EXPECT_EQ(anim->active, 0);
}

TEST_F(BackAnims, LimitsOfTheFormatAreGuarded)
{
    // 0 frames per second: one a second.
    Anim(2, 0).Write("zero.aaf");
    BackAnim* a = LoadBackAnim("zero.aaf");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->interval, 1000);
    EXPECT_EQ(log.Count("BCK! 'zero.aaf' gives 0 frames per second; playing at 1.\n"), 1);
    CloseBackAnim(a);

    // A payload larger than the buffer is passed over in step.
    Aaf big;
    // Two bytes over the buffer's 614400. The payload must still be skipped in full, or the next
    // frame's header would be read from the middle of it.
    big.Header(2, 2, 10, 20, 10).Data().Frame(AAF_FRAME_B16RAW, Bytes(BACKANIM_BUFFER + 2, 0x11));
    big.Frame(AAF_FRAME_B16RAW, SolidRaw(2, 2, 4)).End();
    big.Write("big.aaf");
    a = LoadBackAnim("big.aaf");
    ASSERT_NE(a, nullptr);
    StartBackAnim(a, 0);
    // The oversized frame uses up the step at 100 without drawing, and colour 4 follows at 200.
    EXPECT_EQ(Run(400), (std::vector<int>{4}));
    EXPECT_EQ(log.Count("BCK! Frame [1b] of 614402 bytes does not fit the buffer of 614400 bytes; skipped.\n"), 1);
    CloseBackAnim(a);

    // A rectangle reaching beyond a (small) image: clipped.
    Aaf edge;
    // 640 x 480 pixels of two bytes fill the buffer exactly, so this frame is accepted. Of its
    // rectangle only 24 x 8 pixels lie on the page, from (1000, 760) to (1023, 767).
    edge.Header(640, 480, 1000, 760, 10).Data().Frame(AAF_FRAME_B16RAW, SolidRaw(640, 480, 6)).End();
    edge.Write("edge.aaf");
    a = LoadBackAnim("edge.aaf");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(log.Count("BCK! 'edge.aaf' (640x480 at 1000, 760) reaches beyond the page; drawn clipped.\n"), 1);
    StartBackAnim(a, 0);
    clock_Advance(100);
    PutBackAnim(image);
    EXPECT_EQ(Img(1000, 760), 6);
    EXPECT_EQ(Img(1023, 767), 6);
    // Just left of the rectangle in the last row: a row that ran past the right edge instead of
    // being clipped could spill into other columns.
    EXPECT_EQ(Img(999, 767), 0x0101);
    GfxImg* small = gfx_AllocNewImg(16, 16);
    ASSERT_NE(small, nullptr);
    // StartBackAnim refuses a running animation, and this one has not reached its end frame yet.
    a->active = 0;  // stopped, to play again into a small image
    ASSERT_EQ(StartBackAnim(a, 0), 1);
    clock_Advance(100);
    PutBackAnim(small);  // the whole frame lies outside: nothing written
    gfx_FreeImg(small);
}

}  // namespace
