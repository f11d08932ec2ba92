// SSE2 kernels (the x86-64 baseline): inverse DCT in 32-bit lanes, bit for
// bit the scalar arithmetic, and the converter rows. Empty on targets
// without SSE2.
#include "video/idct_kernels.h"

#if JPEG_HAVE_SSE2
#include <emmintrin.h>

namespace {

// Low 32 bits of v * k in each lane (SSE2 has no 32-bit multiply-low).
inline __m128i MulLo(__m128i v, __m128i k)
{
    // Low halves of signed and unsigned products are the same, so the unsigned multiply serves
    // negative v too. It reads only lanes 0 and 2.
    const __m128i even = _mm_mul_epu32(v, k);
    // Lanes 1 and 3 of v move down into the multiplied positions. k is not shifted with them, so
    // it must hold the same value in both lanes of each pair, as the set1 constant from M does.
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(v, 32), k);
    return _mm_or_si128(_mm_and_si128(even, _mm_set_epi32(0, -1, 0, -1)), _mm_slli_epi64(odd, 32));
}

// (v * k + 128) >> 8
inline __m128i M(__m128i v, int k)
{
    // k is a factor with 8 fraction bits and the 128 rounds to nearest: v = 100 with k = 362
    // (1.414) gives 36328 >> 8 = 141. The shift is arithmetic, so negative products keep their
    // sign.
    return _mm_srai_epi32(_mm_add_epi32(MulLo(v, _mm_set1_epi32(k)), _mm_set1_epi32(128)), 8);
}

// One 8-point inverse transform in each of the four lanes, in place: d[0..7] are coefficients on
// entry and samples on return. The even coefficients give e0..e3 and the odd ones o4..o7, all
// computed before the first write to d. Each M rounds on its own, so regrouping the
// multiplications would change low bits and break equality with the scalar kernel.
inline void Butterfly(__m128i* d)
{
    const __m128i t10 = _mm_add_epi32(d[0], d[4]), t11 = _mm_sub_epi32(d[0], d[4]);
    const __m128i t13 = _mm_add_epi32(d[2], d[6]);
    const __m128i t12 = _mm_sub_epi32(M(_mm_sub_epi32(d[2], d[6]), 362), t13);
    const __m128i e0 = _mm_add_epi32(t10, t13), e3 = _mm_sub_epi32(t10, t13);
    const __m128i e1 = _mm_add_epi32(t11, t12), e2 = _mm_sub_epi32(t11, t12);
    const __m128i z13 = _mm_add_epi32(d[5], d[3]), z10 = _mm_sub_epi32(d[5], d[3]);
    const __m128i z11 = _mm_add_epi32(d[1], d[7]), z12 = _mm_sub_epi32(d[1], d[7]);
    const __m128i o7 = _mm_add_epi32(z11, z13);
    const __m128i t11b = M(_mm_sub_epi32(z11, z13), 362);
    const __m128i z5 = M(_mm_add_epi32(z10, z12), 473);
    const __m128i t10b = _mm_sub_epi32(M(z12, 277), z5);
    const __m128i t12b = _mm_add_epi32(M(z10, -669), z5);
    const __m128i o6 = _mm_sub_epi32(t12b, o7), o5 = _mm_sub_epi32(t11b, o6);
    const __m128i o4 = _mm_add_epi32(t10b, o5);
    d[0] = _mm_add_epi32(e0, o7);
    d[1] = _mm_add_epi32(e1, o6);
    d[2] = _mm_add_epi32(e2, o5);
    // The signs of this pair are the reverse of the other three: o4 is subtracted in d[3] and
    // added in d[4].
    d[3] = _mm_sub_epi32(e3, o4);
    d[4] = _mm_add_epi32(e3, o4);
    d[5] = _mm_sub_epi32(e2, o5);
    d[6] = _mm_sub_epi32(e1, o6);
    d[7] = _mm_sub_epi32(e0, o7);
}

// Afterwards a holds lane 0 of all four inputs, b lane 1, c lane 2 and d lane 3. Applying it twice
// restores the input, which IDCT_SSE2 uses to go to columns and back.
inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
    const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpackhi_epi32(a, b);
    const __m128i t2 = _mm_unpacklo_epi32(c, d), t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t2);
    b = _mm_unpackhi_epi64(t0, t2);
    c = _mm_unpacklo_epi64(t1, t3);
    d = _mm_unpackhi_epi64(t1, t3);
}

