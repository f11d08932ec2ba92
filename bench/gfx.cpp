// The page operations that run per frame or per poll: a full background
// picture, the pointer and a full-page sprite (items, overlays), the
// save-under copies, one pointer update, and one idle pass of the input wait
// (which hashes the page window to decide whether to present).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/headless.h"
#include "data/config.h"
#include "data/input.h"
#include "engine/game.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"

namespace {

// A picture with no zero pixel in it (every pixel is drawn).
GfxImg* Picture(int w, int h)
{
    GfxImg* img = gfx_AllocNewImg(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->pixels[y * w + x] = B16(((x * 7 + y * 13) & 0xFFFE) | 1);
    return img;
}

// A sprite of which about half is transparent, in 8-pixel runs.
GfxImg* Sprite(int w, int h)
{
    GfxImg* img = Picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (((x >> 3) + (y >> 3)) & 1)
                img->pixels[y * w + x] = 0;
    return img;
}

// An arrow: a triangle of opaque pixels, the rest transparent.
GfxImg* Pointer()
{
    GfxImg* img = gfx_AllocNewImg(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            img->pixels[y * 24 + x] = x <= y ? B16(0xFFFF) : B16(0);
    return img;
}

void BM_DisplayImgFullPage(benchmark::State& state)
{
    bench::Headless h;
    GfxImg* img = Picture(GFX_PAGE_W, GFX_PAGE_H);
    for (auto _ : state) {
        gfx_DisplayImg(0, 0, img);
        benchmark::DoNotOptimize(h.page[GFX_PAGE_W * GFX_PAGE_H - 1]);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * GFX_PAGE_W * GFX_PAGE_H * 2);
    gfx_FreeImg(img);
}
BENCHMARK(BM_DisplayImgFullPage);

void BM_DisplaySpritePointer(benchmark::State& state)
{
    bench::Headless h;
    GfxImg* img = Pointer();
    for (auto _ : state) {
        gfx_DisplaySprite(300, 200, img);
        benchmark::ClobberMemory();
    }
    gfx_FreeImg(img);
}
BENCHMARK(BM_DisplaySpritePointer);

void BM_DisplaySpriteFullPage(benchmark::State& state)
{
    bench::Headless h;
    GfxImg* img = Sprite(GFX_PAGE_W, GFX_PAGE_H);
    for (auto _ : state) {
        gfx_DisplaySprite(0, 0, img);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * GFX_PAGE_W * GFX_PAGE_H * 2);
    gfx_FreeImg(img);
}
BENCHMARK(BM_DisplaySpriteFullPage);

// The background kept under labels and text screens.
void BM_SaveImgFullPage(benchmark::State& state)
{
    bench::Headless h;
    GfxImg* img = gfx_AllocNewImg(GFX_PAGE_W, GFX_PAGE_H);
    for (auto _ : state) {
        gfx_SaveImg(img, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * GFX_PAGE_W * GFX_PAGE_H * 2);
    gfx_FreeImg(img);
}
BENCHMARK(BM_SaveImgFullPage);

// The pointer's save-under copy.
void BM_SaveImgPointer(benchmark::State& state)
{
    bench::Headless h;
    GfxImg* img = gfx_AllocNewImg(24, 24);
    for (auto _ : state) {
        gfx_SaveImg(img, 300, 200);
        benchmark::ClobberMemory();
    }
    gfx_FreeImg(img);
}
BENCHMARK(BM_SaveImgPointer);

// Save under, draw, present (a blit that does nothing), put back.
void BM_MouseUpdatePointer(benchmark::State& state)
{
    bench::Headless h;
    GfxImg* arrow = Pointer();
    GfxImg* save = gfx_AllocNewImg(24, 24);
    mouse_SetPointer(0, arrow);
    mouse_mPointer[8] = save;  // the save-under slot
    mouse_SetPos(300, 200);
    for (auto _ : state) {
        mouse_UpdatePointer();
        benchmark::ClobberMemory();
    }
    mouse_mPointer[0] = mouse_mPointer[8] = nullptr;
    gfx_FreeImg(arrow);
    gfx_FreeImg(save);
}
BENCHMARK(BM_MouseUpdatePointer);

// Hands out nothing on a poll; a wait returns at once with a motion to where
// the pointer already is, so each CheckInput is one idle pass with nothing
// changed on screen: the cost of deciding not to present.
int NoEvent(InputEvent*) { return 0; }
int SameSpot(InputEvent* ev, int)
{
    *ev = InputEvent{EVT_MOTION_ABS, 0, mouse_GetX(), mouse_GetY(), 0};
    return 1;
}
EventSource gStill{NoEvent, SameSpot};

int gPresents = 0;
void CountingBlit(GfxPage*) { ++gPresents; }

void BM_CheckInputIdlePass(benchmark::State& state)
{
    bench::Headless h;
    GfxImg* arrow = Pointer();
    GfxImg* save = gfx_AllocNewImg(24, 24);
    mouse_SetPointer(0, arrow);
    mouse_mPointer[8] = save;
    mouse_SetPos(300, 200);
    GfxImg* bg = Picture(GFX_PAGE_W, GFX_PAGE_H);
    gfx_DisplayImg(0, 0, bg);
    EventSource* before = evt_mSource;
    evt_mSource = &gStill;
    EnableBackAnims = 0;
    sEntries = 0;
    gfx_BlitP = CountingBlit;
    CheckInput();  // the first pass presents; the rest find nothing changed
    gPresents = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckInput());
    // Shows the passes measured were the "nothing changed" ones (expected 0).
    state.counters["presents"] = gPresents;
    evt_mSource = before;
    mouse_mPointer[0] = mouse_mPointer[8] = nullptr;
    gfx_FreeImg(bg);
    gfx_FreeImg(arrow);
    gfx_FreeImg(save);
}
BENCHMARK(BM_CheckInputIdlePass);

}  // namespace

BENCHMARK_MAIN();
