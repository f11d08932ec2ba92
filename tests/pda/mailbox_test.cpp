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

#include "pda/mailbox.h"
#include "support/core_support.h"

namespace {

using core_test::WriteFile;
using core_test::ReadFile;
using core_test::Lines;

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

// A mail file as "mail_file" delivers it: loaded (long lines arrive in
// pieces), first line the header. Each line reaches "sysmail.tmp" byte for
// byte; only a last line without a line end gets one, so that the next
// mail's header starts its own line.
TEST_F(MailFileTest, DeliveredLinesAreStoredByteForByte)
{
    const std::string q300(300, 'q'), q255(255, 'q'), q254(254, 'q');
    struct {
        const char* name;
        std::string file;
        std::string stored;  // after "[MBENTRY] "
    } cases[] = {
        {"300-character line", "a|s\n" + q300 + "\nend\n", "a|s\n" + q300 + "\nend\n"},
        {"255-character line", "a|s\n" + q255 + "\n", "a|s\n" + q255 + "\n"},
        {"254-character line", "a|s\n" + q254 + "\n", "a|s\n" + q254 + "\n"},
        {"300-character header", "a|" + q300 + "\nbody\n", "a|" + q300 + "\nbody\n"},
        {"blank lines kept", "a|s\n\n\nx\n\n", "a|s\n\n\nx\n\n"},
        {"CR LF kept", "a|s\r\nx\r\n", "a|s\r\nx\r\n"},
        {"last line without line end", "a|s\nlast", "a|s\nlast\n"},
        {"long last line without line end", "a|s\n" + q300, "a|s\n" + q300 + "\n"},
        {"header alone without line end", "a|s", "a|s\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove("sysmail.tmp");
        WriteFile("mail.txt", c.file);
        for (int k = 0; k < 2; k++) {
            TextFile t = LoadTextFile("mail.txt");
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(MailBox_SysMail(t + 1, t[0]), 1);
            FreeTextFile(t);
        }
        EXPECT_EQ(ReadFile("sysmail.tmp"), "[MBENTRY] " + c.stored + "[MBENTRY] " + c.stored);
        int n = 0;
        TextFile list = MailBox_GetSysList(&n);
        EXPECT_EQ(n, 2);
        FreeTextFile(list);
    }
}

TEST_F(MailFileTest, MissingFileGivesAnEmptyList)
{
    int n = 5;
    TextFile list = MailBox_GetSysList(&n);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(list[0], "");
    FreeTextFile(list);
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
    EXPECT_STREQ(date, " ");
    FreeTextFile(m);

    // Header 1 has no '|': an empty text, sender and subject kept.
    m = MailBox_GetSysMail(1, &n, sender, subject, date);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(sender, "a@x");
    FreeTextFile(m);

    // An empty body.
    m = MailBox_GetSysMail(2, &n, sender, subject, date);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(subject, "Third");
    FreeTextFile(m);

    m = MailBox_GetSysMail(3, &n, sender, subject, date);
    EXPECT_EQ(Rows(m, n), (std::vector<std::string>{"four"}));
    FreeTextFile(m);

    // Past the end.
    m = MailBox_GetSysMail(4, &n, sender, subject, date);
    EXPECT_EQ(n, 0);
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
    TextFile m = MailBox_GetMail(0, &n, s, s, s);
    EXPECT_EQ(n, 0);
    EXPECT_STREQ(s, "s");
    FreeTextFile(m);
}

TEST(MailReplyAddress, Rules)
{
    struct {
        const char* sender;
        int ok;
        const char* address;
    } cases[] = {
        {"\"Port Authority\" <authority@port.invalid>", 1, "authority@port.invalid"},
        {"\"Name\" <a@b> trailing", 1, "a@b"},
        {"\"Name without address\"", 0, ""},
        {"\"Name\" <unclosed@b", 0, ""},
        {"\"Name\" a@b>", 0, ""},
        {"plain@host.invalid", 1, "plain@host.invalid"},
        {"Name <a@b>", 1, "Name <a@b>"},  // only a quoted name is taken apart
        // The address as it stands: blanks kept, only a line end removed.
        {" ", 1, " "},
        {"  padded@host \t", 1, "  padded@host \t"},
        {"\"Name\" < a@b >", 1, " a@b "},
        {"plain@host\r\n", 1, "plain@host"},
        {"", 0, ""},
    };
    for (auto& c : cases) {
        char out[TEXT_LINE] = "junk";
        EXPECT_EQ(MailBox_GetSender(out, c.sender), c.ok) << c.sender;
        EXPECT_STREQ(out, c.address) << c.sender;
    }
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
        EXPECT_EQ(mail_UsedLines(t, MAIL_MAX_LINES), c.used);
        FreeTextFile(t);
    }
    EXPECT_EQ(mail_UsedLines(nullptr, 255), 0);
}

// A stand-in mail program on PATH that records its arguments (one a line)
// and its standard input.
class MailHandOff : public ::testing::Test {
protected:
    core_test::ScratchDir scratch;
    std::string oldPath;
    void SetUp() override
    {
        std::filesystem::create_directories("bin");
        WriteFile("bin/mail",
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$MAIL_RECORD.args\"\n"
                  "cat > \"$MAIL_RECORD.stdin\"\n"
                  "exit ${MAIL_STATUS:-0}\n");
        chmod("bin/mail", 0755);
        const char* p = std::getenv("PATH");
        oldPath = p ? p : "";
        setenv("PATH", (scratch.path + "/bin:" + oldPath).c_str(), 1);
        setenv("MAIL_RECORD", (scratch.path + "/rec").c_str(), 1);
        unsetenv("MAIL_STATUS");
    }
    void TearDown() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        unsetenv("MAIL_RECORD");
        unsetenv("MAIL_STATUS");
    }
};

