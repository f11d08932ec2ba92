#include "engine/debug_overlay.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/place.h"
#include "data/input.h"
#include "data/items.h"
#include "engine/debug.h"
#include "engine/flow.h"
#include "engine/game.h"
#include "engine/resource.h"
#include "gui/mouse.h"
#include "text/font.h"
#include "video/picture.h"

static int ov_Holds() { return rgb2b16(0, 220, 0); }
static int ov_Fails() { return rgb2b16(40, 40, 255); }
static int ov_Item() { return rgb2b16(0, 160, 255); }
static int ov_Panel() { return rgb2b16(24, 16, 16); }

static void ov_Pixel(GfxPage* page, int x, int y, int colour)
{
    if (x >= 0 && y >= 0 && x < gfx_GetXSize() && y < gfx_GetYSize())
        page[size_t(y) * size_t(gfx_GetXSize()) + size_t(x)] = B16(colour);
}

// The outline on the rectangle's own edges (inclusive), clipped to the page.
static void ov_Frame(GfxPage* page, int x1, int y1, int x2, int y2, int colour)
{
    if (x2 < x1 || y2 < y1)
        return;
    const int w = gfx_GetXSize(), h = gfx_GetYSize();
    const int cx1 = x1 < 0 ? 0 : x1, cx2 = x2 >= w ? w - 1 : x2;
    const int cy1 = y1 < 0 ? 0 : y1, cy2 = y2 >= h ? h - 1 : y2;
    for (int x = cx1; x <= cx2; ++x) {
        ov_Pixel(page, x, y1, colour);
        ov_Pixel(page, x, y2, colour);
    }
    for (int y = cy1; y <= cy2; ++y) {
        ov_Pixel(page, x1, y, colour);
        ov_Pixel(page, x2, y, colour);
    }
}

static void ov_Fill(GfxPage* page, int x1, int y1, int x2, int y2, int colour)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            ov_Pixel(page, x, y, colour);
}

// Text in a colour, outlined in near-black as the labels are.
static void ov_Text(GfxPage* page, int x, int y, const char* text, int colour)
{
    WriteString(x, y + 1, 1, text, page);
    WriteString(x, y - 1, 1, text, page);
    WriteString(x + 1, y, 1, text, page);
    WriteString(x - 1, y, 1, text, page);
    WriteString(x, y, colour, text, page);
}

// Why a condition fails: its first entry that does not hold, as the script
// writes it ("110=1" equal, "65521+9" greater than), and the variable's value.
static std::string ov_Why(const Descriptor& d)
{
    const int count = d.condVar[255] > 255 ? 255 : d.condVar[255];
    for (int i = 0; i < count; ++i) {
        VarList one = {};
        ValueList value = {};
        one[0] = d.condVar[i];
        one[255] = 1;
        value[0] = d.condValue[i];
        if (CheckVars(one, value))
            continue;
        const uint32_t v = uint32_t(d.condValue[i]);
        char text[64];
        std::snprintf(text, sizeof text, " %u%s%u (is %d)", unsigned(d.condVar[i]), (v >> 16) ? ">" : "=", v & 0xFF,
                      int(FlowData[d.condVar[i]]));
        return text;
    }
    return "";
}

