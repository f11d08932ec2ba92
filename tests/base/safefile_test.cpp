// The file-safety helper: reads refuse special files without blocking,
// writes never go through a link, and a group of files is replaced as one
// even when the process dies between the renames.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/inplace.h"
#include "base/safefile.h"
#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;
using core_test::ReadFile;
using core_test::WriteFile;

// The files of the current directory, but for the log of whichever test
// named it last.
std::vector<std::string> Names()
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().extension() != ".log")
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class SafeFileTest : public ::testing::Test {
protected:
    core_test::ScratchDir scratch;
    // A file outside the directory the writes are aimed at.
    std::string victim;
    void SetUp() override
    {
        fs::create_directory("game");
        fs::create_directory("outside");
        victim = scratch.path + "/outside/victim";
        WriteFile(victim, "precious");
        ASSERT_EQ(chdir("game"), 0);
    }
};

TEST_F(SafeFileTest, ReadsTakePlainFilesAndFollowLinksToThem)
{
    WriteFile("plain", "data");
    ASSERT_EQ(symlink("plain", "link"), 0);
    for (const char* name : {"plain", "link"}) {
        FILE* f = safe_OpenRead(name, "TST!");
        ASSERT_NE(f, nullptr) << name;
        char buf[8] = {};
        EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 4u);
        EXPECT_STREQ(buf, "data");
        std::fclose(f);
    }
    core_test::LogCapture log;
    errno = 0;
    EXPECT_EQ(safe_OpenRead("missing", "TST!"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(log.Text(), "") << "the caller says what it missed";
}

// A FIFO would block open() until a writer comes: refused at once, as are
// directories, devices and links to them.
TEST_F(SafeFileTest, ReadsRefuseSpecialFilesWithoutBlocking)
{
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    fs::create_directory("dir");
    ASSERT_EQ(symlink("/dev/zero", "device"), 0);
    ASSERT_EQ(symlink("fifo", "to-fifo"), 0);
    for (const char* name : {"fifo", "dir", "device", "to-fifo"}) {
        SCOPED_TRACE(name);
        core_test::LogCapture log;
        EXPECT_EQ(safe_OpenRead(name, "TST!"), nullptr);
        EXPECT_EQ(safe_OpenReadFd(name, "TST!"), -1);
        EXPECT_TRUE(log.Has(std::string("TST! '") + name + "' is not a plain file.\n")) << log.Text();
    }
    WriteFile("big", std::string(100, 'x'));
    core_test::LogCapture log;
    EXPECT_EQ(safe_OpenReadMax("big", "TST!", 99), nullptr);
    EXPECT_TRUE(log.Has("TST! 'big' is larger than 99 bytes; not read."));
    FILE* f = safe_OpenReadMax("big", "TST!", 100);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

// Every way of writing: a whole file by rename, an append, a fixed
// temporary name, a file written in place. A link where the file (or its
// fixed temporary file) would be is refused; the link's target stays as it
// was and is never created.
TEST_F(SafeFileTest, WritesNeverFollowALink)
{
    const std::string dangling = scratch.path + "/outside/created";
    struct Case {
        const char* what;
        int (*write)(const char* path);
    } cases[] = {
        {"whole file", [](const char* path) {
             SafeFile sf;
             return int(safe_Begin(&sf, path, "TST!") && std::fputs("new", sf.f) >= 0 && safe_Commit(&sf, "TST!"));
         }},
        {"append", [](const char* path) {
             SafeFile sf;
             return int(safe_BeginAppend(&sf, path, "TST!", 1000) && std::fputs("new", sf.f) >= 0 &&
                        safe_Commit(&sf, "TST!"));
         }},
        {"in place", [](const char* path) {
             int fd = safe_OpenInPlace(path, false);
             if (fd >= 0)
                 close(fd);
             return fd >= 0 ? 1 : 0;
         }},
    };
    for (const Case& c : cases) {
        for (const std::string& target : {victim, dangling}) {
            SCOPED_TRACE(std::string(c.what) + " -> " + target);
            fs::remove("file");
            ASSERT_EQ(symlink(target.c_str(), "file"), 0);
            core_test::LogCapture log;
            EXPECT_EQ(c.write("file"), 0);
            EXPECT_EQ(ReadFile(victim), "precious");
            EXPECT_FALSE(fs::exists(dangling));
            EXPECT_TRUE(fs::is_symlink("file"));
            if (std::string(c.what) != "in place") {
                EXPECT_TRUE(log.Has("TST! 'file' is a symbolic link; not written.")) << log.Text();
            }
        }
    }
    // The fixed temporary name of a rewrite ("nbtemp.tmp", "tgtemp.tmp").
    fs::remove("file");
    WriteFile("file", "old");
    ASSERT_EQ(symlink(victim.c_str(), "fixed.tmp"), 0);
    {
        core_test::LogCapture log;
        SafeFile sf;
        EXPECT_EQ(safe_Begin(&sf, "file", "TST!", "fixed.tmp"), nullptr);
        EXPECT_TRUE(log.Has("TST! 'fixed.tmp' is a symbolic link; not written.")) << log.Text();
    }
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_EQ(ReadFile("file"), "old");
    // A stale regular file of that name is a crashed rewrite's: replaced.
    fs::remove("fixed.tmp");
    WriteFile("fixed.tmp", "stale");
    {
        SafeFile sf;
        ASSERT_NE(safe_Begin(&sf, "file", "TST!", "fixed.tmp"), nullptr);
        std::fputs("new", sf.f);
        ASSERT_EQ(safe_Commit(&sf, "TST!"), 1);
    }
    EXPECT_EQ(ReadFile("file"), "new");
    EXPECT_FALSE(fs::exists("fixed.tmp"));
}

TEST_F(SafeFileTest, WritesRefuseSpecialFilesWithoutBlocking)
{
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    fs::create_directory("dir");
    for (const char* name : {"fifo", "dir"}) {
        SCOPED_TRACE(name);
        core_test::LogCapture log;
        SafeFile sf;
        EXPECT_EQ(safe_Begin(&sf, name, "TST!"), nullptr);
        EXPECT_TRUE(log.Has(std::string("TST! '") + name + "' is not a plain file; not written.")) << log.Text();
        EXPECT_EQ(safe_OpenInPlace(name, false), -1);
    }
    // A FIFO that has a reader: opened without blocking, then refused.
    int reader = open("fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(safe_OpenInPlace("fifo", true), -1);
    close(reader);
}

TEST_F(SafeFileTest, UncommittedOrFailedWritesLeaveTheOldFileAndNoTemporary)
{
    WriteFile("file", "old");
    const auto before = Names();
    {
        SafeFile sf;
        ASSERT_NE(safe_BeginAppend(&sf, "file", "TST!", 1000), nullptr);
        std::fputs(" and more", sf.f);
    }  // dropped without safe_Commit
    EXPECT_EQ(ReadFile("file"), "old");
    EXPECT_EQ(Names(), before);
    {
        SafeFile sf;
        ASSERT_NE(safe_BeginAppend(&sf, "file", "TST!", 1000), nullptr);
        std::fputs(" and more", sf.f);
        ASSERT_EQ(safe_Commit(&sf, "TST!"), 1);
    }
    EXPECT_EQ(ReadFile("file"), "old and more");
    EXPECT_EQ(Names(), before);
    // Too large to append to: refused, nothing made.
    core_test::LogCapture log;
    SafeFile sf;
    EXPECT_EQ(safe_BeginAppend(&sf, "file", "TST!", 5), nullptr);
    EXPECT_TRUE(log.Has("larger than 5 bytes"));
    EXPECT_EQ(Names(), before);
    // The new file keeps the old one's permissions.
    chmod("file", 0600);
    SafeFile again;
    ASSERT_NE(safe_Begin(&again, "file", "TST!"), nullptr);
    ASSERT_EQ(safe_Commit(&again, "TST!"), 1);
    struct stat st {};
    ASSERT_EQ(stat("file", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The stored hook (where the browser build copies the game directory to
// its storage) runs once per write that is in place for good, and sees it
// whole: the new content there, no journal or temporary file left.
TEST_F(SafeFileTest, TheStoredHookSeesEveryFinishedWriteAndNoFailedOne)
{
    static std::vector<std::vector<std::string>> seen;
    seen.clear();
    safe_mStoredHook = [] {
        std::vector<std::string> now;
        for (const std::string& n : Names())
            now.push_back(n + "=" + ReadFile(n));
        seen.push_back(now);
    };
    auto write = [](const char* path, const char* text) {
        SafeFile sf;
        if (!safe_Begin(&sf, path, "TST!"))
            return 0;
        std::fputs(text, sf.f);
        return safe_Commit(&sf, "TST!");
    };
    ASSERT_EQ(write("one", "1"), 1);
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"one=1"}}));

    // Refused (a link where the file goes) or given up: nothing to store.
    ASSERT_EQ(symlink(victim.c_str(), "link"), 0);
    {
        core_test::LogCapture log;
        EXPECT_EQ(write("link", "x"), 0);
        SafeFile dropped;
        ASSERT_NE(safe_Begin(&dropped, "two", "TST!"), nullptr);
        safe_Abort(&dropped);
    }
    EXPECT_EQ(seen.size(), 1u);
    ASSERT_EQ(unlink("link"), 0);

    SafeFile f[2];
    SafeFile* group[2] = {&f[0], &f[1]};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(safe_Begin(&f[i], i ? "b" : "a", "TST!"), nullptr);
        std::fputs(i ? "B" : "A", f[i].f);
    }
    ASSERT_EQ(safe_CommitGroup(group, 2, ".tarvel-journal-ab", "TST!"), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (std::vector<std::string>{"a=A", "b=B", "one=1"}));

    // A group a crash left half done, completed at the next start.
    WriteFile(".tarvel-tmp-AAAAAA", "C");
    WriteFile(".tarvel-journal-c", "tarvel journal 1\n.tarvel-tmp-AAAAAA\tc\nend\n");
    int completed = 0;
    safe_Recover(".", nullptr, &completed, nullptr);
    EXPECT_EQ(completed, 1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], (std::vector<std::string>{"a=A", "b=B", "c=C", "one=1"}));
    safe_mStoredHook = nullptr;
}

// Three files replaced as one. A child dies at each point of the group's
// commit; after safe_FinishJournal (what the next start does) all three
// files are the new ones whenever the journal was in place, else all old.
TEST_F(SafeFileTest, AGroupIsOldOrNewWhereverTheWriterDies)
{
    const char* names[3] = {"a", "b", "c"};
    for (int dieAt = -1; dieAt < 3; ++dieAt) {
        SCOPED_TRACE(dieAt);
        for (const char* n : names)
            WriteFile(n, std::string("old ") + n);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            static int s_dieAt;
            s_dieAt = dieAt;
            safe_mGroupHook = [](int renamed) {
                if (renamed == s_dieAt)
                    _exit(0);
            };
            SafeFile f[3];
            SafeFile* group[3] = {&f[0], &f[1], &f[2]};
            for (int i = 0; i < 3; ++i) {
                if (!safe_Begin(&f[i], names[i], "TST!"))
                    _exit(2);
                std::fprintf(f[i].f, "new %s", names[i]);
            }
            _exit(safe_CommitGroup(group, 3, ".tarvel-journal-abc", "TST!") == 1 ? 1 : 3);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st));
        ASSERT_EQ(WEXITSTATUS(st), dieAt < 0 ? 1 : 0);
        if (dieAt >= 0) {
            EXPECT_TRUE(fs::exists(".tarvel-journal-abc"));
        }
        EXPECT_EQ(safe_FinishJournal(".tarvel-journal-abc", "TST!"), 1);
        for (const char* n : names)
            EXPECT_EQ(ReadFile(n), std::string("new ") + n) << n;
        int completed = -1, removed = -1;
        safe_Recover(".", nullptr, &completed, &removed);
        EXPECT_EQ(completed, 0);
        EXPECT_EQ(removed, 0);
        EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    }
}

