// A display without a window for the benchmarks: the page, the display and
// mouse records the back end would fill, and a blit that shows nothing (the
// device copy is not what these programs measure).
#pragma once

#include "gui/gfx.h"
#include "gui/mouse.h"
#include "tests/support/headless_display.h"

namespace bench {

inline void NoBlit(GfxPage*) {}

struct Headless : HeadlessDisplay {
    Headless() { Open(NoBlit); }
    ~Headless() { Close(); }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;
};

}  // namespace bench
