// Fuzzes the video's JPEG header parser; a header it accepts then decodes a
// short scan in every mode, so fuzzed tables reach the decoder.
#include <cstdint>
#include <cstring>
#include <vector>

#include "video/jpeg.h"
#include "video/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<GfxPage> page(size_t(GFX_PAGE_W) * GFX_PAGE_H);
    static bool once = (InitColor(65536), true);
    (void)once;
    if (size > 1 << 16)
        return 0;
    if (!InitJPEG(data, int32_t(size)))
        return 0;
    // A scan of arbitrary bits: whatever the tables, decoding stays inside
    // the record, the planes and the page.
    static const uint8_t scan[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0xFF, 0x00, 0x0F,
                                   0xA5, 0x5A, 0xC3, 0x3C, 0x00, 0x01, 0xFF, 0xD9};
    for (int mode = 1; mode <= 4; ++mode) {
        JPEG_SetConverter(mode);
        DecodeJPEG(scan, page.data(), int32_t(sizeof scan));
    }
    return 0;
}
