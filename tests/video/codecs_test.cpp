// Raw, delta and bitmask frames: every code, the 5-5-5 conversion, and
// frames that do not fit their destination or their data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aaf_fixture.h"
#include "video/codecs.h"
#include "video/picture.h"

using aaf_test::Bytes;
using aaf_test::Words;

namespace {

constexpr B16 BG = 0x1111;  // what the destination held before

// A small destination with a guard band: an 8 x 4 target inside a 12-wide,
// 6-high buffer, so a write outside the target shows in the band.
struct SmallTarget {
    // The band is columns 8 to 11 of the target's rows plus rows 4 and 5. A write one pixel left
    // of row 1 lands at index 11, column 11 of row 0, so it shows there too.
    static constexpr int W = 8, H = 4, STRIDE = 12, ROWS = 6;
    std::vector<B16> buf = std::vector<B16>(size_t(STRIDE) * ROWS, BG);
    // The target points straight into buf, so it is valid only while this object lives and buf
    // keeps its storage. STRIDE counts pixels, not bytes, as At also assumes.
    FrameTarget Target() { return {buf.data(), W, H, STRIDE}; }
    // Takes coordinates of the whole 12 x 6 buffer, not just of the 8 x 4 target, because
    // GuardIntact reads the band through it. There is no bounds check.
    B16 At(int x, int y) const { return buf[size_t(y) * STRIDE + size_t(x)]; }
    // Rows of the target as hex strings, "." for an untouched pixel.
    std::vector<std::string> Rows() const
    {
        // Values are printed in decimal with one space between pixels and none at the end, so a
        // row compares directly with the strings in the cases. A drawn pixel equal to BG would
        // print as ".", so the cases use other values.
        std::vector<std::string> out;
        for (int y = 0; y < H; ++y) {
            std::string r;
            for (int x = 0; x < W; ++x) {
                const B16 v = At(x, y);
                r += v == BG ? std::string(".") : std::to_string(v);
                r += x + 1 < W ? " " : "";
            }
            out.push_back(r);
        }
        return out;
    }
    // A cell belongs to the band when it is outside in either direction, which makes 72 - 32 = 40
    // cells to compare with BG.
    bool GuardIntact() const
    {
        for (int y = 0; y < ROWS; ++y)
            for (int x = 0; x < STRIDE; ++x)
                if ((x >= W || y >= H) && At(x, y) != BG)
                    return false;
        return true;
    }
};

class Codecs : public ::testing::Test {
protected:
    // nColors is a global the decoders read, and the 5-5-5 test leaves it at 0. Setting it before
    // each test lets pixels pass unchanged whatever ran earlier.
    void SetUp() override { nColors = 65536; }
};

using Decoder = int (*)(const FrameTarget&, const uint8_t*, size_t, int, int, int, int);

// The cases are filled by position, so the order of these fields must match the initialisers
// below.
struct Case {
    const char* name;
    Decoder decode;
    int w, h, x, y;
    Bytes data;
    // The decoder's return value: how many of the frame's rows were completed, not how many pixels
    // were drawn.
    int rows;                        // expected result
    std::vector<std::string> image;  // expected target rows
};

// In the delta cases a word below 0x8000 is a skip followed by one pixel, 0x8000 + n is a run of n
// pixels, and 0x8000 itself ends the row and swallows one more word. So 0x0003, 7, 0x8002, 8, 9
// puts 7 at x = 3 and 8, 9 at x = 4 and 5.
TEST_F(Codecs, FramesDrawExactlyTheirCodes)
{
    // Pixels that fall past the frame's width are still consumed. In the cut run, x = 2 gets 1 and
    // x = 3 gets 2, then 3 and 4 are read and dropped, so the next code, 0x8001, starts row 1. If
    // they were left unread, 3 would be taken for a code. In the bitmask cases bit 0 is the first
    // pixel, so 0x8001 on 8 x 2 marks pixels 0 and 15.
    const std::vector<Case> cases = {
        {"raw 2x2 at 1,1", FixSize, 2, 2, 1, 1, Words({1, 2, 3, 4}), 2,
         {". . . . . . . .", ". 1 2 . . . . .", ". 3 4 . . . . .", ". . . . . . . ."}},
        {"delta end-of-row leaves the row", DecodeDelta, 4, 1, 0, 0, Words({0x8000, 0x9999}), 1,
         {". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . ."}},
        {"delta skip 3 then pixel, run of 2", DecodeDelta, 8, 1, 0, 0, Words({0x0003, 7, 0x8002, 8, 9, 0x8000, 0}), 1,
         {". . . 7 8 9 . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . ."}},
        {"delta full-width run needs no end code", DecodeDelta, 4, 2, 0, 0,
         Words({0x8004, 1, 2, 3, 4, 0x0001, 5, 0x8000, 0}), 2,
         {"1 2 3 4 . . . .", ". 5 . . . . . .", ". . . . . . . .", ". . . . . . . ."}},
        {"delta skip 0 writes at once", DecodeDelta, 3, 1, 0, 0, Words({0x0000, 6, 0x0000, 7, 0x0000, 8}), 1,
         {"6 7 8 . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . ."}},
        {"delta skip past the row ends only that row", DecodeDelta, 4, 2, 0, 0, Words({0x0009, 5, 0x8001, 6, 0x8000, 0}),
         2, {". . . . . . . .", "6 . . . . . . .", ". . . . . . . .", ". . . . . . . ."}},
        {"delta run past the row is cut at the width", DecodeDelta, 4, 2, 0, 0,
         Words({0x0002, 1, 0x8003, 2, 3, 4, 0x8001, 9, 0x8000, 0}), 2,
         {". . 1 2 . . . .", "9 . . . . . . .", ". . . . . . . .", ". . . . . . . ."}},
        {"bitmask all clear changes nothing", DecodeMBitMask, 8, 2, 0, 0, Words({0x0000}), 2,
         {". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . ."}},
        {"bitmask first and last pixel", DecodeMBitMask, 8, 2, 0, 0, Words({0x8001, 3, 4}), 2,
         {"3 . . . . . . .", ". . . . . . . 4", ". . . . . . . .", ". . . . . . . ."}},
        // 9 pixels: no whole mask word, so the first stored pixel (5 = bits 0
        // and 2) is also the mask: pixel 0 gets 5, pixel 2 gets 6.
        {"bitmask mask shares the first stored pixel", DecodeMBitMask, 3, 3, 0, 0, Words({0x0005, 6}), 3,
         {"5 . 6 . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . ."}},
    };
    for (const Case& c : cases) {
        // A fresh target per case, so "." means untouched by this frame and not by an earlier one.
        SmallTarget t;
        EXPECT_EQ(c.decode(t.Target(), c.data.data(), c.data.size(), c.w, c.h, c.x, c.y), c.rows) << c.name;
        EXPECT_EQ(t.Rows(), c.image) << c.name;
        EXPECT_TRUE(t.GuardIntact()) << c.name;
    }
}

TEST_F(Codecs, BitmaskOfSixteenByTwo)
{
    // Mask words 0x0001 and 0x8000: first pixel of row 0, last of row 1.
    std::vector<B16> buf(size_t(16) * 2, BG);
    // 32 pixels take two mask words, and both come before the first stored pixel. Stride equals
    // width here, so bit 15 of the second word is pixel 16 + 15 = 31, also index 31 of the buffer.
    const FrameTarget t{buf.data(), 16, 2, 16};
    const Bytes d = Words({0x0001, 0x8000, 0xAAAA, 0xBBBB});
    EXPECT_EQ(DecodeMBitMask(t, d.data(), d.size(), 16, 2, 0, 0), 2);
    EXPECT_EQ(buf[0], 0xAAAA);
    EXPECT_EQ(buf[31], 0xBBBB);
    for (size_t i = 1; i < 31; ++i)
        EXPECT_EQ(buf[i], BG) << i;
}

// Pixels decoded before the data runs out stay on the target, but a row the data cuts short is not
// counted. The raw 3 x 3 frame with four pixels draws three in row 0 and one in row 1, and returns
// 1.
TEST_F(Codecs, ShortDataStopsWithoutReadingFurther)
{
    struct Short {
        const char* name;
        Decoder decode;
        int w, h;
        Bytes data;
        int rows;
        std::vector<std::string> first2;
    };
    // A missing ignored word after 0x8000 does not cost the row: that case still returns 1. In the
    // last case 8 x 4 needs two mask words and has one, which covers 16 pixels, so two rows count.
    const std::vector<Short> cases = {
        {"raw cut inside row 1", FixSize, 3, 3, Words({1, 2, 3, 4}), 1, {"1 2 3 . . . . .", "4 . . . . . . ."}},
        {"raw odd byte is not a pixel", FixSize, 2, 1, Bytes{1, 0, 2}, 0, {"1 . . . . . . .", ". . . . . . . ."}},
        {"delta run longer than the data", DecodeDelta, 4, 2, Words({0x8004, 1, 2}), 0,
         {"1 2 . . . . . .", ". . . . . . . ."}},
        {"delta skip without its pixel", DecodeDelta, 4, 2, Words({0x0001}), 0, {". . . . . . . .", ". . . . . . . ."}},
        {"delta end-of-row without the ignored word", DecodeDelta, 4, 2, Words({0x8001, 7, 0x8000}), 1,
         {"7 . . . . . . .", ". . . . . . . ."}},
        {"bitmask pixels missing", DecodeMBitMask, 8, 2, Words({0x0007, 1, 2}), 0, {"1 2 . . . . . .", ". . . . . . . ."}},
        {"bitmask mask missing", DecodeMBitMask, 8, 4, Words({0x0000}), 2, {". . . . . . . .", ". . . . . . . ."}},
    };
    for (const Short& c : cases) {
        SmallTarget t;
        // Exactly sized copies, so the sanitizer sees any read past the end.
        std::vector<uint8_t> exact(c.data);
        EXPECT_EQ(c.decode(t.Target(), exact.data(), exact.size(), c.w, c.h, 0, 0), c.rows) << c.name;
        const std::vector<std::string> rows = t.Rows();
        EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 2), c.first2) << c.name;
    }
}

