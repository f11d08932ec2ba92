#include "tools/kit.h"

// Commands whose implementation has not landed answer through this.
#include <cstdio>
[[maybe_unused]] static int NotYet(int, char** argv)
{
    std::fprintf(stderr, "tarvelkit: '%s' is not available in this build\n", argv[0]);
    return 1;
}

const KitCommand* kit_Commands()
{
    static const KitCommand table[] = {
        {nullptr, nullptr, nullptr},
    };
    return table;
}
