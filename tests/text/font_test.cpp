/*
 * Checks how font files are loaded, selected, measured and drawn, using files built in memory by
 * the fixture builder. Loading does not select a font, so most tests load, call SetFont and then
 * measure or draw. The font table and the current font are global, and the fixture empties them
 * before and after each test. Drawing goes into a page of zeros, where a pixel that is not 0
 * counts as touched.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/log.h"
#include "font_fixture.h"
#include "support/core_support.h"
#include "text/font.h"

namespace {

struct FontTest : ::testing::Test {
    // gtest builds a new fixture object for each test, so no pixels are carried over from one to
    // the next.
    std::vector<B16> page = std::vector<B16>(size_t(GFX_PAGE_W) * GFX_PAGE_H, 0);
    core_test::LogCapture log;
    void SetUp() override
    {
        InitGLog("text_font_test.log");
        FreeFonts();
    }
    void TearDown() override { FreeFonts(); }
    int LoadTiny()
    {
        std::vector<uint8_t> b = fixture_BuildZfon({fixture_TinyFont()});
        return font_LoadMemory(b.data(), b.size(), "tiny.fnt");
    }
    B16 At(int x, int y) const { return page[size_t(y) * GFX_PAGE_W + x]; }
    // Pixels of a rectangle as rows of '#' (colour c) and '.' (0) and '?' (other).
    std::string Picture(int x0, int y0, int w, int h, B16 c) const
    {
        std::string s;
        for (int y = y0; y < y0 + h; y++) {
            for (int x = x0; x < x0 + w; x++)
                s += At(x, y) == c ? '#' : At(x, y) == 0 ? '.' : '?';
            s += '\n';
        }
        return s;
    }
    // Counts pixels that are not 0: one drawn twice counts once, and one drawn in colour 0 is not
    // seen.
    size_t Touched() const
    {
        size_t n = 0;
        for (B16 p : page)
            n += p != 0;
        return n;
    }
};

TEST_F(FontTest, LoadsFileFromDiskAndSelectsByExactName)
{
    // The two fonts differ in name only, so the check on aFontInfo[1] below shows that the name
    // picked the entry and that the table keeps the file's order.
    std::vector<uint8_t> b = fixture_BuildZfon({fixture_TinyFont("DEFAULT"), fixture_TinyFont("SMALL")});
    const char* path = "text_font_test.fnt";
    FILE* f = std::fopen(path, "wb");
    ASSERT_TRUE(f);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);

    ASSERT_EQ(LoadFont(path), 1);
    EXPECT_EQ(nFonts, 2);
    EXPECT_TRUE(log.Has("FON! 2 font(s) loaded from text_font_test.fnt\n"));
    EXPECT_EQ(GetFontHeight(), 0) << "no current font before SetFont";

    EXPECT_EQ(SetFont("default"), 0) << "names are case-sensitive";
    EXPECT_TRUE(log.Has("FON! SetFont: default not loaded.\n"));
    EXPECT_EQ(CurFontInfo, nullptr);
    EXPECT_EQ(SetFont("SMALL"), 1);
    EXPECT_EQ(CurFontInfo, aFontInfo[1]);
    EXPECT_TRUE(log.Has("FON! SetFont: SMALL loaded.\n"));
    EXPECT_EQ(GetFontHeight(), 3);
    std::remove(path);
}

TEST_F(FontTest, MissingFileIsRefused)
{
    EXPECT_EQ(LoadFont("no/such/font.fnt"), 0);
    EXPECT_TRUE(log.Has("FON! Unable to open fontfile 'no/such/font.fnt' in Pack gamedata.idx\n"));
}

TEST_F(FontTest, LaterFileWithSameNameDoesNotShadowEarlierOne)
{
    FixtureFont second = fixture_TinyFont("TINY");
    // The heights 3 and 7 tell the two fonts apart. Height 7 is more than the three rows each
    // glyph has, but still fits the 18 bytes of glyph data: 'B' starts at byte 3, takes 2 x 7
    // bytes and ends at 17, so the loader accepts the file.
    second.height = 7;
    std::vector<uint8_t> a = fixture_BuildZfon({fixture_TinyFont("TINY")});
    std::vector<uint8_t> b = fixture_BuildZfon({second});
    ASSERT_EQ(font_LoadMemory(a.data(), a.size(), "a"), 1);
    ASSERT_EQ(font_LoadMemory(b.data(), b.size(), "b"), 1);
    ASSERT_EQ(SetFont("TINY"), 1);
    EXPECT_EQ(GetFontHeight(), 3);
}

// Each case damages a good file; the loader must refuse it with a log line.
TEST_F(FontTest, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = fixture_BuildZfon({fixture_TinyFont()});
    // The header is 22 bytes: the magic (4), the font count (2) and eight 2-byte record offsets.
    // The first record follows it directly.
    const size_t rec = 22;
    // Glyph entries start 24 bytes into the record and take 8 bytes each, so 'A' (65) is at 22 +
    // 24 + 520 = 566. Its width is at +2 and its data offset at +4.
    const size_t aEntry = rec + 24 + 'A' * 8;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* log;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good;
        b[0] = 'X';
        cases.push_back({"bad magic", b, "FON! No ZFON format in 'case'\n"});
    }
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10), "truncated"});
    // The record needs 2072 bytes after the header, up to 2094; the cut at 1000 falls inside it.
    cases.push_back({"record cut", std::vector<uint8_t>(good.begin(), good.begin() + 1000), "outside the file"});
    // The whole file is 2094 + 18 = 2112 bytes. One byte less leaves the record whole but its data
    // short.
    cases.push_back({"data cut", std::vector<uint8_t>(good.begin(), good.end() - 1), "past the end of the file"});
    {
        std::vector<uint8_t> b = good;
        le_Put16(&b[6], 60000);
        cases.push_back({"offset beyond file", b, "outside the file"});
    }
    {
        std::vector<uint8_t> b = good;
        // Close enough to the 32-bit limit that adding it to the data's start at 2094 in 32 bits
        // would wrap round to 2078, a place inside the file.
        le_Put32(&b[aEntry + 4], 0xFFFFFFF0u);
        cases.push_back({"glyph offset outside block", b, "Glyph 65 of font 'TINY'"});
    }
    {
        std::vector<uint8_t> b = good;
        // 4000 pixels take 500 bytes a row, so three rows need 1500 bytes where the block has 18.
        le_Put16(&b[aEntry + 2], 4000);
        cases.push_back({"glyph wider than its bits", b, "Glyph 65"});
    }
    {
        std::vector<uint8_t> b = good;
        le_Put16(&b[rec + 22], 65535);
        cases.push_back({"height beyond block", b, "lies outside its data"});
    }
    {
        std::vector<uint8_t> b = good;
        // The header has room for eight offsets; a ninth would be read from the first record.
        le_Put16(&b[4], 9);
        cases.push_back({"more than 8 fonts", b, "declares 9 fonts"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several cases expect the same words, so a line left from an earlier case could pass for
        // this one's.
        log.Clear();
        EXPECT_EQ(font_LoadMemory(c.bytes.data(), c.bytes.size(), "case"), 0);
        // A refused file leaves nothing behind in the table.
        EXPECT_EQ(nFonts, 0);
        EXPECT_TRUE(log.Has(c.log)) << (log.Lines().empty() ? std::string("no log line") : log.Lines().back());
    }
}

TEST_F(FontTest, GlyphsOutsideTheDrawableRangeAreNotChecked)
{
    // Code 200 is never drawn, so a bad entry there does not spoil the font.
    std::vector<uint8_t> b = fixture_BuildZfon({fixture_TinyFont()});
    // Byte 1650 of the file: the data offset in the entry of code 200.
    le_Put32(&b[22 + 24 + 200 * 8 + 4], 0xFFFFFFF0u);
    EXPECT_EQ(font_LoadMemory(b.data(), b.size(), "ok"), 1);
}

TEST_F(FontTest, TableOfTenFontsIsNotOverrun)
{
    std::vector<uint8_t> eight = fixture_BuildZfon(std::vector<FixtureFont>(8, fixture_TinyFont()));
    std::vector<uint8_t> three = fixture_BuildZfon(std::vector<FixtureFont>(3, fixture_TinyFont()));
    std::vector<uint8_t> two = fixture_BuildZfon(std::vector<FixtureFont>(2, fixture_TinyFont()));
    ASSERT_EQ(font_LoadMemory(eight.data(), eight.size(), "eight"), 1);
    // 8 + 3 is more than ten, and the file is refused as a whole: the count stays 8, which leaves
    // room for exactly the two fonts loaded next.
    EXPECT_EQ(font_LoadMemory(three.data(), three.size(), "three"), 0);
    EXPECT_TRUE(log.Has("No room for the 3 font(s) of 'three'"));
    EXPECT_EQ(nFonts, 8);
    EXPECT_EQ(font_LoadMemory(two.data(), two.size(), "two"), 1);
    EXPECT_EQ(nFonts, 10);
}

TEST_F(FontTest, MeasuresOnlyDrawableCharacters)
{
    ASSERT_EQ(LoadTiny(), 1);
    ASSERT_EQ(SetFont("TINY"), 1);
    // A count of -1 measures to the end of the string. 'A' is 3 wide, 'B' 10 and the space 2, so
    // "A B" gives 15. Byte 0xC8 is code 200, whose width of 7 must not be added. The literal is
    // split after it because the 'A' would otherwise be read as another hex digit.
    struct {
        const char* text;
        int count;
        int width;
    } cases[] = {
        {"AB", -1, 13},         {"A B", -1, 15},  {"ABA", 2, 13}, {"ABA", 0, 0},
        {"", -1, 0},            {"\n\n\t", -1, 0}, {"A\xc8" "A", -1, 6},
        {"A", 5, 3} /* count beyond the end stops at the zero */,
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetStringWidth(c.text, c.count), c.width) << '"' << c.text << "\" count " << c.count;
}

