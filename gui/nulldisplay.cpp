/*
 * Points the global display and mouse state at the object's own records, so the object must stay
 * in place from Open until Close.
 */
#include "gui/nulldisplay.h"

void null_Blit(GfxPage*) {}

void NullDisplay::Open(void (*blit)(GfxPage*))
{
    gfx_InitInfo(&info);
    gfx_mInfo = &info;
    page = gfx_AllocNewPage();
    if (page)
        gfx_ClearCP(0, page);
    info.vPage = page;
    gfx_mVPage = page;
    mouse_InitInfo(&mouse, 0, 0, GFX_SCREEN_W, GFX_SCREEN_H);
    mouse_mInfo = &mouse;
    mouse_mShape = 0;
    mouse_mScrollTick = 0;
    for (GfxImg*& p : mouse_mPointer)
        p = nullptr;
    gfx_BlitP = blit;
}

void NullDisplay::Close()
{
    gfx_BlitP = nullptr;
    mouse_mInfo = nullptr;
    gfx_mVPage = nullptr;
    gfx_mInfo = nullptr;
    // Pictures are only dropped here, not freed.
    for (GfxImg*& p : mouse_mPointer)
        p = nullptr;
    // Freed last, when gfx_mVPage no longer points to it.
    gfx_FreePage(page);
    page = nullptr;
}
