// Saved games: any bytes as a ".sav" file (and the same bytes as its
// notebook companion), loaded and listed. A file that is not a complete
// saved game must leave the game untouched; a loaded place always ends
// within its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/savegame.h"
#include "engine/flow.h"
#include "engine/game.h"
#include "engine/log.h"
#include "fuzz/fuzz_support.h"
#include "pda/gameio.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_MakeDir("savegame");
    InitGLog("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_Write("in.sav", data, size);
    fuzz_Write("in.nb", data, size < 4096 ? size : 4096);
    std::memset(FlowData, 0x5a, sizeof FlowData);
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "before.plc");
    int r = LoadGame("./in.sav");
    bool complete = size >= size_t(SAVE_SIZE) && std::memcmp(data, "ZSAV", 4) == 0;
    if (r != (complete ? 1 : 0))
        std::abort();
    if (!r) {
        for (int i = 0; i < 65536; i++)
            if (FlowData[i] != int16_t(0x5a5a))
                std::abort();
        if (std::strcmp(CurrentPlace, "before.plc") != 0)
            std::abort();
    } else {
        if (std::strlen(CurrentPlace) >= size_t(SAVE_PLACE_SIZE) || std::strcmp(CurrentPlace, PreviousPlace) != 0)
            std::abort();
        for (int i = 0; i < 65536; i++)
            if (FlowData[i] != int16_t(data[SAVE_HEADER + 2 * i] | (data[SAVE_HEADER + 2 * i + 1] << 8)))
                std::abort();
    }
    TextFile names = AllocTextFile(GAMEIO_MAX_NAMES), descs = AllocTextFile(GAMEIO_MAX_NAMES);
    int n = gameio_Collect(names, descs);
    if (n < 0 || n > 1 || (n == 1 && std::strlen(descs[0]) > size_t(SAVE_DESC_MAX)))
        std::abort();
    FreeTextFile(names);
    FreeTextFile(descs);
    return 0;
}
