/*
 * Gives the engine tests their surroundings: a private working directory, whole-file reading and
 * writing, generated pictures and fonts, and a record of the log. ScratchDir changes into its
 * directory, so relative paths given to the file helpers land there and vanish with it. The log
 * captures form a chain through a static pointer and share the one global hook, so they must end
 * in the reverse order of their start.
 */
#include "support/core_support.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <jpeglib.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/endian.h"
#include "base/log.h"

namespace core_test {

ScratchDir::ScratchDir()
{
    char buf[PATH_MAX];
    // Kept so that the destructor can go back.
    previous = getcwd(buf, sizeof buf) ? buf : ".";
    // mkdtemp writes the final name over the X's, so this must be a writable array.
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
    // The process leaves the directory before it is deleted; otherwise its current directory would
    // no longer exist.
    if (chdir(previous.c_str()) != 0)
        std::perror("chdir");
    // With an error code, remove_all reports file errors here instead of throwing out of a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// Makes one shell word of s. A quote inside it closes the word, adds an escaped quote and opens
// the word again: it's becomes 'it'\''s'.
static std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The settings follow the two directories as further arguments of the script. The result is true
// only if the command exits with status 0.
bool CopyDemo(const std::string& from, const std::string& to, const std::vector<std::string>& settings)
{
    std::string cmd = "bash " + Quoted(std::string(TARVEL_SOURCE_DIR) + "/tests/support/copy_demo.sh") + " " +
                      Quoted(from) + " " + Quoted(to);
    for (const std::string& s : settings)
        cmd += " " + Quoted(s);
    return std::system(cmd.c_str()) == 0;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path p(path);
    // A bare file name has no parent, and then there is nothing to create.
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    // The data pointer of an empty vector may be null, so the write is skipped; the empty file has
    // been created all the same.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void WriteFile(const std::string& path, const std::string& content)
{
    WriteBytes(path, std::vector<uint8_t>(content.begin(), content.end()));
}

// A file that cannot be opened gives the same empty string as an empty file. Zero bytes in the
// content are kept.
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
    // A line longer than TEXT_LINE - 1 characters is cut to fit its row.
    for (size_t i = 0; i < lines.size(); i++)
        std::snprintf(t[i], TEXT_LINE, "%s", lines[i].c_str());
    return t;
}

// samples holds the rows from top to bottom with the components of a pixel side by side. Too few
// of them are refused before the file is touched.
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
    // The error handler must be in place before the compressor is created. The standard one ends
    // the process on a fatal error, so such a failure does not come back as false.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = J_COLOR_SPACE(space);
    // The defaults depend on the input colour space and would overwrite the settings below, so
    // they come between the two.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, J_COLOR_SPACE(space) == JCS_RGB ? JCS_YCbCr : J_COLOR_SPACE(space));
    jpeg_set_quality(&cinfo, 100, TRUE);
    // Factors of 1 store each component at full resolution; by default YCbCr has its colour halved
    // in both directions. Setting the colour space fills comp_info, so this has to follow it.
    if (full)
        for (int i = 0; i < cinfo.num_components; ++i)
            cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(&samples[size_t(cinfo.next_scanline) * size_t(width) * size_t(components)])};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Writes out what is still buffered, so it must precede fclose.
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

std::vector<uint8_t> BoxFont(const std::string& name, int width, int height)
{
    // The font is a 22-byte header, a record of 24 + 256 * 8 = 2072 bytes, then the glyph bits.
    std::vector<uint8_t> out(22, 0);
    std::memcpy(out.data(), "ZFON", 4);
    le_Put16(&out[4], 1);
    le_Put16(&out[6], 22);
    std::vector<uint8_t> rec(2072, 0);
    // At most 15 bytes of the name are copied, which leaves a zero behind it.
    std::memcpy(rec.data(), name.c_str(), name.size() < 15 ? name.size() : 15);
    le_Put16(&rec[22], uint32_t(height));
    const int rowBytes = (width + 7) / 8;
    std::vector<uint8_t> glyph;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < rowBytes; ++i) {
            int bits = width - i * 8;
            // The leftmost pixel is the highest bit. A width of 10 takes two bytes a row, 0xFF and
            // 0xC0; a width of 6 takes one, 0xFC.
            glyph.push_back(bits >= 8 ? 0xFF : uint8_t(0xFF << (8 - bits)));
        }
    std::vector<uint8_t> data;
    // Characters outside this range, apart from the space, keep a width of 0.
    for (int c = 33; c < 127; ++c) {
        size_t e = 24 + size_t(c) * 8;
        le_Put16(&rec[e + 2], uint32_t(width));
        // The offset counts from the start of the glyph data and is taken before the glyph is
        // appended.
        le_Put32(&rec[e + 4], uint32_t(data.size()));
        data.insert(data.end(), glyph.begin(), glyph.end());
    }
    // The space is as wide as a letter but empty.
    size_t e = 24 + size_t(' ') * 8;
    le_Put16(&rec[e + 2], uint32_t(width));
    le_Put32(&rec[e + 4], uint32_t(data.size()));
    data.insert(data.end(), glyph.size(), 0);
    // Known only once the last glyph is in: for 6 by 8 pixels, 95 glyphs of 8 bytes make 760.
    le_Put32(&rec[16], uint32_t(data.size()));
    out.insert(out.end(), rec.begin(), rec.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The innermost capture; each one links to the one it is nested in.
static LogCapture* g_capture = nullptr;

// Each living capture gets the text, so an inner one hides nothing from those around it. Only the
// outermost passes it on: the previous hook of the inner ones is this function, and calling it
// would never end.
void LogCapture::Hook(const char* text)
{
    LogCapture* outermost = nullptr;
    for (LogCapture* c = g_capture; c; c = c->outer_) {
        c->lines_.emplace_back(text);
        outermost = c;
    }
    // Whoever watched the log before the captures began goes on seeing it.
    if (outermost && outermost->previous_)
        outermost->previous_(text);
}

// Both old values are saved before the body replaces them.
LogCapture::LogCapture() : outer_(g_capture), previous_(GLogHook)
{
    g_capture = this;
    GLogHook = Hook;
}

LogCapture::~LogCapture()
{
    g_capture = outer_;
    GLogHook = previous_;
}

// The texts are joined without a separator, so a search here can match across two messages, which
// Count cannot.
std::string LogCapture::Text() const
{
    std::string all;
    for (const std::string& l : lines_)
        all += l;
    return all;
}

void LogCapture::Clear() { lines_.clear(); }

bool LogCapture::Has(const std::string& part) const { return Count(part) > 0; }

// Counts messages, not occurrences: one that contains part twice adds 1.
int LogCapture::Count(const std::string& part) const
{
    int n = 0;
    for (const std::string& l : lines_)
        if (l.find(part) != std::string::npos)
            ++n;
    return n;
}

} // namespace core_test