void overlay_Draw(GfxPage* page)
{
    if (!page || !gfx_mInfo || input_Covered())
        return;
    int vx = 0, vy = 0;
    gfx_GetVirtualOffset(&vx, &vy);
    const int areaW = gfx_mInfo->scrollXSize, areaH = gfx_mInfo->scrollYSize;
    const int lineH = GetFontHeight() + 2;
    std::string events;
    std::vector<int> eventHolds;
    for (int i = 0; i < sEntries && i < SCRIPT_MAX_RECORDS; ++i) {
        const Descriptor& d = sEntry[i];
        if (d.x1 <= 0 && d.y1 <= 0 && d.x2 >= areaW - 1 && d.y2 >= areaH - 1) {
            events += (events.empty() ? "" : " ") + std::to_string(sLine[i]);
            eventHolds.push_back(CheckVars(d.condVar, d.condValue) != 0);
        }
    }

    // The corner: place, pointer, scroll; then the records over the whole
    // place. Its box goes first, so that the outlines show through it.
    char head[PLACE_PATH + 96];
    std::snprintf(head, sizeof head, "%s  pointer %d,%d  scroll %d,%d", CurrentPlace, mouse_GetX(), mouse_GetY(), vx,
                  vy);
    const std::string whole = events.empty() ? "" : "whole place: " + events;
    int width = GetStringWidth(head, -1);
    if (GetStringWidth(whole.c_str(), -1) > width)
        width = GetStringWidth(whole.c_str(), -1);
    const int rows = whole.empty() ? 1 : 2;
    ov_Fill(page, vx, vy, vx + width + 8, vy + rows * lineH + 4, ov_Panel());

    // Items first, then the records whose condition fails, then those whose
    // condition holds: where outlines meet, the one that can fire shows.
    auto** items = static_cast<Item**>(GetResourceOfType("items", RES_ITEMS));
    for (int i = 0; items && i < ITEM_MAX && items[i]; ++i) {
        const Item& it = *items[i];
        if (FlowData[uint16_t(it.heldVar)] == 0)  // carried items are not in the place
            ov_Frame(page, it.x1, it.y1, it.x2 - 1, it.y2 - 1, ov_Item());
    }
    // Records over the whole place (entry actions, timers, keys) would frame
    // the screen and pile their numbers in its corner: the corner lists them.
    auto spot = [&](const Descriptor& d) { return !(d.x1 <= 0 && d.y1 <= 0 && d.x2 >= areaW - 1 && d.y2 >= areaH - 1); };
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < sEntries && i < SCRIPT_MAX_RECORDS; ++i) {
            const Descriptor& d = sEntry[i];
            const bool holds = CheckVars(d.condVar, d.condValue) != 0;
            if (spot(d) && holds == (pass == 1))
                ov_Frame(page, d.x1, d.y1, d.x2, d.y2, holds ? ov_Holds() : ov_Fails());
        }
    }
    // Each label: the line, the button when it is not the left one, and why
    // the condition fails. Records that share a corner stack their labels.
    for (int i = 0; i < sEntries && i < SCRIPT_MAX_RECORDS; ++i) {
        const Descriptor& d = sEntry[i];
        if (!spot(d))
            continue;
        int below = 0;
        for (int k = 0; k < i; ++k)
            below += spot(sEntry[k]) && sEntry[k].x1 == d.x1 && sEntry[k].y1 == d.y1;
        const bool holds = CheckVars(d.condVar, d.condValue) != 0;
        std::string label = "L" + std::to_string(sLine[i]);
        label += d.button == 4   ? ""
                 : d.button == 1 ? " right"
                 : d.button == 2 ? " middle"
                 : d.button == 0 ? " no button"
                                 : " button " + std::to_string(d.button);
        label += holds ? "" : ov_Why(d);
        ov_Text(page, d.x1 + 3, d.y1 + 3 + below * lineH, label.c_str(), holds ? ov_Holds() : ov_Fails());
    }
    for (int i = 0; items && i < ITEM_MAX && items[i]; ++i) {
        const Item& it = *items[i];
        if (FlowData[uint16_t(it.heldVar)] == 0)
            ov_Text(page, it.x1 + 3, it.y2 - 1 - lineH, it.name, ov_Item());
    }

    ov_Text(page, vx + 4, vy + 3, head, 65535);
    if (!whole.empty()) {
        // Each number in the colour of its condition.
        int x = vx + 4;
        const int y = vy + 3 + lineH;
        ov_Text(page, x, y, "whole place:", 65535);
        x += GetStringWidth("whole place:", -1);
        size_t k = 0, pos = 0;
        while (pos < events.size()) {
            size_t end = events.find(' ', pos);
            if (end == std::string::npos)
                end = events.size();
            const std::string one = " " + events.substr(pos, end - pos);
            ov_Text(page, x, y, one.c_str(), eventHolds[k] ? ov_Holds() : ov_Fails());
            x += GetStringWidth(one.c_str(), -1);
            pos = end + 1;
            ++k;
        }
    }
}

// --- Between the page and the display ---------------------------------------

static void (*ov_mInnerBlit)(GfxPage*) = nullptr;
static GfxPage* ov_mPage = nullptr;

static void ov_Blit(GfxPage* page)
{
    if (debug_mOverlay && page && page == gfx_mVPage && !input_Covered()) {
        if (!ov_mPage)
            ov_mPage = gfx_AllocNewPage();
        if (ov_mPage) {
            std::memcpy(ov_mPage, page, size_t(gfx_GetXSize()) * size_t(gfx_GetYSize()) * sizeof(GfxPage));
            overlay_Draw(ov_mPage);
            debug_mOverlayPage = ov_mPage;
            page = ov_mPage;
        }
    }
    if (ov_mInnerBlit)
        ov_mInnerBlit(page);
}

// What the overlay shows besides the page: when it changes, the page is
// shown again (variables set from the console, a game-time condition).
static uint64_t ov_mShown = 0;

static uint64_t ov_Mix(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }

static uint64_t ov_State()
{
    uint64_t h = 1469598103934665603ull;
    h = ov_Mix(h, uint64_t(debug_mOverlay));
    h = ov_Mix(h, uint64_t(input_Covered()));
    for (const char* p = CurrentPlace; *p; ++p)
        h = ov_Mix(h, uint64_t(uint8_t(*p)));
    h = ov_Mix(h, uint64_t(sEntries));
    for (int i = 0; i < sEntries && i < SCRIPT_MAX_RECORDS; ++i)
        h = ov_Mix(h, uint64_t(CheckVars(sEntry[i].condVar, sEntry[i].condValue)));
    if (auto** items = static_cast<Item**>(GetResourceOfType("items", RES_ITEMS)))
        for (int i = 0; i < ITEM_MAX && items[i]; ++i)
            h = ov_Mix(h, uint64_t(FlowData[uint16_t(items[i]->heldVar)] != 0));
    return h;
}

static int ov_IdleRun(uint64_t)
{
    const uint64_t now = ov_State();
    if (now == ov_mShown)
        return 0;
    ov_mShown = now;
    return INPUT_IDLE_CHANGED;
}

static uint64_t ov_IdleDue() { return UINT64_MAX; }

static constexpr InputIdle ov_mIdle = {ov_IdleRun, ov_IdleDue, 0};

void overlay_Start()
{
    if (debug_mDrawOverlay)
        return;
    debug_mDrawOverlay = overlay_Draw;
    if (gfx_BlitP) {
        ov_mInnerBlit = gfx_BlitP;
        gfx_BlitP = ov_Blit;
    }
    input_AddIdle(&ov_mIdle);
}
