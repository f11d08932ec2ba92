// The debug console's input: any bytes through a pipe as standard input
// (lines in pieces, overlong lines, no line end at the end), and every line
// run on its own; each answer is one line, and a line that says anything
// gets one.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/flowdata.h"
#include "base/place.h"
#include "engine/console.h"
#include "engine/debug.h"
#include "engine/trace.h"
#include "fuzz/fuzz_support.h"
#include "gui/event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_InDir back;
    if (fuzz_EnterScratch("console")) {
        static const char hall[] = "0:0:0:0:1:1:4:::0:0::0::\n";
        std::filesystem::create_directories("gamedata");
        fuzz_Write("gamedata/hall.plc", hall, sizeof hall - 1);
        // The answers are not what is looked at here.
        if (!std::freopen("/dev/null", "w", stdout))
            std::abort();
    }
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "gamedata/hall.plc");
    const std::string text(reinterpret_cast<const char*>(data), size);

    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.find('\0') != std::string::npos)
            continue;
        const std::string answer = console_Run(line.c_str());
        if (answer.find('\n') != std::string::npos)
            std::abort();
        if (answer.empty() && line.find_first_not_of(" \t\r") != std::string::npos)
            std::abort();
    }
    debug_TakePlace();

    // The same bytes as standard input, read at each poll.
    if (size < 60000) {
        int fds[2];
        if (pipe(fds) != 0)
            std::abort();
        if (size && write(fds[1], data, size) != ssize_t(size))
            std::abort();
        close(fds[1]);
        EventSource* previous = evt_mSource;
        evt_mSource = nullptr;
        console_Start(fds[0]);
        for (size_t i = 0; i < size / 64 + 4; ++i)
            evt_HandleOne(3);
        console_Stop();
        evt_mSource = previous;
        close(fds[0]);
        debug_TakePlace();
    }
    trace_mOn = 0;
    debug_mOverlay = 0;
    return 0;
}
