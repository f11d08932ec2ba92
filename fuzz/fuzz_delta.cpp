// Delta frames: any codes, any size and placement, decoded into a small
// target and into a page; nothing may be read or written outside either.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    const int w = (data[1] | data[2] << 8) % 2000;
    const int h = data[3] % 200;
    const int x = int(int8_t(data[4])) * 8;
    const int y = int(int8_t(data[5])) * 6;
    // An exact copy, so that reading one byte past the frame is caught.
    std::vector<uint8_t> frame(data + 6, data + size);
    DecodeDelta(FrameTarget{small.data(), 37, 23, 37}, frame.data(), frame.size(), w, h, x, y);
    DecodeDelta(codec_PageTarget(page.data()), frame.data(), frame.size(), w, h, x + 500, y + 400);
    FixSize(FrameTarget{small.data(), 37, 23, 37}, frame.data(), frame.size(), w, h, x, y);
    return 0;
}
