// Fixed tables of the frame decoder: YCbCr contributions, zig-zag order.
#include <cstdint>

#include "video/idct_kernels.h"
#include "video/jpeg.h"

bool jpeg_mChromaByFormula = false;

int32_t Y_tab[256];
int32_t Cr_R_tab[256];
int32_t Cr_G_tab[256];
int32_t Cb_G_tab[256];
int32_t Cb_B_tab[256];

// Zig-zag to natural order; the 16 trailing 63s catch a corrupt run that
// steps past the last coefficient.
const uint8_t JPEG_NaturalOrder[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
    63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
};

void JPEG_InitColorTables()
{
    // Products truncate toward zero (the int conversion does exactly that).
    for (int i = 0; i < 256; ++i) {
        const int c = i - 128;
        Y_tab[i] = i;
        Cr_R_tab[i] = int32_t(1.402 * c);
        Cr_G_tab[i] = int32_t(-0.71414 * c);
        Cb_G_tab[i] = int32_t(-0.34414 * c);
        Cb_B_tab[i] = int32_t(1.772 * c);
    }
    // The SIMD converters compute the chroma contributions by formula; they
    // may only where it gives these tables exactly.
    const auto byFormula = [](int c, uint32_t mul) {
        const int32_t m = int32_t((uint32_t(c < 0 ? -c : c) * mul) >> 24);
        return c < 0 ? -m : m;
    };
    bool same = true;
    for (int i = 0; i < 256; ++i) {
        const int c = i - 128;
        same = same && Cr_R_tab[i] == byFormula(c, JPEG_CR_R_MUL) && Cr_G_tab[i] == -byFormula(c, JPEG_CR_G_MUL) &&
               Cb_G_tab[i] == -byFormula(c, JPEG_CB_G_MUL) && Cb_B_tab[i] == byFormula(c, JPEG_CB_B_MUL);
    }
    jpeg_mChromaByFormula = same;
}