TEST_F(Codecs, RectanglesBeyondTheTargetAreClipped)
{
    // A 4 x 4 raw picture of distinct values placed so it hangs off each
    // side in turn; only the part inside the 8 x 4 target is written.
    std::vector<uint16_t> px;
    for (int i = 0; i < 16; ++i)
        px.push_back(uint16_t(100 + i));
    const Bytes raw = Words(px);
    // Each delta row is one run of the full width, so no end-of-row code follows it.
    std::vector<uint16_t> deltaWords;
    for (int r = 0; r < 4; ++r) {
        deltaWords.push_back(0x8004);
        for (int c = 0; c < 4; ++c)
            deltaWords.push_back(uint16_t(100 + r * 4 + c));
    }
    const Bytes delta = Words(deltaWords);
    // Sixteen set bits cover the 4 x 4 frame, so the pixels after the mask are the raw picture
    // unchanged and the three formats share one expected image.
    Bytes mask = Words({0xFFFF});
    mask.insert(mask.end(), raw.begin(), raw.end());

    struct Place {
        int x, y;
    };
    // At -2,0 the frame's columns 2 and 3 are visible, and at 0,-3 just its last row. The places
    // -100,-100 and 8,4 miss the target altogether. The last pair fits an int even with 4 added,
    // but multiplied by a stride of 12 it would not, so clipping has to come before any such
    // product.
    for (const Place p : {Place{-2, 0}, Place{6, 0}, Place{0, -3}, Place{5, 2}, Place{-100, -100}, Place{8, 4},
                          Place{-2000000000, 2000000000}}) {
        for (Decoder d : {FixSize, DecodeDelta, DecodeMBitMask}) {
            const Bytes& data = d == FixSize ? raw : d == DecodeDelta ? delta : mask;
            SmallTarget t;
            d(t.Target(), data.data(), data.size(), 4, 4, p.x, p.y);
            EXPECT_TRUE(t.GuardIntact()) << p.x << "," << p.y;
            for (int y = 0; y < SmallTarget::H; ++y)
                for (int x = 0; x < SmallTarget::W; ++x) {
                    // Back from target to frame coordinates: with the frame at -2,0, target pixel
                    // 0,0 is frame pixel 2,0 and must hold 102.
                    const int fx = x - p.x, fy = y - p.y;
                    const bool inside = fx >= 0 && fx < 4 && fy >= 0 && fy < 4;
                    EXPECT_EQ(t.At(x, y), inside ? B16(100 + fy * 4 + fx) : BG) << p.x << "," << p.y << " @" << x << ","
                                                                                << y;
                }
        }
    }
}

