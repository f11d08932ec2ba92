// Inverse DCT (AAN factorisation, 8-bit constants, dequantisation folded
// into one multiplier per coefficient) and its tables; kernel choice.
#include <cstring>

#include "video/idct_kernels.h"
#include "video/jpeg.h"

// Turns 8x8 blocks of quantised coefficients into bytes and holds the switch between scalar and
// SIMD code. iDCTinit folds quantiser steps and transform scale factors into Multiplier;
// InverseDCT applies one of those sets to a block and passes it to idct_mKernel, which in the
// scalar case runs a column pass, a row pass and a clamping lookup in range_limit. iDCTinit must
// run before the first InverseDCT call, while the clamp table and the kernels are also set up
// during static initialisation.
int32_t LuminanceMultiplier[64];
int32_t ChrominanceMultiplier[64];
int32_t* Multiplier[2] = {LuminanceMultiplier, ChrominanceMultiplier};
uint8_t rl_table[1408];
uint8_t* range_limit = rl_table + 384;

// round(16384 * s(row) * s(col)), s(0) = 1, s(n) = sqrt(2) cos(n pi / 16).
static constexpr int32_t kAanScale[64] = {
    16384, 22725, 21407, 19266, 16384, 12873, 8867,  4520,  22725, 31521, 29692, 26722, 22725,
    17855, 12299, 6270,  21407, 29692, 27969, 25172, 21407, 16819, 11585, 5906,  19266, 26722,
    25172, 22654, 19266, 15137, 10426, 5315,  16384, 22725, 21407, 19266, 16384, 12873, 8867,
    4520,  12873, 17855, 16819, 15137, 12873, 10114, 6967,  3552,  8867,  12299, 11585, 10426,
    8867,  6967,  4799,  2446,  4520,  6270,  5906,  5315,  4520,  3552,  2446,  1247,
};

void InitRLtable()
{
    std::memset(rl_table, 0, 256);
    for (int i = 0; i < 256; ++i)
        rl_table[256 + i] = uint8_t(i);
    std::memset(rl_table + 512, 255, 384);
    std::memset(rl_table + 896, 0, 384);
    std::memcpy(rl_table + 1280, rl_table + 256, 128);
    range_limit = rl_table + 384;
}

// q holds 64 luminance steps, then 64 chrominance steps, in the same row-by-row order as the
// blocks. The result keeps 2 fraction bits: step 16 at k = 0 gives (16 * 16384 + 2048) >> 12 = 64,
// four times the step.
void iDCTinit(const uint8_t* q)
{
    for (int k = 0; k < 64; ++k) {
        LuminanceMultiplier[k] = (int32_t(q[k]) * kAanScale[k] + 2048) >> 12;
        ChrominanceMultiplier[k] = (int32_t(q[64 + k]) * kAanScale[k] + 2048) >> 12;
    }
    InitRLtable();
    Multiplier[0] = LuminanceMultiplier;
    Multiplier[1] = ChrominanceMultiplier;
}

// All arithmetic wraps at 32 bits, as the fixed-point design assumes; the
// unsigned type makes that defined for corrupt coefficients too.
static inline uint32_t M(uint32_t v, int32_t k)
{
    return uint32_t(int32_t(v * uint32_t(k) + 128u) >> 8);
}

static inline void Butterfly(const uint32_t* d, uint32_t* o)
{
    const uint32_t t10 = d[0] + d[4], t11 = d[0] - d[4], t13 = d[2] + d[6];
    const uint32_t t12 = M(d[2] - d[6], 362) - t13;
    const uint32_t e0 = t10 + t13, e3 = t10 - t13, e1 = t11 + t12, e2 = t11 - t12;
    const uint32_t z13 = d[5] + d[3], z10 = d[5] - d[3], z11 = d[1] + d[7], z12 = d[1] - d[7];
    const uint32_t o7 = z11 + z13;
    const uint32_t t11b = M(z11 - z13, 362);
    const uint32_t z5 = M(z10 + z12, 473);
    const uint32_t t10b = M(z12, 277) - z5;
    const uint32_t t12b = M(z10, -669) + z5;
    const uint32_t o6 = t12b - o7, o5 = t11b - o6, o4 = t10b + o5;
    o[0] = e0 + o7;
    o[1] = e1 + o6;
    o[2] = e2 + o5;
    o[3] = e3 - o4;
    o[4] = e3 + o4;
    o[5] = e2 - o5;
    o[6] = e1 - o6;
    o[7] = e0 - o7;
}

// One shift drops the 2 fraction bits and the transform's factor of 8. With multiplier 64, a lone
// first coefficient of 10 arrives as 640, 640 >> 5 is 20, and the table adds 128 to give 148. The
// mask keeps the index inside the table for every input.
static inline uint8_t Sample(uint32_t v)
{
    return range_limit[(int32_t(v) >> 5) & 1023];
}

