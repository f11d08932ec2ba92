// Graphics layer: the 1024 x 768 virtual page, images, and the display's
// function pointers filled from the back end at start-up.
#pragma once

#include <cstdint>

using B16 = uint16_t;            // RGB 5-6-5 pixel; 0 is transparent in sprites
using GfxPage = B16;             // a page is xSize * ySize pixels, rows 1024 apart

constexpr int GFX_PAGE_W = 1024;
constexpr int GFX_PAGE_H = 768;
constexpr int GFX_SCREEN_W = 640;
constexpr int GFX_SCREEN_H = 480;

struct GfxImg {
    B16* pixels;
    uint16_t width;
    uint16_t height;
};

struct GfxInfo {
    int32_t realXSize, realYSize;
    int32_t bpp;
    int32_t colors;
    int32_t screenBytes;
    int32_t xSize, ySize;
    int32_t virtualX, virtualY;
    int32_t scrollXSize, scrollYSize;
    int32_t pageBytes;
    GfxPage* vPage;
    void (*exit)();
    void (*blit)(GfxPage* page);
    int (*pollEvent)(int mask);
};

extern GfxInfo* gfx_mInfo;
extern GfxPage* gfx_mVPage;
extern void (*gfx_BlitP)(GfxPage* page);
extern int (*GUI_PollEvent)(int mask);

GfxPage* gfx_AllocNewPage();
int gfx_FreePage(GfxPage* page);
void gfx_ClearCP(int fill, GfxPage* page);
GfxImg* gfx_AllocNewImg(int width, int height);
int gfx_FreeImg(GfxImg* image);
void gfx_DisplayImg(int x, int y, const GfxImg* image);
void gfx_DisplaySprite(int x, int y, const GfxImg* image);
void gfx_SaveImg(GfxImg* image, int x, int y);
int gfx_GetXSize();
int gfx_GetYSize();
int gfx_GetRealXSize();
int gfx_GetRealYSize();
int gfx_GetBpp();
int gfx_GetColors();
void gfx_GetVirtualOffset(int* x, int* y);

// Copies image rows top..bottom-1, columns left..right-1 to the page with
// their top-left corner at (x, y); clipped to the image and the page.
void gfx_DisplayImgRect(int x, int y, const GfxImg* image, int left, int top, int right, int bottom);
// The same as a sprite: pixels of value 0 leave the page unchanged.
void gfx_DisplaySpriteRect(int x, int y, const GfxImg* image, int left, int top, int right, int bottom);
// Fills a display record with the fixed 640 x 480 window on a 1024 x 768
// page (no page, no operations); the back end and headless tests use it.
void gfx_InitInfo(GfxInfo* info);
// Writes the screen (the page window at the scroll offsets) of gfx_mVPage
// as a 24-bit BMP file in the game directory (a screenshot): written whole
// and renamed into place, never through a link. 1 on success, 0 after a
// log line.
int gfx_WriteScreenBMP(const char* path);
// Same, from any page and offsets, to a path the user gave (a replay's
// shot): opened as it is, so that it may be a pipe.
int gfx_WritePageBMP(const char* path, const GfxPage* page, int virtualX, int virtualY);

// Resource-registry free function for pictures (type 2).
inline void gfx_FreeImgResource(void* p) { gfx_FreeImg(static_cast<GfxImg*>(p)); }
