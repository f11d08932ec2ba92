// The SDL back end is not built for the cross target: starting the GUI
// finds no back end, as a build without a display would.
#include "gui/sdl/sdl_backend.h"

int GUI_Init_sdl(const char*)
{
    return 0;
}