TEST_F(FontTest, WriteStringDrawsBitsAndAdvances)
{
    ASSERT_EQ(LoadTiny(), 1);
    ASSERT_EQ(SetFont("TINY"), 1);
    // The newline and byte 0xC8 must not move the pen either: 'A' covers columns 100 to 102 and
    // 'B' follows directly at 103.
    WriteString(100, 50, 0x12345, "\nA\xc8" "B", page.data());
    // Colour is the low 16 bits; 'B' uses only the top two bits of its
    // second byte; the control and Latin-1 glyphs leave no trace.
    EXPECT_EQ(Picture(100, 50, 13, 3, 0x2345),
              "###"
              "#........#\n"
              "#.#"
              "........##\n"
              "###"
              "##########\n");
    // 'A' sets 8 pixels; the three rows of 'B' set 2, 2 and 10.
    EXPECT_EQ(Touched(), size_t(8 + 1 + 1 + 2 + 10));
}

TEST_F(FontTest, OutlineIsDrawnFirstAndFaceLast)
{
    ASSERT_EQ(LoadTiny(), 1);
    ASSERT_EQ(SetFont("TINY"), 1);
    WriteTextPage(200, 100, "A", page.data());
    // Face white (65535), the four shifted copies in colour 1; the hole in
    // the middle of 'A' is covered by the shifted copies.
    const char* expect =
        ".111.\n"
        "1WWW1\n"
        "1W1W1\n"
        "1WWW1\n"
        ".111.\n";
    // Reads one pixel more than the glyph on every side. The outline fills that 5 x 5 square
    // except for its corners, which makes 21 pixels.
    std::string got;
    for (int y = 99; y <= 103; y++) {
        for (int x = 199; x <= 203; x++) {
            B16 p = At(x, y);
            got += p == 65535 ? 'W' : p == 1 ? '1' : p == 0 ? '.' : '?';
        }
        got += '\n';
    }
    EXPECT_EQ(got, expect);
    // Rows y-1 .. y+height and columns x-1 .. x+width only.
    EXPECT_EQ(Touched(), size_t(21));
}

