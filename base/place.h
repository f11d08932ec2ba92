// The place being visited, as every folder may see it: its script's path,
// the previous one, and the two page-sized save buffers drawn back to take
// labels, menus and screens off the picture.
#pragma once

struct GfxImg;

constexpr int PLACE_PATH = 256;

extern char CurrentPlace[PLACE_PATH];
extern char PreviousPlace[PLACE_PATH];
// The saved background (the place's picture without labels, overlays or
// items) and the save area of the dialogue menu; allocated at start-up.
extern GfxImg* sbuffer;
extern GfxImg* dbuffer;
