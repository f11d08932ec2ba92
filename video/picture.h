// Still pictures (JPEG through libjpeg) and the pixel packing tables.
#pragma once

#include <cstdint>

#include "gui/gfx.h"

extern int32_t nColors;
extern const uint32_t* pR_tab;
extern const uint32_t* pG_tab;
extern const uint32_t* pB_tab;

void InitColor(int32_t colors);
inline int rgb2b16(int blue, int green, int red)
{
    return int((pB_tab[uint8_t(blue)] | pG_tab[uint8_t(green)] | pR_tab[uint8_t(red)]) & 0xFFFFu);
}
GfxImg* LoadJPEG(const char* path);
