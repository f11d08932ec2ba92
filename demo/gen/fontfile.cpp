// A one-font ZFON file made from the built-in 5x7 face. The demo build uses
// it only when tarvelkit cannot make the DejaVu font.
#include <cstdio>
#include <vector>

#include "base/endian.h"
#include "font5x7.h"
#include "gen.h"

bool GenFallbackFont(const std::string& path)
{
    // Each font pixel becomes 2 x 2 screen pixels: 12 pixels of advance and
    // 18 rows, close to the size of the real default font.
    constexpr int kScale = 2, kRows = 9 * kScale;
    constexpr size_t kHeader = 22, kRecord = 2072;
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
    if (!MakeDirs(path)) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}
