// A long walk through the demo: thousands of place visits on the virtual
// clock (pictures, ambient loops, background animations, a short video,
// the PDA, a saved game loaded again and again). Memory must not creep.
// After the first hundred visits the resident size is sampled every round
// of the walk, and the slope of a least-squares line through the samples
// must stay below SOAK_MAX_SLOPE_KB per visit: a slow leak (4 KiB a visit
// is 1.2 MB over the CI run, less than the noise of a single sample) shows
// as a steady slope long before it adds up. The growth from first to last
// sample stays within 2 MB as well. Sanitizer builds hold freed memory in
// a quarantine, which the engine's run here switches off so that the same
// bounds hold there (looser, for the sanitizer's own allocator caches), and
// LeakSanitizer must find nothing at exit.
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
#include <string>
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

#if SOAK_SANITIZED
constexpr double SOAK_MAX_SLOPE_KB = 2.0;
#else
constexpr double SOAK_MAX_SLOPE_KB = 1.0;
#endif

// Slope of the least-squares line through (x, y), in y per x.
double Slope(const std::vector<int>& x, const std::vector<long>& y)
{
    const size_t n = y.size();
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += double(y[i]);
    }
    mx /= double(n);
    my /= double(n);
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (double(y[i]) - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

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
        if (r.visits >= 100)
            r.Mark();
    }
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

    // Freed memory goes back at once in sanitizer builds, so that the
    // resident size follows what the engine holds.
    e2e::Child c = e2e::Spawn(game, {"--replay", scratch.path + "/soak.rpl"}, "dummy", [] {
        std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
        asan += std::string(asan.empty() ? "" : ":") + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
    });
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
    }
    sampling = false;
    watcher.join();

    std::string log = e2e::ReadText(game + "/tarvel.log");
    EXPECT_EQ(status.load(), 0) << e2e::ReadText(c.out) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    ASSERT_EQ(rss.size(), rp.marks.size()) << "the run ended before its last marker\n" << e2e::ReadText(c.out);
    EXPECT_NE(log.find("main(): returning 0"), std::string::npos);
    EXPECT_NE(log.find("GIO! Game loaded from ./soak.sav"), std::string::npos);
    ASSERT_GE(rss.size(), 10u) << "too few samples for a slope";
    const double slope = Slope(rp.marks, rss);
    std::printf("soak: %zu samples from %d to %d visits, VmRSS %ld to %ld kB, slope %.2f kB a visit\n",
                rss.size(), rp.marks.front(), rp.marks.back(), rss.front(), rss.back(), slope);
    std::string samples;
    for (size_t i = 0; i < rss.size(); ++i)
        samples += std::to_string(rp.marks[i]) + ":" + std::to_string(rss[i]) + " ";
    EXPECT_LE(slope, SOAK_MAX_SLOPE_KB) << "resident memory grows steadily: " << samples;
    EXPECT_LE(rss.back() - rss.front(), SOAK_SANITIZED ? 4096 : 2048)
        << "resident memory grew from " << rss.front() << " kB after " << rp.marks.front() << " visits to "
        << rss.back() << " kB after " << rp.marks.back() << ": " << samples;
}

} // namespace
