#include "gui/mouse.h"

#include <algorithm>

void (*mouse_Update)() = nullptr;
void (*mouse_WaitForUpdate)() = nullptr;
MouseInfo* mouse_mInfo = nullptr;
GfxImg* mouse_mPointer[9] = {};
int mouse_mShape = 0;
volatile int mouse_mScrollTick = 0;

// Width of the screen-edge bands that start scrolling, and the size of one
// timed scroll step.
constexpr int MOUSE_BAND = 20;
constexpr int MOUSE_STEP = 20;
constexpr int MOUSE_SAVE_SLOT = 8;

void mouse_InitInfo(MouseInfo* info, int minX, int minY, int maxX, int maxY)
{
    *info = MouseInfo{};
    info->x = (minX + maxX) / 2;
    info->y = (minY + maxY) / 2;
    info->buttons = 0;
    info->minX = minX;
    info->minY = minY;
    info->maxX = maxX;
    info->maxY = maxY;
    info->scroll = 1;
}

int mouse_GetX() { return mouse_mInfo ? mouse_mInfo->x : 0; }
int mouse_GetY() { return mouse_mInfo ? mouse_mInfo->y : 0; }
int mouse_GetB() { return mouse_mInfo ? mouse_mInfo->buttons : 0; }

int mouse_SetB(int state)
{
    if (mouse_mInfo)
        mouse_mInfo->buttons = state;
    return state;
}

int mouse_SetScroll(int enabled)
{
    if (!mouse_mInfo)
        return 0;
    int previous = mouse_mInfo->scroll;
    mouse_mInfo->scroll = enabled;
    // Switched off, the view stays put: an edge scroll already under way
    // (the pointer was in a band) would otherwise go on, tick after tick,
    // until the next motion.
    if (!enabled)
        mouse_mShape = 0;
    return previous;
}

void mouse_SetPointer(int slot, GfxImg* image)
{
    if (slot >= 0 && slot < 9)
        mouse_mPointer[slot] = image;
}

void mouse_timer_proc(int) { mouse_mScrollTick = 1; }

// Absolute motion (window mode): the pointer follows the window position;
// a band at each screen edge nudges the view by one pixel and picks the
// shape that the timed scroll step then follows.
void mouse_SetPos(int sx, int sy)
{
    MouseInfo* m = mouse_mInfo;
    GfxInfo* g = gfx_mInfo;
    if (!m || !g)
        return;
    m->x = sx + g->virtualX;
    m->y = sy + g->virtualY;
    mouse_mShape = 0;
    if (sx > g->realXSize - MOUSE_BAND && m->scroll && g->scrollXSize != g->realXSize &&
        g->virtualX < g->scrollXSize - g->realXSize) {
        mouse_mShape = 5;
        g->virtualX += 1;
    }
    if (sx < m->minX + MOUSE_BAND && g->virtualX != 0 && m->scroll) {
        mouse_mShape = 4;
        g->virtualX -= 1;
    }
    if (sy > g->realYSize - MOUSE_BAND && m->scroll && g->scrollYSize != g->realYSize &&
        g->virtualY < g->scrollYSize - g->realYSize) {
        mouse_mShape = 7;
        g->virtualY += 1;
    }
    if (sy < m->minY + MOUSE_BAND && g->virtualY != 0 && m->scroll) {
        mouse_mShape = 6;
        g->virtualY -= 1;
    }
}

// One axis of relative motion (full screen): the view follows the pointer's
// overshoot past a screen edge directly.
static void mouse_AddAxis(int32_t& pos, int d, int32_t& view, int real, int scrollSize, int minPos, int maxPos,
                          int scroll)
{
    pos += d;
    if (d < 0) {
        if (view != 0 && pos < view && scroll) {
            view = std::max(view + d, 0);
        } else if (pos < view && !scroll) {
            // Without scrolling the pointer stays on screen, as at the right edge.
            pos = view;
        }
        if (pos < minPos)
            pos = minPos;
    }
    if (d > 0 && pos > view + real) {
        if (!scroll) {
            pos = view + real;
        } else if (scrollSize == real) {
            pos = maxPos;
        } else {
            view = std::min(view + d, scrollSize - real);
            if (pos > scrollSize)
                pos = scrollSize;
        }
    }
}

void mouse_AddPos(int dx, int dy)
{
    MouseInfo* m = mouse_mInfo;
    GfxInfo* g = gfx_mInfo;
    if (!m || !g)
        return;
    mouse_AddAxis(m->x, dx, g->virtualX, g->realXSize, g->scrollXSize, m->minX, m->maxX, m->scroll);
    mouse_AddAxis(m->y, dy, g->virtualY, g->realYSize, g->scrollYSize, m->minY, m->maxY, m->scroll);
}

void mouse_ManageScroll()
{
    MouseInfo* m = mouse_mInfo;
    GfxInfo* g = gfx_mInfo;
    if (m && g) {
        switch (mouse_mShape) {
        case 4:
            g->virtualX = std::max(g->virtualX - MOUSE_STEP, 0);
            if (m->x < MOUSE_STEP)
                mouse_mShape = 0;
            else
                m->x -= MOUSE_STEP;
            break;
        case 5:
            g->virtualX = std::min(g->virtualX + MOUSE_STEP, g->scrollXSize - g->realXSize);
            if (m->x < g->scrollXSize - MOUSE_STEP)
                m->x += MOUSE_STEP;
            else
                mouse_mShape = 0;
            break;
        case 6:
            g->virtualY = std::max(g->virtualY - MOUSE_STEP, 0);
            if (m->y < MOUSE_STEP)
                mouse_mShape = 0;
            else
                m->y -= MOUSE_STEP;
            break;
        case 7:
            g->virtualY = std::min(g->virtualY + MOUSE_STEP, g->scrollYSize - g->realYSize);
            if (m->y < g->scrollYSize - MOUSE_STEP)
                m->y += MOUSE_STEP;
            else
                mouse_mShape = 0;
            break;
        default:
            break;
        }
    }
    mouse_mScrollTick = 0;
}

void mouse_UpdatePointer()
{
    if (mouse_mScrollTick)
        mouse_ManageScroll();
    if (!mouse_mInfo) {
        if (gfx_BlitP && gfx_mVPage)
            gfx_BlitP(gfx_mVPage);
        return;
    }
    const int b = mouse_mInfo->buttons;
    int slot = (b & 4) ? 1 : (b & 1) ? 3 : mouse_mShape;
    if (slot < 0 || slot >= MOUSE_SAVE_SLOT)
        slot = 0;
    const GfxImg* picture = mouse_mPointer[slot] ? mouse_mPointer[slot] : mouse_mPointer[0];
    GfxImg* save = mouse_mPointer[MOUSE_SAVE_SLOT];
    const int x = mouse_mInfo->x, y = mouse_mInfo->y;

    // The pointer exists only on screen: draw it, show the page, put back
    // what was under it. Without a save-under image it is not drawn at all,
    // and only the part that the save-under image covers is ever drawn.
    if (save) {
        gfx_SaveImg(save, x, y);
        if (picture)
            gfx_DisplaySpriteRect(x, y, picture, 0, 0, std::min<int>(picture->width, save->width),
                                  std::min<int>(picture->height, save->height));
    }
    if (gfx_BlitP && gfx_mVPage)
        gfx_BlitP(gfx_mVPage);
    if (save)
        gfx_DisplayImg(x, y, save);
}
