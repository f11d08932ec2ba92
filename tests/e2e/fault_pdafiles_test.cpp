// The player's notebook and mail files when the disk fills while they are
// written: the notes and mails already there are kept, and the failure is
// logged. (A full disk is a file-size limit, as in fault_save_test.cpp.)
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <string>

#include "engine_process.h"
#include "fixture_game.h"
#include "pda/mailbox.h"
#include "pda/notebook.h"
#include "support/core_support.h"
#include "text/textfile.h"

namespace {

using e2e::FileSizeLimit;

TextFile Lines(int n, const char* text)
{
    TextFile t = AllocTextFile(n);
    for (int i = 0; i < n; ++i)
        std::snprintf(t[i], TEXT_LINE, "%s %d\n", text, i);
    return t;
}

TEST(PdaFilesFault, NotebookRewriteOnAFullDiskKeepsTheOldNotes)
{
    core_test::ScratchDir scratch;
    std::string notes;
    for (int n = 0; n < 3; ++n) {
        notes += "[NBENTRY] Note " + std::to_string(n) + "\n";
        for (int i = 0; i < 60; ++i)
            notes += "A line of the player's own notes, number " + std::to_string(i) + ".\n";
    }
    core_test::WriteFile(NOTEBOOK_FILE, notes);
    ASSERT_EQ(NoteBook_GetNum(), 3);
    TextFile lines = Lines(40, "A new note's line");
    for (rlim_t limit : {rlim_t(0), rlim_t(1000), rlim_t(notes.size() - 10)}) {
        SCOPED_TRACE(limit);
        core_test::LogCapture log;
        int saved;
        {
            FileSizeLimit full(limit);
            saved = NoteBook_SaveEntry(-1, lines);
        }
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(e2e::ReadText(NOTEBOOK_FILE), notes) << "the notes were touched";
        EXPECT_EQ(NoteBook_GetNum(), 3);
        EXPECT_TRUE(log.Has("NBK!")) << "no reason given";
    }
    // With room again the note is added.
    EXPECT_EQ(NoteBook_SaveEntry(-1, lines), 1);
    EXPECT_EQ(NoteBook_GetNum(), 4);
    FreeTextFile(lines);
}

TEST(PdaFilesFault, MailAppendedOnAFullDiskKeepsTheEarlierMails)
{
    core_test::ScratchDir scratch;
    TextFile body = Lines(30, "Body line");
    ASSERT_EQ(MailBox_SysMail(body, "Port Authority|Welcome\n"), 1);
    ASSERT_EQ(MailBox_SysMail(body, "Ops|Clearance\n"), 1);
    const std::string before = e2e::ReadText(MAIL_SYSFILE);
    int count = 0;
    FreeTextFile(MailBox_GetSysList(&count));
    ASSERT_EQ(count, 2);
    {
        core_test::LogCapture log;
        FileSizeLimit full(before.size() + 40);
        EXPECT_EQ(MailBox_SysMail(body, "Bar|Tab\n"), 0);
        EXPECT_TRUE(log.Has("PDA! MailBox_SysMail(): Cannot write sysmail.tmp")) << "no reason given";
    }
    // The two earlier mails are whole, in front of whatever of the third got
    // written.
    EXPECT_EQ(e2e::ReadText(MAIL_SYSFILE).compare(0, before.size(), before), 0);
    TextFile list = MailBox_GetSysList(&count);
    ASSERT_GE(count, 2);
    EXPECT_STREQ(list[0], "Port Authority: Welcome");
    EXPECT_STREQ(list[1], "Ops: Clearance");
    FreeTextFile(list);
    char sender[TEXT_LINE], subject[TEXT_LINE], date[TEXT_LINE];
    int lines = 0;
    TextFile second = MailBox_GetSysMail(1, &lines, sender, subject, date);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(lines, 30);
    FreeTextFile(second);
    FreeTextFile(body);
}

} // namespace
