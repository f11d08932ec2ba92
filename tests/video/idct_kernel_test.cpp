// Inverse DCT, its tables and the colour converters: every kernel the
// processor runs must give the plain arithmetic's samples and pixels exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "jpeg_reference.h"
#include "video/idct_kernels.h"
#include "video/jpeg.h"
#include "video/picture.h"

namespace {

// Kernel levels are consecutive integers from the scalar one up to the best this processor runs,
// so the list holds at least the scalar level.
std::vector<int> Levels()
{
    std::vector<int> v;
    for (int l = JPEG_KERNEL_SCALAR; l <= JPEG_BestKernel(); ++l)
        v.push_back(l);
    return v;
}

// Put on the stack before a kernel is chosen. The destructor also runs when an ASSERT leaves the
// function early, so later tests do not inherit a slower kernel. It restores the best level, not
// the one that was active before.
struct KernelGuard {
    ~KernelGuard() { JPEG_SelectKernels(JPEG_BestKernel()); }
};

// A linear congruential generator modulo 2^32. The low eight bits are dropped because they repeat
// after short periods, leaving 24-bit values. The caller keeps the state, so a given seed repeats
// its blocks and planes exactly.
uint32_t Rand(uint32_t& s)
{
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

// Each target compiles only the kernels it can run: the choice is the best of
// those, and a request beyond them falls back to it.
TEST(JpegKernels, ChoiceFollowsTheTarget)
{
    KernelGuard guard;
#if defined(__x86_64__)
    EXPECT_GE(JPEG_BestKernel(), JPEG_KERNEL_SSE2);  // the x86-64 baseline
#else
    EXPECT_EQ(JPEG_BestKernel(), JPEG_HAVE_SSE2 ? JPEG_KERNEL_SSE2 : JPEG_KERNEL_SCALAR);
#endif
    EXPECT_EQ(JPEG_SelectKernels(JPEG_KERNEL_AVX2 + 1), JPEG_BestKernel());
    EXPECT_EQ(JPEG_KernelLevel(), JPEG_BestKernel());
    // A request below the scalar level is raised to it. The scalar kernels stay selected for the
    // pointer comparisons that follow.
    EXPECT_EQ(JPEG_SelectKernels(-1), JPEG_KERNEL_SCALAR);
    EXPECT_EQ(idct_mKernel, &IDCT_Scalar);
    JpegRowKernels scalar;
    JPEG_RowsScalar(&scalar);
    EXPECT_EQ(jpeg_mRows.row1, scalar.row1);
    EXPECT_EQ(jpeg_mRows.chroma, scalar.chroma);
    // Where scalar is already the best level there is nothing to tell apart, so the check is
    // skipped.
    if (JPEG_BestKernel() > JPEG_KERNEL_SCALAR) {
        JPEG_SelectKernels(JPEG_BestKernel());
        EXPECT_NE(idct_mKernel, &IDCT_Scalar);
        EXPECT_NE(jpeg_mRows.row1, scalar.row1);
    }
}

// The entries are the usual YCbCr factors times (index - 128), cut toward zero: 1.772 x -128 =
// -226.8 gives -226, where rounding would give -227. The green tables count upward from the middle
// to index 0, hence 91 and 44 there.
TEST(JpegTables, ColourTableEdges)
{
    InitColor(65536);
    EXPECT_EQ(Cr_R_tab[0], -179);
    EXPECT_EQ(Cb_B_tab[0], -226);
    EXPECT_EQ(Cb_B_tab[255], 225);
    EXPECT_EQ(Cr_G_tab[0], 91);
    EXPECT_EQ(Cb_G_tab[0], 44);
    EXPECT_EQ(Cr_R_tab[128], 0);
    EXPECT_EQ(Y_tab[200], 200);
    // The SIMD converters compute these tables by formula: it must hold.
    EXPECT_TRUE(jpeg_mChromaByFormula);
    // Grey stays grey; Y 255 with Cr 255 clamps red through the packing table.
    EXPECT_EQ(ref::Entry(128, 128, 128) & 0xFFFF, uint32_t(rgb2b16(128, 128, 128)));
    EXPECT_EQ(255 + Cr_R_tab[255], 255 + 178);
    EXPECT_EQ(ref::Entry(255, 128, 255) & 0xF800, 0xF800u);
}

TEST(JpegTables, RangeLimitAndMultipliers)
{
    // Entries 0 to 63 are the luminance table and 64 to 127 the chrominance table. The luminance
    // ones take the largest 8-bit value, 255.
    uint8_t q[128];
    for (int k = 0; k < 128; ++k)
        q[k] = uint8_t(k < 64 ? 255 : 1 + k % 7);
    iDCTinit(q);
    EXPECT_EQ(range_limit, rl_table + 384);
    for (int i = 0; i < 1408; ++i) {
        // In order: zeros, the ramp 0 to 255, a stretch of 255, zeros again, then the ramp 0 to
        // 127. Seen from range_limit, 384 entries in, index 0 is sample 128, index 512 starts the
        // negative values at 0, and index 1023 is the last entry, 127.
        const int want = i < 256 ? 0 : i < 512 ? i - 256 : i < 896 ? 255 : i < 1280 ? 0 : i - 1280;
        ASSERT_EQ(rl_table[i], want) << i;
    }
    // t = 10-bit two's complement of the index: sample t + 128, clamped.
    for (int i = 0; i < 1024; ++i) {
        const int t = i < 512 ? i : i - 1024;
        ASSERT_EQ(range_limit[i], std::min(255, std::max(0, t + 128))) << i;
    }
    for (int k = 0; k < 64; ++k) {
        // Scale factors of the fast DCT, folded into the multipliers so the transform itself does
        // less work. The product of the row and column factors has 14 fraction bits. Adding 2048
        // and shifting by 12 rounds it and leaves 2, so 255 x 16384 gives the 1020 checked below.
        const auto s = [](int n) { return n == 0 ? 1.0 : std::sqrt(2.0) * std::cos(n * M_PI / 16); };
        const int a = int(std::lround(16384 * s(k / 8) * s(k % 8)));
        EXPECT_EQ(LuminanceMultiplier[k], (255 * a + 2048) >> 12) << k;
        EXPECT_EQ(ChrominanceMultiplier[k], (q[64 + k] * a + 2048) >> 12) << k;
    }
    EXPECT_EQ(LuminanceMultiplier[0], 1020);
    EXPECT_EQ(Multiplier[0], LuminanceMultiplier);
    EXPECT_EQ(Multiplier[1], ChrominanceMultiplier);
}

class JpegIdct : public testing::Test {
protected:
    void SetUp() override
    {
        // Luminance steps run from 1 to 64 and chrominance steps from 3 to 192, so using the wrong
        // set changes the samples.
        uint8_t q[128];
        for (int k = 0; k < 128; ++k)
            q[k] = uint8_t(k < 64 ? 1 + k : 3 + (k % 64) * 3);
        iDCTinit(q);
    }
    // Runs the selected kernel through InverseDCT into a padded buffer and
    // checks the 8x8 samples (and that nothing around them was written).
    void Check(const int16_t* coef, int set, const char* what)
    {
        for (int level : Levels()) {
            KernelGuard guard;
            // Stops if another level was selected, since the comparison would then pass without
            // testing the kernel named in the message.
            ASSERT_EQ(JPEG_SelectKernels(level), level);
            // Eight rows of 24 bytes with the block in columns 8 to 15. Comparing the full buffers
            // covers the samples and the filler to the left and right in one go.
            uint8_t want[8 * 24], got[8 * 24];
            std::memset(want, 0xA5, sizeof want);
            std::memset(got, 0xA5, sizeof got);
            ref::Idct(coef, Multiplier[set], want + 8, 24);
            InverseDCT(coef, got + 8, set, 24);
            ASSERT_EQ(std::memcmp(want, got, sizeof want), 0) << what << " level " << level;
        }
    }
};

TEST_F(JpegIdct, ZeroAndDCOnlyBlocks)
{
    int16_t block[64] = {};
    uint8_t out[64];
    InverseDCT(block, out, 0, 8);
    // With no coefficients the transform gives 0, and the level shift makes that 128.
    for (uint8_t v : out)
        EXPECT_EQ(v, 128);
    Check(block, 0, "zero");
    // A block with just a DC coefficient must come out flat. The loop checks flatness, and Check
    // compares the actual level with the reference.
    for (int dc : {-2000, -300, -5, 1, 17, 250, 2047}) {
        block[0] = int16_t(dc);
        InverseDCT(block, out, 1, 8);
        for (uint8_t v : out)
            EXPECT_EQ(v, out[0]) << dc;
        Check(block, 1, "dc");
    }
}

TEST_F(JpegIdct, ClampsFarOutOfRange)
{
    int16_t block[64] = {};
    uint8_t out[64];
    // DC x multiplier 1 = value >> 5 well below -128 and above 127 (but
    // inside the 10-bit range the table wraps at).
    block[0] = -300 * 32;
    InverseDCT(block, out, 0, 8);
    EXPECT_EQ(out[0], 0);
    block[0] = 300 * 32;
    InverseDCT(block, out, 0, 8);
    EXPECT_EQ(out[0], 255);
}

TEST_F(JpegIdct, KernelsMatchTheArithmeticOnRandomBlocks)
{
    uint32_t seed = 1;
    for (int iter = 0; iter < 4000; ++iter) {
        int16_t block[64] = {};
        const int kind = iter % 4;
        // Kinds 0 and 1 are sparse, and positions may repeat, so 3 and 12 are upper limits. Kind 2
        // fills the positions in order. Kind 3 makes 64 random draws, so some positions may stay
        // zero.
        const int count = kind == 0 ? 3 : kind == 1 ? 12 : 64;
        for (int i = 0; i < count; ++i) {
            const int k = kind == 2 ? i : int(Rand(seed) % 64);
            // kind 3: full 16-bit range, so 32-bit sums wrap as designed.
            const int range = kind == 3 ? 65536 : (k == 0 ? 2048 : 400 >> (k / 16));
            // Centres the value on zero: a range of 2048 gives -1024 to 1023 for DC. For the other
            // coefficients the range halves with every two rows of the block, from 400 down to 50.
            block[k] = int16_t(int(Rand(seed) % uint32_t(range)) - range / 2);
        }
        // Odd iterations use the chrominance multipliers, so kinds 1 and 3 run with those and
        // kinds 0 and 2 with the luminance ones.
        Check(block, iter & 1, "random");
        // An ASSERT inside Check returns from Check alone, so without this the loop would go on
        // through the remaining blocks.
        if (HasFatalFailure())
            return;
    }
}

// ---- Converters.

class JpegConvert : public testing::Test {
protected:
    // The converters read the picture size through the global jpeg and its sof pointer. No header
    // is parsed here, so both are set by hand.
    void SetUp() override
    {
        InitColor(65536);
        jpeg.sof = &Block_SOF;
        Block_SOF.width = 320;
        Block_SOF.height = 200;
        page_.assign(GFX_PAGE_W * GFX_PAGE_H, 0);
    }
    void RandomPlanes(uint32_t seed)
    {
        for (auto& v : jpeg.yPlane)
            v = uint8_t(Rand(seed));
        for (auto& v : jpeg.cbPlane)
            v = uint8_t(Rand(seed));
        for (auto& v : jpeg.crPlane)
            v = uint8_t(Rand(seed));
    }
    // Returns a function pointer for the converter of that mode. Numbers other than 1 to 3 give
    // the interpolating one, which is mode 4.
    static int (*Converter(int mode))(JpegDecoder*, GfxPage*)
    {
        switch (mode) {
        case 1: return JPEG_ToB16_Orig;
        case 2: return JPEG_ToB16_Double;
        case 3: return JPEG_ToB16_Ilace;
        default: return JPEG_ToB16_IPolate;
        }
    }
    std::vector<GfxPage> page_;
};

TEST_F(JpegConvert, EveryKernelMatchesTheReference)
{
    for (int colors : {65536, 32768}) {
        // Rebuilds the tables the converters pack pixels with, so it must run before both the
        // reference and the kernels for this colour depth.
        InitColor(colors);
        for (int height : {200, 208, 207, 1, 16}) {
            Block_SOF.height = uint16_t(height);
            RandomPlanes(uint32_t(height * 7 + colors));
            for (int mode = 1; mode <= 4; ++mode) {
                // The same filler goes into both pages, so equality also proves that borders, and
                // the rows an interlaced picture leaves out, stay untouched.
                std::vector<GfxPage> want(page_.size(), 0x5A5A);
                ref::Convert(jpeg, want.data(), mode);
                for (int level : Levels()) {
                    KernelGuard guard;
                    JPEG_SelectKernels(level);
                    std::vector<GfxPage> got(page_.size(), 0x5A5A);
                    EXPECT_EQ(Converter(mode)(&jpeg, got.data()), 1);
                    ASSERT_TRUE(got == want) << "colors " << colors << " height " << height << " mode " << mode
                                             << " level " << level;
                }
            }
        }
    }
}

// Bounding box of the pixels a converter wrote over a sentinel.
struct Box {
    // Starts inside out so that the first written pixel sets all four edges. The edges are
    // inclusive, and an untouched page leaves x1 and y1 at -1.
    int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
};
Box Written(const std::vector<GfxPage>& page, GfxPage sentinel)
{
    Box b;
    for (int y = 0; y < GFX_PAGE_H; ++y)
        for (int x = 0; x < GFX_PAGE_W; ++x)
            if (page[size_t(y) * GFX_PAGE_W + size_t(x)] != sentinel) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
    return b;
}

TEST_F(JpegConvert, Placement)
{
    std::memset(jpeg.yPlane, 128, sizeof jpeg.yPlane);
    std::memset(jpeg.cbPlane, 128, sizeof jpeg.cbPlane);
    std::memset(jpeg.crPlane, 128, sizeof jpeg.crPlane);
    // Must differ from the picture's colour, or written pixels would go unseen. Mid-grey packs to
    // 0x8410 in 5-6-5.
    const GfxPage sentinel = 0x1234;
    struct Case {
        int mode, x0, y0, x1, y1;
    } cases[] = {{1, 160, 140, 479, 339}, {2, 0, 40, 639, 439}, {3, 0, 40, 639, 438}, {4, 0, 40, 639, 439}};
    // Mode 1 draws 320 x 200 at its own size, and the others double it to 640 x 400 from row 40.
    // Mode 3 fills alternate rows, 40, 42 and so on, so its last one is 438.
    for (const Case& c : cases) {
        std::vector<GfxPage> page(page_.size(), sentinel);
        Converter(c.mode)(&jpeg, page.data());
        const Box b = Written(page, sentinel);
        EXPECT_EQ(b.x0, c.x0) << c.mode;
        EXPECT_EQ(b.y0, c.y0) << c.mode;
        EXPECT_EQ(b.x1, c.x1) << c.mode;
        EXPECT_EQ(b.y1, c.y1) << c.mode;
        if (c.mode == 3) {  // the odd rows keep what the page held
            for (int y = 41; y < 440; y += 2)
                for (int x = 0; x < 640; ++x)
                    ASSERT_EQ(page[size_t(y) * GFX_PAGE_W + size_t(x)], sentinel) << y;
        }
    }
}

TEST_F(JpegConvert, InterpolatedRowAndLastRow)
{
    std::memset(jpeg.cbPlane, 128, sizeof jpeg.cbPlane);
    std::memset(jpeg.crPlane, 128, sizeof jpeg.crPlane);
    std::memset(jpeg.yPlane, 0, sizeof jpeg.yPlane);
    const uint8_t row0[] = {0, 100, 200, 50};
    std::memcpy(jpeg.yPlane, row0, 4);
    std::vector<GfxPage> page(page_.size(), 0);
    JPEG_ToB16_IPolate(&jpeg, page.data());
    const GfxPage* top = &page[size_t(40) * GFX_PAGE_W];
    // Source samples sit at even positions with the mean of their neighbours between them: (0 +
    // 100) / 2 = 50, (100 + 200) / 2 = 150, (200 + 50) / 2 = 125.
    const int want[] = {0, 50, 100, 150, 200, 125};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(top[i], uint16_t(ref::Entry(want[i], 128, 128))) << i;

    // A full-height picture: the row below the last one is the last row.
    Block_SOF.height = 208;
    for (int x = 0; x < 320; ++x)
        jpeg.yPlane[207 * 320 + x] = uint8_t(x < 160 ? 40 : 240);
    // The row above holds 0 here, so a last output row that mixed it in would be darker than the
    // expected 40.
    jpeg.yPlane[206 * 320 + 0] = 0;
    std::vector<GfxPage> full(page_.size(), 0);
    JPEG_ToB16_IPolate(&jpeg, full.data());
    // Two source rows make a group of four output rows, so 208 rows give groups 0 to 103. The
    // result is 32 + 412 + 3 = 447, the last row of the doubled picture.
    const int bottom = 240 - 208 + 4 * 103 + 3;  // row 3 of the last group
    EXPECT_EQ(full[size_t(bottom) * GFX_PAGE_W + 0], uint16_t(ref::Entry(40, 128, 128)));
    // Right of the last sample comes the last row's first sample again.
    EXPECT_EQ(full[size_t(bottom) * GFX_PAGE_W + 639], uint16_t(ref::Entry((240 + 40) >> 1, 128, 128)));
}

}  // namespace
