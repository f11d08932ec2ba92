// Game data that goes bad while the game runs: a package file that vanishes
// or is cut short under the running engine, and a place whose picture,
// sound, background animation and video are corrupt. Each is logged and
// skipped; the game goes on and ends normally.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "engine_process.h"
#include "fixture_game.h"
#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;

class DataFault : public e2e::FixtureGameTest {};

std::string Kit() { return std::string(TARVEL_BINARY_DIR) + "/tarvelkit"; }

// The hall's picture lives in a package; while the engine is held on a
// FIFO shot in the first room, the package is removed or cut short. The
// walk into the hall and back must still work, with the failure logged.
TEST_F(DataFault, PackageThatDisappearsWhileTheGameRuns)
{
    if (access(Kit().c_str(), X_OK) != 0)
        GTEST_SKIP() << "tarvelkit not built";
    for (const char* how : {"removed", "cut short"}) {
        SCOPED_TRACE(how);
        fs::remove_all(game);
        e2e::MakeFixtureGame(game);
        const std::string root = scratch.path + "/root";
        fs::remove_all(root);
        fs::create_directories(root + "/gamedata/pics");
        fs::rename(game + "/gamedata/pics/hall.jpg", root + "/gamedata/pics/hall.jpg");
        std::string cmd = "'" + Kit() + "' pack -o '" + game + "' '" + root + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ASSERT_TRUE(fs::exists(game + "/gamedata.pak"));

        const std::string fifo = scratch.path + "/hold.bmp";
        fs::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        core_test::WriteFile(scratch.path + "/walk.rpl",
                             "wait 100\n"
                             "shot " + fifo + "\n"
                             "click left 150 150\n"
                             "wait 500\n"
                             "expect place gamedata/hall.plc\n"
                             "click left 25 25\n"
                             "wait 500\n"
                             "expect place gamedata/misc/licence/licence.plc\n"
                             "quit\n");
        e2e::Child c = e2e::Spawn(game, {"--replay", scratch.path + "/walk.rpl"});
        ASSERT_GT(c.pid, 0);
        int fd = open(fifo.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        if (std::string(how) == "removed")
            fs::remove(game + "/gamedata.pak");
        else
            fs::resize_file(game + "/gamedata.pak", 10);
        char buf[65536];
        while (read(fd, buf, sizeof buf) > 0) {
        }
        close(fd);
        const int status = e2e::WaitExit(c.pid, 60000);
        const std::string log = e2e::ReadText(game + "/tarvel.log");
        EXPECT_EQ(status, 0) << e2e::ReadText(c.out) << log;
        // The picture loader says why the hall has no picture.
        const char* why = std::string(how) == "removed" ? "JPEG! Unable to open gamedata/pics/hall.jpg in gamedata.idx."
                                                         : "JPEG! Error sent by JPEG lib.";
        EXPECT_NE(log.find(why), std::string::npos) << log;
        EXPECT_NE(log.find("main(): returning 0"), std::string::npos) << log;
    }
}

// Corrupt files of every kind in one place.
TEST_F(DataFault, CorruptPictureSoundAnimationAndVideoAreSkipped)
{
    e2e::SetSetting(game, "sound", "yes");
    e2e::SetSetting(game, "SoundDriver", "sdl");
    e2e::SetSetting(game, "SoundDevice", "default");
    e2e::SetSetting(game, "animations", "yes");
    e2e::SetSetting(game, "backanims", "yes");
    // A JPEG cut in the middle of its scan, with junk after it.
    std::string jpeg = e2e::ReadText(game + "/gamedata/pics/hall.jpg");
    core_test::WriteFile(game + "/gamedata/pics/bad.jpg", jpeg.substr(0, jpeg.size() / 2) + std::string(300, '\x5a'));
    // A WAV whose format chunk claims more than the file and a zero rate.
    std::string wav = "RIFF\xff\xff\xff\x7fWAVEfmt \xff\xff\x00\x00";
    wav += std::string("\x01\x00\x02\x00\x00\x00\x00\x00", 8) + std::string(40, '\x80');
    core_test::WriteFile(game + "/gamedata/bad.wav", wav);
    // Containers whose first frame claims 2 GB.
    std::string aaf = std::string("ZAAF\0\0\0\0", 8) + std::string("\x0a\x00\x00\x00\xff\xff\xff\x7f", 8) +
                      std::string(64, '\x11');
    core_test::WriteFile(game + "/gamedata/bad.aaf", aaf);
    // A video whose first picture frame claims more than the frame buffer,
    // and whose second is cut off by the end of the file.
    std::string header = std::string("\x0a\x00\x00\x00\x14\x00\x00\x00", 8) +
                         std::string("\x40\x00\x30\x00\x00\x00\x00\x00\x00\x05", 10) + std::string(10, '\0');
    core_test::WriteFile(game + "/gamedata/badvideo.aaf",
                         std::string("ZAAF\0\0\0\0", 8) + header + std::string("\x0f\x00\x00\x00\x00\x00\x00\x00", 8) +
                             std::string("\x1b\x00\x00\x00\x00\x00\x10\x00", 8) + std::string(5000, '\x22') +
                             std::string("\x1b\x00\x00\x00\x00\x18\x00\x00", 8) + std::string(100, '\x33'));
    core_test::WriteFile(game + "/gamedata/hall.plc",
                         "!gamedata/pics/bad.jpg:PIC_BAD\n"
                         "$gamedata/bad.wav:SND_BAD\n"
                         "%gamedata/bad.aaf:BCK_BAD\n"
                         "65531:0:0:0:0:0:0:display_tga:PIC_BAD:0:0::0::\n"
                         "701:0:0:0:0:0:0:play_sound:SND_BAD:701:1::0::\n"
                         "701:1:0:0:0:0:0:play_back:BCK_BAD:701:2::0::\n"
                         "701:2:0:0:0:0:0:play_anim:gamedata/badvideo.aaf:701:3::0::\n"
                         "701:3:0:0:0:0:0:play_anim:gamedata/missing.aaf:701:4::0::\n"
                         "0:0:0:0:50:50:4:return_place::0:0:Back:1::\n");
    e2e::Run r = e2e::RunReplay(game,
                                "wait 100\n"
                                "click left 150 150\n"
                                "wait 3000\n"
                                "expect place gamedata/hall.plc\n"
                                "expect var 701 4\n"
                                "click left 25 25\n"
                                "wait 500\n"
                                "expect place gamedata/misc/licence/licence.plc\n"
                                "quit\n");
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_NE(r.log.find("GFL! Sound engine initialized."), std::string::npos) << r.log;
    // Each bad file leaves its loader's line.
    for (const char* why : {"JPEG! ", "WAV! ", "BCK! ", "AAF! Frame [1b] of 1048576 bytes does not fit the buffer",
                            "AAF! Unable to start video 'gamedata/missing.aaf'."})
        EXPECT_NE(r.log.find(why), std::string::npos) << why << "\n" << r.log;
    EXPECT_NE(r.log.find("main(): returning 0"), std::string::npos) << r.log;
}

} // namespace
