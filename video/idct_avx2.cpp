// AVX2 kernels, chosen at run time where the processor has AVX2: inverse
// DCT with a whole row of 32-bit lanes per register, and the converter rows.
// The build targets generic x86-64, so this file turns AVX2 on itself.
// Empty on targets that are not x86.
#include "video/idct_kernels.h"

#if JPEG_HAVE_AVX2
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,tune=haswell")
#endif

#include <immintrin.h>

namespace {

// Does the inverse DCT on eight 32-bit lanes at a time and turns rows of luma and chroma into
// 16-bit pixels, 32 samples per step. For colour, Chroma turns chroma bytes into signed
// contributions, the row functions repeat these to luma resolution, and PackAVX2 adds, clamps and
// packs them; Expand prepares doubled luma for Row4. The arithmetic wraps and rounds like the
// scalar transform, so both give the same bytes. Loops advance by whole vectors, so buffers must
// be readable and writable up to the count rounded up to the step.
inline __m256i M(__m256i v, int k)
{
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(v, _mm256_set1_epi32(k)), _mm256_set1_epi32(128)), 8);
}

// Same steps as the scalar Butterfly, but on eight independent transforms at once, one per lane.
// It works in place: all inputs are consumed into temporaries before d[0] is overwritten.
inline void Butterfly(__m256i* d)
{
    const __m256i t10 = _mm256_add_epi32(d[0], d[4]), t11 = _mm256_sub_epi32(d[0], d[4]);
    const __m256i t13 = _mm256_add_epi32(d[2], d[6]);
    const __m256i t12 = _mm256_sub_epi32(M(_mm256_sub_epi32(d[2], d[6]), 362), t13);
    const __m256i e0 = _mm256_add_epi32(t10, t13), e3 = _mm256_sub_epi32(t10, t13);
    const __m256i e1 = _mm256_add_epi32(t11, t12), e2 = _mm256_sub_epi32(t11, t12);
    const __m256i z13 = _mm256_add_epi32(d[5], d[3]), z10 = _mm256_sub_epi32(d[5], d[3]);
    const __m256i z11 = _mm256_add_epi32(d[1], d[7]), z12 = _mm256_sub_epi32(d[1], d[7]);
    const __m256i o7 = _mm256_add_epi32(z11, z13);
    const __m256i t11b = M(_mm256_sub_epi32(z11, z13), 362);
    const __m256i z5 = M(_mm256_add_epi32(z10, z12), 473);
    const __m256i t10b = _mm256_sub_epi32(M(z12, 277), z5);
    const __m256i t12b = _mm256_add_epi32(M(z10, -669), z5);
    const __m256i o6 = _mm256_sub_epi32(t12b, o7), o5 = _mm256_sub_epi32(t11b, o6);
    const __m256i o4 = _mm256_add_epi32(t10b, o5);
    d[0] = _mm256_add_epi32(e0, o7);
    d[1] = _mm256_add_epi32(e1, o6);
    d[2] = _mm256_add_epi32(e2, o5);
    d[3] = _mm256_sub_epi32(e3, o4);
    d[4] = _mm256_add_epi32(e3, o4);
    d[5] = _mm256_sub_epi32(e2, o5);
    d[6] = _mm256_sub_epi32(e1, o6);
    d[7] = _mm256_sub_epi32(e0, o7);
}

