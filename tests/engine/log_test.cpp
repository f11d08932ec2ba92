/*
 * Checks through the file's content that the first message after InitGLog replaces an older log,
 * that later messages are appended with nothing put between them, and that LOG_TRACE messages are
 * left out.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/log.h"

static std::string ReadAll(const char* path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(Log, FirstMessageTruncatesLaterOnesAppendTracesDropped)
{
    const char* name = "log_test.log";
    {
        std::ofstream old(name);
        old << "old run\n";
    }
    InitGLog(name);
    GLogging(LOG_ERR, "ERR! one %d", 1);
    GLogging(LOG_TRACE, "PKG! dropped\n");
    GLogging(LOG_MSG, " continued\n");
    EXPECT_EQ(ReadAll(name), "ERR! one 1 continued\n");
    std::remove(name);
}
