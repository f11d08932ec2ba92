// The null display for the benchmarks, open while this lives: its blit
// shows nothing (the device copy is not what these programs measure).
#pragma once

#include "gui/nulldisplay.h"

namespace bench {

struct Headless : NullDisplay {
    Headless() { Open(); }
    ~Headless() { Close(); }
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;
};

}  // namespace bench
