/*
 * Storage for the shared place state; both buffers start null.
 */
#include "base/place.h"

char CurrentPlace[PLACE_PATH] = "";
char PreviousPlace[PLACE_PATH] = "";
GfxImg* sbuffer = nullptr;
GfxImg* dbuffer = nullptr;