// The unpacks work inside each 128-bit half, so after two rounds u0 holds column 0 of rows 0..3 in
// its low half and column 4 of the same rows in its high half, and u4 the same for rows 4..7.
// Selector 0x20 joins the low halves into column 0, and 0x31 the high halves into column 4.
inline void Transpose8(__m256i* r)
{
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// Replaces the range_limit lookup. Shifting left by 17 and arithmetically right by 22 keeps bits
// 5..14 as a signed 10-bit number, which matches (v >> 5) & 1023 in the scalar code. The 128 is
// added here and the clamp to 0..255 is left to the saturating packs: 640 becomes 20, then 148.
inline __m256i Descale(__m256i v)
{
    return _mm256_add_epi32(_mm256_srai_epi32(_mm256_slli_epi32(v, 17), 22), _mm256_set1_epi32(128));
}

inline void Store8(uint8_t* p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

}  // namespace

// block must be 32-byte aligned, because the loads and stores are the aligned forms. It is cleared
// as soon as it is loaded, as the scalar kernel also leaves it zero.
void IDCT_AVX2(int32_t* block, uint8_t* out, int rowLength)
{
    // Eight explicit loads: a loop here is turned into a copy through the
    // stack in 16-byte pieces.
    __m256i* src = reinterpret_cast<__m256i*>(block);
    __m256i d[8] = {_mm256_load_si256(src), _mm256_load_si256(src + 1), _mm256_load_si256(src + 2),
                    _mm256_load_si256(src + 3), _mm256_load_si256(src + 4), _mm256_load_si256(src + 5),
                    _mm256_load_si256(src + 6), _mm256_load_si256(src + 7)};
    // Explicit stores again: a loop becomes a slow string store.
    const __m256i zero = _mm256_setzero_si256();
    _mm256_store_si256(src, zero);
    _mm256_store_si256(src + 1, zero);
    _mm256_store_si256(src + 2, zero);
    _mm256_store_si256(src + 3, zero);
    _mm256_store_si256(src + 4, zero);
    _mm256_store_si256(src + 5, zero);
    _mm256_store_si256(src + 6, zero);
    _mm256_store_si256(src + 7, zero);
    Butterfly(d);  // columns: lanes are columns
    Transpose8(d);
    Butterfly(d);  // rows: lanes are rows, d[j] is output column j
    for (auto& v : d)
        v = Descale(v);
    Transpose8(d);  // d[r] is output row r
    // The packs work per 128-bit half, leaving the left four bytes of rows 0..3 in the low half
    // and their right four bytes in the high half. This order pairs each left group with its right
    // group, so every row becomes eight consecutive bytes.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (int g = 0; g < 2; ++g) {
        const __m256i p01 = _mm256_packs_epi32(d[4 * g], d[4 * g + 1]);
        const __m256i p23 = _mm256_packs_epi32(d[4 * g + 2], d[4 * g + 3]);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23), order);
        const __m128i lo = _mm256_castsi256_si128(bytes), hi = _mm256_extracti128_si256(bytes, 1);
        uint8_t* o = out + 4 * g * rowLength;
        Store8(o, lo);
        Store8(o + rowLength, _mm_unpackhi_epi64(lo, lo));
        Store8(o + 2 * rowLength, hi);
        Store8(o + 3 * rowLength, _mm_unpackhi_epi64(hi, hi));
    }
}

// ---- Converter rows.

namespace {

// Clamps the sums with a saturating pack to bytes, then builds the two bytes
// of each pixel: for 5-6-5 high = R & F8 | G >> 5, low = (G << 3) & E0 |
// B >> 3 (5-5-5 the same with R >> 1 and G shifted one more). The 16-bit
// shifts carry bits across byte boundaries only into positions the masks
// clear.
struct PackAVX2 {
    // Shift counts sit in registers so that one operator() serves both layouts without branching
    // per pixel. Layout 1 is 5-6-5 and any other value is treated as 5-5-5; tables that match
    // neither use the scalar rows instead.
    __m128i rShift, gHiShift, gLoShift;
    __m256i rMask, gHiMask;
    explicit PackAVX2(int layout)
    {
        const bool is565 = layout == 1;
        rShift = _mm_cvtsi32_si128(is565 ? 0 : 1);
        gHiShift = _mm_cvtsi32_si128(is565 ? 5 : 6);
        gLoShift = _mm_cvtsi32_si128(is565 ? 3 : 2);
        rMask = _mm256_set1_epi8(char(is565 ? 0xF8 : 0x7C));
        gHiMask = _mm256_set1_epi8(char(is565 ? 0x07 : 0x03));
    }
    // 32 samples (two vectors of 16-bit values) and their chroma
    // contributions -> 32 pixels in order.
    void operator()(__m256i y0, __m256i y1, const __m256i* cr, const __m256i* cg, const __m256i* cb,
                    __m256i* p0, __m256i* p1) const
    {
        // The sums stay signed 16-bit, and the unsigned pack clamps them to 0..255. In 5-6-5, R =
        // 200, G = 100, B = 50 give high byte 0xC8 | 0x03 = 0xCB and low byte 0x20 | 0x06 = 0x26,
        // so the pixel is 0xCB26.
        const __m256i r = _mm256_packus_epi16(_mm256_add_epi16(y0, cr[0]), _mm256_add_epi16(y1, cr[1]));
        const __m256i g = _mm256_packus_epi16(_mm256_add_epi16(y0, cg[0]), _mm256_add_epi16(y1, cg[1]));
        const __m256i b = _mm256_packus_epi16(_mm256_add_epi16(y0, cb[0]), _mm256_add_epi16(y1, cb[1]));
        const __m256i hi = _mm256_or_si256(_mm256_and_si256(_mm256_srl_epi16(r, rShift), rMask),
                                           _mm256_and_si256(_mm256_srl_epi16(g, gHiShift), gHiMask));
        const __m256i lo =
            _mm256_or_si256(_mm256_and_si256(_mm256_sll_epi16(g, gLoShift), _mm256_set1_epi8(char(0xE0))),
                            _mm256_and_si256(_mm256_srli_epi16(b, 3), _mm256_set1_epi8(0x1F)));
        // The pack interleaved the halves by lane; unpacking undoes it.
        *p0 = _mm256_unpacklo_epi8(lo, hi);
        *p1 = _mm256_unpackhi_epi8(lo, hi);
    }
};

inline void Store(void* p, __m256i v)
{
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// Eight 16-bit values, each twice: 16 values in order.
inline __m256i Twice(const int16_t* c)
{
    // The byte shuffle cannot cross 128-bit halves, so all eight values are copied into both; the
    // low half then repeats values 0..3 and the high half 4..7.
    const __m256i v = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
    const __m256i idx = _mm256_setr_epi8(0, 1, 0, 1, 2, 3, 2, 3, 4, 5, 4, 5, 6, 7, 6, 7, 8, 9, 8, 9, 10, 11, 10,
                                         11, 12, 13, 12, 13, 14, 15, 14, 15);
    return _mm256_shuffle_epi8(v, idx);
}

// Four 16-bit values, each four times.
inline __m256i Four(const int16_t* c)
{
    const __m256i v = _mm256_broadcastsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c)));
    const __m256i idx = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5, 4, 5, 4, 5,
                                         6, 7, 6, 7, 6, 7, 6, 7);
    return _mm256_shuffle_epi8(v, idx);
}

