#include "base/log.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "base/inplace.h"

char GLogFilename[81] = "tarvel.log";
void (*GLogHook)(const char* text) = nullptr;
void (*GLogErrorHook)(const char* text) = nullptr;

// The first message of a run truncates the file; later ones append.
static bool glog_mTruncate = true;

// Naming the log file starts a run: its first message replaces an old file.
void InitGLog(const char* name)
{
    std::snprintf(GLogFilename, sizeof GLogFilename, "%s", name ? name : "");
    glog_mTruncate = true;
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

    va_list ap;
    // The observer sees every message meant for the log file, also one that
    // the file cannot take.
    if ((flags & LOG_FILE) && GLogHook) {
        char text[1024];
        va_start(ap, format);
        std::vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
        GLogHook(text);
    }

    FILE* f = nullptr;
    const bool toFile = (flags & LOG_FILE) && GLogFilename[0];
    if (toFile) {
        // Never through a link, never blocking on a FIFO: the game
        // directory decides nothing about where the log goes.
        int fd = safe_OpenInPlace(GLogFilename, glog_mTruncate);
        f = fd >= 0 ? fdopen(fd, "a") : nullptr;
        if (!f) {
            if (fd >= 0)
                close(fd);
            std::printf("Error opening log file %s.\n", GLogFilename);
            return 0;
        }
        glog_mTruncate = false;
    }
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
    }
    return 0;
}