// Going from 5-6-5 to 5-5-5 moves red and green down one bit and drops green's lowest. 0x07E0
// becomes 0x03E0, 0xF800 becomes 0x7C00, and 0x0020, which is that lowest bit alone, becomes 0.
TEST_F(Codecs, PixelsBecome555WithoutSixtyFiveThousandColours)
{
    const Bytes d = Words({0xFFFF, 0x07E0, 0xF800, 0x001F, 0x0020});
    for (int colours : {65536, 32768, 0}) {
        // Changed between calls without any other setup, so the decoder must look at nColors on
        // each call.
        nColors = colours;
        std::vector<B16> buf(5, 0);
        const FrameTarget t{buf.data(), 5, 1, 5};
        FixSize(t, d.data(), d.size(), 5, 1, 0, 0);
        if (colours == 65536)
            EXPECT_EQ(buf, (std::vector<B16>{0xFFFF, 0x07E0, 0xF800, 0x001F, 0x0020}));
        else
            EXPECT_EQ(buf, (std::vector<B16>{0x7FFF, 0x03E0, 0x7C00, 0x001F, 0x0000})) << colours;
    }
}

TEST_F(Codecs, RawFullPictureLandsOnThePage)
{
    std::vector<B16> page(size_t(GFX_PAGE_W) * GFX_PAGE_H, BG);
    const FrameTarget t = codec_PageTarget(page.data());
    const Bytes d = aaf_test::SolidRaw(320, 200, 0x1234);
    EXPECT_EQ(FixSize(t, d.data(), d.size(), 320, 200, 160, 140), 200);
    long written = 0;
    for (int y = 0; y < GFX_PAGE_H; ++y)
        for (int x = 0; x < GFX_PAGE_W; ++x) {
            const bool inside = x >= 160 && x <= 479 && y >= 140 && y <= 339;
            const B16 v = page[size_t(y) * GFX_PAGE_W + size_t(x)];
            // One comparison catches both kinds of error: a pixel missing inside the rectangle and
            // a stray one outside it.
            if (inside != (v == 0x1234))
                ADD_FAILURE() << x << "," << y;
            written += v == 0x1234;
        }
    EXPECT_EQ(written, 320L * 200);
}

// Without a target the decoders still follow the data: 0x8001, 5 fills a row one pixel wide, so
// the delta decoder reports 1 row though nothing is stored. No data or zero width gives 0.
TEST_F(Codecs, NothingToDrawIntoIsHarmless)
{
    const Bytes d = Words({0x8001, 5});
    const FrameTarget none{nullptr, 0, 0, 0};
    EXPECT_EQ(DecodeDelta(none, d.data(), d.size(), 1, 1, 0, 0), 1);
    EXPECT_EQ(FixSize(none, nullptr, 0, 4, 4, 0, 0), 0);
    EXPECT_EQ(DecodeMBitMask(codec_ImageTarget(nullptr), d.data(), d.size(), 0, 5, 0, 0), 0);
}

}  // namespace
