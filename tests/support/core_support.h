// Helpers of the tests: a scratch game directory, files, generated JPEG
// pictures and fonts, and the log lines a test sees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/textfile.h"

namespace core_test {

// A fresh directory that the test changes into; removed afterwards.
struct ScratchDir {
    std::string path;
    std::string previous;
    ScratchDir();
    ~ScratchDir();
};

// Copies the built game in from into to for one run (tests/support/
// copy_demo.sh, which the shell tests use as well), with the settings given
// as "key=value" changed. False when the copy fails.
bool CopyDemo(const std::string& from, const std::string& to, const std::vector<std::string>& settings = {});

// Writes a file, creating its parent directories.
void WriteFile(const std::string& path, const std::string& content);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// The whole file, byte for byte; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// A TextFile holding the given lines (each in its own line buffer, cut to
// fit), then extra empty lines.
TextFile Lines(const std::vector<std::string>& lines, int extra = 0);
// A solid-colour baseline JPEG.
bool WriteJpeg(const std::string& path, int width, int height, int r, int g, int b);
// A baseline JPEG at quality 100 of width x height pixels, each `components`
// samples of `samples` (rows top to bottom), in the libjpeg colour space
// `space` (JCS_RGB, JCS_GRAYSCALE, JCS_CMYK). full: no chroma subsampling,
// so that flat colours decode exactly.
bool WriteJpegSamples(const std::string& path, int width, int height, int space, int components,
                      const std::vector<uint8_t>& samples, bool full);
// A ZFON file with one font named name: printable ASCII, every glyph a
// filled box of width x height.
std::vector<uint8_t> BoxFont(const std::string& name, int width, int height);

// The log lines a test sees: every message meant for the log file while a
// LogCapture lives (captures nest: an outer one sees the inner one's lines
// too). The one way tests watch the log.
struct LogCapture {
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    bool Has(const std::string& part) const;
    int Count(const std::string& part) const;  // lines holding part
    std::string Text() const;                  // everything seen, as written
    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear();

private:
    static void Hook(const char* text);
    std::vector<std::string> lines_;
    LogCapture* outer_;
    void (*previous_)(const char*);
};

} // namespace core_test
