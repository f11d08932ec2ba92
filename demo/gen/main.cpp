// demo_gen: draws the demo game's pictures, animations and fallback font.
//   demo_gen pictures GAMEDIR     place, interface and item pictures
//   demo_gen backanims GAMEDIR    background animations (needs the pictures)
//   demo_gen takeoff WORKDIR      320x200 frames of the take-off cut-scene
//   demo_gen font FILE            the fallback ZFON font
//   demo_gen fontfit IN OUT ROWS  IN without its blank rows, at most ROWS tall
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gen.h"

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "fontfit") == 0) {
        const bool ok = TrimFont(argv[2], argv[3], std::atoi(argv[4]));
        if (!ok) std::fprintf(stderr, "demo_gen: fontfit failed\n");
        return ok ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: demo_gen pictures|backanims|takeoff|font PATH\n       demo_gen fontfit IN OUT ROWS\n");
        return 2;
    }
    const std::string what = argv[1], path = argv[2];
    bool ok = false;
    if (what == "pictures") {
        ok = GenLicence(path);
        ok = GenLoading(path) && ok;
        ok = GenPointers(path) && ok;
        ok = GenPda(path) && ok;
        ok = GenItemIcons(path) && ok;
        ok = GenRamp(path) && ok;
        ok = GenControl(path) && ok;
        ok = GenCargo(path) && ok;
        ok = GenBar(path) && ok;
    } else if (what == "backanims") {
        ok = GenBackAnims(path);
    } else if (what == "takeoff") {
        ok = GenTakeoffFrames(path);
    } else if (what == "font") {
        ok = GenFallbackFont(path);
    } else {
        std::fprintf(stderr, "demo_gen: unknown job '%s'\n", what.c_str());
        return 2;
    }
    if (!ok) std::fprintf(stderr, "demo_gen: %s failed\n", what.c_str());
    return ok ? 0 : 1;
}
