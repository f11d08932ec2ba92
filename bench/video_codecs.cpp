// Raw, delta and bitmask frames of a 320 x 200 background animation: a whole
// new picture (every pixel changed) and a typical animation step (a small
// moving area, 5 % of the pixels), decoded into a page-sized image.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "video/codecs.h"
#include "video/picture.h"

namespace {

constexpr int W = 320, H = 200;

// Appends a 16-bit word low byte first: 0x8140 becomes 0x40, 0x81.
void Put(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// changed(col, row): whether the pixel differs from the previous picture.
template <class F>
std::vector<uint8_t> Delta(F changed)
{
    // Each row is coded by itself as skips and runs of changed pixels, with c at the first pixel
    // not yet coded.
    std::vector<uint8_t> b;
    for (int r = 0; r < H; ++r) {
        int c = 0;
        while (c < W) {
            int f = c;
            while (f < W && !changed(f, r))
                ++f;
            // Nothing more changes in this row, so the pair 0x8000, 0 closes it. A row whose last
            // run reaches the right edge gets no such pair.
            if (f == W) {
                Put(b, 0x8000);
                Put(b, 0);
                break;
            }
            int e = f;
            while (e < W && changed(e, r))
                ++e;
            // A skip count carries the first changed pixel with it, hence the step past f. A row
            // of Box writes 100 and pixel 100, then 0x8000 + 63 and pixels 101 to 163.
            if (f > c) {
                Put(b, uint16_t(f - c));
                Put(b, uint16_t(f * 31 + r));
                ++f;
            }
            // A single changed pixel after a skip is already written, leaving e == f and no run. A
            // fully changed row has no skip and starts with 0x8000 + 320.
            if (e > f) {
                Put(b, uint16_t(0x8000 + (e - f)));
                for (int i = f; i < e; ++i)
                    Put(b, uint16_t(i * 31 + r));
            }
            c = e;
        }
    }
    return b;
}

template <class F>
std::vector<uint8_t> Bitmask(F changed)
{
    // One bit per pixel, 4000 words for the picture; the division leaves no remainder.
    std::vector<uint16_t> mask(size_t(W) * H / 16, 0);
    std::vector<uint16_t> values;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            if (changed(c, r)) {
                // Bits fill each word from the lowest up: column 100 of row 60 is pixel 19300, bit
                // 4 of word 1206.
                const size_t p = size_t(r) * W + size_t(c);
                mask[p / 16] |= uint16_t(1u << (p % 16));
                values.push_back(uint16_t(c * 31 + r));
            }
    // The whole mask goes first, then the values in the order their bits were set, so the nth set
    // bit belongs to the nth value.
    std::vector<uint8_t> b;
    for (uint16_t v : mask)
        Put(b, v);
    for (uint16_t v : values)
        Put(b, v);
    return b;
}

bool All(int, int) { return true; }
// A 64 x 50 box: 5 % of the picture.
bool Box(int c, int r) { return c >= 100 && c < 164 && r >= 60 && r < 110; }

void Run(benchmark::State& state, int (*decode)(const FrameTarget&, const uint8_t*, size_t, int, int, int, int),
         const std::vector<uint8_t>& frame)
{
    nColors = 65536;
    // Allocated once and not cleared between passes, so each pass decodes the same frame over its
    // own result.
    std::vector<B16> image(size_t(GFX_PAGE_W) * GFX_PAGE_H, 0);
    const FrameTarget t = codec_PageTarget(image.data());
    for (auto _ : state) {
        decode(t, frame.data(), frame.size(), W, H, 160, 140);
        benchmark::DoNotOptimize(image.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    // Counts encoded bytes, not pixels drawn, so byte rates of frames with different coding do not
    // compare directly; items per second do.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

void BM_RawFrame(benchmark::State& s)
{
    std::vector<uint8_t> f;
    // The 64000 pixel numbers fit in 16 bits, so no two pixels share a value.
    for (int i = 0; i < W * H; ++i)
        Put(f, uint16_t(i));
    Run(s, FixSize, f);
}
void BM_DeltaWhole(benchmark::State& s) { Run(s, DecodeDelta, Delta(All)); }
void BM_DeltaStep(benchmark::State& s) { Run(s, DecodeDelta, Delta(Box)); }
void BM_BitmaskWhole(benchmark::State& s) { Run(s, DecodeMBitMask, Bitmask(All)); }
void BM_BitmaskStep(benchmark::State& s) { Run(s, DecodeMBitMask, Bitmask(Box)); }

BENCHMARK(BM_RawFrame);
BENCHMARK(BM_DeltaWhole);
BENCHMARK(BM_DeltaStep);
BENCHMARK(BM_BitmaskWhole);
BENCHMARK(BM_BitmaskStep);

}  // namespace

BENCHMARK_MAIN();
