// What the player sees in the demo, checked on screen shots of real runs:
// the take-off video in each of the four video modes, and items that stay
// in view while a background animation runs in their place.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/endian.h"
#include "engine_process.h"
#include "fixture_game.h"
#include "save_demo.h"
#include "shot.h"
#include "data/items.h"
#include "support/core_support.h"
#include "video/picture.h"

namespace {

using e2e::ReadShot;
using e2e::Shot;

int LitInRow(const Shot& s, int y)
{
    int n = 0;
    for (int x = 0; x < s.w; ++x)
        n += s.At(x, y) != 0;
    return n;
}

// Puts line in before the first line of path that starts with prefix
// (not the first line of the file); false when no line matches.
bool InsertBefore(const std::string& path, const std::string& prefix, const std::string& line)
{
    std::string text = e2e::ReadText(path);
    size_t at = text.find("\n" + prefix);
    if (at == std::string::npos)
        return false;
    text.insert(at + 1, line + "\n");
    std::ofstream(path, std::ios::binary) << text;
    return true;
}

class DemoScreens : public ::testing::Test {
protected:
    core_test::ScratchDir scratch;
    std::string game;
    void SetUp() override
    {
        if (!e2e::HaveDemo())
            GTEST_SKIP() << "demo or tarvel not built: " << e2e::DemoDir();
        game = scratch.path + "/game";
        save_e2e::CopyDemo(game);
    }
};

// The take-off (320 x 200 frames) shown from the licence screen in each
// mode: mode 1 centred at its own size, the others doubled to fill
// 640 x 400 from row 40; mode 2 repeats each pixel in a 2 x 2 block, mode 3
// leaves every second line black, mode 4 smooths the doubled picture.
TEST_F(DemoScreens, TakeOffVideoInEachVideoMode)
{
    if (!std::ifstream(game + "/gamedata/video/takeoff.aaf"))
        GTEST_SKIP() << "the demo was built without its video";
    const std::string licence = game + "/gamedata/misc/licence/licence.plc";
    ASSERT_TRUE(InsertBefore(licence, "# The buttons", "199:0:0:0:1023:767:0:play_anim:gamedata/video/takeoff.aaf:199:1::0::"));
    for (int mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE("videomode " + std::to_string(mode));
        e2e::SetSetting(game, "videomode", std::to_string(mode));
        const std::string bmp = scratch.path + "/mode" + std::to_string(mode) + ".bmp";
        // 199 is set when the video has ended: the shot is of a running video.
        e2e::Run r = e2e::RunReplay(game, "wait 2500\nshot " + bmp + "\nexpect var 199 0\n");
        ASSERT_EQ(r.status, 0) << r.err << r.log;
        Shot s;
        ASSERT_TRUE(ReadShot(bmp, &s));
        ASSERT_EQ(s.w, 640);
        ASSERT_EQ(s.h, 480);
        const int top = mode == 1 ? 140 : 40, bottom = mode == 1 ? 339 : 439;
        const int left = mode == 1 ? 160 : 0, right = mode == 1 ? 479 : 639;
        for (int y = 0; y < 480; ++y) {
            const int lit = LitInRow(s, y);
            if (y < top || y > bottom)
                ASSERT_EQ(lit, 0) << "row " << y << " lies outside the picture";
            else if (mode == 3 && (y - top) % 2 == 1)
                ASSERT_EQ(lit, 0) << "interlaced row " << y << " is left out";
            else
                ASSERT_GT(lit, (right - left + 1) / 2) << "row " << y << " of the picture";
        }
        for (int y = top; y <= bottom; y += 2) {
            if (left > 0) {
                ASSERT_EQ(s.At(left - 1, y), 0u) << "left of the picture, row " << y;
                ASSERT_EQ(s.At(right + 1, y), 0u) << "right of the picture, row " << y;
            }
            ASSERT_NE(s.At(left, y), 0u) << "left column of the picture, row " << y;
            ASSERT_NE(s.At(right, y), 0u) << "right column of the picture, row " << y;
        }
        if (mode == 1)
            continue;
        int blocks = 0, same = 0;
        for (int y = 40; y < 440; y += 2)
            for (int x = 0; x < 640; x += 2) {
                ++blocks;
                uint32_t p = s.At(x, y);
                same += p == s.At(x + 1, y) && (mode == 3 || (p == s.At(x, y + 1) && p == s.At(x + 1, y + 1)));
            }
        if (mode == 2 || mode == 3)
            EXPECT_EQ(same, blocks) << "a doubled picture repeats each pixel";
        else
            EXPECT_LT(same, blocks * 9 / 10) << "the interpolated picture is smoothed";
    }
}

// The cargo bay with the control room's lights running in it: every frame
// copies the background (kept without items) onto the page, yet the blue
// crate, an item, must stay as it was drawn on entering. The reference is
// the same place with background animations switched off.
TEST_F(DemoScreens, ItemsStayInViewWhileABackgroundAnimationRuns)
{
    const std::string cargo = game + "/gamedata/scenes/spaceport/cargo/cargo.plc";
    ASSERT_TRUE(InsertBefore(cargo, "*Keycard", "%gamedata/scenes/spaceport/control/lights.aaf:BCK_LIGHTS"));
    ASSERT_TRUE(InsertBefore(cargo, "# Hot spots", "199:0:0:0:1023:767:0:loop_back:BCK_LIGHTS:199:1::0::"));
    const std::string walk = "wait 1500\n"
                             "click left 320 266\n"  // New game
                             "wait 1500\n"
                             "click left 320 240\n"  // the two lines of the introduction
                             "wait 500\n"
                             "click left 320 240\n"
                             "wait 500\n"
                             "click left 345 350\n"  // Cargo bay 3
                             "wait 1500\n"
                             "expect place gamedata/scenes/spaceport/cargo/cargo.plc\n"
                             "move 600 100\n"
                             "wait 2000\n";
    std::array<Shot, 2> shots;
    for (int anims = 0; anims < 2; ++anims) {
        e2e::SetSetting(game, "backanims", anims ? "yes" : "no");
        const std::string bmp = scratch.path + "/cargo" + std::to_string(anims) + ".bmp";
        e2e::Run r = e2e::RunReplay(game, walk + "shot " + bmp + "\nexpect var 111 1\n");
        ASSERT_EQ(r.status, 0) << r.err << r.log;
        ASSERT_TRUE(ReadShot(bmp, &shots[size_t(anims)]));
    }
    int differ = 0;
    for (int y = 286; y < 430; ++y)
        for (int x = 400; x < 520; ++x)
            differ += shots[0].At(x, y) != shots[1].At(x, y);
    EXPECT_EQ(differ, 0) << "pixels of the closed crate lost under the animation";
    // The lights did change the picture where they run.
    int lights = 0;
    for (int y = 352; y < 384; ++y)
        for (int x = 40; x < 280; ++x)
            lights += shots[0].At(x, y) != shots[1].At(x, y);
    EXPECT_GT(lights, 0);
}

// Pixels that differ between two shots, and the box around them.
struct Change {
    int count = 0, x1 = 640, y1 = 480, x2 = -1, y2 = -1;
};

// Only inside x0,y0-x1,y1 when given (the rest may hold an animation).
Change Compare(const Shot& a, const Shot& b, int x0 = 0, int y0 = 0, int x1 = 639, int y1 = 479)
{
    Change c;
    for (int y = y0; y <= y1 && y < a.h && y < b.h; ++y)
        for (int x = x0; x <= x1 && x < a.w && x < b.w; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                ++c.count;
                c.x1 = std::min(c.x1, x);
                c.y1 = std::min(c.y1, y);
                c.x2 = std::max(c.x2, x);
                c.y2 = std::max(c.y2, y);
            }
    return c;
}

// Hover labels where the player reads them: none over the licence screen's
// buttons (their names are in the picture), the ship's label inside the
// first view and none over the sky above it, the bar sign's and the port terminal's labels under the sign
// and the screen rather than across their letters.
// Each hover shot is compared with one of the same screen without a label.
TEST_F(DemoScreens, HoverLabelsStayReadable)
{
    const std::string s = scratch.path + "/";
    const std::string replay = "wait 1500\n"
                               "move 320 200\nwait 300\nshot " + s + "licence.bmp\n"
                               "move 320 266\nwait 300\nshot " + s + "licence_new.bmp\n"
                               "move 320 354\nwait 300\nshot " + s + "licence_credits.bmp\n"
                               "click left 320 266\nwait 1500\n"
                               "click left 320 240\nwait 500\nclick left 320 240\nwait 500\n"
                               "expect var 100 3\n"
                               "move 320 100\nwait 300\nshot " + s + "ramp.bmp\n"
                               "move 520 360\nwait 300\nshot " + s + "ramp_ship.bmp\n"
                               "move 320 100\nwait 300\n"
                               "move 450 240\nwait 300\nshot " + s + "ramp_sky.bmp\n"
                               "move 320 100\nwait 300\n"
                               "move 223 300\nwait 300\nshot " + s + "ramp_sign.bmp\n"
                               "expect var 101 0\n"
                               "click left 115 440\nwait 1500\n"
                               "expect place gamedata/scenes/spaceport/control/control.plc\n"
                               "move 480 470\nwait 300\nshot " + s + "tower.bmp\n"
                               "move 480 300\nwait 300\nshot " + s + "tower_terminal.bmp\n";
    e2e::Run r = e2e::RunReplay(game, replay);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    std::array<Shot, 9> shot;
    const char* names[] = {"licence",   "licence_new", "licence_credits", "ramp",          "ramp_ship",
                           "ramp_sign", "tower",       "tower_terminal",  "ramp_sky"};
    for (size_t i = 0; i < shot.size(); ++i)
        ASSERT_TRUE(ReadShot(s + names[i] + ".bmp", &shot[i])) << names[i];
    EXPECT_EQ(Compare(shot[0], shot[1]).count, 0) << "a label over the New game button";
    EXPECT_EQ(Compare(shot[0], shot[2]).count, 0) << "a label over the Credits button";
    Change ship = Compare(shot[3], shot[4]);
    EXPECT_GT(ship.count, 0) << "the ship shows no label";
    EXPECT_LT(ship.x2, 630) << "the ship's label runs off the right edge of the view";
    // The sky above the ship's nose is not the ship.
    EXPECT_EQ(Compare(shot[3], shot[8]).count, 0) << "the sky above the ship shows a label";
    Change sign = Compare(shot[3], shot[5]);
    EXPECT_GT(sign.count, 0) << "the sign shows no label";
    EXPECT_GE(sign.y1, 310) << "the sign's label is drawn across the sign";
    // The terminal's screen ends at row 340; its label stands below it.
    Change terminal = Compare(shot[6], shot[7], 400, 250, 560, 440);
    EXPECT_GT(terminal.count, 0) << "the terminal shows no label";
    EXPECT_GE(terminal.y1, 341) << "the terminal's label is drawn across the text on its screen";
}

// With sound off every switch still answers on screen: the keycard leaves
// the crate before "You pocket it" is shown, the fan switches flip and flip
// back, the terminal reads the clearance once it is granted, the jukebox
// shows the record it picked. Shots are taken with the pointer parked where
// nothing is, and compared inside the thing that changed.
TEST_F(DemoScreens, SceneryAnswersOnScreenWithSoundOff)
{
    const std::string s = scratch.path + "/";
    const std::string park = "move 600 100\nwait 300\nshot " + s;
    const std::string replay = "wait 1500\nclick left 320 266\nwait 1500\n"
                               "click left 320 240\nwait 500\nclick left 320 240\nwait 500\n"
                               // The cargo bay: open the crate, take the card.
                               "click left 345 350\nwait 1500\n"
                               "click left 460 380\nwait 800\n" + park + "open.bmp\n"
                               "click left 460 380\nwait 800\n" + park + "pocket.bmp\n"
                               "click left 320 240\nwait 800\n" + park + "empty.bmp\n"
                               "expect var 110 1\n"
                               // The control room: the fan switches twice, then the terminal.
                               "click left 320 200\nwait 1500\nclick left 115 440\nwait 1500\n"
                               "expect place gamedata/scenes/spaceport/control/control.plc\n" + park + "control.bmp\n"
                               "click left 160 410\nwait 500\n" + park + "fans_off.bmp\n"
                               "click left 160 410\nwait 500\n" + park + "fans_on.bmp\n"
                               "click left 480 300\nwait 3000\nclick left 320 240\nwait 800\n" +
                               park + "cleared.bmp\nexpect var 142 5\n"
                               // The bar: the jukebox.
                               "click left 50 300\nwait 1500\nclick left 223 300\nwait 1500\n"
                               "expect place gamedata/scenes/spaceport/bar/bar.plc\n" + park + "bar.bmp\n"
                               "click left 570 250\nwait 500\n" + park + "jukebox.bmp\nexpect var 171 1\n";
    e2e::Run r = e2e::RunReplay(game, replay);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    std::map<std::string, Shot> shot;
    for (const char* n : {"open", "pocket", "empty", "control", "fans_off", "fans_on", "cleared", "bar", "jukebox"})
        ASSERT_TRUE(ReadShot(s + n + ".bmp", &shot[n])) << n;
    // The card lies in the open crate down to row 356; below it the crate's
    // hover label may stand while the line is said.
    EXPECT_GT(Compare(shot["open"], shot["empty"], 400, 286, 519, 356).count, 0) << "the open crate shows no card";
    EXPECT_EQ(Compare(shot["pocket"], shot["empty"], 400, 286, 519, 356).count, 0)
        << "the card is still in the crate while it is pocketed";
    const int sw[] = {56, 392, 295, 427}, term[] = {406, 256, 555, 351}, jb[] = {536, 180, 603, 349};
    EXPECT_GT(Compare(shot["control"], shot["fans_off"], sw[0], sw[1], sw[2], sw[3]).count, 0)
        << "the fan switches do not show that they are off";
    EXPECT_EQ(Compare(shot["control"], shot["fans_on"], sw[0], sw[1], sw[2], sw[3]).count, 0)
        << "the fan switches do not show that they are on again";
    EXPECT_GT(Compare(shot["control"], shot["cleared"], term[0], term[1], term[2], term[3]).count, 0)
        << "the terminal does not show the clearance";
    EXPECT_GT(Compare(shot["bar"], shot["jukebox"], jb[0], jb[1], jb[2], jb[3]).count, 0)
        << "the jukebox does not show the record it picked";
}

// The help key's second line follows the story: on the ramp at the start
// it points at the PDA, with the keycard in the pocket at the terminal.
TEST_F(DemoScreens, HintFollowsTheStory)
{
    const std::string s = scratch.path + "/";
    const std::string help = "key h\nwait 300\nclick left 320 240\nwait 300\nshot " + s;
    const std::string replay = "wait 1500\nclick left 320 266\nwait 1500\n"
                               "click left 320 240\nwait 500\nclick left 320 240\nwait 500\n" +
                               help + "start.bmp\nclick left 320 240\nwait 300\n"
                               "click left 345 350\nwait 1500\nclick left 460 380\nwait 800\n"
                               "click left 460 380\nwait 800\nclick left 320 240\nwait 800\n"
                               "expect var 110 1\nclick left 320 200\nwait 1500\n"
                               "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n" +
                               help + "keycard.bmp\nclick left 320 240\nwait 300\nexpect var 65534 0\n";
    e2e::Run r = e2e::RunReplay(game, replay);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    Shot start, keycard;
    ASSERT_TRUE(ReadShot(s + "start.bmp", &start));
    ASSERT_TRUE(ReadShot(s + "keycard.bmp", &keycard));
    // The spoken lines stand at the bottom of the screen.
    EXPECT_GT(Compare(start, keycard, 0, 400, 639, 479).count, 0) << "the same hint before and after the keycard";
}

// The credits from the licence screen roll over a plain sky of their own
// and leave the licence screen as it was.
TEST_F(DemoScreens, CreditsFromTheLicenceScreenRestoreIt)
{
    const std::string s = scratch.path + "/";
    e2e::Run r = e2e::RunReplay(game, "wait 1500\n"
                                      "move 320 200\nwait 300\nshot " + s + "before.bmp\n"
                                      "click left 320 354\nwait 2000\nshot " + s + "during.bmp\n"
                                      "wait 2000\nshot " + s + "later.bmp\nwait 30000\n"
                                      "move 320 200\nwait 300\nshot " + s + "after.bmp\n"
                                      "expect var 190 0\nexpect var 191 0\n"
                                      "expect place gamedata/misc/licence/licence.plc\n");
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    Shot before, after;
    ASSERT_TRUE(ReadShot(s + "before.bmp", &before));
    ASSERT_TRUE(ReadShot(s + "after.bmp", &after));
    EXPECT_EQ(Compare(before, after).count, 0);
    // Under the rolling lines the page holds the plain sky: no buttons.
    Shot during;
    ASSERT_TRUE(ReadShot(s + "during.bmp", &during));
    int buttons = 0;
    for (int y = 250; y <= 414; ++y)
        for (int x = 220; x <= 420; ++x)
            buttons += during.At(x, y) != before.At(x, y);
    EXPECT_GT(buttons, 200 * 164 / 2);
    // The shots show the rolling lines themselves (the credits draw into a
    // page of their own): two seconds later they have moved on.
    Shot later;
    ASSERT_TRUE(ReadShot(s + "later.bmp", &later));
    EXPECT_GT(Compare(during, later).count, 500);
}

// An item's state pictures are whole-screen pictures of which only the
// item's rectangle is cut out: anything they change outside it (a lid that
// sticks out, a glow) is never drawn, and the background's own version
// shows in every state instead. Each item of the demo that lies in a place
// must change only inside its rectangle of items.dat against the picture
// of that place.
TEST(DemoPictures, ItemStatesChangeOnlyInsideTheirRectangles)
{
    if (!e2e::HaveDemo())
        GTEST_SKIP() << "demo not built: " << e2e::DemoDir();
    InitColor(65536);
    const std::string demo = e2e::DemoDir() + "/";
    const struct {
        const char* item;
        const char* background;
    } places[] = {{"Keycard", "gamedata/scenes/spaceport/cargo/cargo.jpg"},
                  {"Terminal", "gamedata/scenes/spaceport/control/control.jpg"},
                  {"Switches", "gamedata/scenes/spaceport/control/control.jpg"},
                  {"Jukebox", "gamedata/scenes/spaceport/bar/bar.jpg"}};
    std::ifstream items(demo + "gamedata/items.dat");
    ASSERT_TRUE(items) << "no items.dat";
    std::string line;
    int checked = 0, lineNo = 0;
    while (std::getline(items, line)) {
        ++lineNo;
        if (line.empty() || line[0] != '[')
            continue;
        Item item{};
        ASSERT_TRUE(ItemParseHeader(line.c_str(), &item, lineNo)) << line;
        const char* background = nullptr;
        for (const auto& p : places)
            if (std::string(p.item) == item.name)
                background = p.background;
        if (item.fileCount < 2)
            continue;  // carried from the start, never drawn in a place
        ASSERT_NE(background, nullptr) << "no place picture known for item " << item.name;
        GfxImg* back = LoadJPEG((demo + background).c_str());
        ASSERT_NE(back, nullptr) << background;
        for (int k = 1; k < item.fileCount; ++k) {
            SCOPED_TRACE(std::string(item.name) + ": " + item.files[k]);
            GfxImg* pic = LoadJPEG((demo + item.files[k]).c_str());
            ASSERT_NE(pic, nullptr);
            ASSERT_EQ(pic->width, back->width);
            ASSERT_EQ(pic->height, back->height);
            int outside = 0, inside = 0;
            for (int y = 0; y < pic->height; ++y)
                for (int x = 0; x < pic->width; ++x) {
                    const B16 a = pic->pixels[y * pic->width + x], b = back->pixels[y * back->width + x];
                    // 5-6-5 fields; small differences are the JPEG's own noise.
                    const int dr = std::abs((a >> 11) - (b >> 11)), dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                              db = std::abs((a & 31) - (b & 31));
                    const bool changed = dr > 5 || dg > 10 || db > 5;
                    if (x >= item.x1 && x < item.x2 && y >= item.y1 && y < item.y2)
                        inside += changed;
                    else
                        outside += changed;
                }
            EXPECT_EQ(outside, 0) << "pixels changed outside the item's rectangle";
            EXPECT_GT(inside, 20) << "the state picture looks like the place's own picture";
            gfx_FreeImg(pic);
            ++checked;
        }
        gfx_FreeImg(back);
    }
    EXPECT_GE(checked, 5) << "the demo's items with state pictures were not all found";
}

} // namespace
