// Delta frames: any codes, any size and placement, decoded into a small
// target and into a page; nothing may be read or written outside either.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    const fuzz_Frame f = fuzz_SplitFrame(data, size, 2000, 200);
    nColors = f.wide ? 65536 : 32768;
    DecodeDelta(FrameTarget{small.data(), 37, 23, 37}, f.codes.data(), f.codes.size(), f.w, f.h, f.x, f.y);
    DecodeDelta(codec_PageTarget(page.data()), f.codes.data(), f.codes.size(), f.w, f.h, f.x + 500, f.y + 400);
    FixSize(FrameTarget{small.data(), 37, 23, 37}, f.codes.data(), f.codes.size(), f.w, f.h, f.x, f.y);
    return 0;
}
