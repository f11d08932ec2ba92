/*
 * Checks how text is split into arrays of line buffers closed by a null pointer, and how the @
 * markup inside a line is taken apart. Text reaches the splitter straight from memory or through a
 * real file, and the arrays are turned into string vectors so that one comparison covers both line
 * count and contents. The markup tests work on plain caller buffers and need no fixture.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "support/core_support.h"
#include "text/textfile.h"

namespace {

std::vector<std::string> Lines(TextFile t)
{
    std::vector<std::string> v;
    // A null t gives an empty vector, so a failed load shows up as a failed comparison. Otherwise
    // the null pointer after the last line ends the walk.
    for (size_t i = 0; t && t[i]; i++)
        v.emplace_back(t[i]);
    return v;
}

TextFile FromString(const std::string& s) { return text_FromBytes(s.data(), s.size()); }

struct TextFileTest : ::testing::Test {
    void SetUp() override { InitGLog("text_textfile_test.log"); }
};

TEST_F(TextFileTest, SplitsLinesKeepingLineEndsAndAnUnendedLastLine)
{
    TextFile t = FromString("one\ntwo\r\n\nlast");
    ASSERT_TRUE(t);
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"one\n", "two\r\n", "\n", "last"}));
    FreeTextFile(t);

    // Empty input still yields an array, holding just the closing null; a null result is kept for
    // failure.
    t = FromString("");
    ASSERT_TRUE(t);
    EXPECT_EQ(t[0], nullptr);
    FreeTextFile(t);
}

TEST_F(TextFileTest, LongLinesArriveAsSeveralLinesOf255)
{
    std::string longLine(600, 'x');
    TextFile t = FromString(longLine + "\nend\n");
    ASSERT_TRUE(t);
    std::vector<std::string> v = Lines(t);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], std::string(255, 'x'));
    EXPECT_EQ(v[1], std::string(255, 'x'));
    // 600 = 255 + 255 + 90. The split adds no line end of its own, so the newline appears only in
    // the last piece.
    EXPECT_EQ(v[2], std::string(90, 'x') + "\n");
    EXPECT_EQ(v[3], "end\n");
    FreeTextFile(t);
}

TEST_F(TextFileTest, FilesOfMoreThan254LinesAreReadWhole)
{
    std::string s;
    for (int i = 0; i < 1000; i++)
        s += "line " + std::to_string(i) + "\n";
    TextFile t = FromString(s);
    ASSERT_TRUE(t);
    std::vector<std::string> v = Lines(t);
    ASSERT_EQ(v.size(), 1000u);
    // Index 254 is the 255th line, the first one beyond 254.
    EXPECT_EQ(v[254], "line 254\n");
    EXPECT_EQ(v[999], "line 999\n");
    // Clearing reaches every line, not just the first 255.
    ClearTextFile(t);
    for (size_t i = 0; i < 1000; i++)
        ASSERT_EQ(t[i][0], 0) << i;
    FreeTextFile(t);
}

TEST_F(TextFileTest, LoadsThroughTheArchiveAndReportsMissingFiles)
{
    const char* path = "text_textfile_test.txt";
    FILE* f = std::fopen(path, "wb");
    ASSERT_TRUE(f);
    std::fputs("first\nsecond", f);
    std::fclose(f);
    TextFile t = LoadTextFile(path);
    ASSERT_TRUE(t);
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"first\n", "second"}));
    FreeTextFile(t);
    std::remove(path);

    core_test::LogCapture log;
    // A missing file must give null and also name the path in the log, which the capture declared
    // above collects.
    EXPECT_EQ(LoadTextFile("no/such/text.txt"), nullptr);
    EXPECT_TRUE(log.Has("TXT! Cannot open file 'no/such/text.txt'.\n")) << log.Text();
}

TEST_F(TextFileTest, AllocClearAndFree)
{
    TextFile t = AllocTextFile(3);
    ASSERT_TRUE(t);
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(t[i]);
        std::snprintf(t[i], TEXT_LINE, "line %d", i);
    }
    EXPECT_EQ(t[3], nullptr);
    ClearTextFile(t);
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"", "", ""}));
    FreeTextFile(t);

    t = AllocTextFile(0);
    ASSERT_TRUE(t);
    EXPECT_EQ(t[0], nullptr);
    FreeTextFile(t);

    // A negative count is refused with null, unlike a count of 0. Freeing and clearing must both
    // accept null.
    EXPECT_EQ(AllocTextFile(-1), nullptr);
    FreeTextFile(nullptr);
    ClearTextFile(nullptr);
}

TEST(TextMarkup, TableOfCases)
{
    struct {
        const char* in;
        const char* out;
        const char* voice;
        int ok;
    } cases[] = {
        {"plain text\n", "plain text\n", "", 1},
        {"Time@. 12@@00", "Time: 12@00", "", 1},
        {"@$voices/a.wav@Hello", "Hello", "voices/a.wav", 1},
        {"Hi @$v1.wav@there @$v2.wav@!", "Hi there !", "v2.wav", 1},
        {"drop @x here", "drop x here", "", 1},  // the at sign goes, the x stays
        {"@", "", "", 1},
        {"end@", "end", "", 1},
        {"@.@x", ":@x", "", 1},         // each check looks past the one before
        {"@@$v.wav@rest", "@rest", "v.wav", 1},
        {"@$@empty", "empty", "", 1},
        {"say @$voices/unterminated.wav", "say ", "", 0},
        {"@$", "", "", 0},
    };
    for (const auto& c : cases) {
        char out[TEXT_LINE], voice[TEXT_LINE];
        EXPECT_EQ(text_Markup(c.in, out, voice), c.ok) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
        // With an unended voice name the result is 0 and the voice buffer is not compared, but the
        // text before the marker must still be there, as in "say ".
        if (c.ok) {
            EXPECT_STREQ(voice, c.voice) << c.in;
        }
    }
}

TEST(TextMarkup, OutputAndVoiceStayInsideTheirBuffers)
{
    // Lines laid out by callers may be longer than a line buffer.
    std::string longText(1000, 'a');
    std::string longVoice = "@$" + std::string(1000, 'v') + "@";
    struct Guarded {
        char buf[TEXT_LINE];
        char guard[64];
    } out, voice;
    // The known fill makes a write past either buffer visible in its guard bytes.
    std::memset(&out, 0x55, sizeof out);
    std::memset(&voice, 0x55, sizeof voice);
    // Overlong text and voice are cut to 255 characters each and still count as success.
    ASSERT_EQ(text_Markup((longText + longVoice + longText).c_str(), out.buf, voice.buf), 1);
    EXPECT_EQ(std::string(out.buf), std::string(255, 'a'));
    EXPECT_EQ(std::string(voice.buf), std::string(255, 'v'));
    for (char g : out.guard)
        ASSERT_EQ(g, 0x55);
    for (char g : voice.guard)
        ASSERT_EQ(g, 0x55);
}

} // namespace
