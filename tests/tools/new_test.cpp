// tarvelkit new: the game it makes passes the checker and plays from the
// title screen through a new game into the first room, the PDA and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kit_shell.h"
#include "support/core_support.h"

namespace fs = std::filesystem;

namespace {

using kit_test::Shell;

// Runs the tarvelkit program in a scratch directory and judges it by exit status, printed text and
// the files it leaves. The first test is a chain in which each step needs the one before: "new"
// makes a game, "lint" checks it, and the engine then replays a script of clicks in it. The second
// test covers calls that must be refused without touching what is already there. Both skip when
// the tool has not been built.
const std::string kit = TARVEL_BINARY_DIR "/tarvelkit";
const std::string tarvel = TARVEL_BINARY_DIR "/tarvel";

// Looks in several places because systems install DejaVu Sans in different directories. One hit is
// enough; a font kept anywhere else makes the test skip, not fail.
bool HaveFont()
{
    for (const char* f : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/TTF/DejaVuSans.ttf"})
        if (fs::exists(f))
            return true;
    return false;
}

TEST(KitNew, NewGameLintsCleanAndPlays)
{
    if (!fs::exists(kit) || !HaveFont())
        GTEST_SKIP() << "needs tarvelkit and DejaVu Sans (fonts-dejavu-core)";
    core_test::ScratchDir dir;
    std::string out, err;
    // ASSERT, because the later steps need the game directory. The single quotes keep the title
    // one shell argument; its colon has to come out as "Test@. Game" in the room's script.
    ASSERT_EQ(Shell(kit + " new game --title 'Test: Game'", &out, &err), 0) << err;
    ASSERT_EQ(Shell(kit + " lint game", &out, &err), 0) << out;
    // A finding that left the exit status at 0 would still show here: lint must print nothing.
    EXPECT_EQ(out, "");
    // The title is spoken in the first room, its colon written the engine's way.
    EXPECT_NE(core_test::ReadFile("game/gamedata/scenes/room/room.plc").find("say:Welcome to Test@. Game."),
              std::string::npos);

    // Title screen, New game, the room and its welcome, the PDA's game
    // control screen, closing the PDA, the door back to the title, Quit.
    core_test::WriteFile("walk.rpl", "wait 1000\n"
                                     "expect place gamedata/misc/licence/licence.plc\n"
                                     "click left 320 266\n"
                                     "wait 2000\n"
                                     "expect place gamedata/scenes/room/room.plc\n"
                                     "click left 320 240\n"
                                     "wait 500\n"
                                     "click left 320 240\n"
                                     "wait 500\n"
                                     "expect var 100 1\n"
                                     "click left 520 390\n"
                                     "wait 1500\n"
                                     "expect place gamedata/misc/pda/pda.plc\n"
                                     "click left 388 419\n"
                                     "wait 800\n"
                                     "shot pda.bmp\n"
                                     "click left 456 419\n"
                                     "wait 1000\n"
                                     "expect place gamedata/scenes/room/room.plc\n"
                                     "key h\n"
                                     "wait 300\n"
                                     "click left 320 240\n"
                                     "wait 300\n"
                                     "expect var 65534 0\n"
                                     "click left 140 300\n"
                                     "wait 1000\n"
                                     "expect place gamedata/misc/licence/licence.plc\n"
                                     "click left 320 354\n");
    // SDL's dummy drivers let the engine run without a screen or sound device. The script's expect
    // lines reach this test only through the exit status. Clicks are fixed positions and waits
    // fixed times, so a changed layout in the generated game needs walk.rpl changed too.
    EXPECT_EQ(Shell("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + tarvel + " --game game --replay walk.rpl", &out, &err), 0) << err;
    // Checked apart from the exit status, since a picture or sound that is not loaded need not
    // stop the replay.
    EXPECT_EQ(core_test::ReadFile("game/tarvel.log").find("not loaded"), std::string::npos);
    EXPECT_TRUE(fs::exists("pda.bmp"));
}

TEST(KitNew, RefusesADirectoryThatHoldsFiles)
{
    if (!fs::exists(kit))
        GTEST_SKIP() << "tarvelkit not built";
    core_test::ScratchDir dir;
    core_test::WriteFile("game/story.txt", "mine\n");
    std::string err;
    EXPECT_EQ(Shell(kit + " new game", nullptr, &err), 1);
    EXPECT_NE(err.find("'game' already exists and is not an empty directory"), std::string::npos) << err;
    // The status alone would not show a directory that was partly overwritten before the refusal.
    EXPECT_EQ(core_test::ReadFile("game/story.txt"), "mine\n");
    EXPECT_EQ(Shell(kit + " new", nullptr, &err), 1);
    EXPECT_EQ(Shell(kit + " new --help", nullptr, &err), 0);
}

} // namespace
