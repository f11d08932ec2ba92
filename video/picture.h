// Still pictures (JPEG through libjpeg) and the pixel packing tables.
#pragma once

#include <cstdint>

#include "gui/gfx.h"

extern int32_t nColors;
// Packing tables: entry i stands for the component value i - 256; both
// halves hold the packed bits, and values outside 0..255 clamp.
extern uint32_t R_tab[768];
extern uint32_t G_tab[768];
extern uint32_t B_tab[768];
extern const uint32_t* pR_tab;
extern const uint32_t* pG_tab;
extern const uint32_t* pB_tab;

void InitColor(int32_t colors);
inline int rgb2b16(int blue, int green, int red)
{
    return int((pB_tab[uint8_t(blue)] | pG_tab[uint8_t(green)] | pR_tab[uint8_t(red)]) & 0xFFFFu);
}
GfxImg* LoadJPEG(const char* path);

// Largest picture LoadJPEG accepts, in pixels (a page is 786,432): bigger
// headers are refused before anything is allocated.
constexpr long long PICTURE_MAX_PIXELS = 4096LL * 4096LL;
