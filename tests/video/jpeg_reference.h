// Plain reference arithmetic of the inverse DCT and the colour converters,
// written straight from the algorithm; the fast kernels must match it bit
// for bit.
#pragma once

#include <cstdint>
#include <cstring>

#include "video/jpeg.h"
#include "video/picture.h"

namespace ref {

// Every intermediate is a signed 32-bit value (wrapping).
inline int32_t W(int64_t v)
{
    // Sums and products are formed in 64 bits and cut to their low 32 here, so 0x80000000 becomes
    // -2147483648 instead of a signed overflow.
    return int32_t(uint32_t(uint64_t(v)));
}
inline int32_t Mul(int32_t v, int32_t k)
{
    // k counts in 1/256 steps, and adding 128 before the shift rounds to nearest: 10 * 362 gives
    // 3748 >> 8 = 14. The product wraps before the 128 is added, so the order of the two W calls
    // belongs to the exact result.
    return W(W(int64_t(v) * k) + 128) >> 8;
}

// One 8-point pass: inputs 0, 2, 4, 6 build e0..e3, inputs 1, 3, 5, 7 build o4..o7, and each
// output pair is a sum and a difference of the two halves. With only d[0] set, all eight outputs
// equal d[0].
inline void Pass(const int32_t d[8], int32_t out[8])
{
    int32_t t10 = W(int64_t(d[0]) + d[4]), t11 = W(int64_t(d[0]) - d[4]);
    int32_t t13 = W(int64_t(d[2]) + d[6]);
    int32_t t12 = W(int64_t(Mul(W(int64_t(d[2]) - d[6]), 362)) - t13);
    int32_t e0 = W(int64_t(t10) + t13), e3 = W(int64_t(t10) - t13);
    int32_t e1 = W(int64_t(t11) + t12), e2 = W(int64_t(t11) - t12);
    int32_t z13 = W(int64_t(d[5]) + d[3]), z10 = W(int64_t(d[5]) - d[3]);
    int32_t z11 = W(int64_t(d[1]) + d[7]), z12 = W(int64_t(d[1]) - d[7]);
    int32_t o7 = W(int64_t(z11) + z13);
    int32_t t11b = Mul(W(int64_t(z11) - z13), 362);
    int32_t z5 = Mul(W(int64_t(z10) + z12), 473);
    int32_t t10b = W(int64_t(Mul(z12, 277)) - z5);
    int32_t t12b = W(int64_t(Mul(z10, -669)) + z5);
    // Each odd term needs the one before it: o6 uses o7, o5 uses o6, and o4 uses o5.
    int32_t o6 = W(int64_t(t12b) - o7), o5 = W(int64_t(t11b) - o6), o4 = W(int64_t(t10b) + o5);
    out[0] = W(int64_t(e0) + o7);
    out[1] = W(int64_t(e1) + o6);
    out[2] = W(int64_t(e2) + o5);
    // The signs swap for this pair: output 3 takes the difference and output 4 the sum, unlike the
    // other three pairs.
    out[3] = W(int64_t(e3) - o4);
    out[4] = W(int64_t(e3) + o4);
    out[5] = W(int64_t(e2) - o5);
    out[6] = W(int64_t(e1) - o6);
    out[7] = W(int64_t(e0) - o7);
}

// The inverse DCT of one coefficient block with multiplier table m.
inline void Idct(const int16_t* coef, const int32_t* m, uint8_t* out, int rowLength)
{
    int32_t ws[8][8];
    for (int c = 0; c < 8; ++c) {
        int32_t d[8], o[8];
        for (int r = 0; r < 8; ++r)
            d[r] = W(int64_t(coef[r * 8 + c]) * m[r * 8 + c]);
        // Columns go first and rows second. Mul rounds inside each pass, so swapping the two could
        // change low bits and break an exact comparison.
        Pass(d, o);
        for (int r = 0; r < 8; ++r)
            ws[r][c] = o[r];
    }
    for (int r = 0; r < 8; ++r) {
        int32_t o[8];
        Pass(ws[r], o);
        // The shift drops five fraction bits, so 320 becomes 10. The mask keeps the index in
        // 0..1023 for every input; -1, for instance, reads entry 1023.
        for (int c = 0; c < 8; ++c)
            out[r * rowLength + c] = range_limit[(o[c] >> 5) & 1023];
    }
}

inline uint32_t Entry(int y, int cb, int cr)
{
    const int r = Y_tab[y] + Cr_R_tab[cr];
    const int g = Y_tab[y] + Cb_G_tab[cb] + Cr_G_tab[cr];
    const int b = Y_tab[y] + Cb_B_tab[cb];
    // The OR merges the channels correctly only if the three tables fill separate bits.
    return pR_tab[r] | pG_tab[g] | pB_tab[b];
}

inline void Put16(GfxPage* page, int x, int y, uint32_t e)
{
    page[y * GFX_PAGE_W + x] = uint16_t(e);
}
inline void Put32(GfxPage* page, int x, int y, uint32_t e)
{
    // The low half of the entry goes to the left cell and the high half to the cell on its right.
    page[y * GFX_PAGE_W + x] = uint16_t(e);
    page[y * GFX_PAGE_W + x + 1] = uint16_t(e >> 16);
}

// mode 1..4, as the converters of the same number.
inline void Convert(const JpegDecoder& jp, GfxPage* page, int mode)
{
    const int w = jp.sof->width, h = jp.sof->height;
    const auto Y = [&](int row, int col) {
        int idx = row * JPEG_PLANE_W + col;
        while (idx >= JPEG_PLANE_W * JPEG_PLANE_H)
            idx -= JPEG_PLANE_W;  // rows past the plane repeat its last row
        return int(jp.yPlane[idx]);
    };
    // The picture is centred on (320, 240). A 320x200 picture starts at (160, 140) in mode 1 and,
    // doubled in size, at (0, 40) in the others, where more than 320x240 would make the origin
    // negative.
    const int x0 = mode == 1 ? 320 - (w >> 1) : 320 - w;
    const int y0 = mode == 1 ? (480 - h) >> 1 : 240 - h;
    // One turn covers two luma rows and one chroma row, so an odd height is rounded up: 5 rows
    // take three turns.
    for (int i = 0; 2 * i < h; ++i) {
        for (int j = 0; 2 * j < w; ++j) {
            const int cb = jp.cbPlane[i * JPEG_CPLANE_W + j], cr = jp.crPlane[i * JPEG_CPLANE_W + j];
            if (mode == 4) {
                // Mode 4 also reads the next column and row as neighbours, which is why Y has to
                // cope with rows below the plane.
                const int s0 = Y(2 * i, 2 * j), s1 = Y(2 * i, 2 * j + 1), s2 = Y(2 * i, 2 * j + 2);
                const int p0 = Y(2 * i + 1, 2 * j), p1 = Y(2 * i + 1, 2 * j + 1), p2 = Y(2 * i + 1, 2 * j + 2);
                const int a0 = Y(2 * i + 2, 2 * j), a1 = Y(2 * i + 2, 2 * j + 1), a2 = Y(2 * i + 2, 2 * j + 2);
                const auto avg = [](int u, int v) { return (u + v) >> 1; };
                // Even rows and columns keep the samples and the cells between are averages,
                // rounded down. Cells odd in both directions average along one diagonal only: s0 =
                // 10 and p1 = 13 give 11.
                const int lum[4][4] = {
                    {s0, avg(s0, s1), s1, avg(s1, s2)},
                    {avg(s0, p0), avg(s0, p1), avg(s1, p1), avg(s1, p2)},
                    {p0, avg(p0, p1), p1, avg(p1, p2)},
                    {avg(p0, a0), avg(p0, a1), avg(p1, a1), avg(p1, a2)},
                };
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        Put16(page, x0 + 4 * j + c, y0 + 4 * i + r, Entry(lum[r][c], cb, cr));
                continue;
            }
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int x = 2 * j + dx, y = 2 * i + dy;
                    const uint32_t e = Entry(Y(y, x), cb, cr);
                    if (mode == 1) {
                        Put16(page, x0 + x, y0 + y, e);
                    } else {
                        Put32(page, x0 + 2 * x, y0 + 2 * y, e);
                        // Mode 3 leaves every second line of the page as it was.
                        if (mode == 2)
                            Put32(page, x0 + 2 * x, y0 + 2 * y + 1, e);
                    }
                }
        }
    }
}

}  // namespace ref
