// Place and dialogue scripts from a game directory: parse any bytes as a
// script into both record tables. The resource loaders are stand-ins, so
// no picture, sound, animation or item module is touched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/config.h"
#include "engine/resource.h"
#include "engine/script.h"
#include "fuzz/fuzz_support.h"

static void* StandIn(const char* path) { return path[0] ? std::malloc(1) : nullptr; }

static Descriptor sEntryFuzz[SCRIPT_MAX_RECORDS];
static DialogueEntry dEntryFuzz[SCRIPT_MAX_RECORDS];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_InDir back;  // runs inside the fuzzer's own directory
    static std::string path;
    if (fuzz_EnterScratch("script")) {  // no gamedata.idx here: the script is a plain file
        path = "fuzz.plc";
        script_mLoadPicture = StandIn;
        script_mLoadSound = StandIn;
        script_mLoadBackAnim = StandIn;
        script_mLoadItems = StandIn;
        SoundFX = 1;  // the loaders are stand-ins, so every line kind runs
        EnableBackAnims = 1;
    }
    fuzz_Write(path.c_str(), data, size);

    ResourceLevel(1);
    int n = ParseScript(path.c_str(), sEntryFuzz, sizeof(Descriptor), plcField);
    if (n < 0 || n > SCRIPT_MAX_RECORDS)
        std::abort();
    n = ParseScript(path.c_str(), dEntryFuzz, sizeof(DialogueEntry), dlgField);
    if (n < 0 || n > SCRIPT_MAX_RECORDS)
        std::abort();
    for (int i = 0; i < n; ++i) {
        if (sEntryFuzz[i].condVar[255] > 255 || dEntryFuzz[i].setValue[255] > 255)
            std::abort();
    }
    FreeResourceLevel(1);
    FreeResourceLevel(2);
    return 0;
}
