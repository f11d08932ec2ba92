// The hot-spot overlay (--debug, F12; a replay's "overlay on"): over the
// place, every descriptor's rectangle outlined in green while its
// condition holds and in red while it does not (with its line and the
// first failing condition), the items lying in the place in orange, and a
// corner line with the place, the pointer's page position and the scroll
// offset. It is drawn over a copy of the page on its way to the screen, so
// it never reaches the saved background, and never while a screen covers
// the place.
#pragma once

#include "gui/gfx.h"

// Puts the overlay between the page and the display and registers its idle
// pass (which shows the page again when what the overlay shows changed).
// Once, after the display is up.
void overlay_Start();
// Draws the overlay of the current place over page, a copy of gfx_mVPage;
// nothing while a cover is held.
void overlay_Draw(GfxPage* page);
