// The item lists of places: a place script's "*" line names the items that
// lie in the place, whose state pictures are cut out of full-page pictures
// and drawn over the background while they are not carried.
#include "engine/itemlist.h"

#include <cstdlib>
#include <cstring>

#include "base/flowdata.h"
#include "base/log.h"
#include "gui/gfx.h"
#include "video/picture.h"

static int16_t& item_Var(int32_t var) { return FlowData[uint16_t(var)]; }

// The part of the page an item's pictures are cut from; the page is not
// clipped on its left and top, so a rectangle must lie inside it.
static bool item_RectOk(const Item* it)
{
    return it->x1 >= 0 && it->y1 >= 0 && it->x2 > it->x1 && it->y2 > it->y1 && it->x2 <= gfx_GetXSize() &&
           it->y2 <= gfx_GetYSize();
}

Item** ItemLoad(const char* names)
{
    auto** list = static_cast<Item**>(std::calloc(ITEM_MAX, sizeof(Item*)));
    if (!list) {
        GLogging(LOG_MSG, "ITM! Cannot allocate memory for item array\n");
        return nullptr;
    }
    // Find every name first: one unknown name registers nothing at all.
    int n = 0;
    const char* p = names ? names : "";
    for (;;) {
        const char* comma = std::strchr(p, ',');
        size_t len = comma ? size_t(comma - p) : std::strlen(p);
        Item* it = ItemFind(p, len);
        if (!it) {
            GLogging(LOG_ERR, "ITM! Unknown item '%.*s' in items line '%s'.\n", int(len > 64 ? 64 : len), p,
                     names ? names : "");
            std::free(list);
            return nullptr;
        }
        if (n >= ITEM_MAX - 1) {
            GLogging(LOG_ERR, "ITM! Too many items in items line ( max %i ).\n", ITEM_MAX - 1);
            std::free(list);
            return nullptr;
        }
        list[n++] = it;
        if (!comma)
            break;
        p = comma + 1;
    }
    list[n] = nullptr;

    for (int i = 0; i < n; ++i) {
        Item* it = list[i];
        if (it->owner == list)
            continue;  // named twice in this line
        // A place that lists an item replaces the item's pictures.
        ItemDropPictures(it);
        it->owner = list;
        if (!item_RectOk(it)) {
            if (it->fileCount > 1)
                GLogging(LOG_ERR, "ITM! Item '%s': rectangle %i,%i-%i,%i is not on the page; not drawn.\n",
                         it->name, it->x1, it->y1, it->x2, it->y2);
            continue;
        }
        for (int k = 1; k < it->fileCount && k < 3; ++k) {
            GfxImg* full = LoadJPEG(it->files[k]);
            if (!full) {
                GLogging(LOG_MSG, "!!!! pic=%x\n", 0);
                continue;
            }
            gfx_DisplayImg(0, 0, full);
            GfxImg* cut = gfx_AllocNewImg(it->x2 - it->x1, it->y2 - it->y1);
            if (cut)
                gfx_SaveImg(cut, it->x1, it->y1);
            else
                GLogging(LOG_ERR, "ITM! Cannot allocate picture of item '%s'.\n", it->name);
            it->pictures[k] = cut;
            gfx_FreeImg(full);
        }
    }
    return list;
}

int ItemDraw(Item** list)
{
    if (!list)
        return 0;
    for (int i = 0; i < ITEM_MAX && list[i]; ++i) {
        Item* it = list[i];
        if (item_Var(it->heldVar) != 0)
            continue;
        int state = item_Var(it->stateVar);
        // A state without a picture draws nothing.
        if (state < 1 || state > 2 || it->owner != list || !it->pictures[state])
            continue;
        gfx_DisplayImg(it->x1, it->y1, it->pictures[state]);
    }
    return 1;
}

int ItemDisplay(Item** list)
{
    if (!ItemDraw(list))
        return 0;
    if (gfx_BlitP && gfx_mVPage)
        gfx_BlitP(gfx_mVPage);
    return 1;
}

int ItemFreeData(Item** list)
{
    if (!list)
        return 1;
    for (int i = 0; i < ITEM_MAX && list[i]; ++i)
        if (list[i]->owner == list)
            ItemDropPictures(list[i]);
    std::free(list);
    return 1;
}

void ItemFreeResource(void* list) { ItemFreeData(static_cast<Item**>(list)); }