// Start-up recovery: completes journals, removes what crashed writes left
// (mkstemp temporaries and the fixed names it is given, plain files only),
// and keeps what a journal it cannot complete still needs.
TEST_F(SafeFileTest, RecoveryCompletesJournalsAndRemovesStaleTemporaries)
{
    WriteFile("save.sav", "old");
    WriteFile(".tarvel-tmp-AAAAAA", "new");
    WriteFile(".tarvel-journal-save.sav", "tarvel journal 1\n.tarvel-tmp-AAAAAA\tsave.sav\nend\n");
    WriteFile(".tarvel-tmp-BBBBBB", "stale");
    WriteFile(".tarvel-save-CCCCCC", "stale, of an older engine");
    WriteFile("nbtemp.tmp", "stale");
    ASSERT_EQ(symlink(victim.c_str(), ".tarvel-tmp-DDDDDD"), 0);
    WriteFile(".tarvel-tmp-toolong", "not ours");
    WriteFile("keep.tmp", "not ours");
    // A journal that cannot be completed (a link stands where its file
    // goes) keeps its temporary file for a later try.
    ASSERT_EQ(symlink(victim.c_str(), "linked.sav"), 0);
    WriteFile(".tarvel-tmp-EEEEEE", "new");
    WriteFile(".tarvel-journal-linked.sav", "tarvel journal 1\n.tarvel-tmp-EEEEEE\tlinked.sav\nend\n");
    const char* fixed[] = {"nbtemp.tmp", nullptr};
    int completed = 0, removed = 0;
    safe_Recover(".", fixed, &completed, &removed);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(removed, 3);
    EXPECT_EQ(ReadFile("save.sav"), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{".tarvel-journal-linked.sav", ".tarvel-tmp-DDDDDD", ".tarvel-tmp-EEEEEE",
                                                 ".tarvel-tmp-toolong", "keep.tmp", "linked.sav", "save.sav"}));
    EXPECT_EQ(ReadFile(victim), "precious");
}

