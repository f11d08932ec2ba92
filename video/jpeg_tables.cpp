// Placeholder until the frame decoder's colour tables land.
#include "video/jpeg.h"
void JPEG_InitColorTables() {}
