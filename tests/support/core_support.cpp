#include "support/core_support.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <jpeglib.h>
#include <unistd.h>

#include "engine/clock.h"
#include "engine/log.h"

namespace core_test {

ScratchDir::ScratchDir()
{
    char buf[PATH_MAX];
    previous = getcwd(buf, sizeof buf) ? buf : ".";
    char tmpl[] = "/tmp/tarvel-core-XXXXXX";
    if (!mkdtemp(tmpl)) {
        // Never fall back to a shared directory: the destructor removes it.
        std::perror("mkdtemp");
        std::abort();
    }
    path = tmpl;
    if (chdir(path.c_str()) != 0)
        std::perror("chdir");
}

ScratchDir::~ScratchDir()
{
    if (chdir(previous.c_str()) != 0)
        std::perror("chdir");
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void WriteFile(const std::string& path, const std::string& content)
{
    WriteBytes(path, std::vector<uint8_t>(content.begin(), content.end()));
}

std::string ReadFile(const std::string& path)
{
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

TextFile Lines(const std::vector<std::string>& lines, int extra)
{
    TextFile t = AllocTextFile(int(lines.size()) + extra);
    for (size_t i = 0; i < lines.size(); i++)
        std::snprintf(t[i], TEXT_LINE, "%s", lines[i].c_str());
    return t;
}

bool WriteJpegSamples(const std::string& path, int width, int height, int space, int components,
                      const std::vector<uint8_t>& samples, bool full)
{
    if (samples.size() < size_t(width) * size_t(height) * size_t(components))
        return false;
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = J_COLOR_SPACE(space);
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, J_COLOR_SPACE(space) == JCS_RGB ? JCS_YCbCr : J_COLOR_SPACE(space));
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (full)
        for (int i = 0; i < cinfo.num_components; ++i)
            cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(&samples[size_t(cinfo.next_scanline) * size_t(width) * size_t(components)])};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
    return true;
}

bool WriteJpeg(const std::string& path, int width, int height, int r, int g, int b)
{
    std::vector<uint8_t> samples;
    samples.reserve(size_t(width) * size_t(height) * 3);
    for (int i = 0; i < width * height; ++i)
        samples.insert(samples.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    return WriteJpegSamples(path, width, height, JCS_RGB, 3, samples, false);
}

static void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> BoxFont(const std::string& name, int width, int height)
{
    std::vector<uint8_t> out(22, 0);
    std::memcpy(out.data(), "ZFON", 4);
    Put16(out, 4, 1);
    Put16(out, 6, 22);
    std::vector<uint8_t> rec(2072, 0);
    std::memcpy(rec.data(), name.c_str(), name.size() < 15 ? name.size() : 15);
    Put16(rec, 22, uint32_t(height));
    const int rowBytes = (width + 7) / 8;
    std::vector<uint8_t> glyph;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < rowBytes; ++i) {
            int bits = width - i * 8;
            glyph.push_back(bits >= 8 ? 0xFF : uint8_t(0xFF << (8 - bits)));
        }
    std::vector<uint8_t> data;
    for (int c = 33; c < 127; ++c) {
        size_t e = 24 + size_t(c) * 8;
        Put16(rec, e + 2, uint32_t(width));
        Put32(rec, e + 4, uint32_t(data.size()));
        data.insert(data.end(), glyph.begin(), glyph.end());
    }
    // The space is as wide as a letter but empty.
    size_t e = 24 + size_t(' ') * 8;
    Put16(rec, e + 2, uint32_t(width));
    Put32(rec, e + 4, uint32_t(data.size()));
    data.insert(data.end(), glyph.size(), 0);
    Put32(rec, 16, uint32_t(data.size()));
    out.insert(out.end(), rec.begin(), rec.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

static ScriptedSource* g_source = nullptr;

static int SrcPoll(InputEvent* ev)
{
    if (!g_source || g_source->events.empty())
        return 0;
    *ev = g_source->events.front();
    g_source->events.pop_front();
    return 1;
}

static int SrcWait(InputEvent* ev, int timeout)
{
    if (SrcPoll(ev))
        return 1;
    g_source->waits.push_back(timeout);
    if (int(g_source->waits.size()) > g_source->maxWaits) {
        std::fprintf(stderr, "ScriptedSource: too many waits; the code under test hangs\n");
        std::abort();
    }
    if (g_source->onWait)
        g_source->onWait();
    if (timeout > 0)
        clock_Advance(uint64_t(timeout));
    else if (timeout < 0)
        clock_Advance(1000);
    return SrcPoll(ev);
}

static EventSource g_eventSource = {SrcPoll, SrcWait};
static EventSource* g_previous = nullptr;

void ScriptedSource::Install()
{
    clock_UseVirtual(clock_IsVirtual() ? clock_Millis() : 0);
    g_source = this;
    g_previous = evt_mSource;
    evt_mSource = &g_eventSource;
}

void ScriptedSource::Uninstall()
{
    evt_mSource = g_previous;
    g_source = nullptr;
}

void ScriptedSource::Push(int type, int x, int y, int button, int code)
{
    InputEvent ev{};
    ev.type = type;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    ev.code = code;
    events.push_back(ev);
}

void ScriptedSource::Click(int x, int y, int button)
{
    Push(EVT_MOTION_ABS, x, y);
    Push(EVT_BUTTONDOWN, 0, 0, button);
    Push(EVT_BUTTONUP, 0, 0, button);
}

static std::vector<std::string> g_log;
static void LogHook(const char* text) { g_log.push_back(text); }

LogCapture::LogCapture()
{
    g_log.clear();
    GLogHook = LogHook;
}
LogCapture::~LogCapture() { GLogHook = nullptr; }

std::string LogCapture::Text() const
{
    std::string all;
    for (const std::string& l : g_log)
        all += l;
    return all;
}

void LogCapture::Clear() { g_log.clear(); }

bool LogCapture::Has(const std::string& part) const { return Count(part) > 0; }

int LogCapture::Count(const std::string& part) const
{
    int n = 0;
    for (const std::string& l : g_log)
        if (l.find(part) != std::string::npos)
            ++n;
    return n;
}

} // namespace core_test