// The range-limit table's mapping: 10-bit two's complement of v >> 5, plus
// 128, clamped to 0..255 (the clamp happens in the packs).
inline __m128i Descale(__m128i v)
{
    // The left shift drops the bits above bit 14, so large values wrap instead of saturating. For
    // v = 1000 the result is 31 + 128 = 159; for v = 19200, v >> 5 = 600 wraps to -424 and ends as
    // 0 after the clamp, not 255. A plain shift by 5 would lose that match with the table.
    return _mm_add_epi32(_mm_srai_epi32(_mm_slli_epi32(v, 17), 22), _mm_set1_epi32(128));
}

}  // namespace

// Two passes of Butterfly, columns then rows, each on four lanes at a time. The block must be at
// least 16-byte aligned for the aligned loads and stores; out needs no alignment, and each of its
// eight rows receives exactly 8 bytes.
void IDCT_SSE2(int32_t* block, uint8_t* out, int rowLength)
{
    // Columns: lanes are columns, h selects columns 0-3 or 4-7.
    __m128i ws[2][8];
    const __m128i zero = _mm_setzero_si128();
    for (int h = 0; h < 2; ++h) {
        __m128i any = zero;
        for (int r = 0; r < 8; ++r) {
            __m128i* p = reinterpret_cast<__m128i*>(block + r * 8 + 4 * h);
            ws[h][r] = _mm_load_si128(p);
            // Clearing while reading leaves the block all zero for the next caller without a
            // second pass.
            _mm_store_si128(p, zero);
            // Row 0 stays out of the test because it holds the first coefficients, which may be
            // nonzero on the short path.
            if (r > 0)
                any = _mm_or_si128(any, ws[h][r]);
        }
        // Four columns without AC terms: each is its first coefficient all
        // the way down, exactly what the butterfly would give.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xFFFF) {
            // With only d[0] set, the odd part and t12 are zero, since M(0) is 128 >> 8 = 0, and
            // every output equals d[0]. Copying is therefore exact, with no rounding difference.
            for (int r = 1; r < 8; ++r)
                ws[h][r] = ws[h][0];
            continue;
        }
        Butterfly(ws[h]);
    }
    // Rows: transpose so that lanes are rows; g selects rows 0-3 or 4-7.
    for (int g = 0; g < 2; ++g) {
        // Each vector starts as half a row: w[0..3] hold columns 0-3 of four rows and w[4..7]
        // columns 4-7. After the two transposes w[c] is column c of those rows, the order
        // Butterfly expects.
        __m128i w[8] = {ws[0][4 * g], ws[0][4 * g + 1], ws[0][4 * g + 2], ws[0][4 * g + 3],
                        ws[1][4 * g], ws[1][4 * g + 1], ws[1][4 * g + 2], ws[1][4 * g + 3]};
        Transpose4(w[0], w[1], w[2], w[3]);
        Transpose4(w[4], w[5], w[6], w[7]);
        Butterfly(w);
        for (auto& v : w)
            v = Descale(v);
        // Back to half rows: w[r] holds columns 0-3 of row 4 * g + r and w[4 + r] its columns 4-7.
        Transpose4(w[0], w[1], w[2], w[3]);
        Transpose4(w[4], w[5], w[6], w[7]);
        for (int r = 0; r < 4; ++r) {
            // Descale leaves -384..639, which fits 16 bits unchanged; the unsigned pack below then
            // clamps to 0..255.
            const __m128i s16 = _mm_packs_epi32(w[r], w[4 + r]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (4 * g + r) * rowLength), _mm_packus_epi16(s16, s16));
        }
    }
}

// ---- Converter rows.

