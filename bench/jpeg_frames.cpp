// Frames per second of the video frame decoder against libjpeg-turbo on the
// same 320 x 200 frames. libjpeg-turbo decodes each frame as a complete
// JPEG file (header and scan) with one reused decompressor, fast integer
// inverse DCT, no fancy upsampling and RGB565 output straight into the page
// rows; the frame decoder gets the header once and each frame's scan data,
// as the video player does. Prints the ratio for each of the four modes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "tests/video/jpeg_test_pictures.h"
#include "video/aaf_jpeg.h"
#include "video/jpeg.h"
#include "video/picture.h"

namespace {

constexpr int kFrames = 24;

struct Clip {
    AafJpegVideo video;
    std::vector<std::vector<uint8_t>> files;  // header + scan per frame
};

const Clip& GetClip(int quality)
{
    static std::map<int, Clip> clips;
    auto it = clips.find(quality);
    if (it != clips.end())
        return it->second;
    std::vector<std::vector<uint8_t>> pics;
    std::vector<const uint8_t*> ptrs;
    for (int i = 0; i < kFrames; ++i)
        pics.push_back(jpegtest_Picture(320, 200, i * 3));
    for (auto& p : pics)
        ptrs.push_back(p.data());
    Clip c;
    std::string error;
    if (!aaf_EncodeJpegVideo(ptrs, 320, 200, quality, &c.video, &error)) {
        std::fprintf(stderr, "encode: %s\n", error.c_str());
        std::abort();
    }
    for (const auto& f : c.video.frames) {
        std::vector<uint8_t> file = c.video.header;
        file.insert(file.end(), f.begin(), f.end());
        c.files.push_back(std::move(file));
    }
    return clips.emplace(quality, std::move(c)).first->second;
}

std::vector<GfxPage>& Page()
{
    static std::vector<GfxPage> page(size_t(GFX_PAGE_W) * GFX_PAGE_H);
    return page;
}

void BM_Tarvel(benchmark::State& state, int mode, int quality)
{
    InitColor(65536);
    const Clip& clip = GetClip(quality);
    InitJPEG(clip.video.header.data(), int32_t(clip.video.header.size()));
    JPEG_SetConverter(mode);
    GfxPage* page = Page().data();
    size_t f = 0;
    for (auto _ : state) {
        DecodeJPEG(clip.video.frames[f].data(), page, 0xFFFF);
        benchmark::DoNotOptimize(page[140 * GFX_PAGE_W + 160]);
        f = (f + 1) % clip.video.frames.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_LibjpegTurbo(benchmark::State& state, int quality)
{
    const Clip& clip = GetClip(quality);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    GfxPage* page = Page().data();
    size_t f = 0;
    for (auto _ : state) {
        const auto& file = clip.files[f];
        jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        cinfo.out_color_space = JCS_RGB565;
        cinfo.dither_mode = JDITHER_NONE;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(page + (140 + cinfo.output_scanline) * GFX_PAGE_W + 160);
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        benchmark::DoNotOptimize(page[140 * GFX_PAGE_W + 160]);
        f = (f + 1) % clip.files.size();
    }
    jpeg_destroy_decompress(&cinfo);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

const int kQualities[] = {50, 75, 90};

void Register()
{
    for (int q : kQualities) {
        benchmark::RegisterBenchmark(("libjpeg_turbo/q" + std::to_string(q)).c_str(), BM_LibjpegTurbo, q);
        for (int mode = 1; mode <= 4; ++mode)
            benchmark::RegisterBenchmark(("tarvel/mode" + std::to_string(mode) + "/q" + std::to_string(q)).c_str(),
                                         BM_Tarvel, mode, q);
    }
}

// Keeps each run's frames per second for the summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> fps;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            auto it = r.counters.find("items_per_second");
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration)
                fps[r.benchmark_name()] = it->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // TARVEL_JPEG_KERNEL=0/1/2 measures the scalar or SSE2 kernels instead
    // of the best the processor runs.
    if (const char* level = std::getenv("TARVEL_JPEG_KERNEL"))
        JPEG_SelectKernels(std::atoi(level));
    Register();
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n320x200 frames per second (kernel level %d):\n", JPEG_KernelLevel());
    for (int q : kQualities) {
        const std::string lib = "libjpeg_turbo/q" + std::to_string(q);
        if (!reporter.fps.count(lib))
            continue;
        const double base = reporter.fps[lib];
        std::printf("  quality %d: libjpeg-turbo %.0f fps\n", q, base);
        for (int mode = 1; mode <= 4; ++mode) {
            const std::string name = "tarvel/mode" + std::to_string(mode) + "/q" + std::to_string(q);
            if (reporter.fps.count(name))
                std::printf("    mode %d: %.0f fps, %.2fx libjpeg-turbo\n", mode, reporter.fps[name],
                            reporter.fps[name] / base);
        }
    }
    return 0;
}
