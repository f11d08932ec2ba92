// Bitmask frames: any mask and pixels, any size and placement, decoded into
// a small target and into a page; nothing may be read or written outside.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "video/codecs.h"
#include "video/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    static std::vector<B16> page(size_t(GFX_PAGE_W) * GFX_PAGE_H);
    static std::vector<B16> small(size_t(37) * 23);
    const fuzz_Frame f = fuzz_SplitFrame(data, size, 1500, 100);
    nColors = f.wide ? 65536 : 32768;
    DecodeMBitMask(FrameTarget{small.data(), 37, 23, 37}, f.codes.data(), f.codes.size(), f.w, f.h, f.x, f.y);
    DecodeMBitMask(codec_PageTarget(page.data()), f.codes.data(), f.codes.size(), f.w, f.h, f.x + 500, f.y + 400);
    return 0;
}
