// Bitmask frames: any mask and pixels, any size and placement, decoded into
// a small target and into a page; nothing may be read or written outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/codecs.h"
#include "video/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    static std::vector<B16> page(size_t(GFX_PAGE_W) * GFX_PAGE_H);
    static std::vector<B16> small(size_t(37) * 23);
    nColors = data[0] & 1 ? 65536 : 32768;
    const int w = (data[1] | data[2] << 8) % 1500;
    const int h = data[3] % 100;
    const int x = int(int8_t(data[4])) * 8;
    const int y = int(int8_t(data[5])) * 6;
    std::vector<uint8_t> frame(data + 6, data + size);
    DecodeMBitMask(FrameTarget{small.data(), 37, 23, 37}, frame.data(), frame.size(), w, h, x, y);
    DecodeMBitMask(codec_PageTarget(page.data()), frame.data(), frame.size(), w, h, x + 500, y + 400);
    return 0;
}
