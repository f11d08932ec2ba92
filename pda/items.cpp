// The item screens: a row of icons of the items carried, and a description
// page for each with "Prev", "List" and "Next".
#include "base/log.h"
#include "data/items.h"
#include "pda/pda.h"
#include "video/picture.h"

namespace {

// Icons and images not taken over by a widget are freed here.
void items_AddIcon(int g, int number, int x, int y, GfxImg* image, const char* caption)
{
    if (!AddIcon(g, number, x, y, image, caption))
        gfx_FreeImg(image);
}

} // namespace

// Icons are numbered from 10 up, so the number of a clicked widget minus 10 is the item's place in
// the row; the label for an empty list takes 9, below that range.
int ItemList()
{
    ItemGetReset();
    int g = PDA_FindGroup();
    if (g == 0) {
        GLogging(LOG_ERR, "PDA! No free widget group; item list not opened.\n");
        return 0;
    }
    int items = 0;
    char picture[TEXT_LINE];
    for (;;) {
        // Emptied on each pass, so that the name of the item before cannot stand in for this one's
        // picture.
        picture[0] = '\0';
        Item* item = ItemGetNext(picture);
        if (!item)
            break;
        // The third item (items = 2) gets number 12 and x = 130.
        items_AddIcon(g, items + 10, 10 + 60 * items, 10, LoadJPEG(picture), item->name);
        items++;
    }
    if (items == 0)
        AddLabel(g, 9, 10, 10, "No items picked up.", 0);
    for (;;) {
        int e;
        if (!PDA_NextEvent(g, &e)) {
            PDA_RemoveGroup(g);
            return e;
        }
        if (PDA_EventNumber(e) < 10)
            continue;
        int k = PDA_EventNumber(e) - 10;
        // ItemDesc returns the item to show next, so Prev and Next go from page to page here while
        // the list's group stays in place; PDA_ITEM_BACK (-1) ends the loop.
        while (k >= 0 && k < items)
            k = ItemDesc(k, items);
    }
}

int ItemDesc(int n, int items)
{
    char picture[TEXT_LINE] = "";
    char name[32] = "";
    TextFile text = ItemGetDesc(n, picture, name);
    GfxImg* image = picture[0] ? LoadJPEG(picture) : nullptr;
    int g = PDA_FindGroup();
    if (g == 0) {
        GLogging(LOG_ERR, "PDA! No free widget group; item description not opened.\n");
        FreeTextFile(text);
        gfx_FreeImg(image);
        return PDA_ITEM_BACK;
    }
    items_AddIcon(g, 3, 10, 25, image, nullptr);
    AddLabel(g, 5, 140, 35, name, 1);
    if (!AddText(g, 4, 10, 65, 210, 225, text))
        FreeTextFile(text);
    // The first item has no Prev and the last no Next. Prev therefore needs n >= 1, and its result
    // n - 1 cannot be mistaken for PDA_ITEM_BACK.
    if (n > 0)
        AddTextButton(g, 0, 10, 270, "Prev");
    AddTextButton(g, 1, 135, 270, "List");
    if (n < items - 1)
        AddTextButton(g, 2, 260, 270, "Next");
    PDA_ExclusiveGroup(g);
    int result = PDA_ITEM_BACK;
    for (;;) {
        int e;
        if (!PDA_NextDialogEvent(g, &e))
            break;  // as "List"
        int number = PDA_EventNumber(e);
        if (number == 0) {
            result = n - 1;
            break;
        }
        if (number == 1)
            break;
        if (number == 2) {
            result = n + 1;
            break;
        }
    }
    PDA_RemoveGroup(g);
    return result;
}