inline __m256i Samples16(const uint8_t* y)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
}

// Each chroma value covers two samples across, so 32 samples use 16 values starting at x / 2. They
// are spread once per step and reused for all rows, which therefore must share the same chroma
// row.
void Row1(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg, const int16_t* cb,
          uint16_t* out, int outStride, int n, int layout)
{
    const PackAVX2 pack(layout);
    for (int x = 0; x < n; x += 32) {
        const __m256i r[2] = {Twice(cr + x / 2), Twice(cr + x / 2 + 8)};
        const __m256i g[2] = {Twice(cg + x / 2), Twice(cg + x / 2 + 8)};
        const __m256i b[2] = {Twice(cb + x / 2), Twice(cb + x / 2 + 8)};
        for (int row = 0; row < rows; ++row) {
            const uint8_t* src = y + row * yStride + x;
            __m256i p0, p1;
            pack(Samples16(src), Samples16(src + 16), r, g, b, &p0, &p1);
            uint16_t* o = out + row * outStride + x;
            Store(o, p0);
            Store(o + 16, p1);
        }
    }
}

// Writes each pixel twice across, so 32 samples fill 64 pixels starting at 2 * x. Each copy lands
// one page line below the previous one; with copies = 1 the lines between are left untouched, and
// outStride must leave room for the copies.
void Row2(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg, const int16_t* cb,
          uint16_t* out, int outStride, int copies, int n, int layout)
{
    const PackAVX2 pack(layout);
    for (int x = 0; x < n; x += 32) {
        const __m256i r[2] = {Twice(cr + x / 2), Twice(cr + x / 2 + 8)};
        const __m256i g[2] = {Twice(cg + x / 2), Twice(cg + x / 2 + 8)};
        const __m256i b[2] = {Twice(cb + x / 2), Twice(cb + x / 2 + 8)};
        for (int row = 0; row < rows; ++row) {
            const uint8_t* src = y + row * yStride + x;
            __m256i p[2];
            pack(Samples16(src), Samples16(src + 16), r, g, b, &p[0], &p[1]);
            for (int c = 0; c < copies; ++c) {
                uint16_t* o = out + row * outStride + c * GFX_PAGE_W + 2 * x;
                for (int h = 0; h < 2; ++h) {
                    // Unpacking a vector with itself doubles each pixel but leaves the halves out
                    // of order; the two permutes put pixels 0..7 and then 8..15 back in sequence.
                    const __m256i lo = _mm256_unpacklo_epi16(p[h], p[h]), hi = _mm256_unpackhi_epi16(p[h], p[h]);
                    Store(o + 32 * h, _mm256_permute2x128_si256(lo, hi, 0x20));
                    Store(o + 32 * h + 16, _mm256_permute2x128_si256(lo, hi, 0x31));
                }
            }
        }
    }
}

