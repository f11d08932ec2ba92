// Measuring and drawing one 60-character line, as labels, the subtitle and
// text screens do. The font is the demo's own when it has been built
// (TARVEL_BENCH_FONT, else build/demo/default.fnt), otherwise a 8 x 14 block
// font built in memory; the label says which one ran.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/headless.h"
#include "tests/text/font_fixture.h"
#include "text/font.h"

namespace {

const char kLine[] = "The lighthouse keeper left a note under the brass compass...";
static_assert(sizeof kLine - 1 == 60, "a 60-character line");

// Loads the font once per benchmark; returns its description for the label.
std::string UseFont()
{
    FreeFonts();
    std::string path;
    if (const char* env = std::getenv("TARVEL_BENCH_FONT"))
        path = env;
#ifdef TARVEL_SOURCE_DIR
    else
        path = TARVEL_SOURCE_DIR "/build/demo/default.fnt";
#endif
    if (!path.empty() && LoadFont(path.c_str()) && nFonts > 0 && SetFont(aFontInfo[0]->name))
        return std::string(aFontInfo[0]->name) + " from " + path;
    FreeFonts();
    std::vector<uint8_t> zfon = fixture_BuildZfon({fixture_BlockFont(14, 8)});
    font_LoadMemory(zfon.data(), zfon.size(), "block");
    SetFont("BLOCK");
    return "BLOCK 8x14 fixture";
}

void BM_GetStringWidth(benchmark::State& state)
{
    state.SetLabel(UseFont());
    for (auto _ : state) {
        benchmark::DoNotOptimize(kLine);
        benchmark::DoNotOptimize(GetStringWidth(kLine, -1));
    }
    FreeFonts();
}
BENCHMARK(BM_GetStringWidth);

void BM_WriteTextPage(benchmark::State& state)
{
    bench::Headless h;
    state.SetLabel(UseFont());
    for (auto _ : state) {
        WriteTextPage(40, 400, kLine, h.page);
        benchmark::ClobberMemory();
    }
    FreeFonts();
}
BENCHMARK(BM_WriteTextPage);

}  // namespace

BENCHMARK_MAIN();
