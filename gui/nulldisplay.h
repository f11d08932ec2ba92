// The null display: a page with the display and mouse records a back end
// would fill, no window, and a blit of the caller's choosing (by default
// one that shows nothing). The tests, the benchmarks, the fuzz targets and
// tarvelkit draw through it; no mouse button is ever down unless an event
// source says so.
#pragma once

#include "gui/gfx.h"
#include "gui/mouse.h"

// A blit that shows nothing.
void null_Blit(GfxPage* page);

struct NullDisplay {
    GfxInfo info{};
    MouseInfo mouse{};
    GfxPage* page = nullptr;

    // Makes this the display: a cleared page (null when it cannot be
    // allocated), the mouse at the centre of the screen, no pointer
    // pictures, and blit as gfx_BlitP.
    void Open(void (*blit)(GfxPage*) = null_Blit);
    // Takes the display down again and frees the page.
    void Close();
};
