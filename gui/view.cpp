#include "gui/view.h"

#include "gui/gfx.h"
#include "gui/mouse.h"

void gfx_SetScrollArea(int width, int height)
{
    if (!gfx_mInfo)
        return;
    GfxInfo* g = gfx_mInfo;
    // Re-place the pointer (and its edge bands) while the old offsets apply,
    // then keep it at its screen spot: left at its old page position it
    // would be off screen after a scrolled view, where a full-screen
    // (relative) pointer could only be found again blind.
    const int sx = mouse_GetX() - g->virtualX, sy = mouse_GetY() - g->virtualY;
    if (mouse_mInfo)
        mouse_SetPos(sx, sy);
    g->virtualX = 0;
    g->virtualY = 0;
    if (mouse_mInfo) {
        mouse_mInfo->x = sx;
        mouse_mInfo->y = sy;
    }
    g->scrollXSize = width > g->xSize ? g->xSize : width;
    if (g->scrollXSize < g->realXSize)
        g->scrollXSize = g->realXSize;
    g->scrollYSize = height > g->ySize ? g->ySize : height;
    if (g->scrollYSize < g->realYSize)
        g->scrollYSize = g->realYSize;
}
