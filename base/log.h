// Diagnostics: every message of the engine goes through GLogging.
#pragma once

#include <cstdarg>

constexpr int LOG_STDOUT = 1;  // write to standard output
constexpr int LOG_FILE = 2;    // write to the log file
constexpr int LOG_INFO = 4;    // informational (no effect of its own)
constexpr int LOG_DROP = 8;    // trace: dropped

// The three combinations the engine uses.
constexpr int LOG_ERR = 2;
constexpr int LOG_MSG = 6;
constexpr int LOG_TRACE = 10;

extern char GLogFilename[81];

// Names the log file; an empty name keeps the messages out of any file
// (tools and fuzzers, which watch them through GLogHook).
void InitGLog(const char* name);
int GLogging(int flags, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Observer for tests and the replay driver ("expect log"): called with each
// message meant for the log file, whether or not the file can take it (and
// when the name is empty). Null by default.
extern void (*GLogHook)(const char* text);
// Observer of error messages (flags 2: for the log file, not informational),
// called even when the log file cannot be opened; start-up gathers the
// reason of a failing step with it. Null by default.
extern void (*GLogErrorHook)(const char* text);
