// Helpers of the engine-core tests: a scratch game directory, generated
// JPEG pictures and fonts, and a scripted event source on the virtual clock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "gui/event.h"
#include "text/textfile.h"

namespace core_test {

// A fresh directory that the test changes into; removed afterwards.
struct ScratchDir {
    std::string path;
    std::string previous;
    ScratchDir();
    ~ScratchDir();
};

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

// An event source that hands out queued events and, when asked to wait,
// moves the virtual clock on by the timeout (recording every wait).
struct ScriptedSource {
    std::deque<InputEvent> events;
    std::vector<int> waits;   // timeouts the engine asked for
    int maxWaits = 100000;    // safety net for a test that would hang
    void (*onWait)() = nullptr;
    void Install();
    void Uninstall();
    void Push(int type, int x = 0, int y = 0, int button = 0, int code = 0);
    void Click(int x, int y, int button);
};

// Log lines seen while a LogCapture lives.
struct LogCapture {
    LogCapture();
    ~LogCapture();
    bool Has(const std::string& part) const;
    int Count(const std::string& part) const;
    std::string Text() const;  // everything seen, as written
    void Clear();
};

} // namespace core_test
