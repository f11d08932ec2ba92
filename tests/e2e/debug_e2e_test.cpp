// The author's tools on the real engine: starting anywhere (--place,
// --set), the replay's state commands in a scrolling place, the overlay in
// shots only when the replay asks for it, the console on a pipe, the trace
// of a known walk and its coverage.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "fixture_game.h"
#include "shot.h"
#include "support/core_support.h"

namespace {

using core_test::WriteFile;

int CountIn(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The fixture game and a place larger than the screen, which scrolls.
class DebugGame : public e2e::FixtureGameTest {
protected:
    void SetUp() override
    {
        e2e::FixtureGameTest::SetUp();
        if (IsSkipped())
            return;
        core_test::WriteJpeg(game + "/gamedata/pics/wide.jpg", 1024, 768, 0, 0, 128);
        WriteFile(game + "/gamedata/wide.plc",
                  "# a place larger than the screen\n"
                  "!gamedata/pics/wide.jpg:PIC_WIDE\n"
                  "65531:0:0:0:0:0:0:display_tga:PIC_WIDE:0:0::0::\n"
                  "0:0:700:500:800:560:4:switch_place:gamedata/hall.plc:0:0:Far door:1::\n"
                  "720:1:0:0:1023:767:0:::720,721:0,+1::0::\n"
                  "730:1:50:50:150:100:4:display_tga:PIC_WIDE:731:1:Hidden:1::\n"
                  "65534:27:0:0:1023:767:0:switch_place:exit:0:0::0::\n");
    }
    std::string At(const std::string& name) const { return scratch.path + "/" + name; }
};

// --place starts a new game there without the banner; --set comes after the
// new game's reset (the key's state variable 501 starts at 1) and before
// the place is entered, whose record on 720 fires at once.
TEST_F(DebugGame, PlaceAndSetStartAnywhere)
{
    // A new game starts without the notes and mail of the last one.
    WriteFile(game + "/notebook.tmp", "old notes\n");
    WriteFile(game + "/sysmail.tmp", "old mail\n");
    e2e::Run r = e2e::RunReplay(game,
                                "wait 10\n"
                                "expect place gamedata/wide.plc\n"
                                "expect var 720 0\n"
                                "expect var 721 1\n"
                                "expect var 501 5\n"
                                "expect var 5 -7\n"
                                "expect var 0xfff0 0\n"
                                // The place looks at a variable set at once, not at the next tick.
                                "set var 720 1\n"
                                "wait 10\n"
                                "expect var 721 2\n",
                                "--place ./gamedata/wide.plc --set 0x2d0=1 --set 501=5 --set 5=-7");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(game + "/notebook.tmp"));
    EXPECT_FALSE(std::filesystem::exists(game + "/sysmail.tmp"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find("INT! "), std::string::npos) << r.out;
    EXPECT_NE(r.log.find("GFL! Init: a new game in gamedata/wide.plc (--place)."), std::string::npos) << r.log;
    // The new game's reset ran: the first place was never visited.
    EXPECT_EQ(r.log.find("licence.plc."), std::string::npos) << r.log;
}

TEST_F(DebugGame, BadOptionsAreRefusedWithExitTwo)
{
    ASSERT_EQ(symlink("elsewhere.txt", At("link.cov").c_str()), 0);
    const struct {
        std::string args, message;
    } cases[] = {
        {"--place ../x.plc", "tarvel: --place: place '../x.plc' leaves the game directory ('..')"},
        {"--place /etc/passwd", "is not a path inside the game directory"},
        {"--place gamedata/none.plc", "tarvel: --place: place 'gamedata/none.plc' is no script of the game"},
        {"--place gamedata/talk.dlg", "is a dialogue, not a place"},
        {"--place", "tarvel: --place needs an argument"},
        {"--set 65536=1", "tarvel: --set '65536=1': variable '65536' is not a number 0..65535"},
        {"--set 5=40000", "tarvel: --set '5=40000': value '40000' is not a decimal number -32768..32767"},
        {"--set 5=0x10", "value '0x10' is not a decimal number"},
        {"--set 5", "tarvel: --set '5': write N=V"},
        {"--set x=1", "variable 'x' is not a number"},
        {"--coverage '" + At("link.cov") + "'", "is a symbolic link; not written"},
        {"--coverage '" + At("no/such/dir/run.cov") + "'", "its folder does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        e2e::Run r = e2e::RunReplay(game, "wait 10\n", c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(At("elsewhere.txt")));
}

// goto goes as switch_place goes; scroll moves the view within the place's
// scroll area, and the pointer's clicks land on the page where it shows.
TEST_F(DebugGame, GotoAndScrollInAScrollingPlace)
{
    e2e::Run r = e2e::RunReplay(game,
                                "wait 100\n"
                                "goto gamedata/hall.plc\n"
                                "wait 100\n"
                                "expect place gamedata/hall.plc\n"
                                "goto gamedata/wide.plc\n"
                                "wait 100\n"
                                "expect place gamedata/wide.plc\n"
                                "expect scroll 0 0\n"
                                "click left 350 240\n"
                                "wait 100\n"
                                "expect place gamedata/wide.plc\n"
                                "scroll 1024 768\n"
                                "expect scroll 384 288\n"
                                "scroll 300 200\n"
                                "expect scroll 300 200\n"
                                "click left 450 340\n"
                                "wait 100\n"
                                "expect place gamedata/hall.plc\n"
                                "expect scroll 0 0\n"
                                // return_place comes back to where goto came from
                                "click left 20 20\n"
                                "wait 100\n"
                                "expect place gamedata/wide.plc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // A wrong expectation or target is reported with its line.
    r = e2e::RunReplay(game, "wait 100\n"
                             "expect scroll 5 5\n"
                             "goto gamedata/none.plc\n"
                             "wait 100\n"
                             "expect place gamedata/misc/licence/licence.plc\n");
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("replay: line 2: expected scroll 5 5, found 0 0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("replay: line 3: goto: place 'gamedata/none.plc' is no script of the game"),
              std::string::npos)
        << r.err;
}

bool Green(uint32_t c) { return (c >> 16) < 60 && ((c >> 8) & 0xFF) > 180 && (c & 0xFF) < 60; }
bool Red(uint32_t c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80; }
bool Orange(uint32_t c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 120 && ((c >> 8) & 0xFF) < 190 && (c & 0xFF) < 60; }

// Shots show the overlay only after the replay's "overlay on"; F12 shows it
// on screen only. Without the overlay a shot is the one a run without the
// new options takes.
TEST_F(DebugGame, OverlayInShotsOnlyWhenTheReplayAsks)
{
    e2e::Run base = e2e::RunReplay(game, "wait 100\nshot base.bmp\n");
    ASSERT_EQ(base.status, 0) << base.err;
    e2e::Run r = e2e::RunReplay(game,
                                "wait 100\n"
                                "keydown 88\n"
                                "keyup 88\n"
                                "wait 100\n"
                                "shot f12.bmp\n"
                                "overlay on\n"
                                "shot over.bmp\n"
                                "set var 500 1\n"
                                "wait 100\n"
                                "shot held.bmp\n"
                                "set var 500 0\n"
                                "overlay off\n"
                                "wait 100\n"
                                "shot off.bmp\n"
                                "expect var 0xfffe 0\n",
                                "--debug </dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string plain = core_test::ReadFile(At("base.bmp"));
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(core_test::ReadFile(At("f12.bmp")), plain);
    EXPECT_EQ(core_test::ReadFile(At("off.bmp")), plain);

    e2e::Shot over, held, before;
    ASSERT_TRUE(e2e::ReadShot(At("over.bmp"), &over));
    ASSERT_TRUE(e2e::ReadShot(At("held.bmp"), &held));
    ASSERT_TRUE(e2e::ReadShot(At("base.bmp"), &before));
    // The door (100,100)-(200,200) on its edges, not beside them.
    for (auto [x, y] : {std::pair{100, 150}, {200, 150}, {150, 100}, {150, 200}})
        EXPECT_TRUE(Green(over.At(x, y))) << x << "," << y << " " << std::hex << over.At(x, y);
    for (auto [x, y] : {std::pair{99, 150}, {201, 150}, {150, 99}, {150, 201}, {150, 150}})
        EXPECT_EQ(over.At(x, y), before.At(x, y)) << x << "," << y;
    // The key: its record (300,300)-(320,320) holds while 500 is 0, the item
    // (300,300)-(319,319) lies in the place; carried, the record fails and
    // the item is gone.
    EXPECT_TRUE(Green(over.At(320, 302))) << std::hex << over.At(320, 302);
    EXPECT_TRUE(Orange(over.At(310, 319))) << std::hex << over.At(310, 319);
    EXPECT_TRUE(Red(held.At(320, 316))) << std::hex << held.At(320, 316);
    EXPECT_FALSE(Orange(held.At(310, 319))) << std::hex << held.At(310, 319);
    // The records over the whole place frame nothing.
    EXPECT_EQ(over.At(639, 400), before.At(639, 400));
    EXPECT_EQ(over.At(400, 479), before.At(400, 479));
}

// --- The console ----------------------------------------------------------

struct ConsoleChild {
    pid_t pid = -1;
    int in = -1, out = -1;
    std::string pending;

    // One answer line, waiting at most timeoutMs; empty after a timeout.
    std::string Line(int timeoutMs = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t nl = pending.find('\n');
            if (nl != std::string::npos) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                return line;
            }
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            pollfd p{out, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0)
                return "";
            char buf[512];
            const ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0)
                return "";
            pending.append(buf, size_t(n));
        }
    }
    std::string Ask(const std::string& command)
    {
        const std::string line = command + "\n";
        if (write(in, line.data(), line.size()) != ssize_t(line.size()))
            return "(write failed)";
        return Line();
    }
    // Asks again until the answer is want (the place acts between polls).
    bool AskUntil(const std::string& command, const std::string& want)
    {
        for (int i = 0; i < 100; ++i) {
            if (Ask(command) == want)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

ConsoleChild StartConsole(const std::string& game, const std::vector<std::string>& args)
{
    int toChild[2], fromChild[2];
    ConsoleChild c;
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        int err = open((game + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0)
            dup2(err, 2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<std::string> argv = {e2e::Binary(), "--game", game};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> p;
        for (auto& a : argv)
            p.push_back(a.data());
        p.push_back(nullptr);
        execv(p[0], p.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    c.in = toChild[1];
    c.out = fromChild[0];
    return c;
}

// Every command through a pipe while the game runs on the real clock; the
// place reacts to a variable set from there; the end of the input leaves
// the game running.
TEST_F(DebugGame, ConsoleOnAPipe)
{
    ConsoleChild c = StartConsole(game, {"--debug", "--place", "gamedata/wide.plc"});
    ASSERT_GT(c.pid, 0);
    EXPECT_EQ(c.Ask("help"), "commands: get N, set N V, vars A-B, place, goto PATH, reload, give ITEM, take ITEM, "
                             "trace on|off, overlay on|off, help");
    EXPECT_EQ(c.Ask("get 721"), "var 721 = 0");
    EXPECT_EQ(c.Ask("set 720 1"), "var 720 = 1 (was 0)");
    // The record on 720 fires at once, and sets 720 back.
    EXPECT_TRUE(c.AskUntil("get 721", "var 721 = 1"));
    EXPECT_EQ(c.Ask("vars 700-800"), "vars 700-800: 721=1");
    EXPECT_EQ(c.Ask("place"), "place gamedata/wide.plc (previous gamedata/wide.plc)");
    EXPECT_EQ(c.Ask("give key"), "give key: var 500 = 1");
    EXPECT_EQ(c.Ask("take key"), "take key: var 500 = 0");
    EXPECT_EQ(c.Ask("trace on"), "trace on");
    EXPECT_EQ(c.Ask("overlay on"), "overlay on");
    EXPECT_EQ(c.Ask("goto gamedata/hall.plc"), "goto gamedata/hall.plc");
    EXPECT_TRUE(c.AskUntil("place", "place gamedata/hall.plc (previous gamedata/wide.plc)"));
    // Edit, reload, look: the script is read again.
    std::string hall = e2e::ReadText(game + "/gamedata/hall.plc");
    WriteFile(game + "/gamedata/hall.plc", hall + "0:0:0:0:0:0:0:::740:9::0::\n");
    EXPECT_EQ(c.Ask("get 740"), "var 740 = 0");
    EXPECT_EQ(c.Ask("reload"), "reload gamedata/hall.plc");
    EXPECT_TRUE(c.AskUntil("get 740", "var 740 = 9"));
    EXPECT_EQ(c.Ask("frobnicate"), "error: unknown command 'frobnicate' (help lists the commands)");
    EXPECT_EQ(c.Ask("set 1"), "error: set N V");
    // A command in two pieces.
    ASSERT_EQ(write(c.in, "ge", 2), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(c.Ask("t 500"), "var 500 = 0");

    close(c.in);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int st = 0;
    EXPECT_EQ(waitpid(c.pid, &st, WNOHANG), 0) << "the game ended with its input";
    kill(c.pid, SIGTERM);
    EXPECT_EQ(e2e::WaitExit(c.pid, 10000), 0);
    close(c.out);
    const std::string log = e2e::ReadText(game + "/tarvel.log");
    // The goto and the reload, which keeps the previous place.
    EXPECT_EQ(CountIn(log, "TRC! enter gamedata/hall.plc (from gamedata/wide.plc)"), 2) << log;
    EXPECT_NE(log.find("GFL! ExitGame() ..."), std::string::npos) << log;
}

// --- Trace and coverage -------------------------------------------------------

// A known walk: a key, the door, the guard (Bye), Escape.
const char* const kWalk = "wait 100\n"
                          "type q\n"
                          "wait 100\n"
                          "click left 150 150\n"
                          "wait 100\n"
                          "click left 300 300\n"
                          "wait 100\n"
                          "click left 45 435\n"
                          "wait 3000\n"
                          "key ESCAPE\n"
                          "wait 100\n";

std::string TraceLines(const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        const size_t at = line.find("TRC! ");
        if (at != std::string::npos)
            out += line.substr(at) + "\n";
    }
    return out;
}

TEST_F(DebugGame, TraceOfAKnownWalk)
{
    e2e::Run r = e2e::RunReplay(game, kWalk, "--trace");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string expected =
        "TRC! enter gamedata/misc/licence/licence.plc (from -), 5 records\n"
        "TRC! gamedata/misc/licence/licence.plc:4: display_tga PIC_ROOM -> stay\n"
        "TRC! gamedata/misc/licence/licence.plc:7: (no action) -> stay, set 610+=1 (now 1) 65534=0\n"
        "TRC! gamedata/misc/licence/licence.plc:5: switch_place gamedata/hall.plc -> leave\n"
        "TRC! enter gamedata/hall.plc (from gamedata/misc/licence/licence.plc), 4 records\n"
        "TRC! gamedata/hall.plc:2: display_tga PIC_HALL -> stay\n"
        "TRC! dialogue gamedata/talk.dlg, 2 records\n"
        "TRC! gamedata/talk.dlg:1: choose Hello=Hi there|Bye=Goodbye -> stay, chose 602=2, set 601=1\n"
        "TRC! gamedata/talk.dlg:2: exit_dialogue -> leave\n"
        "TRC! gamedata/hall.plc:3: start_dialogue gamedata/talk.dlg -> stay\n"
        "TRC! gamedata/hall.plc:5: switch_place exit -> leave\n";
    EXPECT_EQ(TraceLines(r.err), expected);
    EXPECT_EQ(TraceLines(r.log), expected);

    // Without --trace: no trace line.
    r = e2e::RunReplay(game, kWalk);
    EXPECT_EQ(TraceLines(r.err + r.log), "");
}

TEST_F(DebugGame, CoverageOfAKnownWalk)
{
    const std::string cov = At("walk.cov");
    e2e::Run r = e2e::RunReplay(game, kWalk, "--coverage walk.cov");
    ASSERT_EQ(r.status, 0) << r.err;
    // Every record of every script loaded, 0 included; the key (line 6) was never clicked.
    EXPECT_EQ(core_test::ReadFile(cov), "gamedata/hall.plc:2: 1\n"
                                        "gamedata/hall.plc:3: 1\n"
                                        "gamedata/hall.plc:4: 0\n"
                                        "gamedata/hall.plc:5: 1\n"
                                        "gamedata/misc/licence/licence.plc:4: 1\n"
                                        "gamedata/misc/licence/licence.plc:5: 1\n"
                                        "gamedata/misc/licence/licence.plc:6: 0\n"
                                        "gamedata/misc/licence/licence.plc:7: 1\n"
                                        "gamedata/misc/licence/licence.plc:8: 0\n"
                                        "gamedata/talk.dlg:1: 1\n"
                                        "gamedata/talk.dlg:2: 1\n");
    // The kit reads it as it is.
    const std::string kit = std::string(TARVEL_BINARY_DIR) + "/tarvelkit";
    if (access(kit.c_str(), X_OK) == 0) {
        const std::string out = At("cover.txt");
        ASSERT_EQ(std::system(("'" + kit + "' cover '" + game + "' '" + cov + "' >'" + out + "' 2>&1").c_str()), 0);
        EXPECT_NE(core_test::ReadFile(out).find("gamedata/misc/licence/licence.plc:6: never fired: 500:0:300:300"),
                  std::string::npos)
            << core_test::ReadFile(out);
    }
}

} // namespace
