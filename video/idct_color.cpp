// Colour conversion of the decoded planes into B16 pixels in the page, at
// one pixel per sample or doubled in three ways. Chroma contributions come
// from the YCbCr tables once per 2x2 group; the packing tables (or, for the
// SIMD kernels, the same formula once the tables are known to hold it)
// clamp and pack.
#include <cstring>

#include "video/idct_kernels.h"
#include "video/jpeg.h"
#include "video/picture.h"

// ---- Scalar rows: the packing tables do clamping and packing.

static inline uint32_t Pack(int y, int cr, int cg, int cb)
{
    return pR_tab[y + cr] | pG_tab[y + cg] | pB_tab[y + cb];
}

static void Row1Scalar(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg,
                       const int16_t* cb, uint16_t* out, int outStride, int n, int)
{
    for (int r = 0; r < rows; ++r, y += yStride, out += outStride)
        for (int x = 0; x < n; ++x)
            out[x] = uint16_t(Pack(y[x], cr[x >> 1], cg[x >> 1], cb[x >> 1]));
}

static void Row2Scalar(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg,
                       const int16_t* cb, uint16_t* out, int outStride, int copies, int n, int)
{
    for (int r = 0; r < rows; ++r, y += yStride, out += outStride)
        for (int x = 0; x < n; ++x) {
            const uint32_t e = Pack(y[x], cr[x >> 1], cg[x >> 1], cb[x >> 1]);
            for (int c = 0; c < copies; ++c)
                std::memcpy(out + c * GFX_PAGE_W + 2 * x, &e, 4);  // the entry holds the pixel twice
        }
}

static void Row4Scalar(const uint8_t* y, int yStride, int rows, const int16_t* cr, const int16_t* cg,
                       const int16_t* cb, uint16_t* out, int outStride, int n, int)
{
    for (int r = 0; r < rows; ++r, y += yStride, out += outStride)
        for (int x = 0; x < n; ++x)
            out[x] = uint16_t(Pack(y[x], cr[x >> 2], cg[x >> 2], cb[x >> 2]));
}

static void ExpandScalar(const uint8_t* s, const uint8_t* t, uint8_t* out, int n)
{
    for (int x = 0; x < n; ++x) {
        out[2 * x] = uint8_t((s[x] + t[x]) >> 1);
        out[2 * x + 1] = uint8_t((s[x] + t[x + 1]) >> 1);
    }
}

void ChromaScalar(const uint8_t* cbRow, const uint8_t* crRow, int16_t* outR, int16_t* outG, int16_t* outB, int n)
{
    for (int j = 0; j < n; ++j) {
        const int cb = cbRow[j], cr = crRow[j];
        outR[j] = int16_t(Cr_R_tab[cr]);
        outG[j] = int16_t(Cb_G_tab[cb] + Cr_G_tab[cr]);
        outB[j] = int16_t(Cb_B_tab[cb]);
    }
}

void JPEG_RowsScalar(JpegRowKernels* k)
{
    k->chroma = ChromaScalar;
    k->row1 = Row1Scalar;
    k->row2 = Row2Scalar;
    k->row4 = Row4Scalar;
    k->expand = ExpandScalar;
}

// ---- Drivers.

// 1 when the packing tables hold the 5-6-5 formula, 2 for 5-5-5, else 0;
// -1 before they are built.
static int CheckLayout()
{
    if (!pR_tab || !pG_tab || !pB_tab)
        return -1;
    bool is565 = true, is555 = true;
    for (int v = -256; v < 512 && (is565 || is555); ++v) {
        const uint32_t c = uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        const uint32_t r565 = (c & 0xF8) << 8, g565 = (c & 0xFC) << 3;
        const uint32_t r555 = (c & 0xF8) << 7, g555 = (c & 0xF8) << 2, b = c >> 3;
        const uint32_t r = pR_tab[v], g = pG_tab[v], bb = pB_tab[v];
        const auto twice = [](uint32_t f) { return f | f << 16; };
        is565 = is565 && r == twice(r565) && g == twice(g565) && bb == twice(b);
        is555 = is555 && r == twice(r555) && g == twice(g555) && bb == twice(b);
    }
    return is565 ? 1 : (is555 ? 2 : 0);
}

// Only InitColor writes the tables, and it records the colour count, so the
// answer holds until the count or the tables move.
static int PackLayout()
{
    static int32_t colors = -1;
    static const uint32_t* tables[3] = {};
    static int layout = -1;
    if (colors != nColors || tables[0] != pR_tab || tables[1] != pG_tab || tables[2] != pB_tab || layout < 0) {
        layout = CheckLayout();
        colors = nColors;
        tables[0] = pR_tab, tables[1] = pG_tab, tables[2] = pB_tab;
    }
    return layout;
}

struct ChromaRow {
    alignas(32) int16_t cr[JPEG_CPLANE_W];
    alignas(32) int16_t cg[JPEG_CPLANE_W];
    alignas(32) int16_t cb[JPEG_CPLANE_W];
};

