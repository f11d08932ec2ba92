// Builds ZFON font files in memory for tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/endian.h"

struct FixtureGlyph {
    int code;
    int width;
    std::vector<uint8_t> bits;  // height rows of (width + 7) / 8 bytes
};

struct FixtureFont {
    std::string name;
    int height;
    std::vector<FixtureGlyph> glyphs;
};

// One ZFON file holding the fonts in order.
inline std::vector<uint8_t> fixture_BuildZfon(const std::vector<FixtureFont>& fonts)
{
    std::vector<uint8_t> out(22, 0);
    std::memcpy(out.data(), "ZFON", 4);
    le_Put16(&out[4], uint32_t(fonts.size()));
    for (size_t f = 0; f < fonts.size(); f++) {
        const FixtureFont& font = fonts[f];
        size_t at = out.size();
        le_Put16(&out[6 + 2 * f], uint32_t(at));
        std::vector<uint8_t> data;
        std::vector<uint8_t> rec(2072, 0);
        std::memcpy(rec.data(), font.name.c_str(), font.name.size() < 15 ? font.name.size() : 15);
        le_Put16(&rec[22], uint32_t(font.height));
        for (const FixtureGlyph& g : font.glyphs) {
            size_t e = 24 + size_t(g.code) * 8;
            le_Put16(&rec[e + 2], uint32_t(g.width));
            le_Put32(&rec[e + 4], uint32_t(data.size()));
            data.insert(data.end(), g.bits.begin(), g.bits.end());
        }
        le_Put32(&rec[16], uint32_t(data.size()));
        out.insert(out.end(), rec.begin(), rec.end());
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// "TINY", 3 rows: 'A' 3 wide (a frame with a hole), 'B' 10 wide (two bytes
// a row, the second byte's low bits set to show they are ignored), space 2
// wide and empty; a control character (10) and a Latin-1 letter (200) carry
// widths and bits that must never be used.
inline FixtureFont fixture_TinyFont(const std::string& name = "TINY")
{
    FixtureFont f{name, 3, {}};
    f.glyphs.push_back({'A', 3, {0xE0, 0xA0, 0xE0}});
    f.glyphs.push_back({'B', 10, {0x80, 0x7F, 0x00, 0xC0, 0xFF, 0xFF}});
    f.glyphs.push_back({' ', 2, {0x00, 0x00, 0x00}});
    f.glyphs.push_back({10, 5, {0xF8, 0xF8, 0xF8}});
    f.glyphs.push_back({200, 7, {0xFE, 0xFE, 0xFE}});
    return f;
}

// "BLOCK": every character 33 to 126 a solid block of width x height, the
// space an empty gap of the same width; for layout tests.
inline FixtureFont fixture_BlockFont(int height, int width, const std::string& name = "BLOCK")
{
    FixtureFont f{name, height, {}};
    const int stride = (width + 7) / 8;
    std::vector<uint8_t> solid(size_t(stride) * height, 0);
    for (int r = 0; r < height; r++)
        for (int k = 0; k < width; k++)
            solid[size_t(r) * stride + k / 8] |= uint8_t(0x80 >> (k % 8));
    f.glyphs.push_back({' ', width, std::vector<uint8_t>(solid.size(), 0)});
    for (int c = 33; c <= 126; c++)
        f.glyphs.push_back({c, width, solid});
    return f;
}
