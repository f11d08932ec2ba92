// End-to-end runs of the PDA in the demo game (build/demo, made by the
// "demo" target) through the real tarvel binary and its replay driver: open
// and close, settings saved to "thetarvel.rc", the item screens, "New"
// answered No and Yes, and the fallback when the mask picture is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;
using core_test::ReadFile;

// A 24-bit BMP screen shot: bottom-up rows padded to 4 bytes.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> bytes;
    bool Load(const std::string& path)
    {
        std::string b = ReadFile(path);
        if (b.size() < 54)
            return false;
        auto u32 = [&](size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
                                           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24; };
        w = int(u32(18));
        h = int(u32(22));
        size_t off = u32(10);
        bytes.assign(b.begin() + long(off), b.end());
        return w == 640 && h == 480 && bytes.size() >= size_t((w * 3 + 3) / 4 * 4) * size_t(h);
    }
    // Pure white pixels (the PDA's text) in the rectangle.
    int White(int x1, int y1, int x2, int y2) const
    {
        int n = 0, stride = (w * 3 + 3) / 4 * 4;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) {
                const uint8_t* p = &bytes[size_t(h - 1 - y) * size_t(stride) + size_t(x) * 3];
                n += p[0] >= 0xF8 && p[1] >= 0xFC && p[2] >= 0xF8;
            }
        return n;
    }
};

std::string DemoDir() { return std::string(TARVEL_BINARY_DIR) + "/demo"; }
std::string Binary() { return std::string(TARVEL_BINARY_DIR) + "/tarvel"; }

// From the licence screen onto the ramp, past the introduction and the
// port announcement, as the demo's walkthrough does.
const char* kToRamp =
    "wait 1500\n"
    "click left 320 266\n"
    "wait 1500\n"
    "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n"
    "click left 320 240\n"
    "wait 500\n"
    "click left 320 240\n"
    "wait 500\n"
    "wait 6000\n"
    "click left 320 240\n"
    "wait 500\n"
    "expect var 101 2\n";

// Screen positions on the demo's device: the five main buttons, and the
// PDA origin (160, 75).
const char* kOpenOnRamp = "click left 207 444\nwait 800\n";
const char* kClose = "click left 456 419\nwait 800\n";

