// Frame JPEG decoder for AAF videos (baseline, one set of tables per video).
#pragma once

// Builds the YCbCr colour tables; InitColor calls it after the packing tables.
void JPEG_InitColorTables();
