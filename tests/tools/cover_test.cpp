// tarvelkit cover: two coverage files of a small game summed; the records
// that never fired, the places never entered and the totals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit_shell.h"
#include "support/core_support.h"

namespace fs = std::filesystem;

namespace {

using kit_test::Shell;

// Runs the built tarvelkit on a small game of four scripts and compares its coverage report with
// the expected text. The counts of two coverage files are added per script line before the report
// is made, so a record counts as fired when either run fired it. The same game then meets a
// coverage file that does not match it and one that does not exist, where the messages on standard
// error and the exit status matter.
const std::string kit = TARVEL_BINARY_DIR "/tarvelkit";

TEST(KitCover, SumsRunsAndListsWhatNeverRan)
{
    if (!fs::exists(kit))
        GTEST_SKIP() << "tarvelkit not built";
    // Created before the first file is written, because the paths below and the kit.err of Shell
    // are relative to the current directory.
    core_test::ScratchDir dir;
    const std::string first = "gamedata/misc/licence/licence.plc", ramp = "gamedata/scenes/spaceport/ramp/ramp.plc";
    core_test::WriteFile("game/" + first, "# title\n"
                                          "0:0:0:0:10:10:4:switch_place:" + ramp + ":0:0:Go:1::\n"
                                          "0:0:20:0:30:10:4:switch_place:exit:0:0:Quit:1::\n");
    core_test::WriteFile("game/" + ramp, "0:0:0:0:10:10:4:start_dialogue:gamedata/talk.dlg:0:0:Talk:1::\n"
                                         "0:0:20:0:30:10:4:switch_place:gamedata/far.plc:0:0:Far:1::\n"
                                         "0:0:40:0:50:10:4:say:Hello:0:0:Hi:1::\n");
    core_test::WriteFile("game/gamedata/talk.dlg", "0:0:0:say:Hi.:0:0:\n0:0:0:exit_dialogue::0:0:\n");
    core_test::WriteFile("game/gamedata/far.plc", "0:0:0:0:10:10:4:return_place::0:0:Back:1::\n");
    // Two runs: the first went to the ramp, the second talked and quit.
    core_test::WriteFile("one.cov", first + ":2: 1\n" + first + ":3: 0\n" + ramp + ":1: 0\n" + ramp + ":2: 0\n" + ramp +
                                        ":3: 2\n");
    core_test::WriteFile("two.cov", "# second run\n" + first + ":2: 1\n" + first + ":3: 1\n" + ramp + ":1: 1\n" + ramp +
                                        ":2: 0\n" + ramp + ":3: 0\ngamedata/talk.dlg:1: 1\ngamedata/talk.dlg:2: 1\n");
    std::string out, err;
    ASSERT_EQ(Shell(kit + " cover game one.cov two.cov", &out, &err), 0) << err;
    // Fired records are 2 + 2 + 2 of 2 + 3 + 2 + 1, so 6 of 8 or 75%. The ramp's 2 of 3 is printed
    // as 66%, cut and not rounded.
    EXPECT_EQ(out, "gamedata/far.plc:0: never entered (0 of 1 records fired)\n"
                   "gamedata/misc/licence/licence.plc: 2 of 2 records fired (100%)\n"
                   "gamedata/scenes/spaceport/ramp/ramp.plc:2: never fired: "
                   "0:0:20:0:30:10:4:switch_place:gamedata/far.plc:0:0:Far:1::\n"
                   "gamedata/scenes/spaceport/ramp/ramp.plc: 2 of 3 records fired (66%)\n"
                   "gamedata/talk.dlg: 2 of 2 records fired (100%)\n"
                   "total: 6 of 8 records fired (75%); 2 of 3 places entered, 1 of 1 dialogues started\n");
    EXPECT_EQ(err, "");

    // A coverage file that names what the game does not have, and a bad line.
    core_test::WriteFile("old.cov", first + ":9: 4\ngamedata/gone.plc:1: 1\nnot a line\n");
    // Entries that do not match the game are reported but leave the status at 0, while an
    // unreadable coverage file gives 1.
    ASSERT_EQ(Shell(kit + " cover game old.cov", &out, &err), 0);
    EXPECT_NE(err.find("old.cov:3: not a coverage line (SCRIPT:LINE: N): not a line"), std::string::npos) << err;
    EXPECT_NE(err.find("gamedata/gone.plc is in the coverage but is no script of the game"), std::string::npos) << err;
    EXPECT_NE(err.find(first + ":9 is in the coverage but is no record of the script"), std::string::npos) << err;
    EXPECT_EQ(Shell(kit + " cover game missing.cov", &out, &err), 1);
    EXPECT_NE(err.find("cannot read 'missing.cov'"), std::string::npos);
}

} // namespace
