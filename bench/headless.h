// A display without a window for the benchmarks: the page, the display and
// mouse records the back end would fill, and a blit that shows nothing (the
// device copy is not what these programs measure).
#pragma once

#include "gui/gfx.h"
#include "gui/mouse.h"

namespace bench {

inline void NoBlit(GfxPage*) {}

struct Headless {
    GfxInfo info{};
    MouseInfo mouse{};
    GfxPage* page = nullptr;

    Headless()
    {
        gfx_InitInfo(&info);
        gfx_mInfo = &info;
        page = gfx_AllocNewPage();
        gfx_ClearCP(0, page);
        info.vPage = page;
        gfx_mVPage = page;
        mouse_InitInfo(&mouse, 0, 0, GFX_SCREEN_W, GFX_SCREEN_H);
        mouse_mInfo = &mouse;
        mouse_mShape = 0;
        mouse_mScrollTick = 0;
        for (GfxImg*& p : mouse_mPointer)
            p = nullptr;
        gfx_BlitP = NoBlit;
    }
    ~Headless()
    {
        gfx_BlitP = nullptr;
        mouse_mInfo = nullptr;
        gfx_mVPage = nullptr;
        gfx_mInfo = nullptr;
        for (GfxImg*& p : mouse_mPointer)
            p = nullptr;
        gfx_FreePage(page);
    }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;
};

}  // namespace bench
