// Frame JPEG decoder for AAF videos (baseline, one set of tables per video).
#pragma once

#include <cstdint>

// Builds the YCbCr colour tables; InitColor calls it after the packing tables.
void JPEG_InitColorTables();

// YCbCr contributions, indexed by the 8-bit sample (chroma centred on 128).
extern int32_t Y_tab[256];
extern int32_t Cr_R_tab[256];
extern int32_t Cr_G_tab[256];
extern int32_t Cb_G_tab[256];
extern int32_t Cb_B_tab[256];

// Zig-zag to natural order, 64 entries followed by 16 entries of 63.
extern const uint8_t JPEG_NaturalOrder[80];
