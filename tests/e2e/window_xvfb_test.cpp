// The window on a real X server (Xvfb), with and without a window manager:
// the automatic scale fits the usable area with the window's frame, leaving
// full screen puts the picture back where it was, and rememberwindow keeps
// full screen and the scale for the next start.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine_process.h"
#include "fixture_game.h"
#include "support/core_support.h"
#include "xvfb.h"

namespace {

using core_test::ReadFile;

struct Geometry {
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Geometry& g)
{
    return o << g.w << "x" << g.h << "+" << g.x << "+" << g.y;
}

std::string Output(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    return out;
}

class WindowUnderXvfb : public e2e::FixtureGameTest {
protected:
    e2e::Xvfb x;
    e2e::WindowManager wm;
    pid_t pid = -1;
    std::string window;

    void SetUp() override
    {
        FixtureGameTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* tool : {"Xvfb", "xdotool", "import", "compare", "xprop"})
            if (!e2e::HaveTool(tool))
                GTEST_SKIP() << "needs " << tool;
    }
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string Xdo() { return "DISPLAY=" + x.display + " xdotool"; }
    // Starts the engine on the display and waits until its first place is up.
    void Start()
    {
        std::remove((game + "/tarvel.log").c_str());
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("DISPLAY", x.display.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            unsetenv("SDL_VIDEODRIVER");
            setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
            int out = open((game + ".out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(out, 1);
            dup2(out, 2);
            execl(e2e::Binary().c_str(), "tarvel", "--game", game.c_str(), (char*)nullptr);
            _exit(127);
        }
        ASSERT_TRUE(e2e::WaitForText(game + "/tarvel.log", "Gametime initialized", 30000)) << ReadFile(game + ".out");
        window = Output(Xdo() + " search --sync --pid " + std::to_string(pid) + " | head -1");
        while (!window.empty() && window.back() == '\n')
            window.pop_back();
        ASSERT_FALSE(window.empty());
        usleep(500000);  // the first place drawn
    }
    Geometry Where()
    {
        Geometry g;
        const std::string s = Output(Xdo() + " getwindowgeometry --shell " + window);
        std::sscanf(s.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y, &g.w, &g.h);
        return g;
    }
    void FullScreenKey()
    {
        ASSERT_EQ(std::system((Xdo() + " key --window " + window + " alt+Return").c_str()), 0);
        usleep(700000);
    }
    // The screen, with the game's pointer parked at the same spot of the window.
    void Shot(const std::string& path)
    {
        ASSERT_EQ(std::system((Xdo() + " mousemove --window " + window + " 40 40").c_str()), 0);
        usleep(500000);
        ASSERT_EQ(std::system(("import -display " + x.display + " -window root '" + path + "'").c_str()), 0);
    }
    bool Same(const std::string& a, const std::string& b)
    {
        return std::system(("compare -metric AE '" + a + "' '" + b + "' null: 2>/dev/null").c_str()) == 0;
    }
    // SIGTERM: the clean shutdown, which keeps the window when it changed.
    void Stop()
    {
        kill(pid, SIGTERM);
        EXPECT_EQ(e2e::WaitExit(pid, 30000), 0);
        pid = -1;
    }
};

// 1280 x 970: twice 640 x 480 fits with no frame, not with a title bar.
TEST_F(WindowUnderXvfb, WithoutWindowManagerTheScaleFitsAndFullScreenComesBack)
{
    ASSERT_TRUE(x.Start("1280x970x24"));
    const std::string rc = ReadFile(game + "/thetarvel.rc");
    Start();
    const Geometry before = Where();
    EXPECT_EQ(before.w, 1280);
    EXPECT_EQ(before.h, 960);
    const std::string s = scratch.path + "/";
    Shot(s + "before.png");
    FullScreenKey();
    FullScreenKey();
    EXPECT_EQ(Where(), before);
    Shot(s + "after.png");
    EXPECT_TRUE(Same(s + "before.png", s + "after.png")) << "the picture did not come back to its place";
    Stop();
    // Full screen and back: nothing changed, nothing written.
    EXPECT_EQ(ReadFile(game + "/thetarvel.rc"), rc);
}

TEST_F(WindowUnderXvfb, WithWindowManagerTheFrameCountsAndFullScreenComesBack)
{
    if (!e2e::HaveTool("openbox"))
        GTEST_SKIP() << "needs openbox";
    ASSERT_TRUE(x.Start("1280x970x24"));
    ASSERT_TRUE(wm.Start(x.display));
    Start();
    const Geometry before = Where();
    EXPECT_EQ(before.w, 640) << "twice the size does not fit with the title bar";
    EXPECT_EQ(before.h, 480);
    EXPECT_NE(ReadFile(game + "/tarvel.log").find("the window's frame do not fit"), std::string::npos);
    FullScreenKey();
    FullScreenKey();
    EXPECT_EQ(Where(), before);
    Stop();
}

TEST_F(WindowUnderXvfb, FullScreenAndScaleAreKeptForTheNextStart)
{
    ASSERT_TRUE(x.Start("1600x1200x24"));
    Start();
    FullScreenKey();
    Stop();
    std::string rc = ReadFile(game + "/thetarvel.rc");
    EXPECT_NE(rc.find("\nDisplayArg = full\n"), std::string::npos) << rc;
    EXPECT_EQ(rc.find("scale ="), std::string::npos) << "the scale did not change" << rc;
    EXPECT_EQ(rc.rfind("# fixture settings\n", 0), 0u) << rc;

    Start();
    EXPECT_NE(ReadFile(game + "/tarvel.log").find("fullscreen: Yes"), std::string::npos);
    FullScreenKey();
    // The player makes the window three times as large.
    ASSERT_EQ(std::system((Xdo() + " windowsize " + window + " 1920 1440").c_str()), 0);
    usleep(700000);
    Stop();
    rc = ReadFile(game + "/thetarvel.rc");
    EXPECT_NE(rc.find("\nDisplayArg = auto\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("\nscale = 3\n"), std::string::npos) << rc;

    Start();
    EXPECT_EQ(Where().w, 1920);
    Stop();

    // Switched off: the file stays as it is.
    e2e::SetSetting(game, "rememberwindow", "no");
    rc = ReadFile(game + "/thetarvel.rc");
    Start();
    FullScreenKey();
    Stop();
    EXPECT_EQ(ReadFile(game + "/thetarvel.rc"), rc);
}

// The X server goes away while the engine shuts down (SIGTERM and the
// server's end together, as a test's clean-up or a session's logout does):
// the engine ends instead of hanging on the dead connection.
TEST_F(WindowUnderXvfb, LosingTheXServerWhileQuittingEndsTheEngine)
{
    ASSERT_TRUE(x.Start("800x600x24"));
    Start();
    kill(pid, SIGTERM);
    x.Stop();
    const int status = e2e::WaitExit(pid, 20000);
    pid = -1;
    EXPECT_NE(status, -1) << "still running 20 s after the X server went away";
}

} // namespace
