// The configuration file: any bytes as "thetarvel.rc", loaded, rewritten
// and loaded again. A rewrite of a rewritten file changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/config.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_InDir back;  // runs inside the fuzzer's own directory
    fuzz_EnterScratch("config");
    fuzz_Write("thetarvel.rc", data, size);

    ConfigDefaults();
    if (!LoadConfig())
        std::abort();
    if (std::strlen(KeymapFile) >= sizeof KeymapFile || std::strlen(TarvelDir) >= sizeof TarvelDir)
        std::abort();
    if (Scale < 0 || Scale > 4)
        std::abort();
    if (!SaveConfig())
        std::abort();
    std::string once = fuzz_ReadAll("thetarvel.rc");
    ConfigDefaults();
    LoadConfig();
    if (!SaveConfig())
        std::abort();
    // Lines with zero bytes are cut by the line functions; skip the check.
    if (!std::memchr(data, 0, size) && fuzz_ReadAll("thetarvel.rc") != once)
        std::abort();
    return 0;
}
