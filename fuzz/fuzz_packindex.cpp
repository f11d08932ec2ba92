// Package indexes from a game directory: any bytes as "gamedata.idx",
// looked up and read through. Package markers are pointed at files of the
// fuzzer's own directory so no outside file is ever opened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/endian.h"
#include "data/pack.h"
#include "fuzz/fuzz_support.h"

static void ReadThrough(PackFile* pf)
{
    char line[256];
    long before = PackFileRemaining(pf);
    if (before < 0 || before > pf->size)
        std::abort();
    int lines = 0;
    while (PackFileGets(line, 255, pf) && ++lines < 64) {
        if (std::strlen(line) > 254)
            std::abort();
    }
    PackFileRewind(pf);
    char buf[512];
    size_t got = PackFileRead(buf, sizeof buf, pf);
    if (got > size_t(pf->size))
        std::abort();
    PackFileClose(pf);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_InDir back;  // runs inside the fuzzer's own directory
    if (fuzz_EnterScratch("pack")) {
        std::string pak;
        for (int i = 0; i < 4096; ++i)
            pak += (i % 37 == 0) ? '\n' : char('a' + i % 26);
        fuzz_Write("p.pak", pak.data(), pak.size());
        fuzz_Write("q.pak", "short\nlines\nq", 13);
        fuzz_Write("plain.txt", "plain\nfile", 10);
    }
    std::vector<uint8_t> idx(data, data + size);
    std::vector<std::string> names = {"plain.txt", "absent.txt", ""};
    if (size >= 12) {
        uint64_t table = le_Get32(idx.data() + 4);
        uint64_t end = table + uint64_t(le_Get32(idx.data() + 8)) * 64;  // only slots the index counts
        for (uint64_t pos = table; pos + 64 <= idx.size() && pos < end && names.size() < 16; pos += 64) {
            uint8_t* e = idx.data() + pos;
            if (le_Get32(e + 56) == 0xFFFFFFFFu && le_Get32(e + 60) == 0xFFFFFFFFu) {
                static const char* const packages[] = {"p.pak", "q.pak", "missing.pak"};
                const char* p = packages[e[0] % 3];
                std::memset(e, 0, 56);
                std::memcpy(e, p, std::strlen(p));
            } else {
                names.emplace_back(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), 56));
            }
        }
    }
    fuzz_Write("gamedata.idx", idx.data(), idx.size());
    PackFileFlushCache();
    for (const std::string& name : names) {
        // Entry names from the input are looked up only when they are found
        // in the index (or refused): a name that falls back to a plain file
        // must be one of ours.
        PackFile* pf = PackFileOpen("gamedata.idx", name.c_str());
        if (pf)
            ReadThrough(pf);
    }
    return 0;
}
