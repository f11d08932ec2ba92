// The scroll area: the part of the page the view may scroll over, set when
// a place shows its picture. Setting it takes the view back to the page's
// origin and keeps the pointer where it is on screen.
#pragma once

// Resets the scroll offsets and sets the scroll area to width x height,
// kept between the screen's size and the page's.
void gfx_SetScrollArea(int width, int height);
