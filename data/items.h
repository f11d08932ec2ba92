// The items of the items file: the table read at start-up, the items the
// player carries and their descriptions. The lists of items that lie in a
// place are the engine's (engine/itemlist).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/textfile.h"
#include "gui/gfx.h"

constexpr int ITEM_MAX = 100;
constexpr const char* ITEM_FILE = "gamedata/items.dat";

struct Item {
    char name[32];         // first field: the walk hands items out by name
    char files[3][256];    // 0 icon, 1 and 2 the full-screen pictures of the states
    int32_t fileCount;
    char title[32];
    int32_t descOffset;    // stream position just after the header line
    int32_t heldVar;       // flow variable: nonzero while carried
    int32_t stateVar;      // flow variable: picture shown in the place (1 or 2)
    int16_t x1, y1, x2, y2;
    int16_t initial;       // negative: carried from the start, in state -initial
    GfxImg* pictures[3];   // cut out by the current place's items line; slot 0 unused
    Item** owner;          // the item list that cut the pictures (it frees them)
};

// The table, in file order, ended by a null pointer.
extern Item* aItem[ITEM_MAX + 1];

int ItemInit();
void ItemReset();
void ItemFree();
void ItemGetReset();
// picture: at least 256 bytes, receives the icon path.
Item* ItemGetNext(char* picture);
// picture: at least 256 bytes (icon path); title: at least 32 bytes.
TextFile ItemGetDesc(int n, char* picture, char* title);

// Parses one header line (starting with "[") into item; 1 on success, 0 after
// a log line. A name or title of 32 characters or more is cut to 31 with a
// log line naming the item and lineNo. The item's descOffset is left alone.
int ItemParseHeader(const char* line, Item* item, int lineNo);
// The item of that name (len characters of name), or null.
Item* ItemFind(const char* name, size_t len);
// Frees the state pictures a place's item list cut for the item.
void ItemDropPictures(Item* item);
