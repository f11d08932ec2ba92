#include "web/web_main.h"

#include <emscripten.h>

#include "base/safefile.h"

// The game directory lives in memory; the page keeps what the engine wrote
// (saves, settings, notes, mail) in IndexedDB, so a reload loses nothing.
EM_JS(void, web_StoreGameDir, (), {
    if (Module.tarvelStore)
        Module.tarvelStore();
});

void web_Start() { safe_mStoredHook = web_StoreGameDir; }