// Takes luma that is already doubled across, so n counts doubled samples and each chroma value
// covers four of them: 32 samples use 8 values starting at x / 4.
void Row4(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg, const int16_t* cb,
          uint16_t* out, int outStride, int n, int layout)
{
    const PackAVX2 pack(layout);
    for (int x = 0; x < n; x += 32) {
        const __m256i r[2] = {Four(cr + x / 4), Four(cr + x / 4 + 4)};
        const __m256i g[2] = {Four(cg + x / 4), Four(cg + x / 4 + 4)};
        const __m256i b[2] = {Four(cb + x / 4), Four(cb + x / 4 + 4)};
        for (int row = 0; row < rows; ++row) {
            const uint8_t* src = y + row * yStride + x;
            __m256i p0, p1;
            pack(Samples16(src), Samples16(src + 16), r, g, b, &p0, &p1);
            uint16_t* o = out + row * outStride + x;
            Store(o, p0);
            Store(o + 16, p1);
        }
    }
}

// The byte average rounds up, while the scalar code rounds down, so 1 is taken off when the sum is
// odd. For 3 and 4 the average is 4, the lowest bits differ, and the result is 3.
inline __m256i AvgFloor(__m256i u, __m256i v)
{
    return _mm256_sub_epi8(_mm256_avg_epu8(u, v), _mm256_and_si256(_mm256_xor_si256(u, v), _mm256_set1_epi8(1)));
}

inline __m256i Load(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Even outputs average s[x] with t[x], odd ones s[x] with t[x + 1], so t must be readable one byte
// beyond the last full step. When s and t are the same row, the even outputs are the samples
// themselves.
void Expand(const uint8_t* s, const uint8_t* t, uint8_t* out, int n)
{
    for (int x = 0; x < n; x += 32) {
        const __m256i a = Load(s + x);
        const __m256i even = AvgFloor(a, Load(t + x));
        const __m256i odd = AvgFloor(a, Load(t + x + 1));
        const __m256i lo = _mm256_unpacklo_epi8(even, odd), hi = _mm256_unpackhi_epi8(even, odd);
        Store(out + 2 * x, _mm256_permute2x128_si256(lo, hi, 0x20));
        Store(out + 2 * x + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
    }
}

// sign(c) * ((|c| * mul) >> 24) for sixteen 16-bit c (see idct_kernels.h).
inline __m256i Scaled(__m256i a, __m256i c, uint32_t mul)
{
    // a * mul does not fit 16 bits, so it is built from the two halves of mul: hi + lo is exactly
    // (a * mul) >> 16, and the last shift completes the 24. This needs the sum to stay below
    // 65536. With mul = 0x01800000 (1.5) and c = -3, hi is 3 * 384 = 1152, lo is 0, 1152 >> 8 is
    // 4, and the sign step gives -4.
    const __m256i hi = _mm256_mullo_epi16(a, _mm256_set1_epi16(short(mul >> 16)));
    const __m256i lo = _mm256_mulhi_epu16(a, _mm256_set1_epi16(short(mul & 0xFFFF)));
    return _mm256_sign_epi16(_mm256_srli_epi16(_mm256_add_epi16(hi, lo), 8), c);
}

inline __m256i Centred(const uint8_t* p)
{
    return _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                            _mm256_set1_epi16(128));
}

void Chroma(const uint8_t* cbRow, const uint8_t* crRow, int16_t* outR, int16_t* outG, int16_t* outB, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    for (int j = 0; j < n; j += 16) {
        const __m256i cb = Centred(cbRow + j), cr = Centred(crRow + j);
        const __m256i ab = _mm256_abs_epi16(cb), ar = _mm256_abs_epi16(cr);
        Store(outR + j, Scaled(ar, cr, JPEG_CR_R_MUL));
        // Both parts are cut to whole numbers before they are added and negated; scaling a
        // combined value would round differently.
        Store(outG + j, _mm256_sub_epi16(zero, _mm256_add_epi16(Scaled(ab, cb, JPEG_CB_G_MUL), Scaled(ar, cr, JPEG_CR_G_MUL))));
        Store(outB + j, Scaled(ab, cb, JPEG_CB_B_MUL));
    }
}

}  // namespace

// The installed functions use AVX2 instructions, so this may be called only after the processor
// check; JPEG_SelectKernels ensures that by limiting the level to JPEG_BestKernel.
void JPEG_RowsAVX2(JpegRowKernels* k)
{
    k->chroma = Chroma;
    k->row1 = Row1;
    k->row2 = Row2;
    k->row4 = Row4;
    k->expand = Expand;
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // JPEG_HAVE_AVX2
