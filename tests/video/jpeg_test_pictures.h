// Procedural test pictures for the frame decoder: gradients, texture and
// shapes, so that the JPEG coder has real work (not flat colour).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// width * height * 3 bytes RGB; seed moves the pattern so frames differ.
inline std::vector<uint8_t> jpegtest_Picture(int width, int height, int seed)
{
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    uint32_t noise = 0x9E3779B9u * uint32_t(seed + 1);
    const double phase = seed * 0.37;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double n = double(noise >> 24) / 255.0 - 0.5;
            const double gx = double(x) / width, gy = double(y) / height;
            const double wave = std::sin(x * 0.11 + phase) * std::cos(y * 0.07 - phase);
            const double ripple = std::sin(std::hypot(x - 160.0 - seed, y - 100.0) * 0.25 - phase);
            const bool box = ((x + seed * 3) / 40 + y / 30) % 5 == 0;
            double r = 40 + 150 * gx + 35 * wave + 12 * n;
            double g = 30 + 120 * gy + 40 * ripple + 10 * n;
            double b = 90 + 80 * (1 - gx) * gy + 30 * wave * ripple + 14 * n;
            if (box) {
                r = 230 - 0.2 * r;
                g = 0.5 * g;
                b = 60 + 0.3 * b;
            }
            if (std::hypot(x - 80.0 - 2 * seed, y - 60.0) < 25)
                r = g = b = 250 - 40 * gy;
            uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            const double v[3] = {r, g, b};
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(v[c] < 0 ? 0 : (v[c] > 255 ? 255 : v[c]));
        }
    }
    return rgb;
}