void IDCT_Scalar(int32_t* block, uint8_t* out, int rowLength)
{
    uint32_t ws[64];
    for (int c = 0; c < 8; ++c) {
        uint32_t d[8], o[8];
        bool ac = false;
        for (int r = 0; r < 8; ++r) {
            d[r] = uint32_t(block[r * 8 + c]);
            ac |= r > 0 && d[r] != 0;
        }
        // With only d[0] set, Butterfly would return d[0] eight times, since M(0) is 0, so the
        // shortcut changes no result.
        if (!ac) {
            for (int r = 0; r < 8; ++r)
                ws[r * 8 + c] = d[0];
            continue;
        }
        Butterfly(d, o);
        for (int r = 0; r < 8; ++r)
            ws[r * 8 + c] = o[r];
    }
    for (int r = 0; r < 8; ++r) {
        const uint32_t* w = ws + r * 8;
        uint8_t* row = out + r * rowLength;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            std::memset(row, Sample(w[0]), 8);
            continue;
        }
        uint32_t o[8];
        Butterfly(w, o);
        for (int i = 0; i < 8; ++i)
            row[i] = Sample(o[i]);
    }
    std::memset(block, 0, 64 * sizeof *block);
}

void IDCT_RowOnly(int32_t* block, uint8_t* out, int rowLength)
{
    // Every column has only its first coefficient, so every workspace row
    // is row 0 and every output row the same.
    uint32_t w[8], o[8];
    for (int i = 0; i < 8; ++i)
        w[i] = uint32_t(block[i]);
    Butterfly(w, o);
    uint8_t row[8];
    for (int i = 0; i < 8; ++i)
        row[i] = Sample(o[i]);
    for (int r = 0; r < 8; ++r)
        std::memcpy(out + r * rowLength, row, 8);
    std::memset(block, 0, 8 * sizeof *block);
}

void IDCT_ColumnOnly(int32_t* block, uint8_t* out, int rowLength)
{
    // Only column 0 has coefficients: each workspace row has only its first
    // entry, so each output row is flat.
    uint32_t d[8], o[8];
    for (int r = 0; r < 8; ++r) {
        d[r] = uint32_t(block[r * 8]);
        block[r * 8] = 0;
    }
    Butterfly(d, o);
    for (int r = 0; r < 8; ++r)
        std::memset(out + r * rowLength, Sample(o[r]), 8);
}

void InverseDCT(const int16_t* block, uint8_t* out, int set, int rowLength)
{
    // Kernels clear their input and IDCT_AVX2 loads it with aligned instructions, so they get this
    // aligned copy and block stays unchanged.
    alignas(32) int32_t dq[64];
    const int32_t* m = Multiplier[set ? 1 : 0];
    for (int k = 0; k < 64; ++k)
        dq[k] = int32_t(block[k]) * m[k];
    idct_mKernel(dq, out, rowLength);
}

// ---- Kernel choice.

JpegIdctKernel idct_mKernel = IDCT_Scalar;
JpegRowKernels jpeg_mRows;
static int idct_mLevel = -1;

int JPEG_BestKernel()
{
#if JPEG_HAVE_AVX2
    // Needed because this also runs from a static initialiser, possibly before the runtime has
    // gathered the processor data.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return JPEG_KERNEL_AVX2;
#endif
    return JPEG_HAVE_SSE2 ? JPEG_KERNEL_SSE2 : JPEG_KERNEL_SCALAR;
}

// The clamping relies on level values that rise from scalar to AVX2. A request above the best
// level is lowered to it, so no kernel is installed that the processor cannot run; the result is
// the level in force.
int JPEG_SelectKernels(int level)
{
    const int best = JPEG_BestKernel();
    if (level > best)
        level = best;
    if (level < JPEG_KERNEL_SCALAR)
        level = JPEG_KERNEL_SCALAR;
    switch (level) {
#if JPEG_HAVE_AVX2
    case JPEG_KERNEL_AVX2:
        idct_mKernel = IDCT_AVX2;
        JPEG_RowsAVX2(&jpeg_mRows);
        break;
#endif
#if JPEG_HAVE_SSE2
    case JPEG_KERNEL_SSE2:
        idct_mKernel = IDCT_SSE2;
        JPEG_RowsSSE2(&jpeg_mRows);
        break;
#endif
    default:
        idct_mKernel = IDCT_Scalar;
        JPEG_RowsScalar(&jpeg_mRows);
        break;
    }
    idct_mLevel = level;
    return level;
}

int JPEG_KernelLevel()
{
    return idct_mLevel;
}

// Chosen once at start-up, before main.
static const int idct_mInit = (InitRLtable(), JPEG_SelectKernels(JPEG_BestKernel()));
