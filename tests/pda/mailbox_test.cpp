/*
 * Checks how a reply address is taken from a sender line and how a message is handed to the
 * external mail program. For the hand-off, a shell script named mail is put first on PATH, so the
 * tests can read back what it received. Script and tests share environment variables: MAIL_RECORD
 * gives the start of the record files' names and MAIL_STATUS the exit status. SetUp prepares these
 * before each test and TearDown puts PATH back.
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

#include "pda/mailbox.h"
#include "support/core_support.h"

namespace {

using core_test::WriteFile;
using core_test::ReadFile;
using core_test::Lines;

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
        // Starting from "junk" proves that a refused sender leaves an empty string, not the old
        // contents.
        char out[TEXT_LINE] = "junk";
        EXPECT_EQ(MailBox_GetSender(out, c.sender), c.ok) << c.sender;
        EXPECT_STREQ(out, c.address) << c.sender;
    }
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
        // Each argument gets its own line, so blanks inside one stay visible. Without MAIL_STATUS
        // the script exits with 0.
        WriteFile("bin/mail",
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$MAIL_RECORD.args\"\n"
                  "cat > \"$MAIL_RECORD.stdin\"\n"
                  "exit ${MAIL_STATUS:-0}\n");
        // The PATH search needs the execute bit to run the script.
        chmod("bin/mail", 0755);
        // getenv gives null for an unset variable, which must not reach std::string.
        const char* p = std::getenv("PATH");
        oldPath = p ? p : "";
        // The old PATH stays behind the new directory because the script itself needs cat.
        setenv("PATH", (scratch.path + "/bin:" + oldPath).c_str(), 1);
        setenv("MAIL_RECORD", (scratch.path + "/rec").c_str(), 1);
        unsetenv("MAIL_STATUS");
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so changes would leak into later tests.
        setenv("PATH", oldPath.c_str(), 1);
        unsetenv("MAIL_RECORD");
        unsetenv("MAIL_STATUS");
    }
};

TEST_F(MailHandOff, ArgumentsAndBodyReachTheProgramUnchanged)
{
    TextFile body = Lines({"Hello,", "", "line with $(touch pwned) and `x`", "", "", ""});
    core_test::LogCapture log;
    // Blanks and tabs separate three recipients. The "--" before them keeps "-two@host" from being
    // read as an option.
    EXPECT_EQ(MailBox_SendMail(body, "  one@host  -two@host\tthree@host ", "Re: a subject; rm -rf"), 1);
    FreeTextFile(body);
    EXPECT_EQ(ReadFile("rec.args"), "-s\nRe: a subject; rm -rf\n--\none@host\n-two@host\nthree@host\n");
    // The empty line in the middle stays, while the three at the end are dropped.
    EXPECT_EQ(ReadFile("rec.stdin"), "Hello,\n\nline with $(touch pwned) and `x`\n");
    // This file would exist if a shell had expanded the body text.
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
        // The script overwrites its record on each run, so every round sees only its own
        // arguments.
        EXPECT_EQ(ReadFile("rec.args"), std::string("-s\n") + c.argument + "\n--\na@b\n");
    }
}

TEST_F(MailHandOff, EmptyBodyGivesAnEmptyBodyFile)
{
    // No lines are filled in, yet the message still goes out and counts as sent.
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
    // The script writes this file first, so its absence shows that the program never ran.
    EXPECT_FALSE(std::filesystem::exists("rec.args"));
    EXPECT_FALSE(std::filesystem::exists("mailbody.tmp"));
    EXPECT_TRUE(log.Has("No recipient"));
}

TEST_F(MailHandOff, ExitStatusIsLoggedAndAFailureReported)
{
    // The script inherits this variable and exits with 3, which makes the call return 0.
    setenv("MAIL_STATUS", "3", 1);
    TextFile body = Lines({"text"});
    core_test::LogCapture log;
    EXPECT_EQ(MailBox_SendMail(body, "a@b", "s"), 0);
    EXPECT_TRUE(log.Has("MAIL!!! mail exited with status 3"));
    // A program that is not there.
    setenv("PATH", (scratch.path + "/nothing").c_str(), 1);
    // PATH now names only a directory that was never created, so no mail program is found.
    EXPECT_EQ(MailBox_SendMail(body, "a@b", "s"), 0);
    EXPECT_TRUE(log.Has("could not be started"));
    FreeTextFile(body);
    // The temporary body file must be gone after both kinds of failure.
    EXPECT_FALSE(std::filesystem::exists("mailbody.tmp"));
}

} // namespace
