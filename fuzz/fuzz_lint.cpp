// The game checker on arbitrary game files: the first byte picks the file the
// input replaces in a small game made once (a place, a dialogue, a
// background animation, a video, the items file, the key map, a spoken text
// file, the settings, a package index, a sound or the font), the rest is its
// content. The checker is a tool, not a library: its sources are built into
// this target (fuzz/CMakeLists.txt).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/lint.h"

namespace {

std::string fuzz_mDir;
FILE* fuzz_mNull;

void FuzzPut(const std::string& name, const std::string& bytes)
{
    std::filesystem::path p = fuzz_mDir + "/" + name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

const char* const fuzz_mFiles[] = {
    "gamedata/misc/licence/licence.plc", "gamedata/talk.dlg", "gamedata/anim.aaf", "gamedata/v.aaf",
    "gamedata/items.dat", "keymap.default", "gamedata/t.txt", "thetarvel.rc", "gamedata.idx",
    "gamedata/s.wav",     "default.fnt",
};

void FuzzBase()
{
    FuzzPut("keymap.default", "1 @ESCAPE\n30 a A\n");
    FuzzPut("gamedata/items.dat", "[key] 500 501 1 10 10 20 20 (Key) gamedata/nothing.jpg\nA key.\n");
    FuzzPut("gamedata/misc/licence/licence.plc",
            "%gamedata/anim.aaf:BCK\n*key:items\n$gamedata/s.wav:SND\n"
            "0:0:0:0:9:9:4:start_dialogue:gamedata/talk.dlg:0:0::0::\n"
            "0:0:0:0:9:9:4:play_anim:gamedata/v.aaf:0:0::0::\n"
            "0:0:0:0:9:9:4:display_textfile:gamedata/t.txt:0:0::0::\n");
    FuzzPut("gamedata/talk.dlg", "1:1:2:choose:a=b|c=d:1:2:\n");
    FuzzPut("gamedata/anim.aaf", "ZAAF0000");
    FuzzPut("gamedata/v.aaf", "ZAAF0000");
    FuzzPut("gamedata/t.txt", "@$x.wav@hi\n");
    FuzzPut("thetarvel.rc", "keymap = keymap.default\nvideomode = 2\nDisplayDriver = sdl\n");
    FuzzPut("gamedata/s.wav", "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x22\x56\0\0\x22\x56\0\0\1\0\x08\0data\0\0\0\0");
    std::filesystem::remove(fuzz_mDir + "/gamedata.idx");
    std::filesystem::remove(fuzz_mDir + "/default.fnt");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char t[] = "/tmp/tarvel_fuzzlint_XXXXXX";
    fuzz_mDir = mkdtemp(t);
    fuzz_mNull = std::fopen("/dev/null", "w");
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(fuzz_mDir, ec);
    });
    FuzzBase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t n = sizeof fuzz_mFiles / sizeof fuzz_mFiles[0];
    const char* file = fuzz_mFiles[data[0] % n];
    FuzzPut(file, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    int warnings = 0;
    lint_Game(fuzz_mDir.c_str(), fuzz_mNull, &warnings);
    FuzzBase();
    return 0;
}
