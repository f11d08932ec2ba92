// The place loop's per-poll scan and the parse of a place script on entry:
// 255 descriptors (the most a place holds), each with a four-entry
// condition, as one 255-record script in a temporary file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/flow.h"
#include "engine/game.h"
#include "engine/script.h"

namespace {

// Hot spots tiled over the page, 64 x 48 each; conditions on four flow
// variables that all hold while the flow data is zero.
std::string PlaceScript()
{
    std::string text;
    char line[256];
    for (int i = 0; i < SCRIPT_MAX_RECORDS; ++i) {
        const int x = (i % 16) * 64, y = (i / 16) * 48;
        std::snprintf(line, sizeof line,
                      "%d,%d,%d,%d:0,0,0,0:%d:%d:%d:%d:4:switch_place:gamedata/scenes/s%03d.plc:%d:+1:Spot %d:1::\n",
                      100 + i, 400 + i, 700 + i, 1000 + i, x, y, x + 63, y + 47, i, 2000 + i, i);
        text += line;
    }
    return text;
}

std::string TempScript()
{
    auto p = std::filesystem::temp_directory_path() / ("tarvel_bench_" + std::to_string(getpid()) + ".plc");
    std::string text = PlaceScript();
    FILE* f = std::fopen(p.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return p.string();
}

// One scan that finds nothing: every condition is checked (they all hold)
// and every rectangle misses, since the pointer is in the one uncovered
// tile at the bottom right.
void BM_PlaceScanMiss(benchmark::State& state)
{
    const std::string path = TempScript();
    std::memset(FlowData, 0, sizeof FlowData);
    sEntries = ParseScript(path.c_str(), sEntry, sizeof(Descriptor), plcField);
    std::filesystem::remove(path);
    if (sEntries != SCRIPT_MAX_RECORDS) {
        state.SkipWithError("place script did not parse to 255 records");
        return;
    }
    xpos = 15 * 64 + 10;
    ypos = 15 * 48 + 10;
    for (auto _ : state) {
        int lastButton = 4;
        benchmark::DoNotOptimize(PlaceScan(&lastButton));
    }
    sEntries = 0;
}
BENCHMARK(BM_PlaceScanMiss);

// The conditions alone, the part of the scan CheckVars does.
void BM_CheckVars255(benchmark::State& state)
{
    const std::string path = TempScript();
    std::memset(FlowData, 0, sizeof FlowData);
    sEntries = ParseScript(path.c_str(), sEntry, sizeof(Descriptor), plcField);
    std::filesystem::remove(path);
    for (auto _ : state) {
        int held = 0;
        for (int i = 0; i < sEntries; ++i)
            held += CheckVars(sEntry[i].condVar, sEntry[i].condValue);
        benchmark::DoNotOptimize(held);
    }
    sEntries = 0;
}
BENCHMARK(BM_CheckVars255);

void BM_ParseScript255(benchmark::State& state)
{
    const std::string path = TempScript();
    for (auto _ : state) {
        int n = ParseScript(path.c_str(), sEntry, sizeof(Descriptor), plcField);
        if (n != SCRIPT_MAX_RECORDS) {
            state.SkipWithError("place script did not parse to 255 records");
            break;
        }
        benchmark::ClobberMemory();
    }
    std::filesystem::remove(path);
    sEntries = 0;
}
BENCHMARK(BM_ParseScript255);

}  // namespace

BENCHMARK_MAIN();