class DemoPda : public ::testing::Test {
protected:
    core_test::ScratchDir scratch;
    std::string game;
    void SetUp() override
    {
        if (access(Binary().c_str(), X_OK) != 0 || !fs::exists(DemoDir() + "/gamedata/misc/pda/pdamask.jpg"))
            GTEST_SKIP() << "needs tarvel and the demo (cmake --build BUILD --target tarvel demo)";
        game = scratch.path + "/game";
        // Quiet and quick: no sound, subtitles only.
        ASSERT_TRUE(core_test::CopyDemo(DemoDir(), game, {"sound=no", "speech=1"}));
    }
    // Runs the replay; returns the exit status, with standard error in err.
    int Run(const std::string& replay, std::string* err)
    {
        std::string rp = scratch.path + "/pda.rpl", errFile = scratch.path + "/err.txt";
        core_test::WriteFile(rp, replay);
        std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 '" + Binary() + "' --game '" + game +
                          "' --replay '" + rp + "' >/dev/null 2>'" + errFile + "'";
        int st = std::system(cmd.c_str());
        *err = ReadFile(errFile);
        if (st != 0) {
            // Kept for a look at what went wrong.
            std::string log = Log();
            *err += "\n--- end of tarvel.log ---\n" + log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
        }
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    std::string Log() { return ReadFile(game + "/tarvel.log"); }
};

TEST_F(DemoPda, OpenAndCloseWithItsButton)
{
    std::string err;
    int st = Run(std::string(kToRamp) + kOpenOnRamp + "shot pda_main.bmp\n" + kClose +
                     "expect var 0xfffa 2\n"
                     "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n"
                     "shot pda_closed.bmp\n"
                     "quit\n",
                 &err);
    EXPECT_EQ(st, 0) << err;
    EXPECT_EQ(err, "");
    Shot open, closed;
    ASSERT_TRUE(open.Load(scratch.path + "/pda_main.bmp"));
    ASSERT_TRUE(closed.Load(scratch.path + "/pda_closed.bmp"));
    EXPECT_NE(open.bytes, closed.bytes);
    EXPECT_EQ(Log().find("button rectangles"), std::string::npos);
}

TEST_F(DemoPda, EscapeClosesIt)
{
    std::string err;
    int st = Run(std::string(kToRamp) + kOpenOnRamp + "click left 388 419\nwait 300\nkey ESCAPE\nwait 800\n"
                                                      "expect var 0xfffa 2\n"
                                                      "expect place gamedata/scenes/spaceport/ramp/ramp.plc\nquit\n",
                 &err);
    EXPECT_EQ(st, 0) << err;
}

TEST_F(DemoPda, WithoutTheMaskTheButtonsStillWork)
{
    fs::remove(game + "/gamedata/misc/pda/pdamask.jpg");
    std::string err;
    int st = Run(std::string(kToRamp) + kOpenOnRamp + kClose + "expect var 0xfffa 2\nquit\n", &err);
    EXPECT_EQ(st, 0) << err;
    EXPECT_NE(Log().find("PDA! No mask picture 'gamedata/misc/pda/pdamask.jpg'; using the button rectangles."),
              std::string::npos);
}

TEST_F(DemoPda, SettingsSavedToTheConfigurationFile)
{
    // Game control, "Config"; animations and background animations to "Off"
    // (combo boxes at (130, 45) and (130, 85), options 12 pixels apart from
    // y + 5), then "Save".
    std::string err;
    int st = Run(std::string(kToRamp) + kOpenOnRamp +
                     "click left 388 419\nwait 300\n"
                     "shot pda_control.bmp\n"
                     "click left 374 124\nwait 300\n"
                     "shot pda_settings.bmp\n"
                     "click left 292 122\nwait 300\n"
                     "shot pda_combo.bmp\n"
                     "click left 292 128\nwait 300\n"
                     "click left 292 162\nwait 300\n"
                     "click left 292 168\nwait 300\n"
                     "shot pda_changed.bmp\n"
                     "click left 410 275\nwait 300\n" +
                     kClose + "expect var 0xfffa 2\nquit\n",
                 &err);
    EXPECT_EQ(st, 0) << err;
    std::string rc = ReadFile(game + "/thetarvel.rc");
    EXPECT_NE(rc.find("\nanimations = no\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("\nbackanims = no\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("\nsound = no\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("\nspeech = 1\n"), std::string::npos) << rc;
    EXPECT_NE(rc.find("\nvideomode = 1\n"), std::string::npos) << rc;
    // Lines the settings do not own stay as they were, comments included.
    EXPECT_EQ(rc.rfind("# Settings of the tarvel demo.", 0), 0u) << rc;
    EXPECT_NE(rc.find("\nDisplayDriver = sdl\n"), std::string::npos);
    EXPECT_NE(rc.find("\nkeymap = keymap.default\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(game + "/tgtemp.tmp"));
    EXPECT_NE(Log().find("CFG! Trying global config file 'thetarvel.rc'"), std::string::npos);
}

TEST_F(DemoPda, PickedUpItemInTheListAndItsDescription)
{
    // The cargo bay: open the crate, take the card; then the PDA there.
    std::string err;
    int st = Run(std::string(kToRamp) +
                     "click left 345 350\nwait 1500\n"
                     "expect place gamedata/scenes/spaceport/cargo/cargo.plc\n"
                     "click left 460 380\nwait 800\n"
                     "click left 460 380\nwait 800\n"
                     "click left 320 240\nwait 500\n"
                     "expect var 110 1\n"
                     "click left 605 448\nwait 800\n"
                     "click left 184 419\nwait 300\n"
                     "shot items_list.bmp\n"
                     // The first icon (the keycard, first in the items file).
                     "click left 194 109\nwait 300\n"
                     "shot items_desc0.bmp\n"
                     // "Next", then "Prev", then "List".
                     "click left 430 350\nwait 300\n"
                     "shot items_desc1.bmp\n"
                     "click left 180 350\nwait 300\n"
                     "shot items_back0.bmp\n"
                     "click left 305 350\nwait 300\n"
                     "shot items_list2.bmp\n" +
                     kClose + "expect var 0xfffa 2\nexpect place gamedata/scenes/spaceport/cargo/cargo.plc\nquit\n",
                 &err);
    EXPECT_EQ(st, 0) << err;
    Shot list, desc0, desc1, back0, list2;
    ASSERT_TRUE(list.Load(scratch.path + "/items_list.bmp"));
    ASSERT_TRUE(desc0.Load(scratch.path + "/items_desc0.bmp"));
    ASSERT_TRUE(desc1.Load(scratch.path + "/items_desc1.bmp"));
    ASSERT_TRUE(back0.Load(scratch.path + "/items_back0.bmp"));
    ASSERT_TRUE(list2.Load(scratch.path + "/items_list2.bmp"));
    // Two icons with captions in the list: under the first and the second.
    EXPECT_GT(list.White(170, 130, 225, 150), 0);
    EXPECT_GT(list.White(230, 130, 285, 150), 0);
    // The description text area (10, 65)-(210, 225) holds text on a page
    // (its second row and below), none in the list (below the captions).
    EXPECT_EQ(list.White(172, 157, 368, 298), 0);
    EXPECT_GT(desc0.White(172, 157, 368, 298), 0);
    EXPECT_NE(desc0.bytes, desc1.bytes);
    EXPECT_EQ(desc0.bytes, back0.bytes);
    EXPECT_EQ(list.bytes, list2.bytes);
}

TEST_F(DemoPda, NewGameAnsweredNoThenYes)
{
    std::string err;
    int st = Run(std::string(kToRamp) +
                     "click left 300 335\nwait 1500\n"  // "Cargo bay 3"... left in the ramp by the Yes below
                     "expect place gamedata/scenes/spaceport/cargo/cargo.plc\n"
                     "click left 605 448\nwait 800\n"
                     "click left 388 419\nwait 300\n"
                     "click left 194 124\nwait 300\n"
                     "shot new_question.bmp\n"
                     "click left 365 255\nwait 300\n"    // "No"
                     "shot new_no.bmp\n" +
                     kClose +
                     "expect var 0xfffa 2\n"
                     "expect place gamedata/scenes/spaceport/cargo/cargo.plc\n"
                     "click left 605 448\nwait 800\n"
                     "click left 388 419\nwait 300\n"
                     "click left 194 124\nwait 300\n"
                     "click left 235 255\nwait 2000\n"   // "Yes"
                     "expect var 0xfffa 4\n"
                     "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n"
                     "quit\n",
                 &err);
    EXPECT_EQ(st, 0) << err;
    Shot question, no;
    ASSERT_TRUE(question.Load(scratch.path + "/new_question.bmp"));
    ASSERT_TRUE(no.Load(scratch.path + "/new_no.bmp"));
    // The question's text in the window (10, 65)-(310, 225).
    EXPECT_GT(question.White(175, 195, 465, 210), 0);
    EXPECT_EQ(no.White(175, 195, 465, 210), 0);
}

} // namespace
