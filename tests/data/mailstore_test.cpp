/*
 * Checks the system mail kept in sysmail.tmp and the counting of used lines in a mail body.
 * MailBox_SysMail appends a header line, marked [MBENTRY] and split by '|' into sender and
 * subject, and the body after it. MailBox_GetSysList turns the headers into rows, and
 * MailBox_GetSysMail fetches one body by its header number, from 0. Each text handed out belongs
 * to the caller, also an empty one, and goes back through FreeTextFile.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "data/mailstore.h"
#include "support/core_support.h"

namespace {

using core_test::WriteFile;
using core_test::ReadFile;
using core_test::Lines;

// Copies the first n rows, so t must hold at least that many; t itself stays with the caller.
std::vector<std::string> Rows(TextFile t, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; i++)
        out.emplace_back(t[i]);
    return out;
}

class MailFileTest : public ::testing::Test {
protected:
    core_test::ScratchDir scratch;
};

TEST_F(MailFileTest, DeliveredMailsAreAppendedAndListedOldestFirst)
{
    TextFile a = Lines({"Pilot,\n", "\n", "welcome.\n"});
    TextFile b = Lines({"Second body\n"});
    // The header brings its own line end, as the body lines do; the file shows just the mark put
    // in front. In the list the '|' becomes ": " and the line end is gone.
    EXPECT_EQ(MailBox_SysMail(a, "\"Port Authority\" <authority@port.invalid>|Welcome\n"), 1);
    EXPECT_EQ(MailBox_SysMail(b, "ops@port|Clearance\n"), 1);
    FreeTextFile(a);
    FreeTextFile(b);
    EXPECT_EQ(ReadFile("sysmail.tmp"),
              "[MBENTRY] \"Port Authority\" <authority@port.invalid>|Welcome\n"
              "Pilot,\n\nwelcome.\n"
              "[MBENTRY] ops@port|Clearance\nSecond body\n");
    int n = -1;
    TextFile list = MailBox_GetSysList(&n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(Rows(list, n),
              (std::vector<std::string>{"\"Port Authority\" <authority@port.invalid>: Welcome", "ops@port: Clearance"}));
    FreeTextFile(list);
}

TEST_F(MailFileTest, MissingFileGivesAnEmptyList)
{
    int n = 5;
    TextFile list = MailBox_GetSysList(&n);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(list[0], "");
    FreeTextFile(list);
    // The preset words show that a fetch which finds no mail leaves sender and subject alone. The
    // count is set to 0 all the same, so the count and not the strings tells whether there is
    // text.
    char sender[TEXT_LINE] = "keep", subject[TEXT_LINE] = "keep";
    TextFile m = MailBox_GetSysMail(0, &n, sender, subject, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(sender, "keep");
    FreeTextFile(m);
}

// The list leaves out headers without '|', the fetch counts every header:
// the rows after such a header fetch the mail one place further on.
TEST_F(MailFileTest, ListSkipsHeadersWithoutBarWhileFetchCountsThem)
{
    WriteFile("sysmail.tmp",
              "[MBENTRY] a@x|First\n"
              "body one\n"
              "\n"
              "last of one\n"
              "[MBENTRY] broken header\n"
              "orphan\n"
              "[MBENTRY] c@x|Third\n"
              "[MBENTRY] d@x|Fourth\n"
              "four\n");
    int n = 0;
    TextFile list = MailBox_GetSysList(&n);
    EXPECT_EQ(Rows(list, n), (std::vector<std::string>{"a@x: First", "c@x: Third", "d@x: Fourth"}));
    FreeTextFile(list);

    char sender[TEXT_LINE] = " ", subject[TEXT_LINE] = " ", date[TEXT_LINE] = " ";
    TextFile m = MailBox_GetSysMail(0, &n, sender, subject, date);
    EXPECT_EQ(Rows(m, n), (std::vector<std::string>{"body one", "", "last of one"}));
    EXPECT_STREQ(sender, "a@x");
    EXPECT_STREQ(subject, "First");
    // The header has no date field, and the caller's buffer is left as it was.
    EXPECT_STREQ(date, " ");
    FreeTextFile(m);

    // Header 1 has no '|': an empty text, sender and subject kept.
    m = MailBox_GetSysMail(1, &n, sender, subject, date);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(sender, "a@x");
    FreeTextFile(m);

    // An empty body.
    m = MailBox_GetSysMail(2, &n, sender, subject, date);
    // The next header follows at once, so the body is empty, yet the subject is filled in. That
    // sets an empty mail apart from header 1, where the old values stay.
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(subject, "Third");
    FreeTextFile(m);

    m = MailBox_GetSysMail(3, &n, sender, subject, date);
    EXPECT_EQ(Rows(m, n), (std::vector<std::string>{"four"}));
    FreeTextFile(m);

    // Past the end.
    m = MailBox_GetSysMail(4, &n, sender, subject, date);
    EXPECT_EQ(n, 0);
    // Left over from the fetch of header 3: there is no header 4 to overwrite it.
    EXPECT_STREQ(sender, "d@x");
    FreeTextFile(m);
}

TEST_F(MailFileTest, LongLinesReadAsPiecesAndUnendedLastLineIsNotRead)
{
    std::string longLine(300, 'q');
    WriteFile("sysmail.tmp", "[MBENTRY] a|s\n" + longLine + "\ntail without end");
    int n = 0;
    TextFile m = MailBox_GetSysMail(0, &n, nullptr, nullptr, nullptr);
    ASSERT_EQ(n, 2);
    // A piece holds at most 254 characters, so 300 give 254 and 46, each counted as a row. The
    // tail has no line end and is dropped, which keeps n at 2.
    EXPECT_EQ(std::string(m[0]), std::string(254, 'q'));
    EXPECT_EQ(std::string(m[1]), std::string(46, 'q'));
    FreeTextFile(m);
}

TEST_F(MailFileTest, OwnBoxIsAlwaysEmpty)
{
    int n = 3;
    TextFile l = MailBox_GetList(&n);
    EXPECT_EQ(n, 0);
    ASSERT_NE(l, nullptr);
    FreeTextFile(l);
    char s[TEXT_LINE] = "s";
    // One buffer serves as sender, subject and date, so a write to any of them would change the
    // "s".
    TextFile m = MailBox_GetMail(0, &n, s, s, s);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(s, "s");
    FreeTextFile(m);
}

TEST(MailBody, TrailingEmptyLinesAreNotCounted)
{
    struct {
        std::vector<std::string> lines;
        int used;
    } cases[] = {
        {{"a", "b", "", "", ""}, 2},
        {{"", "", ""}, 0},
        {{"", "x", "", "y"}, 4},
        {{"a\n", "\n", "\r\n"}, 3},  // a line end is a blank line, not an empty one
        {{"a\n", "\n", ""}, 2},
        {{}, 0},
    };
    for (auto& c : cases) {
        TextFile t = Lines(c.lines);
        // The count reaches up to the last line that is not empty, and empty lines before it are
        // included: "", "x", "", "y" gives 4. A line holding just "\n" is not empty and stops the
        // trimming.
        EXPECT_EQ(mail_UsedLines(t, MAIL_MAX_LINES), c.used);
        FreeTextFile(t);
    }
    EXPECT_EQ(mail_UsedLines(nullptr, 255), 0);
}

} // namespace
