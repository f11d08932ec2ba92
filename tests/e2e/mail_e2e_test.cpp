#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "fixture_game.h"
#include "pda/mailbox.h"
#include "save_demo.h"
#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;

// The demo with a stand-in mail program first on PATH that records its
// arguments (one a line) and its standard input.
class DemoMail : public save_e2e::DemoGameTest {
protected:
    std::string oldPath;
    void SetUp() override
    {
        DemoGameTest::SetUp();
        if (IsSkipped())
            return;
        core_test::WriteFile(scratch.path + "/bin/mail",
                             "#!/bin/sh\n"
                             "n=$(ls \"$MAIL_RECORD\".*.args 2>/dev/null | wc -l)\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$MAIL_RECORD.$n.args\"\n"
                             "cat > \"$MAIL_RECORD.$n.stdin\"\n");
        chmod((scratch.path + "/bin/mail").c_str(), 0755);
        const char* p = std::getenv("PATH");
        oldPath = p ? p : "";
        setenv("PATH", (scratch.path + "/bin:" + oldPath).c_str(), 1);
        setenv("MAIL_RECORD", (scratch.path + "/rec").c_str(), 1);
    }
    void TearDown() override
    {
        if (!oldPath.empty())
            setenv("PATH", oldPath.c_str(), 1);
        unsetenv("MAIL_RECORD");
    }
    std::string Rec(int n, const char* what) { return e2e::ReadText(scratch.path + "/rec." + std::to_string(n) + "." + what); }
};

// Read the port's welcome mail, answer it; then write a new mail from the
// player's own box to two recipients, one of them looking like an option.
TEST_F(DemoMail, ReadReplyAndWriteANewMail)
{
    // The welcome mail as the demo delivers it: "sender|subject", then the body.
    std::string body0;
    std::string heading = save_e2e::FirstLine(game + "/gamedata/text/mail_welcome.txt", &body0);
    size_t bar = heading.find('|');
    ASSERT_NE(bar, std::string::npos) << heading;
    std::string subject = heading.substr(bar + 1);
    char address[TEXT_LINE];
    ASSERT_EQ(MailBox_GetSender(address, heading.substr(0, bar).c_str()), 1);
    std::string firstBodyLine = body0.substr(0, body0.find('\n'));
    std::string replay = std::string(save_e2e::kStart) + save_e2e::kOpenPdaOnRamp + save_e2e::kMailButton +
                         "click left 200 128\n"   // the first mail
                         "wait 300\n"
                         "shot mail_read.bmp\n"
                         "click left 430 95\n"    // Reply
                         "wait 300\n"
                         "click left 300 330\n"   // into the body (cursor at its start)
                         "type Roger, on my way.\n"
                         "key ENTER\n"
                         "click left 500 200\n"
                         "shot mail_reply.bmp\n"
                         "click left 450 365\n"   // Send
                         "wait 500\n"
                         "expect log MAIL!!! mail -s Re: " + subject + " -- " + address + "\n"
                         "expect log MAIL!!! mail exited with status 0\n"
                         "click left 200 88\n"    // the box chooser: Mailbox
                         "wait 300\n"
                         "click left 200 108\n"
                         "wait 300\n"
                         "click left 345 95\n"    // New
                         "wait 300\n"
                         "click left 300 88\n"    // To
                         "type -x@a.invalid y@b.invalid\n"
                         "click left 500 200\n"
                         "click left 300 108\n"   // Subject
                         "type Hello\n"
                         "click left 500 200\n"
                         "click left 300 150\n"   // the body
                         "type Two lines\n"
                         "key ENTER\n"
                         "type second\n"
                         "key ENTER\n"
                         "key ENTER\n"
                         "click left 500 200\n"
                         "click left 450 365\n"   // Send
                         "wait 500\n"
                         "click left 200 88\n"    // back to The Tarvel: the mail is still there
                         "wait 300\n"
                         "click left 200 96\n"
                         "wait 300\n"
                         "click left 200 128\n"
                         "wait 300\n"
                         "shot mail_again.bmp\n" +
                         save_e2e::kCloseButton + "quit\n";
    e2e::Run r = e2e::RunReplay(game, replay);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_EQ(Rec(0, "args"), "-s\nRe: " + subject + "\n--\n" + address + "\n");
    // The typed line, then the mail's own lines (trailing empty ones dropped).
    std::string body = Rec(0, "stdin");
    std::string quoted = body0;
    while (!quoted.empty() && quoted.back() == '\n')
        quoted.pop_back();
    EXPECT_EQ(body, "Roger, on my way.\n" + quoted + "\n");
    // The subject field started as one blank, typed in front of: the subject
    // goes to the program as it stands.
    EXPECT_EQ(Rec(1, "args"), "-s\nHello \n--\n-x@a.invalid\ny@b.invalid\n");
    EXPECT_EQ(Rec(1, "stdin"), "Two lines\nsecond\n");
    EXPECT_FALSE(fs::exists(game + "/mailbody.tmp"));
    // Reading and answering leave the delivered mail as it was.
    EXPECT_EQ(e2e::ReadText(game + "/sysmail.tmp").rfind("[MBENTRY] " + heading + "\n" + firstBodyLine, 0), 0u);
}

TEST_F(DemoMail, CancelSendsNothing)
{
    std::string replay = std::string(save_e2e::kStart) + save_e2e::kOpenPdaOnRamp + save_e2e::kMailButton +
                         "click left 200 128\n"
                         "wait 300\n"
                         "click left 430 95\n"    // Reply
                         "wait 300\n"
                         "click left 185 365\n"   // Cancel
                         "wait 300\n" +
                         save_e2e::kCloseButton +
                         "expect place gamedata/scenes/spaceport/ramp/ramp.plc\n"
                         "quit\n";
    e2e::Run r = e2e::RunReplay(game, replay);
    ASSERT_EQ(r.status, 0) << r.err << r.log;
    EXPECT_FALSE(fs::exists(scratch.path + "/rec.0.args"));
    EXPECT_FALSE(fs::exists(game + "/mailbody.tmp"));
    EXPECT_EQ(r.log.find("MAIL!!!"), std::string::npos);
}

} // namespace
