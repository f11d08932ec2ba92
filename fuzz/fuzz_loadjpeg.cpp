// Still pictures: any bytes as a JPEG file, decoded through LoadJPEG.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "gui/gfx.h"
#include "video/picture.h"

static char fuzz_mPath[] = "/tmp/tarvel_fuzz_jpeg_XXXXXX";

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitGLog("");
    InitColor(65536);
    int fd = mkstemp(fuzz_mPath);
    if (fd < 0)
        std::abort();
    close(fd);
    std::atexit([] { unlink(fuzz_mPath); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(fuzz_mPath, "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    GfxImg* img = LoadJPEG(fuzz_mPath);
    if (img) {
        // Touch every pixel so a short image is caught.
        volatile unsigned sum = 0;
        for (size_t i = 0; i < size_t(img->width) * img->height; ++i)
            sum = sum + img->pixels[i];
        gfx_FreeImg(img);
    }
    return 0;
}
