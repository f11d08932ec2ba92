/*
 * Checks the screen shot writer by drawing single marker pixels on the page, writing the file and
 * decoding its bytes by hand. The headers are checked first, because the pixel lookup relies on
 * their offset, size and row order. A second test covers the failures, which return 0.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/endian.h"
#include "gui/gfx.h"
#include "gui_fixture.h"

using gui_test::Headless;

namespace {

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

using Bmp = Headless;

TEST_F(Bmp, WritesTheVisibleWindowAs24BitBottomUp)
{
    // With this scroll offset the 640x480 window ends exactly at the page's last pixel: 384 + 639
    // = 1023 and 288 + 479 = 767.
    info.scrollXSize = 1024;
    info.scrollYSize = 768;
    info.virtualX = 384;
    info.virtualY = 288;
    Set(384, 288, 0xF800);    // screen top-left: red
    Set(1023, 767, 0xFFFF);   // screen bottom-right: white
    Set(384 + 5, 288 + 479, 0x001F);  // bottom row: blue
    Set(383, 288, 0x07E0);    // just off screen
    const std::string path = std::string(::testing::TempDir()) + "tarvel_bmp_test.bmp";
    ASSERT_EQ(gfx_WriteScreenBMP(path.c_str()), 1);
    std::vector<uint8_t> b = ReadAll(path);
    std::remove(path.c_str());

    ASSERT_EQ(b.size(), 54u + 640u * 480u * 3u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le_Get32(&b[2]), b.size());
    EXPECT_EQ(le_Get32(&b[10]), 54u);  // pixel data offset
    EXPECT_EQ(le_Get32(&b[14]), 40u);  // info header size
    EXPECT_EQ(le_Get32(&b[18]), 640u);
    EXPECT_EQ(le_Get32(&b[22]), 480u);  // positive: bottom-up rows
    EXPECT_EQ(le_Get16(&b[26]), 1);
    EXPECT_EQ(le_Get16(&b[28]), 24);
    EXPECT_EQ(le_Get32(&b[30]), 0u);  // uncompressed
    EXPECT_EQ(le_Get32(&b[34]), 640u * 480u * 3u);

    // Rows are stored last one first, and 640 * 3 = 1920 bytes is a multiple of four, so no
    // padding follows them. Screen (0, 0) is thus at 54 + 479 * 1920 = 919734.
    auto px = [&](int sx, int sy) {
        size_t at = 54 + size_t(479 - sy) * 1920 + size_t(sx) * 3;
        return std::vector<int>{b[at + 2], b[at + 1], b[at]};  // R, G, B
    };
    EXPECT_EQ(px(0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(px(639, 479), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(px(5, 479), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(px(1, 0), (std::vector<int>{0, 0, 0}));
}

TEST_F(Bmp, FailureIsLoggedAndReported)
{
    EXPECT_EQ(gfx_WriteScreenBMP("/nonexistent-dir/shot.bmp"), 0);
    EXPECT_TRUE(log.Has("GUI! Cannot write screen to /nonexistent-dir/shot.bmp"));
    // Without a page there is nothing to write, and the call must report that rather than read
    // through the null pointer.
    gfx_mVPage = nullptr;
    EXPECT_EQ(gfx_WriteScreenBMP("x.bmp"), 0);
}

}  // namespace
