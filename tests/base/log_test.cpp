#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "support/core_support.h"

namespace {

using core_test::ScratchDir;
using core_test::ReadFile;

TEST(Log, FirstMessageTruncatesLaterOnesAppendTracesDropped)
{
    ScratchDir dir;
    const char* name = "log_test.log";
    {
        std::ofstream old(name);
        old << "old run\n";
    }
    InitGLog(name);
    GLogging(LOG_ERR, "ERR! one %d", 1);
    GLogging(LOG_TRACE, "PKG! dropped\n");
    GLogging(LOG_MSG, " continued\n");
    EXPECT_EQ(ReadFile(name), "ERR! one 1 continued\n");
}

TEST(Log, TraceLeavesFileUntouchedAndStdoutOnlyNeverOpensIt)
{
    ScratchDir dir;
    InitGLog("trace.log");
    EXPECT_EQ(GLogging(LOG_TRACE, "SCR! trace\n"), 0);
    EXPECT_EQ(GLogging(LOG_DROP | LOG_FILE | LOG_STDOUT, "dropped\n"), 0);
    testing::internal::CaptureStdout();
    GLogging(LOG_STDOUT, "to stdout\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
    EXPECT_FALSE(std::filesystem::exists("trace.log"));
}

TEST(Log, UnopenableFileCostsOnlyThatMessage)
{
    ScratchDir dir;
    std::vector<std::string> seen;
    static std::vector<std::string>* sink;
    sink = &seen;
    GLogHook = [](const char* t) { sink->emplace_back(t); };
    InitGLog("missing_dir/x.log");
    testing::internal::CaptureStdout();
    EXPECT_EQ(GLogging(LOG_ERR | LOG_STDOUT, "lost %s\n", "message"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening log file missing_dir/x.log.\n");
    EXPECT_TRUE(seen.empty());
    std::filesystem::create_directory("missing_dir");
    GLogging(LOG_ERR, "next %i\n", 2);
    EXPECT_EQ(ReadFile("missing_dir/x.log").find("next 2\n") != std::string::npos, true);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "next 2\n");
    GLogHook = nullptr;
}

TEST(Log, ErrorObserverSeesErrorsOnlyEvenWithoutTheFile)
{
    ScratchDir dir;
    static std::vector<std::string>* sink;
    std::vector<std::string> seen;
    sink = &seen;
    GLogErrorHook = [](const char* t) { sink->emplace_back(t); };
    InitGLog("missing_dir/x.log");
    testing::internal::CaptureStdout();
    GLogging(LOG_ERR, "ITM! error %d\n", 1);
    GLogging(LOG_MSG, "ITM! information\n");
    GLogging(LOG_TRACE, "ITM! trace\n");
    testing::internal::GetCapturedStdout();
    GLogErrorHook = nullptr;
    InitGLog("tarvel.log");
    EXPECT_EQ(seen, std::vector<std::string>{"ITM! error 1\n"});
}

TEST(Log, NameIsBoundedTo80Characters)
{
    std::string longName(100, 'n');
    InitGLog(longName.c_str());
    EXPECT_EQ(std::string(GLogFilename), longName.substr(0, 80));
    InitGLog("tarvel.log");
    EXPECT_STREQ(GLogFilename, "tarvel.log");
}

}  // namespace
