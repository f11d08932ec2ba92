// The coverage reader of "tarvelkit cover" on arbitrary coverage files,
// summed over a small game of a place and a dialogue.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/kit.h"

namespace {

std::string fuzz_mDir;

void FuzzPut(const std::string& name, const std::string& bytes)
{
    std::filesystem::path p = fuzz_mDir + "/" + name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char t[] = "/tmp/tarvel_fuzzcover_XXXXXX";
    fuzz_mDir = mkdtemp(t);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(fuzz_mDir, ec);
    });
    FuzzPut("game/gamedata/misc/licence/licence.plc",
            "0:0:0:0:9:9:4:start_dialogue:gamedata/talk.dlg:0:0::0::\n0:0:0:0:9:9:4:switch_place:exit:0:0::0::\n");
    FuzzPut("game/gamedata/talk.dlg", "0:0:0:exit_dialogue::0:0:\n");
    // The report goes nowhere: only the reading is under test (libFuzzer
    // reports on standard error, which stays).
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string cov = fuzz_mDir + "/run.cov";
    FuzzPut("run.cov", std::string(reinterpret_cast<const char*>(data), size));
    const std::string game = fuzz_mDir + "/game";
    char* argv[] = {const_cast<char*>("cover"), const_cast<char*>(game.c_str()), const_cast<char*>(cov.c_str()),
                    nullptr};
    kit_Cover(3, argv);
    return 0;
}
