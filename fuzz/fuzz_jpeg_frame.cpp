// Fuzzes frame decoding: a fixed, real video header (libjpeg's tables for a
// 320 x 200 picture); the first input byte picks the video mode, the rest is
// one frame's scan data with exactly that many bytes allowed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "video/aaf_jpeg.h"
#include "video/jpeg.h"
#include "video/picture.h"

namespace {

std::vector<uint8_t> MakeHeader()
{
    std::vector<uint8_t> rgb(320 * 200 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 7 + i / 961);
    AafJpegVideo v;
    std::string error;
    if (!aaf_EncodeJpegVideo({rgb.data()}, 320, 200, 75, &v, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return v.header;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<GfxPage> page(size_t(GFX_PAGE_W) * GFX_PAGE_H);
    static const std::vector<uint8_t> header = MakeHeader();
    static bool once = (InitColor(65536), InitJPEG(header.data(), int32_t(header.size())), true);
    (void)once;
    if (size < 1 || size > 100000)
        return 0;
    JPEG_SetConverter(1 + data[0] % 4);
    // A copy of exactly the allowed length, so a read past it is caught.
    std::vector<uint8_t> scan(data + 1, data + size);
    DecodeJPEG(scan.data(), page.data(), int32_t(scan.size()));
    return 0;
}
