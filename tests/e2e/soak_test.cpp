// A long walk through the demo: thousands of place visits on the virtual
// clock (pictures, ambient loops, background animations, a short video,
// the PDA, a saved game loaded again and again). Memory must not creep: the resident size after the run
// stays within 2 MB of what it was after the first hundred visits, and in
// sanitizer builds LeakSanitizer must find nothing at exit.
//
// TARVEL_SOAK_VISITS sets the number of visits (300 by default, the CI run).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "fixture_game.h"
#include "support/core_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif
#ifndef SOAK_SANITIZED
#define SOAK_SANITIZED 0
#endif

namespace {

const char* kRamp = "gamedata/scenes/spaceport/ramp/ramp.plc";
const char* kControl = "gamedata/scenes/spaceport/control/control.plc";
const char* kCargo = "gamedata/scenes/spaceport/cargo/cargo.plc";

// The walk, as replay lines. A "shot" into the FIFO marks a point where the
// test samples the engine's memory: the engine blocks writing the shot until
// the test has read /proc and drains the pipe.
struct SoakReplay {
    std::string text;
    int visits = 0;
    std::vector<int> marks;  // visit counts at the markers, in order
    std::string fifo;

    void Line(const std::string& l) { text += l + "\n"; }
    void Go(int x, int y, const char* place)
    {
        Line("click left " + std::to_string(x) + " " + std::to_string(y));
        Line("wait 1500");
        Line(std::string("expect place ") + place);
        ++visits;
    }
    void Mark()
    {
        Line("shot " + fifo);
        marks.push_back(visits);
    }
};

const char* kPda = "gamedata/misc/pda/pda.plc";

SoakReplay MakeReplay(int total, const std::string& fifo)
{
    SoakReplay r;
    r.fifo = fifo;
    r.Line("wait 1500");
    r.visits = 1;  // the licence
    r.Go(320, 266, kRamp);
    // The introduction's two spoken lines, then the beacon's animation and
    // the announcement after ten ticks in the place.
    r.Line("click left 320 240\nwait 500\nclick left 320 240\nwait 500");
    r.Line("wait 6000\nclick left 320 240\nwait 500\nexpect var 101 2");
    // The keycard, once.
    r.Go(345, 350, kCargo);
    r.Line("click left 460 380\nwait 800\nclick left 460 380\nwait 800\nclick left 320 240\nwait 800");
    r.Line("expect var 110 1");
    r.Go(320, 200, kRamp);
    // A saved game of this state, loaded again and again below.
    r.Go(207, 444, kPda);
    r.Line("click left 388 419\nwait 500\nclick left 313 120\nwait 500");
    r.Line("click left 300 322\ntype soak\nclick left 500 200");
    r.Line("click left 300 342\ntype Soak\nclick left 500 200");
    r.Line("click left 430 208\nwait 500\nexpect log GIO! Game saved to ./soak.sav");
    r.Go(456, 419, kRamp);  // the PDA's close button
    bool marked100 = false;
    int nextThousand = 1000;
    for (int round = 0; r.visits < total; ++round) {
        // A short video on the ramp (the beacon's animation file played
        // full screen, bound to the v key for this run).
        r.Line("key v\nwait 20000\nexpect var 65534 0");
        r.Go(115, 440, kControl);  // the console lights start
        r.Go(50, 300, kRamp);
        r.Go(345, 350, kCargo);
        r.Go(320, 200, kRamp);
        // The PDA opened and closed.
        r.Go(207, 444, kPda);
        r.Go(456, 419, kRamp);
        // Every other round: load the saved game from the tower's PDA.
        if (round % 2 == 1) {
            r.Go(115, 440, kControl);
            r.Go(605, 448, kPda);
            r.Line("click left 388 419\nwait 500\nclick left 253 120\nwait 500");
            r.Line("click left 200 90\nwait 300");
            r.Go(430, 208, kRamp);
            r.Line("expect var 110 1\nexpect var 101 2");
        }
        if (!marked100 && r.visits >= 100) {
            r.Mark();
            marked100 = true;
        }
        if (r.visits >= nextThousand) {
            r.Mark();
            nextThousand += 1000;
        }
    }
    r.Mark();
    r.Line("quit");
    return r;
}

TEST(Soak, ThousandsOfVisitsKeepMemoryFlat)
{
    if (!e2e::HaveDemo())
        GTEST_SKIP() << "needs the built demo in " << e2e::DemoDir();
    int total = 300;
    if (const char* v = std::getenv("TARVEL_SOAK_VISITS"))
        total = std::max(120, std::atoi(v));

    core_test::ScratchDir scratch;
    const std::string game = scratch.path + "/game";
    e2e::CopyDemo(game);
    e2e::SetSetting(game, "sound", "yes");
    // The v key plays a short video in the ramp.
    {
        std::ofstream plc(game + "/" + kRamp, std::ios::app);
        plc << "65534:118:0:0:1023:767:0:play_anim:gamedata/scenes/spaceport/ramp/beacon.aaf:65534:0::0::\n";
    }
    const std::string fifo = scratch.path + "/mark.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SoakReplay rp = MakeReplay(total, fifo);
    core_test::WriteFile(scratch.path + "/soak.rpl", rp.text);

    e2e::Child c = e2e::Spawn(game, {"--replay", scratch.path + "/soak.rpl"});
    ASSERT_GT(c.pid, 0);

    // Reaps the child; if it ends (or hangs) while the test waits for a
    // marker, opening the FIFO's other end lets the test go on.
    std::atomic<bool> sampling{true};
    std::atomic<int> status{-2};
    std::thread watcher([&] {
        status = e2e::WaitExit(c.pid, 1800 * 1000);
        while (sampling) {
            int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
            usleep(10000);
        }
    });

    std::vector<long> rss;
    for (size_t i = 0; i < rp.marks.size(); ++i) {
        int fd = open(fifo.c_str(), O_RDONLY);
        if (fd < 0)
            break;
        long kb = status == -2 ? e2e::ResidentKb(c.pid) : -1;
        char buf[65536];
        while (read(fd, buf, sizeof buf) > 0) {
        }
        close(fd);
        if (kb < 0)
            break;
        rss.push_back(kb);
        std::printf("soak: %d visits, VmRSS %ld kB\n", rp.marks[i], kb);
    }
    sampling = false;
    watcher.join();

    std::string log = e2e::ReadText(game + "/tarvel.log");
    EXPECT_EQ(status.load(), 0) << e2e::ReadText(c.out) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    ASSERT_EQ(rss.size(), rp.marks.size()) << "the run ended before its last marker\n" << e2e::ReadText(c.out);
    EXPECT_NE(log.find("main(): returning 0"), std::string::npos);
    EXPECT_NE(log.find("GIO! Game loaded from ./soak.sav"), std::string::npos);
    // Sanitizer run-times hold freed memory back in quarantine, so only a
    // plain build says anything about the resident size.
    if (!SOAK_SANITIZED) {
        EXPECT_LE(rss.back() - rss.front(), 2048)
            << "resident memory grew from " << rss.front() << " kB after " << rp.marks.front() << " visits to "
            << rss.back() << " kB after " << rp.marks.back();
    }
}

} // namespace
