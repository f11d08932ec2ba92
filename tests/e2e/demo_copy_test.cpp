// The one way tests copy a built game for a run (tests/support/copy_demo.sh):
// the game's files go, what the engine writes stays behind, and the
// settings asked for are changed in the copy only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoCopy, TheGameGoesWhatTheEngineWroteStays)
{
    core_test::ScratchDir dir;
    const std::string from = dir.path + "/built", to = dir.path + "/run";
    core_test::WriteFile(from + "/thetarvel.rc", "# settings\nsound = yes\nspeech = 3\nSoundDriver = sdl\n");
    core_test::WriteFile(from + "/gamedata/scenes/a.plc", "0:0:0:0:0:0:0:::0:0::0::\n");
    core_test::WriteFile(from + "/default.fnt", "ZFON");
    core_test::WriteFile(from + "/gamedata.idx", "index");
    for (const char* left : {"tarvel.log", "notebook.tmp", "sysmail.tmp", "slot1.sav", "slot1.nb", "slot1.smb",
                             "tarvel0001.bmp", ".tarvel-journal"})
        core_test::WriteFile(from + "/" + left, "written by a run");

    ASSERT_TRUE(core_test::CopyDemo(from, to, {"sound=no", "speech=1", "videomode=2"}));
    EXPECT_TRUE(fs::exists(to + "/gamedata/scenes/a.plc"));
    EXPECT_TRUE(fs::exists(to + "/default.fnt"));
    EXPECT_TRUE(fs::exists(to + "/gamedata.idx"));
    for (const char* left : {"tarvel.log", "notebook.tmp", "sysmail.tmp", "slot1.sav", "slot1.nb", "slot1.smb",
                             "tarvel0001.bmp", ".tarvel-journal"})
        EXPECT_FALSE(fs::exists(to + "/" + left)) << left;
    EXPECT_EQ(core_test::ReadFile(to + "/thetarvel.rc"),
              "# settings\nsound = no\nspeech = 1\nSoundDriver = sdl\nvideomode = 2\n");
    EXPECT_EQ(core_test::ReadFile(from + "/thetarvel.rc"), "# settings\nsound = yes\nspeech = 3\nSoundDriver = sdl\n");
    EXPECT_FALSE(core_test::CopyDemo(dir.path + "/nothing", dir.path + "/run2"));
}

} // namespace
