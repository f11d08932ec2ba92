// The scroll area: the part of the page the view may scroll over, set when
// a place shows its picture. Setting it takes the view back to the page's
// origin and keeps the pointer where it is on screen.
#pragma once

// Resets the scroll offsets and sets the scroll area to width x height,
// kept between the screen's size and the page's.
void gfx_SetScrollArea(int width, int height);
// Moves the view to the offsets x, y, kept inside the scroll area as edge
// scrolling keeps it; the pointer stays where it is on screen and an edge
// scroll under way stops. 1 when the display is up, else 0.
int gfx_SetViewOffset(int x, int y);
