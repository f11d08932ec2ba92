// The item lists that place scripts load ("*" lines): the items lying in
// the place, with their state pictures, registered as resources of type 4.
#pragma once

#include "data/items.h"

// names: the path part of a place script's "*" line, item names split at
// ","; null after a log line when one name is unknown.
Item** ItemLoad(const char* names);
// Draws the items of the list that lie in the place and shows the page; 0
// for a missing list, else 1.
int ItemDisplay(Item** list);
// Draws the items of the list that lie in the place, without showing the
// page; 0 for a missing list, else 1.
int ItemDraw(Item** list);
int ItemFreeData(Item** list);
// Resource-registry free function for item lists (type 4).
void ItemFreeResource(void* list);
