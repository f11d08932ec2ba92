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

int gfx_SetViewOffset(int x, int y)
{
    if (!gfx_mInfo)
        return 0;
    GfxInfo* g = gfx_mInfo;
    const int maxX = g->scrollXSize - g->realXSize, maxY = g->scrollYSize - g->realYSize;
    x = x < 0 ? 0 : x > maxX ? (maxX > 0 ? maxX : 0) : x;
    y = y < 0 ? 0 : y > maxY ? (maxY > 0 ? maxY : 0) : y;
    if (mouse_mInfo) {
        mouse_mInfo->x += x - g->virtualX;
        mouse_mInfo->y += y - g->virtualY;
    }
    g->virtualX = x;
    g->virtualY = y;
    mouse_mShape = 0;
    return 1;
}
