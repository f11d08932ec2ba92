// SIGTERM while a modal screen has the main thread (a text screen, the
// dialogue menu, the PDA, a video): the engine shuts down cleanly from
// inside it with status 0.
//
// The replay holds the engine inside the screen: its "shot" goes into a
// FIFO, so the engine blocks writing it while the screen waits for input.
// The test sends SIGTERM at that moment and then lets the shot finish.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/endian.h"
#include "engine_process.h"
#include "fixture_game.h"
#include "save_demo.h"
#include "support/core_support.h"
#include "xvfb.h"

namespace {

void Frame(std::vector<uint8_t>& b, unsigned id, const std::vector<uint8_t>& payload)
{
    le_Append16(b, id);
    le_Append16(b, 0);
    le_Append16(b, unsigned(payload.size() & 0xFFFF));
    le_Append16(b, unsigned(payload.size() >> 16));
    b.insert(b.end(), payload.begin(), payload.end());
}

// A minute of raw 64 x 48 frames at one frame a second.
std::vector<uint8_t> LongVideo()
{
    std::vector<uint8_t> b = {'Z', 'A', 'A', 'F', 0, 0, 0, 0};
    std::vector<uint8_t> h;
    for (unsigned v : {64u, 48u, 0u, 0u})
        le_Append16(h, v);
    h.push_back(0);
    h.push_back(1);  // frames per second
    h.resize(20, 0);
    Frame(b, 10, h);
    Frame(b, 15, {});
    for (int f = 0; f < 60; ++f)
        Frame(b, 27, std::vector<uint8_t>(64 * 48 * 2, uint8_t(f * 4)));
    Frame(b, 0, {});
    return b;
}

// Plays replay; once the engine blocks on the FIFO shot, sends SIGTERM and
// lets it go on. The exit status, or -1 when the engine never got there.
int TerminateAtShot(const std::string& game, const std::string& fifo, const std::string& replayFile)
{
    e2e::Child c = e2e::Spawn(game, {"--replay", replayFile});
    if (c.pid <= 0)
        return -1;
    // Opening blocks until the engine opens its end; a watchdog opens a
    // writer of its own if the engine ends or hangs before that.
    pid_t guard = fork();
    if (guard == 0) {
        sleep(60);
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        _exit(0);
    }
    int fd = open(fifo.c_str(), O_RDONLY);
    kill(guard, SIGKILL);
    e2e::WaitExit(guard, 1000);
    if (fd < 0) {
        e2e::WaitExit(c.pid, 100);
        return -1;
    }
    kill(c.pid, SIGTERM);
    char buf[65536];
    while (read(fd, buf, sizeof buf) > 0) {
    }
    close(fd);
    return e2e::WaitExit(c.pid, 60000);
}

class SignalInModal : public ::testing::Test {
protected:
    core_test::ScratchDir scratch;
    std::string game, fifo, replay;
    void SetUp() override
    {
        if (!e2e::HaveBinary())
            GTEST_SKIP() << "tarvel binary not built: " << e2e::Binary();
        game = scratch.path + "/game";
        fifo = scratch.path + "/hold.bmp";
        replay = scratch.path + "/hold.rpl";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }
    // Nothing after the screen may run: the place it would lead to is
    // missing, and a replay line after the hold expects an impossible place.
    void ExpectCleanShutdownInside(int status, const std::string& screen)
    {
        std::string log = e2e::ReadText(game + "/tarvel.log");
        EXPECT_EQ(status, 0) << screen << "\n" << e2e::ReadText(game + ".out") << log;
        EXPECT_NE(log.find("GFL! ExitGame() ..."), std::string::npos) << log;
        EXPECT_NE(log.find("main(): returning 0"), std::string::npos) << log;
        EXPECT_EQ(log.find("after.plc"), std::string::npos) << screen << " was left before the signal\n" << log;
    }
};

TEST_F(SignalInModal, TextScreensDialogueMenuAndVideo)
{
    struct Case {
        const char* screen;
        const char* action;
    };
    const Case cases[] = {
        {"text screen", "list_textfile:gamedata/long.txt"},
        {"dialogue menu", "start_dialogue:gamedata/talk.dlg"},
        {"video", "play_anim:gamedata/long.aaf"},
        {"spoken line", "say:A line that waits for a click.|And a second one."},
        {"scrolling text", "scroll_textfile:gamedata/long.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        std::filesystem::remove_all(game);
        e2e::MakeFixtureGame(game);
        e2e::SetSetting(game, "animations", "yes");
        std::string text;
        for (int i = 0; i < 80; ++i)
            text += "Line " + std::to_string(i) + " of a text that fills more than one page.\n";
        core_test::WriteFile(game + "/gamedata/long.txt", text);
        core_test::WriteBytes(game + "/gamedata/long.aaf", LongVideo());
        core_test::WriteFile(game + "/gamedata/misc/licence/licence.plc",
                             "!gamedata/pics/room.jpg:PIC_ROOM\n"
                             "65531:0:0:0:0:0:0:display_tga:PIC_ROOM:0:0::0::\n"
                             "700:0:0:0:0:0:0:" + std::string(c.action) + ":700:1::0::\n"
                             "700:1:0:0:0:0:0:switch_place:gamedata/after.plc:0:0::0::\n");
        core_test::WriteFile(replay, "wait 500\nshot " + fifo + "\nwait 600000\nexpect place never\n");
        ExpectCleanShutdownInside(TerminateAtShot(game, fifo, replay), c.screen);
    }
}

TEST_F(SignalInModal, Pda)
{
    if (!save_e2e::HaveDemo())
        GTEST_SKIP() << "demo not built: " << save_e2e::DemoDir();
    save_e2e::CopyDemo(game);
    core_test::WriteFile(replay, std::string(save_e2e::kStart) + save_e2e::kOpenPdaOnRamp +
                                     "expect place gamedata/misc/pda/pda.plc\n"
                                     "shot " + fifo + "\nwait 600000\nexpect place never\n");
    int status = TerminateAtShot(game, fifo, replay);
    ExpectCleanShutdownInside(status, "PDA");
}

// The same with a real window under Xvfb: no replay, so the engine sleeps
// in the SDL back end's event wait (the place loop's, a text screen's, the
// dialogue menu's, a held button's). SIGTERM there must end the game
// cleanly too.
TEST_F(SignalInModal, RealWindowEventWaits)
{
    if (!e2e::HaveTool("Xvfb") || !e2e::HaveTool("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool";
    e2e::Xvfb x;
    ASSERT_TRUE(x.Start());
    struct Case {
        const char* screen;
        const char* action;  // run on entering the first place; empty: none
        bool holdButton;     // a button held down on a door
    };
    const Case cases[] = {
        {"place loop", "", false},
        {"text screen", "list_textfile:gamedata/long.txt", false},
        {"dialogue menu", "start_dialogue:gamedata/talk.dlg", false},
        {"spoken line", "say:A line that waits for a click.|And a second one.", false},
        {"held button", "", true},
    };
    // All engines run side by side: each spends its three-second banner.
    std::string text;
    for (int i = 0; i < 80; ++i)
        text += "Line " + std::to_string(i) + " of a text that fills more than one page.\n";
    const std::string xdo = "DISPLAY=" + x.display + " xdotool";
    std::vector<pid_t> pids;
    std::vector<std::string> games;
    for (const Case& c : cases) {
        games.push_back(scratch.path + "/game" + std::to_string(games.size()));
        const std::string& dir = games.back();
        e2e::MakeFixtureGame(dir);
        core_test::WriteFile(dir + "/gamedata/long.txt", text);
        std::string plc = "!gamedata/pics/room.jpg:PIC_ROOM\n"
                          "65531:0:0:0:0:0:0:display_tga:PIC_ROOM:0:0::0::\n"
                          "0:0:100:100:200:200:4:switch_place:gamedata/after.plc:0:0:Door:1::\n";
        if (c.action[0])
            plc += "700:0:0:0:0:0:0:" + std::string(c.action) + ":700:1::0::\n"
                   "700:1:0:0:0:0:0:switch_place:gamedata/after.plc:0:0::0::\n";
        core_test::WriteFile(dir + "/gamedata/misc/licence/licence.plc", plc);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("DISPLAY", x.display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            // The X client libraries keep a little memory to the end.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
            int out = open((dir + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            execl(e2e::Binary().c_str(), "tarvel", "--game", dir.c_str(), (char*)nullptr);
            _exit(127);
        }
        pids.push_back(pid);
    }
    for (size_t i = 0; i < pids.size(); ++i) {
        EXPECT_TRUE(e2e::WaitForText(games[i] + "/tarvel.log", "Gametime initialized", 30000))
            << cases[i].screen << "\n" << e2e::ReadText(games[i] + ".out");
        if (cases[i].holdButton) {
            std::string win = "$(" + xdo + " search --sync --pid " + std::to_string(pids[i]) + " | head -1)";
            EXPECT_EQ(std::system((xdo + " mousemove --window " + win + " 150 150 sleep 0.3 mousedown 1").c_str()), 0);
        }
    }
    // Long enough for the first place's actions to reach their wait.
    usleep(1500 * 1000);
    for (pid_t pid : pids)
        kill(pid, SIGTERM);
    for (size_t i = 0; i < pids.size(); ++i) {
        int status = e2e::WaitExit(pids[i], 30000);
        game = games[i];
        ExpectCleanShutdownInside(status, cases[i].screen);
    }
    if (std::system((xdo + " mouseup 1").c_str()) != 0) {
        // The button is up when the server goes.
    }
}

} // namespace