static void ChromaContributions(const JpegDecoder* jp, int i, ChromaRow* c)
{
    const auto chroma = jpeg_mChromaByFormula ? jpeg_mRows.chroma : ChromaScalar;
    chroma(jp->cbPlane + i * JPEG_CPLANE_W, jp->crPlane + i * JPEG_CPLANE_W, c->cr, c->cg, c->cb, JPEG_CPLANE_W);
}

// Picture height in source rows walked: 2x2 groups while 2i < H.
static int GroupRows(const JpegDecoder* jp)
{
    int h = jp->sof ? jp->sof->height : 0;
    if (h > JPEG_PLANE_H)
        h = JPEG_PLANE_H;
    return h < 0 ? 0 : (h + 1) / 2;
}

static bool Ready(const JpegDecoder* jp, GfxPage* page, int* layout, const JpegRowKernels** rows)
{
    static JpegRowKernels scalar = {Row1Scalar, Row2Scalar, Row4Scalar, ExpandScalar, ChromaScalar};
    if (!jp || !page || !jp->sof)
        return false;
    *layout = PackLayout();
    if (*layout < 0)
        return false;  // colour tables not built: nothing sensible to draw
    *rows = *layout == 0 ? &scalar : &jpeg_mRows;
    return true;
}

int JPEG_ToB16_Orig(JpegDecoder* jp, GfxPage* page)
{
    int layout;
    const JpegRowKernels* k;
    if (!Ready(jp, page, &layout, &k))
        return 1;
    const int groups = GroupRows(jp);
    const int h = jp->sof->height;
    const int x0 = 320 - JPEG_PLANE_W / 2, y0 = (480 - h) >> 1;
    ChromaRow c;
    for (int i = 0; i < groups; ++i) {
        ChromaContributions(jp, i, &c);
        k->row1(jp->yPlane + 2 * i * JPEG_PLANE_W, JPEG_PLANE_W, 2, c.cr, c.cg, c.cb,
                page + (y0 + 2 * i) * GFX_PAGE_W + x0, GFX_PAGE_W, JPEG_PLANE_W, layout);
    }
    return 1;
}

static int Doubled(JpegDecoder* jp, GfxPage* page, bool bothRows)
{
    int layout;
    const JpegRowKernels* k;
    if (!Ready(jp, page, &layout, &k))
        return 1;
    const int groups = GroupRows(jp);
    const int h = jp->sof->height;
    const int x0 = 320 - JPEG_PLANE_W, y0 = 240 - h;
    ChromaRow c;
    for (int i = 0; i < groups; ++i) {
        ChromaContributions(jp, i, &c);
        k->row2(jp->yPlane + 2 * i * JPEG_PLANE_W, JPEG_PLANE_W, 2, c.cr, c.cg, c.cb,
                page + (y0 + 4 * i) * GFX_PAGE_W + x0, 2 * GFX_PAGE_W, bothRows ? 2 : 1, JPEG_PLANE_W, layout);
    }
    return 1;
}

int JPEG_ToB16_Double(JpegDecoder* jp, GfxPage* page)
{
    return Doubled(jp, page, true);
}

int JPEG_ToB16_Ilace(JpegDecoder* jp, GfxPage* page)
{
    return Doubled(jp, page, false);
}

int JPEG_ToB16_IPolate(JpegDecoder* jp, GfxPage* page)
{
    int layout;
    const JpegRowKernels* k;
    if (!Ready(jp, page, &layout, &k))
        return 1;
    const int groups = GroupRows(jp);
    const int h = jp->sof->height;
    const int x0 = 320 - JPEG_PLANE_W, y0 = 240 - h;
    // The sample right of a row's end is the next row's first one, as the
    // plane lies. Rows past the plane's end repeat its last row, so the last
    // row is kept apart with its "next" sample (its own first one).
    alignas(32) uint8_t last[JPEG_PLANE_W + 32];
    const uint8_t* lastRow = jp->yPlane + (JPEG_PLANE_H - 1) * JPEG_PLANE_W;
    std::memcpy(last, lastRow, JPEG_PLANE_W);
    std::memset(last + JPEG_PLANE_W, lastRow[0], 32);
    const auto rowAt = [&](int r) -> const uint8_t* {
        return r < JPEG_PLANE_H - 1 ? jp->yPlane + r * JPEG_PLANE_W : last;
    };
    alignas(32) uint8_t lum[4][2 * JPEG_PLANE_W];
    ChromaRow c;
    for (int i = 0; i < groups; ++i) {
        ChromaContributions(jp, i, &c);
        const uint8_t* s = rowAt(2 * i);
        const uint8_t* p = rowAt(2 * i + 1);
        const uint8_t* a = rowAt(2 * i + 2);
        k->expand(s, s, lum[0], JPEG_PLANE_W);
        k->expand(s, p, lum[1], JPEG_PLANE_W);
        k->expand(p, p, lum[2], JPEG_PLANE_W);
        k->expand(p, a, lum[3], JPEG_PLANE_W);
        k->row4(lum[0], 2 * JPEG_PLANE_W, 4, c.cr, c.cg, c.cb, page + (y0 + 4 * i) * GFX_PAGE_W + x0, GFX_PAGE_W,
                2 * JPEG_PLANE_W, layout);
    }
    return 1;
}