// A journal is only ever written whole, and may only rename a temporary
// file of ours to a plain name beside it: anything else is removed unused.
TEST_F(SafeFileTest, DamagedOrForeignJournalsRenameNothing)
{
    const char* journals[] = {
        "tarvel journal 1\n.tarvel-tmp-AAAAAA\tsave.sav\n",                 // no end
        "tarvel journal 2\n.tarvel-tmp-AAAAAA\tsave.sav\nend\n",            // another format
        "tarvel journal 1\n.tarvel-tmp-AAAAAA\t../outside/victim\nend\n",   // out of the directory
        "tarvel journal 1\nthetarvel.rc\tsave.sav\nend\n",                  // not a temporary file
        "tarvel journal 1\n.tarvel-tmp-AAAAAA\t.hidden\nend\n",
    };
    for (const char* text : journals) {
        SCOPED_TRACE(text);
        WriteFile("save.sav", "old");
        WriteFile("thetarvel.rc", "settings");
        WriteFile(".tarvel-tmp-AAAAAA", "new");
        WriteFile(".tarvel-journal-save.sav", text);
        core_test::LogCapture log;
        EXPECT_EQ(safe_FinishJournal(".tarvel-journal-save.sav", "TST!"), 0);
        EXPECT_TRUE(log.Has("is damaged; removed"));
        EXPECT_FALSE(fs::exists(".tarvel-journal-save.sav"));
        EXPECT_EQ(ReadFile("save.sav"), "old");
        EXPECT_EQ(ReadFile("thetarvel.rc"), "settings");
        EXPECT_EQ(ReadFile(victim), "precious");
    }
}

} // namespace
