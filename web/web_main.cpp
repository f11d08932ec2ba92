#include "web/web_main.h"

#include <emscripten.h>

#include <cstdint>

#include "base/flowdata.h"
#include "base/place.h"
#include "base/safefile.h"

// The game directory lives in memory; the page keeps what the engine wrote
// (saves, settings, notes, mail) in IndexedDB, so a reload loses nothing.
EM_JS(void, web_StoreGameDir, (), {
    if (Module.tarvelStore)
        Module.tarvelStore();
});

void web_Start() { safe_mStoredHook = web_StoreGameDir; }

// What the page's scripts may ask of the running game (its tests, an
// author's console): the current place and a flow variable.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_Place() { return CurrentPlace; }
extern "C" EMSCRIPTEN_KEEPALIVE int web_Var(int n) { return FlowData[uint16_t(n)]; }
