// A real window under Xvfb: the player's input (sent with xdotool) is
// recorded, and the recording replays to the same place.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/replay.h"
#include "fixture_game.h"
#include "support/core_support.h"
#include "xvfb.h"

namespace {

using e2e::Xvfb;

TEST(RecordUnderXvfb, PlayedInputReplaysToTheSamePlace)
{
    if (!e2e::HaveBinary() || !e2e::HaveTool("Xvfb") || !e2e::HaveTool("xdotool"))
        GTEST_SKIP() << "needs the tarvel binary, Xvfb and xdotool";
    core_test::ScratchDir scratch;
    std::string game = scratch.path + "/game";
    e2e::MakeFixtureGame(game);
    Xvfb x;
    ASSERT_TRUE(x.Start());
    std::string rec = scratch.path + "/played.txt";

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_VIDEODRIVER");
        // The X and D-Bus client libraries keep a little memory to the end;
        // that is theirs, not the engine's.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(e2e::Binary().c_str(), "tarvel", "--game", game.c_str(), "--record", rec.c_str(), (char*)nullptr);
        _exit(127);
    }
    for (int i = 0; i < 200; ++i) {
        if (e2e::ReadText(game + "/tarvel.log").find("Gametime initialized") != std::string::npos)
            break;
        usleep(50000);
    }
    std::string xdo = "DISPLAY=" + x.display + " xdotool";
    std::string win = "$(" + xdo + " search --sync --pid " + std::to_string(pid) + " | head -1)";
    // Into the room's door (100..200, 100..200): the hall.
    EXPECT_EQ(std::system((xdo + " mousemove --window " + win + " 150 150 sleep 0.5 click 1").c_str()), 0);
    // The recorder writes each event as the engine takes it.
    for (int i = 0; i < 200 && e2e::ReadText(rec).find("release left") == std::string::npos; ++i)
        usleep(50000);
    usleep(200000);
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);

    std::string played = e2e::ReadText(rec);
    std::vector<ReplayCmd> cmds;
    std::string err;
    ASSERT_EQ(replay_Parse(played.data(), played.size(), &cmds, &err), 1) << err << "\n" << played;
    EXPECT_NE(played.find("move 150 150"), std::string::npos) << played;
    EXPECT_NE(played.find("press left"), std::string::npos) << played;
    EXPECT_NE(played.find("release left"), std::string::npos) << played;

    e2e::Run r = e2e::RunReplay(game, played + "wait 100\nexpect place gamedata/hall.plc\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