TEST_F(FontTest, CenterTextPageCentresOnXWithTopRowSixAbove)
{
    ASSERT_EQ(LoadTiny(), 1);
    ASSERT_EQ(SetFont("TINY"), 1);
    // "AB" is 13 wide: starts at 320 - 6 = 314; top row 240 - 6.
    CenterTextPage(320, 240, "AB", page.data());
    EXPECT_EQ(At(314, 234), 65535);
    EXPECT_EQ(At(313, 234), 1);
    EXPECT_EQ(At(314, 233), 1);
    // The corner stays empty because the outline copies are shifted along one axis at a time,
    // never diagonally.
    EXPECT_EQ(At(313, 233), 0);
}

TEST_F(FontTest, DrawingClipsAtEveryPageEdge)
{
    ASSERT_EQ(LoadTiny(), 1);
    ASSERT_EQ(SetFont("TINY"), 1);
    // Guard rows around the page catch any write outside it.
    std::vector<B16> big(size_t(GFX_PAGE_W) * (GFX_PAGE_H + 4), 0);
    // The page handed to the drawing code starts two rows into the buffer, which leaves two guard
    // rows above and two below.
    B16* p = big.data() + 2 * GFX_PAGE_W;
    const char* text = "ABABABAB";
    // The text is 4 x 13 = 52 pixels wide, so a start at -2000 is wholly outside. The first spot
    // puts 'B' on columns -2 to 7 and its last row, which is fully set, on row 0.
    const int spots[][2] = {{-5, -2}, {-2000, 10}, {1020, 10}, {1023, 766}, {10, 767},
                            {-100000, -100000}, {100000, 100000}, {500, -3}, {500, 768}};
    for (const auto& s : spots)
        WriteTextPage(s[0], s[1], text, p);
    for (int x = 0; x < GFX_PAGE_W; x++) {
        for (int r : {0, 1, GFX_PAGE_H + 2, GFX_PAGE_H + 3})
            ASSERT_EQ(big[size_t(r) * GFX_PAGE_W + x], 0) << "row " << r << " col " << x;
    }
    // Inside the page the clipped parts are still drawn: 'A' at x=-2 shows
    // its right column at x=0.
    EXPECT_EQ(p[0 * GFX_PAGE_W + 0], 65535);
    // And a glyph straddling the right edge keeps its left columns.
    EXPECT_EQ(p[size_t(10) * GFX_PAGE_W + 1020], 65535);
}

TEST_F(FontTest, NothingIsDrawnOrMeasuredWithoutAFont)
{
    // The font is loaded but not selected, so a filled table alone must not be enough to draw.
    ASSERT_EQ(LoadTiny(), 1);
    WriteTextPage(10, 10, "AB", page.data());
    EXPECT_EQ(Touched(), size_t(0));
    EXPECT_EQ(GetStringWidth("AB", -1), 0);
}

} // namespace
