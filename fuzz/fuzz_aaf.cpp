// AAF files from a game directory: the serial reader and the whole player
// (header part, sounds, placement, every frame kind) on the virtual clock,
// then the same bytes as a background animation, stepped to its end.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/clock.h"
#include "base/log.h"
#include "data/config.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/nulldisplay.h"
#include "sound/sound.h"
#include "video/aaf.h"
#include "video/backanim.h"
#include "video/picture.h"

namespace {

// Sounds without a driver: loading allocates, so a sound the player never
// releases shows as a leak.
WAVFILE* FakeLoad(const char*) { return new WAVFILE{}; }
void FakeClose(WAVFILE* s) { delete s; }
int FakeStart(WAVFILE*, int) { return 1; }
void FakeStop(WAVFILE*, int) {}

struct Harness {
    NullDisplay display;
    GfxImg* image = nullptr;
    std::string path;
    Harness()
    {
        InitGLog("");
        clock_UseVirtual(0);
        InitColor(65536);
        display.Open(nullptr);
        image = gfx_AllocNewImg(GFX_PAGE_W, GFX_PAGE_H);
        VideoInit(320, 200);
        LoadWave = FakeLoad;
        CloseWave = FakeClose;
        AddSound = QueueSound = PlaySound = FakeStart;
        StopSound = FakeStop;
        path = "/tmp/fuzz_aaf_" + std::to_string(getpid()) + ".aaf";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Harness h;
    FILE* f = std::fopen(h.path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // The first byte picks the video mode, out-of-range values included.
    Videomode = size ? int(int8_t(data[0])) % 6 : 1;
    PlayAAF(h.path.c_str(), size > 1 ? data[1] & 1 : 0);

    BackAnim* a = LoadBackAnim(h.path.c_str());
    if (a) {
        StartBackAnim(a, 0);
        for (int step = 0; step < 4096 && a->active; ++step) {
            clock_Advance(uint64_t(a->interval));
            PutBackAnim(h.image);
        }
        CloseBackAnim(a);
    }
    std::remove(h.path.c_str());
    return 0;
}
