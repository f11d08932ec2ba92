// The configuration file: any bytes as "thetarvel.rc", loaded, rewritten
// and loaded again. A rewrite of a rewritten file changes nothing.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include "data/config.h"

static std::string ReadAll(const char* name)
{
    std::string s;
    FILE* f = std::fopen(name, "rb");
    if (!f)
        return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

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
    static bool ready = false;
    if (!ready) {
        char dir[] = "/tmp/tarvel_fuzz_config_XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        std::snprintf(fuzz_mDir, sizeof fuzz_mDir, "%s", dir);
        InDir::Enter();
        std::atexit([] { std::filesystem::remove_all(fuzz_mDir); });
        ready = true;
    }
    FILE* f = std::fopen("thetarvel.rc", "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    ConfigDefaults();
    if (!LoadConfig())
        std::abort();
    if (std::strlen(KeymapFile) >= sizeof KeymapFile || std::strlen(TarvelDir) >= sizeof TarvelDir)
        std::abort();
    if (Scale < 0 || Scale > 4)
        std::abort();
    if (!SaveConfig())
        std::abort();
    std::string once = ReadAll("thetarvel.rc");
    ConfigDefaults();
    LoadConfig();
    if (!SaveConfig())
        std::abort();
    // Lines with zero bytes are cut by the line functions; skip the check.
    if (!std::memchr(data, 0, size) && ReadAll("thetarvel.rc") != once)
        std::abort();
    return 0;
}