namespace {

// Saturating pack to bytes, then the two bytes of each pixel (see the AVX2
// kernels for the layout of the bits).
struct PackSSE2 {
    // The shift counts sit in vectors because they depend on the layout at run time. Any layout
    // other than 1 packs as 5-5-5, so layout 0 must not reach these kernels.
    __m128i rShift, gHiShift, gLoShift, rMask, gHiMask;
    explicit PackSSE2(int layout)
    {
        const bool is565 = layout == 1;
        rShift = _mm_cvtsi32_si128(is565 ? 0 : 1);
        gHiShift = _mm_cvtsi32_si128(is565 ? 5 : 6);
        gLoShift = _mm_cvtsi32_si128(is565 ? 3 : 2);
        rMask = _mm_set1_epi8(char(is565 ? 0xF8 : 0x7C));
        gHiMask = _mm_set1_epi8(char(is565 ? 0x07 : 0x03));
    }
    // 16 samples (two vectors of eight 16-bit values) -> 16 pixels.
    void operator()(__m128i y0, __m128i y1, const __m128i* cr, const __m128i* cg, const __m128i* cb, __m128i* p0,
                    __m128i* p1) const
    {
        // The sums may be negative or above 255, and the saturating pack clamps them, so no range
        // table is needed.
        const __m128i r = _mm_packus_epi16(_mm_add_epi16(y0, cr[0]), _mm_add_epi16(y1, cr[1]));
        const __m128i g = _mm_packus_epi16(_mm_add_epi16(y0, cg[0]), _mm_add_epi16(y1, cg[1]));
        const __m128i b = _mm_packus_epi16(_mm_add_epi16(y0, cb[0]), _mm_add_epi16(y1, cb[1]));
        // SSE2 has no byte shifts, so 16-bit lanes are shifted and the masks remove bits that
        // crossed from the neighbouring byte. In 5-6-5, r = 200, g = 100, b = 50 give hi = 0xC8 |
        // 0x03 and lo = 0x20 | 0x06, the pixel 0xCB26. The unpacks put lo first, as the
        // little-endian pixel needs.
        const __m128i hi = _mm_or_si128(_mm_and_si128(_mm_srl_epi16(r, rShift), rMask),
                                        _mm_and_si128(_mm_srl_epi16(g, gHiShift), gHiMask));
        const __m128i lo = _mm_or_si128(_mm_and_si128(_mm_sll_epi16(g, gLoShift), _mm_set1_epi8(char(0xE0))),
                                        _mm_and_si128(_mm_srli_epi16(b, 3), _mm_set1_epi8(0x1F)));
        *p0 = _mm_unpacklo_epi8(lo, hi);
        *p1 = _mm_unpackhi_epi8(lo, hi);
    }
};

inline __m128i Load(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void Store(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Chroma for 16 samples at 2 per value: two vectors of eight.
inline void Twice(const int16_t* c, __m128i* v)
{
    const __m128i x = Load(c);
    v[0] = _mm_unpacklo_epi16(x, x);
    v[1] = _mm_unpackhi_epi16(x, x);
}

// Chroma for 16 samples at 4 per value.
inline void Four(const int16_t* c, __m128i* v)
{
    // Only four values are read, 8 bytes. Doubling them as 16-bit and then as 32-bit units gives
    // c0 four times and c1 four times in v[0], and c2 and c3 likewise in v[1].
    __m128i x = _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(c)));
    x = _mm_unpacklo_epi16(x, x);
    v[0] = _mm_unpacklo_epi32(x, x);
    v[1] = _mm_unpackhi_epi32(x, x);
}

inline void Samples(const uint8_t* y, __m128i* lo, __m128i* hi)
{
    const __m128i ys = Load(y), zero = _mm_setzero_si128();
    *lo = _mm_unpacklo_epi8(ys, zero);
    *hi = _mm_unpackhi_epi8(ys, zero);
}

// The columns run outside and the rows inside, so each group of 16 expands its chroma once and
// reuses it for all rows that share it.
template <int PerChroma>
void Rows(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg, const int16_t* cb,
          uint16_t* out, int outStride, int n, int layout)
{
    const PackSSE2 pack(layout);
    for (int x = 0; x < n; x += 16) {
        __m128i r[2], g[2], b[2];
        if (PerChroma == 2) {
            Twice(cr + x / 2, r), Twice(cg + x / 2, g), Twice(cb + x / 2, b);
        } else {
            Four(cr + x / 4, r), Four(cg + x / 4, g), Four(cb + x / 4, b);
        }
        for (int row = 0; row < rows; ++row) {
            __m128i y0, y1, p0, p1;
            Samples(y + row * yStride + x, &y0, &y1);
            pack(y0, y1, r, g, b, &p0, &p1);
            uint16_t* o = out + row * outStride + x;
            Store(o, p0);
            Store(o + 8, p1);
        }
    }
}

void Row1(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg, const int16_t* cb,
          uint16_t* out, int outStride, int n, int layout)
{
    Rows<2>(y, yStride, rows, cr, cg, cb, out, outStride, n, layout);
}

void Row4(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg, const int16_t* cb,
          uint16_t* out, int outStride, int n, int layout)
{
    Rows<4>(y, yStride, rows, cr, cg, cb, out, outStride, n, layout);
}

// As Rows<2>, but 16 samples fill 32 pixels, hence 2 * x in the output offset. The copies lie
// GFX_PAGE_W pixels apart, while outStride separates the output of successive source rows.
void Row2(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg, const int16_t* cb,
          uint16_t* out, int outStride, int copies, int n, int layout)
{
    const PackSSE2 pack(layout);
    for (int x = 0; x < n; x += 16) {
        __m128i r[2], g[2], b[2];
        Twice(cr + x / 2, r), Twice(cg + x / 2, g), Twice(cb + x / 2, b);
        for (int row = 0; row < rows; ++row) {
            __m128i y0, y1, p[2];
            Samples(y + row * yStride + x, &y0, &y1);
            pack(y0, y1, r, g, b, &p[0], &p[1]);
            for (int c = 0; c < copies; ++c) {
                uint16_t* o = out + row * outStride + c * GFX_PAGE_W + 2 * x;
                Store(o, _mm_unpacklo_epi16(p[0], p[0]));
                Store(o + 8, _mm_unpackhi_epi16(p[0], p[0]));
                Store(o + 16, _mm_unpacklo_epi16(p[1], p[1]));
                Store(o + 24, _mm_unpackhi_epi16(p[1], p[1]));
            }
        }
    }
}

// floor((u + v) / 2); pavgb rounds up, so take back the odd bit.
inline __m128i AvgFloor(__m128i u, __m128i v)
{
    // The lowest bit of u ^ v is set exactly when the sum is odd, the case in which the average
    // was rounded up: 3 and 4 average to 4, less 1 gives 3.
    return _mm_sub_epi8(_mm_avg_epu8(u, v), _mm_and_si128(_mm_xor_si128(u, v), _mm_set1_epi8(1)));
}

void Expand(const uint8_t* s, const uint8_t* t, uint8_t* out, int n)
{
    for (int x = 0; x < n; x += 16) {
        const __m128i a = Load(s + x);
        const __m128i even = AvgFloor(a, Load(t + x));
        // The load one byte further on gives each s[x] its right-hand neighbour in t. With s[0] =
        // 10, t[0] = 20, t[1] = 31 the output starts 15, 20.
        const __m128i odd = AvgFloor(a, Load(t + x + 1));
        Store(out + 2 * x, _mm_unpacklo_epi8(even, odd));
        Store(out + 2 * x + 16, _mm_unpackhi_epi8(even, odd));
    }
}

// sign(c) * ((|c| * mul) >> 24) for eight 16-bit c.
inline __m128i Scaled(__m128i a, __m128i neg, uint32_t mul)
{
    // a is |c| and neg is -1 for negative c, else 0. For c = -128 and JPEG_CR_R_MUL, hi = 128 *
    // 358 = 45824 and lo = 116; their sum 45940 >> 8 is 179, and neg turns it into -179. The sum
    // passes 32767, so both the high multiply and the shift must be unsigned.
    const __m128i hi = _mm_mullo_epi16(a, _mm_set1_epi16(short(mul >> 16)));
    const __m128i lo = _mm_mulhi_epu16(a, _mm_set1_epi16(short(mul & 0xFFFF)));
    const __m128i m = _mm_srli_epi16(_mm_add_epi16(hi, lo), 8);
    return _mm_sub_epi16(_mm_xor_si128(m, neg), neg);
}

void Chroma(const uint8_t* cbRow, const uint8_t* crRow, int16_t* outR, int16_t* outG, int16_t* outB, int n)
{
    const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128);
    for (int j = 0; j < n; j += 8) {
        const __m128i cb = _mm_sub_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbRow + j)), zero), centre);
        const __m128i cr = _mm_sub_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(crRow + j)), zero), centre);
        // The arithmetic shift spreads the sign into a mask of 0 or -1, and (c ^ mask) - mask is
        // then |c|. Even -128 becomes 128 without overflow in 16 bits.
        const __m128i nb = _mm_srai_epi16(cb, 15), nr = _mm_srai_epi16(cr, 15);
        const __m128i ab = _mm_sub_epi16(_mm_xor_si128(cb, nb), nb), ar = _mm_sub_epi16(_mm_xor_si128(cr, nr), nr);
        Store(outR + j, Scaled(ar, nr, JPEG_CR_R_MUL));
        // The green parts are negated here because the packer adds cg to y. Each part is truncated
        // before the sum, as with separate tables: cb = cr = 129 gives 0 + 0 = 0, whereas
        // truncating the combined 1.058 would give 1.
        Store(outG + j, _mm_sub_epi16(zero, _mm_add_epi16(Scaled(ab, nb, JPEG_CB_G_MUL), Scaled(ar, nr, JPEG_CR_G_MUL))));
        Store(outB + j, Scaled(ab, nb, JPEG_CB_B_MUL));
    }
}

}  // namespace

void JPEG_RowsSSE2(JpegRowKernels* k)
{
    // All five pointers are set, so none remains from a level selected before. Chroma works by
    // formula without reading the tables, and matches them only where jpeg_mChromaByFormula holds.
    k->chroma = Chroma;
    k->row1 = Row1;
    k->row2 = Row2;
    k->row4 = Row4;
    k->expand = Expand;
}

#endif  // JPEG_HAVE_SSE2
