// tarvelkit map on the demo's ramp: the picture covers the scroll area, each
// hot spot's rectangle is outlined in the colour of its button exactly on
// its edges, the first view is framed, whole-place records go to the legend.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit_pictures.h"
#include "kit_shell.h"
#include "support/core_support.h"

namespace fs = std::filesystem;

namespace {

using kit_test::Shell;

const std::string kit = TARVEL_BINARY_DIR "/tarvelkit";
const std::string demo = TARVEL_BINARY_DIR "/demo";

using kit_test::Picture;

// The map of a place of the built demo, written by tarvelkit map; false
// when the test cannot run here (the reason in *skip).
bool DemoMap(const std::string& place, const std::string& png, std::string* err, std::string* skip)
{
#ifndef TARVEL_TEST_PNG
    *skip = "built without libpng";
    return false;
#else
    if (!fs::exists(kit) || !fs::exists(demo + "/thetarvel.rc")) {
        *skip = "needs tarvelkit and the built demo (--target demo)";
        return false;
    }
    std::string out;
    EXPECT_EQ(Shell(kit + " map " + demo + " " + place + (png.empty() ? "" : " -o " + png), &out, err), 0) << *err;
    return true;
#endif
}

TEST(KitMap, DemoRampShowsEveryHotSpotOnItsEdges)
{
    core_test::ScratchDir dir;
    std::string err, skip;
    if (!DemoMap("gamedata/scenes/spaceport/ramp/ramp.plc", "ramp.png", &err, &skip))
        GTEST_SKIP() << skip;
#ifdef TARVEL_TEST_PNG
    EXPECT_NE(err.find("ramp.png (1024x1062): 11 hot spots, 0 items, 21 whole-place records"), std::string::npos) << err;
    Picture map{};
    ASSERT_TRUE(kit_test::ReadPng("ramp.png", &map));
    // The ramp's picture is 1024 x 768; 21 legend lines and a title of 13
    // rows each (the game's font and a gap) below.
    ASSERT_EQ(map.w, 1024);
    ASSERT_EQ(map.h, 768 + 22 * 13 + 8);
    const std::array<int, 3> yellow = {255, 255, 0}, dark = {8, 8, 8}, white = {255, 255, 255};
    struct Rect {
        int x1, y1, x2, y2;
    };
    // Left-click hot spots of ramp.plc (lines 15 to 31).
    const Rect spots[] = {{93, 400, 137, 470},  {175, 416, 240, 472}, {300, 310, 390, 382}, {925, 490, 975, 570},
                          {190, 288, 256, 334}, {600, 395, 740, 620}, {430, 318, 639, 400}, {480, 292, 589, 426},
                          {640, 240, 880, 420}, {770, 160, 842, 239}};
    for (const Rect& r : spots) {
        SCOPED_TRACE(std::to_string(r.x1) + "," + std::to_string(r.y1));
        const int my = r.y2 - 3, mx = (r.x1 + r.x2) / 2;  // below the label
        EXPECT_EQ(map.At(r.x1, my), yellow);
        EXPECT_EQ(map.At(r.x2, my), yellow);
        EXPECT_EQ(map.At(mx, r.y2), yellow);
        EXPECT_EQ(map.At(r.x1 + 1, my), dark);  // the dark line inside the edge
        if (r.x1 != 640) {  // the ship's right half touches its left half
            EXPECT_NE(map.At(r.x1 - 1, my), yellow);  // and nothing outside it
        }
    }
    // The first view's frame, dashed: runs of 6 drawn, 6 left out.
    EXPECT_EQ(map.At(639, 2), white);
    EXPECT_NE(map.At(639, 8), white);
    EXPECT_EQ(map.At(2, 479), white);
    // Nothing drawn where no rectangle is: the picture itself.
    EXPECT_NE(map.At(500, 700), yellow);
#endif
}

TEST(KitMap, ItemsAndMissingPlaces)
{
    core_test::ScratchDir dir;
    std::string out, err, skip;
    if (!DemoMap("gamedata/scenes/spaceport/cargo/cargo.plc", "", &err, &skip))
        GTEST_SKIP() << skip;
#ifdef TARVEL_TEST_PNG
    Picture map{};
    ASSERT_TRUE(kit_test::ReadPng("cargo.png", &map));
    // The keycard's crate (400,286)-(520,430): the item's orange frame lies
    // under the yellow frames of the records of the same rectangle.
    EXPECT_EQ(map.At(400, 420), (std::array<int, 3>{255, 255, 0}));
    EXPECT_NE(err.find("6 hot spots, 1 items"), std::string::npos) << err;
    EXPECT_EQ(Shell(kit + " map " + demo + " gamedata/none.plc", &out, &err), 1);
    EXPECT_NE(err.find("there is no place 'gamedata/none.plc'"), std::string::npos) << err;
#endif
}

} // namespace