TEST_F(MailHandOff, ArgumentsAndBodyReachTheProgramUnchanged)
{
    TextFile body = Lines({"Hello,", "", "line with $(touch pwned) and `x`", "", "", ""});
    core_test::LogCapture log;
    EXPECT_EQ(MailBox_SendMail(body, "  one@host  -two@host\tthree@host ", "Re: a subject; rm -rf"), 1);
    FreeTextFile(body);
    EXPECT_EQ(ReadFile("rec.args"), "-s\nRe: a subject; rm -rf\n--\none@host\n-two@host\nthree@host\n");
    EXPECT_EQ(ReadFile("rec.stdin"), "Hello,\n\nline with $(touch pwned) and `x`\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("mailbody.tmp"));
    EXPECT_TRUE(log.Has("MAIL!!! mail -s Re: a subject; rm -rf -- one@host -two@host three@host\n"));
    EXPECT_TRUE(log.Has("MAIL!!! mail exited with status 0"));
}

TEST_F(MailHandOff, TheSubjectIsOneArgumentAsItStands)
{
    struct {
        const char* subject;
        const char* argument;
    } cases[] = {
        {"  Re:  spaced out  ", "  Re:  spaced out  "},
        {" ", " "},  // the empty look of a new mail's field
        {"\tTabbed\t", "\tTabbed\t"},
        {"Ends in a line end \r\n", "Ends in a line end "},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.subject);
        TextFile body = Lines({"text"});
        EXPECT_EQ(MailBox_SendMail(body, "a@b", c.subject), 1);
        FreeTextFile(body);
        EXPECT_EQ(ReadFile("rec.args"), std::string("-s\n") + c.argument + "\n--\na@b\n");
    }
}

TEST_F(MailHandOff, EmptyBodyGivesAnEmptyBodyFile)
{
    TextFile body = AllocTextFile(255);
    EXPECT_EQ(MailBox_SendMail(body, "a@b", "s"), 1);
    FreeTextFile(body);
    EXPECT_EQ(ReadFile("rec.stdin"), "");
}

TEST_F(MailHandOff, NoRecipientSendsNothing)
{
    TextFile body = Lines({"text"});
    core_test::LogCapture log;
    EXPECT_EQ(MailBox_SendMail(body, "   ", "s"), 0);
    EXPECT_EQ(MailBox_SendMail(body, "", "s"), 0);
    FreeTextFile(body);
    EXPECT_FALSE(std::filesystem::exists("rec.args"));
    EXPECT_FALSE(std::filesystem::exists("mailbody.tmp"));
    EXPECT_TRUE(log.Has("No recipient"));
}

TEST_F(MailHandOff, ExitStatusIsLoggedAndAFailureReported)
{
    setenv("MAIL_STATUS", "3", 1);
    TextFile body = Lines({"text"});
    core_test::LogCapture log;
    EXPECT_EQ(MailBox_SendMail(body, "a@b", "s"), 0);
    EXPECT_TRUE(log.Has("MAIL!!! mail exited with status 3"));
    // A program that is not there.
    setenv("PATH", (scratch.path + "/nothing").c_str(), 1);
    EXPECT_EQ(MailBox_SendMail(body, "a@b", "s"), 0);
    EXPECT_TRUE(log.Has("could not be started"));
    FreeTextFile(body);
    EXPECT_FALSE(std::filesystem::exists("mailbody.tmp"));
}

} // namespace
