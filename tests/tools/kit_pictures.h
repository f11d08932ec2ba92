// Pictures in the tools' tests: 8-bit RGB rows as the tool reads and writes
// them, and PNG files read back through libpng.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#ifdef TARVEL_TEST_PNG
#include <png.h>
#endif

namespace kit_test {

struct Picture {
    int w, h;
    std::vector<uint8_t> rgb;  // w * h * 3: red, green, blue
    std::array<int, 3> At(int x, int y) const
    {
        const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        return {p[0], p[1], p[2]};
    }
    // The pixel as the engine packs it (5-6-5).
    uint16_t At565(int x, int y) const
    {
        const uint8_t* p = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        return uint16_t(((p[0] & 0xF8) << 8) | ((p[1] & 0xFC) << 3) | (p[2] >> 3));
    }
};

#ifdef TARVEL_TEST_PNG
inline bool ReadPng(const std::string& path, Picture* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    out->w = int(image.width);
    out->h = int(image.height);
    out->rgb.resize(size_t(out->w) * size_t(out->h) * 3);
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}
#endif

} // namespace kit_test
