// The screen shots the replay's "shot" writes (24-bit bottom-up BMP files),
// read back for pixel checks.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/endian.h"

namespace e2e {

struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xRRGGBB, top row first
    // The caller keeps x in 0..w-1 and y in 0..h-1.
    uint32_t At(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

inline bool ReadShot(const std::string& path, Shot* s)
{
    std::ifstream f(path, std::ios::binary);
    std::string d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // 54 bytes are the two BMP headers, so the fixed offsets read below lie inside the data.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M')
        return false;
    s->w = int(le_Get32(&d[18]));
    s->h = int(le_Get32(&d[22]));
    // Rows are padded to a multiple of four bytes: a width of 5 gives 15, rounded up to 16.
    const size_t off = le_Get32(&d[10]), row = (size_t(s->w) * 3 + 3) & ~size_t(3);
    if (s->w <= 0 || s->h <= 0 || d.size() < off + row * size_t(s->h))
        return false;
    s->px.resize(size_t(s->w) * size_t(s->h));
    for (int y = 0; y < s->h; ++y) {
        // The file stores the bottom row first, so y = 0 reads the last row. Pixels are stored
        // blue, green, red.
        const size_t r = off + row * size_t(s->h - 1 - y);
        for (int x = 0; x < s->w; ++x) {
            const size_t p = r + size_t(x) * 3;
            s->px[size_t(y) * size_t(s->w) + size_t(x)] =
                uint32_t(uint8_t(d[p + 2])) << 16 | uint32_t(uint8_t(d[p + 1])) << 8 | uint32_t(uint8_t(d[p]));
        }
    }
    return true;
}

} // namespace e2e
