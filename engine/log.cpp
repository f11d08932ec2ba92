#include "engine/log.h"

#include <cstdio>
#include <cstring>

char GLogFilename[81] = "tarvel.log";
void (*GLogHook)(const char* text) = nullptr;
void (*GLogErrorHook)(const char* text) = nullptr;

// The first message of a run truncates the file; later ones append.
static const char* glog_mMode = "w";

// Naming the log file starts a run: its first message replaces an old file.
void InitGLog(const char* name)
{
    std::snprintf(GLogFilename, sizeof GLogFilename, "%s", name ? name : "");
    glog_mMode = "w";
}

int GLogging(int flags, const char* format, ...)
{
    if (flags & LOG_DROP)
        return 0;
    if (GLogErrorHook && (flags & LOG_FILE) && !(flags & LOG_INFO)) {
        char text[1024];
        va_list error;
        va_start(error, format);
        std::vsnprintf(text, sizeof text, format, error);
        va_end(error);
        GLogErrorHook(text);
    }

    FILE* f = nullptr;
    if (flags & LOG_FILE) {
        f = std::fopen(GLogFilename, glog_mMode);
        if (!f) {
            std::printf("Error opening log file %s.\n", GLogFilename);
            return 0;
        }
        glog_mMode = "a";
    }
    va_list ap;
    if (flags & LOG_STDOUT) {
        va_start(ap, format);
        std::vprintf(format, ap);
        va_end(ap);
    }
    if (f) {
        // Opened and closed per message so nothing is lost if the process dies.
        va_start(ap, format);
        std::vfprintf(f, format, ap);
        va_end(ap);
        std::fclose(f);
        if (GLogHook) {
            char text[1024];
            va_start(ap, format);
            std::vsnprintf(text, sizeof text, format, ap);
            va_end(ap);
            GLogHook(text);
        }
    }
    return 0;
}
