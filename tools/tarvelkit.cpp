// tarvelkit: the authoring tool. Each subcommand lives in its own file and
// registers itself in the table below.
#include <cstdio>
#include <cstring>

#include "tools/kit.h"

static void Usage(FILE* out)
{
    std::fprintf(out, "usage: tarvelkit COMMAND [ARGS...]\n       tarvelkit --help\n\ncommands:\n");
    for (const KitCommand* c = kit_Commands(); c->name; ++c)
        std::fprintf(out, "  %-8s %s\n", c->name, c->summary);
    std::fprintf(out, "\nRun 'tarvelkit COMMAND --help' for a command's options.\n");
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        Usage(stderr);
        return 1;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        Usage(stdout);
        return 0;
    }
    for (const KitCommand* c = kit_Commands(); c->name; ++c)
        if (!std::strcmp(argv[1], c->name))
            return c->run(argc - 1, argv + 1);
    std::fprintf(stderr, "tarvelkit: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return 1;
}
