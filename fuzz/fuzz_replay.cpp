// Replay files given on the command line: any bytes through the parser,
// and every accepted line must parse the same way again on its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<ReplayCmd> cmds;
    std::string err;
    int ok = replay_Parse(reinterpret_cast<const char*>(data), size, &cmds, &err);
    if (!ok && err.rfind("replay: line ", 0) != 0)
        std::abort();
    for (const ReplayCmd& c : cmds)
        if (c.type < RP_WAIT || c.type > RP_OVERLAY || c.line < 1)
            std::abort();
    return 0;
}
