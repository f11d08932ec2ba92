// Saved games: any bytes as a ".sav" file (and parts of them as its
// notebook and mail companions), loaded and listed. A file that is not a
// complete saved game must leave the game untouched; a loaded place always
// ends within its buffer. A loaded save saved again is the same save byte
// for byte (but for the time of saving and the zero padding of its text
// fields, which saving writes afresh), with the same notebook and mail; and
// saving that again changes nothing at all.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/clock.h"
#include "base/log.h"
#include "data/savegame.h"
#include "engine/flow.h"
#include "engine/game.h"
#include "fuzz/fuzz_support.h"
#include "pda/gameio.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_MakeDir("savegame");
    InitGLog("");
    clock_UseVirtual(0);  // the time of saving stays the same
    return 0;
}

// What saving the loaded game must write: the header fields that saving
// fills in, each from the loaded file, and the flow variables as they were.
static std::string Canonical(const uint8_t* data, const char* description)
{
    std::string s(size_t(SAVE_SIZE), '\0');
    std::memcpy(&s[0], "ZSAV", 4);
    const uint32_t t = uint32_t(int32_t(clock_WallSeconds()));
    for (int i = 0; i < 4; i++)
        s[size_t(SAVE_OFS_TIME + i)] = char(t >> (8 * i));
    std::memcpy(&s[SAVE_OFS_USER], "USER", 4);
    std::memcpy(&s[SAVE_OFS_DESC], description, std::strlen(description));
    const char* place = reinterpret_cast<const char*>(data + SAVE_OFS_PLACE);
    std::memcpy(&s[SAVE_OFS_PLACE], place, strnlen(place, SAVE_PLACE_SIZE - 1));
    std::memcpy(&s[SAVE_HEADER], data + SAVE_HEADER, SAVE_FLOWBYTES);
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* f : {"out.sav", "out.nb", "out.smb", "again.sav", "again.nb", "again.smb"})
        std::remove(f);
    fuzz_Write("in.sav", data, size);
    fuzz_Write("in.nb", data, size < 4096 ? size : 4096);
    fuzz_Write("in.smb", data + size / 2, size / 2 < 2048 ? size / 2 : 2048);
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
        // Saved again under its own description, as the save screen would.
        char description[SAVE_DESC_MAX + 1] = {};
        std::memcpy(description, data + SAVE_OFS_DESC, SAVE_DESC_MAX);
        description[strnlen(description, SAVE_DESC_MAX)] = '\0';
        if (SaveGame("./out", description) != 1)
            std::abort();
        if (fuzz_ReadAll("out.sav") != Canonical(data, description) ||
            fuzz_ReadAll("out.nb") != fuzz_ReadAll("in.nb") || fuzz_ReadAll("out.smb") != fuzz_ReadAll("in.smb"))
            std::abort();
        if (LoadGame("./out.sav") != 1 || SaveGame("./again", description) != 1)
            std::abort();
        if (fuzz_ReadAll("again.sav") != fuzz_ReadAll("out.sav") || fuzz_ReadAll("again.nb") != fuzz_ReadAll("out.nb") ||
            fuzz_ReadAll("again.smb") != fuzz_ReadAll("out.smb"))
            std::abort();
    }
    TextFile names = AllocTextFile(GAMEIO_MAX_NAMES), descs = AllocTextFile(GAMEIO_MAX_NAMES);
    int n = gameio_Collect(names, descs);
    // in.sav, and out.sav and again.sav after a load.
    if (n < 0 || n > (r ? 3 : 1))
        std::abort();
    for (int i = 0; i < n; i++)
        if (std::strlen(descs[i]) > size_t(SAVE_DESC_MAX))
            std::abort();
    FreeTextFile(names);
    FreeTextFile(descs);
    return 0;
}
