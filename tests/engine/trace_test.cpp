// The trace of firings and the coverage file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/flowdata.h"
#include "engine/script.h"
#include "engine/trace.h"
#include "support/core_support.h"

namespace {

using core_test::ReadFile;

// The trace keeps its state in globals, so each test begins from a reset trace with no coverage
// file set, and leaves the same behind with the trace switched off.
class Trace : public ::testing::Test {
protected:
    core_test::ScratchDir dir;
    core_test::LogCapture log;
    void SetUp() override
    {
        trace_Reset();
        trace_SetCoverage(nullptr);
        trace_mOn = 1;
        // A traced addition prints the variable's current FlowData value as "now", so values left
        // by another test must not show up in the text.
        std::memset(FlowData, 0, sizeof FlowData);
    }
    void TearDown() override
    {
        trace_Reset();
        trace_SetCoverage(nullptr);
        trace_mOn = 0;
    }
    // An assignment list as the parser makes it.
    static void List(VarList vars, ValueList values, std::initializer_list<std::pair<int, int32_t>> entries)
    {
        // Entries fill the list from index 0 and their count goes into vars[255], so four entries
        // give vars[255] = 4. Clearing first keeps old entries out when a list is built again, and
        // the count slot leaves room for 255 entries at most.
        std::memset(vars, 0, sizeof(VarList));
        std::memset(values, 0, sizeof(ValueList));
        int n = 0;
        for (const auto& [v, k] : entries) {
            vars[n] = uint16_t(v);
            values[n] = k;
            ++n;
        }
        vars[255] = uint16_t(n);
    }
};

// A firing's line is written when it ends, with what it did; the firings of
// a dialogue it started come first. Firings the game ends during are
// written at the shutdown.
TEST_F(Trace, OneLinePerFiringAndPlace)
{
    testing::internal::CaptureStderr();
    trace_Enter("gamedata/hall.plc", "gamedata/start.plc", 4);
    trace_Begin("gamedata/hall.plc", 3, "start_dialogue", "gamedata/talk.dlg", "SND_CLICK");
    int lines[2] = {1, 2};
    trace_Loaded("gamedata/talk.dlg", lines, 2, 1);
    // This begins while hall.plc:3 is still open: firings nest, and trace_End closes the innermost
    // one. That is why hall.plc:3, begun first, is the third firing written.
    trace_Begin("gamedata/talk.dlg", 1, "choose", "Hi=Hello", nullptr);
    VarList vars;
    ValueList values;
    // A value whose high half is not zero is shown as an addition of its low half: 0x10002 gives
    // "+=2" and 0xFFFF0003 gives "+=3", while 1 gives "=1". The {0, 0} entry is passed over
    // without ending the list.
    List(vars, values, {{601, 1}, {0, 0}, {610, 0x10002}, {611, int32_t(0xFFFF0003)}});
    FlowData[610] = 7;  // as SetVars left it
    FlowData[611] = 3;
    trace_End(0, vars, values, "chose 602=1");
    trace_Begin("gamedata/talk.dlg", 2, "exit_dialogue", "", nullptr);
    // The same list is passed again, but a firing that leaves is written without its assignments.
    trace_End(1, vars, values, nullptr);
    List(vars, values, {{0, 0}});
    trace_End(0, vars, values, nullptr);
    trace_Begin("gamedata/hall.plc", 5, "", "", "");
    trace_mOn = 0;  // switched off meanwhile: the firing begun with it on is still written
    // This firing must still be paired with its own trace_End. If it were not tracked while the
    // trace is off, the next trace_End would close hall.plc:5 instead.
    trace_Begin("gamedata/hall.plc", 6, "say", "quiet", "");
    trace_End(0, nullptr, nullptr, nullptr);
    trace_mOn = 1;
    trace_End(-1, nullptr, nullptr, nullptr);
    // Left open on purpose, so that trace_Finish has to write it.
    trace_Begin("gamedata/hall.plc", 9, "switch_place", "exit", "");
    EXPECT_EQ(trace_Finish(), 1);
    const std::string expected = "TRC! enter gamedata/hall.plc (from gamedata/start.plc), 4 records\n"
                                 "TRC! dialogue gamedata/talk.dlg, 2 records\n"
                                 "TRC! gamedata/talk.dlg:1: choose Hi=Hello -> stay, chose 602=1, set 601=1 "
                                 "610+=2 (now 7) 611+=3 (now 3)\n"
                                 "TRC! gamedata/talk.dlg:2: exit_dialogue -> leave\n"
                                 "TRC! gamedata/hall.plc:3: start_dialogue gamedata/talk.dlg, sound SND_CLICK -> stay\n"
                                 "TRC! gamedata/hall.plc:5: (no action) -> error\n"
                                 "TRC! gamedata/hall.plc:9: switch_place exit -> the game ended during the action\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    EXPECT_EQ(log.Text(), expected);
}

TEST_F(Trace, NothingWithTheTraceOff)
{
    trace_mOn = 0;
    testing::internal::CaptureStderr();
    trace_Enter("a.plc", "", 1);
    trace_Begin("a.plc", 1, "say", "x", "");
    trace_End(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(trace_Finish(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(log.Text(), "");
}

// Every record of every script loaded, fired or not, sorted; a script
// loaded again (a changed one too) adds its lines to the counts.
TEST_F(Trace, CoverageCountsEveryRecordOfTheScriptsLoaded)
{
    // Coverage is counted with the trace off too; the two are switched separately.
    trace_mOn = 0;
    const std::string file = dir.path + "/run.cov";
    trace_SetCoverage(file.c_str());
    int place[3] = {2, 5, 9}, talk[1] = {1};
    trace_Loaded("gamedata/b.plc", place, 3, 0);
    trace_Begin("gamedata/b.plc", 5, "say", "x", "");
    trace_End(0, nullptr, nullptr, nullptr);
    trace_Loaded("gamedata/a.dlg", talk, 1, 1);
    // Loading the same records again neither doubles their lines nor clears their counts: record 5
    // has one firing before this and two at the end.
    trace_Loaded("gamedata/b.plc", place, 3, 0);
    trace_Begin("gamedata/b.plc", 5, "say", "x", "");
    trace_End(0, nullptr, nullptr, nullptr);
    trace_Begin("gamedata/b.plc", 2, "display_tga", "PIC", "");
    trace_End(0, nullptr, nullptr, nullptr);
    int changed[1] = {12};
    trace_Loaded("gamedata/b.plc", changed, 1, 0);
    ASSERT_EQ(trace_Finish(), 1);
    EXPECT_EQ(ReadFile(file), "gamedata/a.dlg:1: 0\n"
                              "gamedata/b.plc:2: 1\n"
                              "gamedata/b.plc:5: 2\n"
                              "gamedata/b.plc:9: 0\n"
                              "gamedata/b.plc:12: 0\n");
}

TEST_F(Trace, CoverageIsNeverWrittenThroughALink)
{
    // The files are made under relative names but the coverage path is absolute, so the test
    // relies on the scratch directory being the current one.
    core_test::WriteFile("target.txt", "keep\n");
    ASSERT_EQ(symlink("target.txt", "run.cov"), 0);
    trace_SetCoverage((dir.path + "/run.cov").c_str());
    int lines[1] = {1};
    trace_Loaded("a.plc", lines, 1, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(trace_Finish(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write the coverage file"), std::string::npos);
    EXPECT_EQ(ReadFile("target.txt"), "keep\n");
    // lstat looks at the link itself; stat would follow it and could not tell whether the link had
    // been replaced by a plain file.
    struct stat st{};
    ASSERT_EQ(lstat("run.cov", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(log.Has("is a symbolic link")) << log.Text();
}

} // namespace
