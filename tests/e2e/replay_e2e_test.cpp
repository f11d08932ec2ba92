/*
 * Runs the engine as a child process on a small fixture game and judges it from outside, by exit
 * status, captured output and tarvel.log. Scripts handed to RunReplay carry their own
 * expectations, which the engine checks as it plays; a miss comes back as status 3 with a "replay:
 * line N" message, a malformed script as 2 and a failed start-up as 1. The two signal tests
 * instead launch a run on the real clock through StartRealRun, send the signal once start-up is
 * logged, and reap the child before reading how it ended.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture_game.h"
#include "support/core_support.h"

namespace {

class FixtureGame : public e2e::FixtureGameTest {};

TEST_F(FixtureGame, WalkTalkAndLeave)
{
    e2e::Run r = e2e::RunReplay(game,
                                "# through the door, talk to the guard, leave with Escape\n"
                                "wait 100\n"
                                "expect place gamedata/misc/licence/licence.plc\n"
                                "expect log GFL! Init: Gametime initialized.\n"
                                "shot first.bmp\n"
                                "click left 150 150\n"
                                "wait 100\n"
                                "expect place gamedata/hall.plc\n"
                                "expect var 0xfff1 0\n"
                                "click left 300 300\n"
                                "wait 100\n"
                                "click left 45 435\n"
                                "wait 3000\n"
                                "expect var 602 2\n"
                                "expect var 601 1\n"
                                "key ESCAPE\n"
                                "wait 1000\n"
                                "expect place never-reached\n");
    // The script's last line expects a place that is never entered, so status 0 without a
    // "replay:" message shows that Escape had ended the run before that line.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("replay:"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("INT! "), std::string::npos);
    EXPECT_NE(r.log.find("GFL! ExitGame() ..."), std::string::npos) << r.log;
    // The shot is taken from where tarvel was started: the scratch directory.
    EXPECT_GT(std::filesystem::file_size(scratch.path + "/first.bmp"), 640u * 480u * 3u);
}

TEST_F(FixtureGame, ItemsKeysAndGameTime)
{
    // "type qq" is two key presses, hence 2 in variable 610. The waits add up to 100 + 10 + 10 +
    // 5000 = 5120, which at one tick per 500 gives the 10 expected in 0xfff0.
    e2e::Run r = e2e::RunReplay(game,
                                "wait 100\n"
                                "expect var 500 0\n"
                                "expect var 501 1\n"
                                "click left 310 310\n"
                                "wait 10\n"
                                "expect var 500 1\n"
                                "type qq\n"
                                "wait 10\n"
                                "expect var 610 2\n"
                                "wait 5000\n"
                                "expect var 0xfff0 10\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// A dialogue that waits on place time sleeps from tick to tick on the
// replay's virtual clock, and goes on once the time has come.
TEST_F(FixtureGame, DialogueWaitingOnPlaceTimeGoesOnAtItsTick)
{
    // 65521 is 0xfff1, the place time the script reads back below. Counting the waits alone, the
    // clock stands at 1999 after "wait 799", with three ticks gone and 701 still 0; two more pass
    // 2000, the fourth tick, and 701 becomes 1.
    core_test::WriteFile(game + "/gamedata/talk.dlg",
                         "65521:+3:0:::701:1:\n"
                         "701:1:0:exit_dialogue::0:0:\n");
    e2e::Run r = e2e::RunReplay(game,
                                "wait 100\n"
                                "click left 150 150\n"
                                "wait 100\n"
                                "expect place gamedata/hall.plc\n"
                                "click left 300 300\n"
                                "wait 1000\n"
                                "expect var 701 0\n"
                                "expect var 0xfff1 2\n"
                                "wait 799\n"
                                "expect var 701 0\n"
                                "expect var 0xfff1 3\n"
                                "wait 2\n"  // past the fourth tick in the hall
                                "expect var 701 1\n"
                                "expect var 0xfff1 4\n"
                                "key ESCAPE\n"
                                "wait 100\n");
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_EQ(r.err.find("replay:"), std::string::npos) << r.err;
    // A dialogue asleep until its tick must not be reported as a stuck one.
    EXPECT_EQ(r.log.find("neither waits nor ends"), std::string::npos) << r.log;
}

TEST_F(FixtureGame, FailedExpectationsGiveThreeAndNameTheirLines)
{
    e2e::Run r = e2e::RunReplay(game,
                                "wait 100\n"
                                "expect var 500 7\n"
                                "expect place nowhere.plc\n"
                                "expect log no such line anywhere\n"
                                "key a\n"
                                "type Z\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("replay: line 2: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("replay: line 3: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("replay: line 4: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("replay: line 5: "), std::string::npos) << r.err;  // 'a' is in the key map
    EXPECT_NE(r.err.find("replay: line 6: no key of the key map produces 'Z'"), std::string::npos) << r.err;
    EXPECT_NE(r.log.find("GFL! ExitGame() ..."), std::string::npos);
}

TEST_F(FixtureGame, MalformedReplayStopsBeforeTheGame)
{
    e2e::Run r = e2e::RunReplay(game, "wait 100\nclick left 700 10\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("replay: line 2: "), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(game + "/tarvel.log"));
    EXPECT_EQ(r.out.find("INT! "), std::string::npos);
}

TEST_F(FixtureGame, QuitAndTheEndOfTheFileShutDownCleanly)
{
    e2e::Run r = e2e::RunReplay(game, "wait 50\nquit\nexpect var 1 1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.log.find("GFL! ExitGame() ..."), std::string::npos);
    // An empty script is valid, and reaching its end shuts the game down just as quit does.
    r = e2e::RunReplay(game, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.log.find("GFL! ExitGame() ..."), std::string::npos);
}

TEST_F(FixtureGame, StartUpFailureIsStatusOne)
{
    std::filesystem::remove(game + "/default.fnt");
    e2e::Run r = e2e::RunReplay(game, "wait 10\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find("GFL! Init: Error loading default font."), std::string::npos) << r.log;
}

// Starts tarvel on the fixture game with the real clock and no replay, and
// returns once start-up has finished.
static pid_t StartRealRun(const std::string& game)
{
    // The caller must check the result for -1, since a failed fork is passed on, and must reap the
    // child itself.
    pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so the test process and later runs keep their own environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(e2e::Binary().c_str(), "tarvel", "--game", game.c_str(), (char*)nullptr);
        // Reached only when execl fails. _exit skips the test process's exit handlers and buffered
        // output, which the child inherited and would otherwise run or print a second time.
        _exit(127);
    }
    // The banner takes three seconds; wait for the game to be up.
    for (int i = 0; i < 200; ++i) {
        // At most 200 looks 50 ms apart, about ten seconds; the pid is returned even if the line
        // never shows up.
        if (e2e::ReadText(game + "/tarvel.log").find("Gametime initialized") != std::string::npos)
            break;
        usleep(50000);
    }
    return pid;
}

TEST_F(FixtureGame, FatalSignalIsReportedAndNotTakenForSuccess)
{
    pid_t pid = StartRealRun(game);
    ASSERT_GT(pid, 0);
    kill(pid, SIGSEGV);
    int st = 0;
    waitpid(pid, &st, 0);
    // True only if the signal itself killed the process, so the handler has to log and then let
    // the signal take effect; ending through exit() would fail here.
    ASSERT_TRUE(WIFSIGNALED(st)) << "exit status " << WEXITSTATUS(st);
    EXPECT_EQ(WTERMSIG(st), SIGSEGV);
    EXPECT_NE(e2e::ReadText(game + "/tarvel.log").find("ERR! Signal 11 caught"), std::string::npos);
}

TEST_F(FixtureGame, TerminateSignalRunsTheCleanShutdown)
{
    // A real run (no replay): SIGTERM only asks; the main thread shuts down.
    pid_t pid = StartRealRun(game);
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    // The opposite of the fatal case: the process must end by returning a status, not be killed by
    // the signal.
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    // Read only after waitpid, when the child can write no more to it.
    std::string log = e2e::ReadText(game + "/tarvel.log");
    EXPECT_NE(log.find("ERR! Signal 15 caught"), std::string::npos) << log;
    EXPECT_NE(log.find("GFL! ExitGame() ..."), std::string::npos) << log;
}

} // namespace
