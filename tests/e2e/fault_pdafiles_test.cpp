// The player's notebook and mail files when the disk fills while they are
// written: the notes and mails already there are kept, and the failure is
// logged. (A full disk is a file-size limit, as in fault_save_test.cpp.)
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/log.h"
#include "data/mailstore.h"
#include "data/notestore.h"
#include "engine_process.h"
#include "fixture_game.h"
#include "support/core_support.h"
#include "support/root_only.h"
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
    // The failed mail left nothing: the file is as it was.
    EXPECT_EQ(e2e::ReadText(MAIL_SYSFILE), before);
    // With room again the next mail is a mail of its own, not glued onto a
    // torn one.
    ASSERT_EQ(MailBox_SysMail(body, "Dock|Berth\n"), 1);
    TextFile list = MailBox_GetSysList(&count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(list[0], "Port Authority: Welcome");
    EXPECT_STREQ(list[1], "Ops: Clearance");
    EXPECT_STREQ(list[2], "Dock: Berth");
    FreeTextFile(list);
    char sender[TEXT_LINE], subject[TEXT_LINE], date[TEXT_LINE];
    for (int n = 1; n < 3; n++) {
        int lines = 0;
        TextFile mail = MailBox_GetSysMail(n, &lines, sender, subject, date);
        ASSERT_NE(mail, nullptr);
        EXPECT_EQ(lines, 30) << n;
        FreeTextFile(mail);
    }
    FreeTextFile(body);
}

// Notes and mail on a real file system that fills up (a small tmpfs, only
// when root can mount one): whatever room is left, a note or mail is added
// whole or the file stays exactly as it was, and nothing is left behind.
TEST(PdaFilesFault, FullFileSystemAddsNotesAndMailWholeOrNotAtAll)
{
    core_test::SmallFs fs(1 << 20);
    if (fs.path.empty())
        GTEST_SKIP() << "no small file system to fill: " << fs.why;
    fs.Enter();
    InitGLog("");
    std::string notes, mails;
    for (int n = 0; n < 3; ++n) {
        notes += "[NBENTRY]Note " + std::to_string(n) + "\n";
        mails += "[MBENTRY] Sender " + std::to_string(n) + "|Subject\n";
        for (int i = 0; i < 60; ++i) {
            notes += "A line of the player's own notes, number " + std::to_string(i) + ".\n";
            mails += "A line of a mail, number " + std::to_string(i) + ".\n";
        }
    }
    TextFile lines = Lines(40, "A new line");
    struct Case {
        const char* file;
        const std::string* content;
        int (*add)(TextFile lines);
        int (*count)();
    } cases[] = {
        {NOTEBOOK_FILE, &notes, [](TextFile t) { return NoteBook_SaveEntry(-1, t); }, NoteBook_GetNum},
        {MAIL_SYSFILE, &mails, [](TextFile t) { return MailBox_SysMail(t, "Dock|Berth\n"); },
         [] {
             int n = 0;
             FreeTextFile(MailBox_GetSysList(&n));
             return n;
         }},
    };
    for (const Case& c : cases) {
        int added = 0, refused = 0;
        for (size_t leave = 0; leave <= 40 * 1024; leave += 2048) {
            SCOPED_TRACE(std::string(c.file) + ", room left " + std::to_string(leave));
            fs.Unfill();
            for (const auto& e : std::filesystem::directory_iterator("."))
                std::filesystem::remove(e.path());
            core_test::WriteFile(c.file, *c.content);
            fs.Fill(leave);
            core_test::LogCapture log;
            if (c.add(lines)) {
                ++added;
                EXPECT_EQ(c.count(), 4);
                EXPECT_EQ(e2e::ReadText(c.file).compare(0, c.content->size(), *c.content), 0);
            } else {
                ++refused;
                EXPECT_EQ(e2e::ReadText(c.file), *c.content);
                EXPECT_FALSE(log.Text().empty()) << "no reason given";
            }
            size_t files = 0;
            for (const auto& e : std::filesystem::directory_iterator("."))
                files += e.path().filename() != ".filler";
            EXPECT_EQ(files, 1u) << "a temporary file was left behind";
        }
        EXPECT_GT(added, 0) << c.file;
        EXPECT_GT(refused, 0) << c.file;
    }
    FreeTextFile(lines);
    InitGLog("tarvel.log");
}

} // namespace
