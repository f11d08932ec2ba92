// The demo's font files: a one-font ZFON file made from the built-in 5x7
// face (used only when tarvelkit cannot make the DejaVu font), and the
// trimming of a built font to the rows its glyphs use.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/endian.h"
#include "font5x7.h"
#include "gen.h"

namespace {
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!MakeDirs(path)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

constexpr size_t kHeader = 22, kRecord = 2072;
}  // namespace

bool GenFallbackFont(const std::string& path)
{
    // One screen pixel per font pixel: a blank row, the seven rows of the
    // face and its descender row, a blank row. Ten rows fit the PDA's
    // one-line fields and title bars, like the real default font.
    constexpr int kScale = 1, kRows = 10;
    std::vector<uint8_t> glyphs;
    std::vector<uint8_t> file(kHeader + kRecord, 0);
    file[0] = 'Z';
    file[1] = 'F';
    file[2] = 'O';
    file[3] = 'N';
    le_Put16(&file[4], 1);
    le_Put16(&file[6], uint32_t(kHeader));
    const size_t rec = kHeader;
    const char name[] = "DEFAULT";
    for (size_t i = 0; i < sizeof name; ++i) file[rec + i] = uint8_t(name[i]);
    le_Put16(&file[rec + 22], kRows);
    for (int ch = 32; ch < 127; ++ch) {
        int width = Font5x7Advance(uint8_t(ch)) * kScale;
        int bytesPerRow = (width + 7) / 8;
        size_t offset = glyphs.size();
        const uint8_t* g = kFont5x7[ch - 32];
        for (int r = 0; r < kRows; ++r) {
            int fr = r / kScale - 1;  // one blank font row on top
            std::vector<uint8_t> row(size_t(bytesPerRow), 0);
            for (int x = 0; x < width; ++x) {
                int fc = x / kScale;
                bool on = fr >= 0 && fr < 8 && fc < 5 && (g[fc] >> fr) & 1;
                if (on) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            }
            glyphs.insert(glyphs.end(), row.begin(), row.end());
        }
        size_t e = rec + 24 + size_t(ch) * 8;
        le_Put16(&file[e + 2], uint32_t(width));
        le_Put32(&file[e + 4], uint32_t(offset));
    }
    le_Put32(&file[rec + 16], uint32_t(glyphs.size()));
    file.insert(file.end(), glyphs.begin(), glyphs.end());
    return WriteFile(path, file);
}

bool TrimFont(const std::string& in, const std::string& out, int maxRows)
{
    std::ifstream f(in, std::ios::binary);
    std::vector<uint8_t> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < kHeader || d[0] != 'Z' || d[1] != 'F' || d[2] != 'O' || d[3] != 'N' || le_Get16(&d[4]) != 1) {
        std::fprintf(stderr, "demo_gen: %s is not a one-font ZFON file\n", in.c_str());
        return false;
    }
    const size_t rec = le_Get16(&d[6]), base = rec + kRecord;
    if (d.size() < base) return false;
    const uint32_t size = le_Get32(&d[rec + 16]), height = le_Get16(&d[rec + 22]);
    if (d.size() < base + size) return false;
    // The rows that some glyph uses.
    uint32_t first = height, last = 0;
    for (int ch = 0; ch < 256; ++ch) {
        const size_t e = rec + 24 + size_t(ch) * 8;
        const uint32_t width = le_Get16(&d[e + 2]), off = le_Get32(&d[e + 4]), bpr = (width + 7) / 8;
        if (width == 0) continue;
        if (off + size_t(bpr) * height > size) return false;
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t b = 0; b < bpr; ++b)
                if (d[base + off + r * bpr + b]) {
                    first = std::min(first, r);
                    last = std::max(last, r);
                }
    }
    if (first > last) return false;
    const uint32_t rows = last - first + 1;
    if (maxRows > 0 && rows > uint32_t(maxRows)) {
        std::fprintf(stderr, "demo_gen: %s needs %u rows, more than %d\n", in.c_str(), rows, maxRows);
        return false;
    }
    std::vector<uint8_t> file(d.begin(), d.begin() + long(base)), glyphs;
    le_Put16(&file[rec + 22], rows);
    for (int ch = 0; ch < 256; ++ch) {
        const size_t e = rec + 24 + size_t(ch) * 8;
        const uint32_t width = le_Get16(&d[e + 2]), off = le_Get32(&d[e + 4]), bpr = (width + 7) / 8;
        if (width == 0) {
            le_Put32(&file[e + 4], 0);
            continue;
        }
        le_Put32(&file[e + 4], uint32_t(glyphs.size()));
        const auto from = d.begin() + long(base + off + first * bpr);
        glyphs.insert(glyphs.end(), from, from + long(rows * bpr));
    }
    le_Put32(&file[rec + 16], uint32_t(glyphs.size()));
    file.insert(file.end(), glyphs.begin(), glyphs.end());
    return WriteFile(out, file);
}
