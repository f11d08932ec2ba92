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

// The log file's name for as long as this lives, the one before afterwards:
// a test must not leave the log pointing into a directory that is gone.
struct LogName {
    std::string before = GLogFilename;
    explicit LogName(const char* name) { InitGLog(name); }
    ~LogName() { InitGLog(before.c_str()); }
};

TEST(Log, FirstMessageTruncatesLaterOnesAppendTracesDropped)
{
    ScratchDir dir;
    const char* name = "log_test.log";
    {
        std::ofstream old(name);
        old << "old run\n";
    }
    LogName log(name);
    GLogging(LOG_ERR, "ERR! one %d", 1);
    GLogging(LOG_TRACE, "PKG! dropped\n");
    GLogging(LOG_MSG, " continued\n");
    EXPECT_EQ(ReadFile(name), "ERR! one 1 continued\n");
}

TEST(Log, TraceLeavesFileUntouchedAndStdoutOnlyNeverOpensIt)
{
    ScratchDir dir;
    LogName name("trace.log");
    EXPECT_EQ(GLogging(LOG_TRACE, "SCR! trace\n"), 0);
    EXPECT_EQ(GLogging(LOG_DROP | LOG_FILE | LOG_STDOUT, "dropped\n"), 0);
    testing::internal::CaptureStdout();
    GLogging(LOG_STDOUT, "to stdout\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
    EXPECT_FALSE(std::filesystem::exists("trace.log"));
}

// The file loses the message (and standard output does not get it either);
// whoever watches the log still sees it, so that a log file that cannot be
// written never blinds a test or a replay's expectations.
TEST(Log, UnopenableFileCostsOnlyThatMessage)
{
    ScratchDir dir;
    core_test::LogCapture log;
    LogName name("missing_dir/x.log");
    testing::internal::CaptureStdout();
    EXPECT_EQ(GLogging(LOG_ERR | LOG_STDOUT, "lost %s\n", "message"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening log file missing_dir/x.log.\n");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"lost message\n"});
    std::filesystem::create_directory("missing_dir");
    GLogging(LOG_ERR, "next %i\n", 2);
    EXPECT_EQ(ReadFile("missing_dir/x.log"), "next 2\n");
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[1], "next 2\n");
}

TEST(Log, ErrorObserverSeesErrorsOnlyEvenWithoutTheFile)
{
    ScratchDir dir;
    static std::vector<std::string>* sink;
    std::vector<std::string> seen;
    sink = &seen;
    GLogErrorHook = [](const char* t) { sink->emplace_back(t); };
    {
        LogName name("missing_dir/x.log");
        testing::internal::CaptureStdout();
        GLogging(LOG_ERR, "ITM! error %d\n", 1);
        GLogging(LOG_MSG, "ITM! information\n");
        GLogging(LOG_TRACE, "ITM! trace\n");
        testing::internal::GetCapturedStdout();
    }
    GLogErrorHook = nullptr;
    EXPECT_EQ(seen, std::vector<std::string>{"ITM! error 1\n"});
}

TEST(Log, NameIsBoundedTo80Characters)
{
    std::string longName(100, 'n');
    LogName name(longName.c_str());
    EXPECT_EQ(std::string(GLogFilename), longName.substr(0, 80));
    InitGLog("tarvel.log");
    EXPECT_STREQ(GLogFilename, "tarvel.log");
}

// The one log capture of the tests: captures nest (the outer one sees what
// the inner one sees), and whoever watched the log before them goes on
// seeing it and has the log back afterwards.
TEST(Log, CapturesNestAndGiveTheLogBack)
{
    ScratchDir dir;
    LogName name("capture.log");
    static std::vector<std::string> before;
    before.clear();
    void (*const previous)(const char*) = GLogHook;
    GLogHook = [](const char* t) { before.emplace_back(t); };
    {
        core_test::LogCapture outer;
        GLogging(LOG_ERR, "one\n");
        {
            core_test::LogCapture inner;
            GLogging(LOG_MSG, "two\n");
            GLogging(LOG_TRACE, "dropped\n");
            EXPECT_EQ(inner.Text(), "two\n");
            inner.Clear();
            EXPECT_FALSE(inner.Has("two"));
        }
        GLogging(LOG_ERR, "three\n");
        EXPECT_EQ(outer.Text(), "one\ntwo\nthree\n");
        EXPECT_EQ(outer.Count("t"), 2);
    }
    GLogging(LOG_ERR, "four\n");
    EXPECT_EQ(before, (std::vector<std::string>{"one\n", "two\n", "three\n", "four\n"}));
    GLogHook = previous;
}

}  // namespace
