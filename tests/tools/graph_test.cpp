// tarvelkit graph on the demo's scripts with a place added that no one
// reaches: every place, dialogue and edge is there, the stray place marked;
// SVG through dot when it is installed, DOT text when it is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "kit_shell.h"
#include "support/core_support.h"

namespace fs = std::filesystem;

namespace {

using kit_test::Shell;

const std::string kit = TARVEL_BINARY_DIR "/tarvelkit";

const std::string L = "gamedata/misc/licence/licence.plc", P = "gamedata/misc/pda/pda.plc",
                  RAMP = "gamedata/scenes/spaceport/ramp/ramp.plc", C = "gamedata/scenes/spaceport/control/control.plc",
                  CARGO = "gamedata/scenes/spaceport/cargo/cargo.plc", B = "gamedata/scenes/spaceport/bar/bar.plc",
                  D = "gamedata/scenes/spaceport/bar/bartender.dlg", LOST = "gamedata/lost.plc";

using EdgeSet = std::multiset<std::tuple<std::string, std::string, int>>;  // from, to, line (0: the PDA's "New")

EdgeSet Edges(const std::string& dot)
{
    EdgeSet out;
    std::istringstream in(dot);
    std::string line;
    const std::regex edge("^  \"([^\"]+)\" -> \"([^\"]+)\" \\[label=\"(L([0-9]+))?");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, edge))
            out.insert({m[1], m[2], m[4].matched ? std::stoi(m[4]) : 0});
    return out;
}

TEST(KitGraph, DemoWithAStrayPlace)
{
    if (!fs::exists(kit))
        GTEST_SKIP() << "tarvelkit not built";
    core_test::ScratchDir dir;
    // The graph reads only the scripts: the demo's source data is enough.
    fs::copy(TARVEL_SOURCE_DIR "/demo/data", "game", fs::copy_options::recursive);
    core_test::WriteFile("game/" + LOST, "0:0:0:0:10:10:4:switch_place:" + RAMP + ":0:0:Out:1::\n");
    std::string dot, err;
    ASSERT_EQ(Shell(kit + " graph game", &dot, &err), 0) << err;
    const EdgeSet want = {
        {L, RAMP, 16},    {L, "PDA2000", 17}, {L, "exit", 19},    {RAMP, C, 15},      {RAMP, P, 16},
        {RAMP, CARGO, 17}, {RAMP, B, 18},     {RAMP, B, 21},      {RAMP, "exit", 22}, {RAMP, L, 34},
        {C, RAMP, 16},    {C, P, 17},         {CARGO, RAMP, 12},  {CARGO, P, 13},     {B, RAMP, 10},
        {B, P, 11},       {B, D, 13},         {P, "PDA2000", 4},  {P, "exit", 5},     {P, RAMP, 6},
        {P, C, 6},        {P, CARGO, 6},      {P, B, 6},          {"PDA2000", RAMP, 0}, {LOST, RAMP, 1},
    };
    EXPECT_EQ(Edges(dot), want) << dot;
    for (const std::string& node : {L, P, RAMP, C, CARGO, B, D})
        EXPECT_NE(dot.find("  \"" + node + "\" [label="), std::string::npos) << node;
    EXPECT_NE(dot.find("  \"" + LOST + "\" [label=\"lost.plc\\ngamedata\\nUNREACHABLE\""), std::string::npos) << dot;
    EXPECT_EQ(dot.find("UNREACHABLE"), dot.rfind("UNREACHABLE")) << "only the stray place";
    // The labels carry the hot spot's label and condition; returns are dashed.
    EXPECT_NE(dot.find("\"" + RAMP + "\" -> \"exit\" [label=\"L22: Leave the game\\n[141=0]\"]"), std::string::npos);
    EXPECT_NE(dot.find("\"" + P + "\" -> \"" + B + "\" [label=\"L6: (event)\\n[65531=1]\\nreturn\", style=dashed]"),
              std::string::npos);
}

TEST(KitGraph, SvgThroughDotAndDotTextWithout)
{
    if (!fs::exists(kit))
        GTEST_SKIP() << "tarvelkit not built";
    core_test::ScratchDir dir;
    fs::copy(TARVEL_SOURCE_DIR "/demo/data", "game", fs::copy_options::recursive);
    std::string out, err;
    if (Shell("command -v dot", &out) == 0) {
        ASSERT_EQ(Shell(kit + " graph game -o g.svg", &out, &err), 0) << err;
        EXPECT_NE(core_test::ReadFile("g.svg").find("<svg"), std::string::npos);
        EXPECT_NE(core_test::ReadFile("g.svg").find("bartender.dlg"), std::string::npos);
    }
    // With no dot to be found the DOT text goes beside the SVG asked for.
    ASSERT_EQ(Shell("PATH=/nonexistent " + kit + " graph game -o h.svg", &out, &err), 0) << err;
    EXPECT_NE(err.find("dot (Graphviz) is not installed: writing the DOT text to"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists("h.svg"));
    EXPECT_EQ(core_test::ReadFile("h.dot").rfind("digraph game {", 0), 0u);
}

} // namespace
