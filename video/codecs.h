// Raw, delta and bitmask picture frames: B16 pixels stored directly, drawn
// one stored pixel per destination pixel. Shared by the video player and the
// background animations.
//
// Frames come from game data, so every decoder is told how many bytes the
// frame holds and how large the destination is: a frame that does not fit
// (a rectangle beyond the destination, a skip or run past the row, data
// shorter than its codes) is clipped, and nothing is read or written outside
// the two.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/gfx.h"

// A destination laid out like a page: pixel (column, row) is
// pixels[row * stride + column], for 0 <= column < width, 0 <= row < height.
struct FrameTarget {
    B16* pixels;
    int width;
    int height;
    int stride;
};

// The whole 1024 x 768 page.
FrameTarget codec_PageTarget(GfxPage* page);
// An image (the place's save image for background animations).
FrameTarget codec_ImageTarget(GfxImg* image);

// Each draws a width x height frame with its top-left corner at (x, y) of the
// target. Stored pixels are little-endian RGB 5-6-5, written unchanged with
// 65536 colours and as 5-5-5 otherwise (nColors). The result is the number
// of frame rows decoded completely: height, unless the data ran out.
int FixSize(const FrameTarget& dst, const uint8_t* data, size_t size, int width, int height, int x, int y);
int DecodeDelta(const FrameTarget& dst, const uint8_t* data, size_t size, int width, int height, int x, int y);
int DecodeMBitMask(const FrameTarget& dst, const uint8_t* data, size_t size, int width, int height, int x, int y);

// Delta frame codes.
constexpr uint16_t CODEC_DELTA_EOL = 0x8000;      // end of row; one ignored word follows
constexpr uint16_t CODEC_DELTA_RUN = 0x8000;      // 0x8000 + n: n pixels follow
constexpr int CODEC_DELTA_MAX_SKIP = 0x7FFF;
constexpr int CODEC_DELTA_MAX_RUN = 0x7FFF;
