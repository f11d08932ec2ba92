// Place and dialogue scripts from a game directory: parse any bytes as a
// script into both record tables. The resource loaders are stand-ins, so
// no picture, sound, animation or item module is touched.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/config.h"
#include "engine/resource.h"
#include "engine/script.h"

static void* StandIn(const char* path) { return path[0] ? std::malloc(1) : nullptr; }

static Descriptor sEntryFuzz[SCRIPT_MAX_RECORDS];
static DialogueEntry dEntryFuzz[SCRIPT_MAX_RECORDS];

static char fuzz_mDir[64];

// Runs inside the fuzzer's own directory and returns to the starting one.
struct InDir {
    int back = -1;
    InDir() : back(open(".", O_RDONLY | O_DIRECTORY)) {}
    static void Enter()
    {
        if (chdir(fuzz_mDir) != 0)
            std::abort();
    }
    ~InDir()
    {
        if (back >= 0) {
            if (fchdir(back) != 0)
                std::abort();
            close(back);
        }
    }
};

static int RunOne(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InDir back;
    return RunOne(data, size);
}

static int RunOne(const uint8_t* data, size_t size)
{
    if (fuzz_mDir[0])
        InDir::Enter();
    static std::string path;
    if (path.empty()) {
        char dir[] = "/tmp/tarvel_fuzz_script_XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        std::snprintf(fuzz_mDir, sizeof fuzz_mDir, "%s", dir);  // no gamedata.idx here: the script is a plain file
        InDir::Enter();
        std::atexit([] { std::filesystem::remove_all(fuzz_mDir); });
        path = "fuzz.plc";
        script_mLoadPicture = StandIn;
        script_mLoadSound = StandIn;
        script_mLoadBackAnim = StandIn;
        script_mLoadItems = StandIn;
        SoundFX = 1;  // the loaders are stand-ins, so every line kind runs
        EnableBackAnims = 1;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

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
