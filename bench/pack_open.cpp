// Opening a game-data file through a 10,000-entry package index, against
// opening a plain file with fopen.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/endian.h"
#include "data/pack.h"

namespace {

constexpr int kEntries = 10000;

// The longest name, for 9999, has 34 characters, so it fits the 56-byte name field with zeros to
// spare.
std::string EntryName(int i) { return "gamedata/scenes/room" + std::to_string(i) + "/place.plc"; }

// A game directory with the index, its package and one plain file; the
// process works inside it.
struct Fixture {
    std::string dir;
    Fixture()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array, not a
        // pointer to a literal.
        char t[] = "/tmp/tarvel_bench_pack_XXXXXX";
        dir = mkdtemp(t);
        // The benchmarks open their files by relative name and depend on this change of directory.
        std::filesystem::current_path(dir);
        std::string idx = "ZPKG";
        le_Append32(idx, 12);
        // The count includes the package's own record, written ahead of the entries: 10001 in all.
        le_Append32(idx, kEntries + 1);
        std::string marker = "gamedata.pak";
        marker.resize(56, '\0');
        idx += marker;
        le_Append32(idx, 0xFFFFFFFFu);
        le_Append32(idx, 0xFFFFFFFFu);
        std::string pak;
        for (int i = 0; i < kEntries; ++i) {
            std::string name = EntryName(i);
            name.resize(56, '\0');
            idx += name;
            // The offset is the package size before this entry's 16 bytes are added, so entry 3
            // starts at 48. Appending to pak first would shift every offset by one entry.
            le_Append32(idx, uint32_t(pak.size()));
            le_Append32(idx, 16);
            pak += std::string(16, char('a' + i % 26));
        }
        FILE* f = std::fopen("gamedata.idx", "wb");
        std::fwrite(idx.data(), 1, idx.size(), f);
        std::fclose(f);
        f = std::fopen("gamedata.pak", "wb");
        std::fwrite(pak.data(), 1, pak.size(), f);
        std::fclose(f);
        f = std::fopen("plain.plc", "wb");
        std::fwrite("0123456789abcdef", 1, 16, f);
        std::fclose(f);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& Dir()
{
    // Built on the first call and shared by all benchmarks of the run; the directory is removed
    // when the static is destroyed at exit.
    static Fixture f;
    return f;
}

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    // Steps through the whole index, 0, 97, 194 up to 9991, giving 104 names, so the timing does
    // not rest on entries near the front alone.
    for (int i = 0; i < kEntries; i += 97)
        names.push_back(EntryName(i));
    return names;
}

void BM_PlainFopen(benchmark::State& state)
{
    // Called for its side effect: the files must exist and be in the current directory before the
    // loop.
    Dir();
    for (auto _ : state) {
        FILE* f = std::fopen("plain.plc", "rb");
        benchmark::DoNotOptimize(f);
        std::fclose(f);
    }
}
BENCHMARK(BM_PlainFopen);

void BM_PackFileOpenIndexed(benchmark::State& state)
{
    Dir();
    std::vector<std::string> names = Names();
    size_t i = 0;
    // Kept outside the timed loop, which is meant to measure opens after the index has been read
    // once.
    PackFileClose(PackFileOpen("gamedata.idx", names[0].c_str()));  // first read of the index
    for (auto _ : state) {
        PackFile* pf = PackFileOpen("gamedata.idx", names[i].c_str());
        benchmark::DoNotOptimize(pf);
        PackFileClose(pf);
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_PackFileOpenIndexed);

void BM_PackFileOpenPlainFallback(benchmark::State& state)
{
    Dir();
    for (auto _ : state) {
        // The fixture gives this name no index record, so the open cannot be met from the package.
        PackFile* pf = PackFileOpen("gamedata.idx", "plain.plc");
        benchmark::DoNotOptimize(pf);
        PackFileClose(pf);
    }
}
BENCHMARK(BM_PackFileOpenPlainFallback);

// Every open reading the index afresh: the cost of an uncached walk.
void BM_PackFileOpenColdIndex(benchmark::State& state)
{
    Dir();
    std::vector<std::string> names = Names();
    size_t i = 0;
    for (auto _ : state) {
        // The flush is inside the timed loop, so its own cost counts too.
        PackFileFlushCache();
        PackFile* pf = PackFileOpen("gamedata.idx", names[i].c_str());
        benchmark::DoNotOptimize(pf);
        PackFileClose(pf);
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_PackFileOpenColdIndex);

}  // namespace

BENCHMARK_MAIN();
