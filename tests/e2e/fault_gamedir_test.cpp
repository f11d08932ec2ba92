// A game directory is outside input: a game from a stranger may ship links
// where the engine writes its files, FIFOs where it reads them, and a
// TarvelDir of its own. Nothing may be written outside the directory, no
// special file may hang the engine, and the directory in use is logged.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/log.h"
#include "data/config.h"
#include "data/mailstore.h"
#include "data/notestore.h"
#include "data/savegame.h"
#include "engine/game.h"
#include "fixture_game.h"
#include "gui/gfx.h"
#include "gui/nulldisplay.h"
#include "pda/mailbox.h"
#include "save_demo.h"
#include "support/core_support.h"

namespace {

namespace fs = std::filesystem;
using core_test::ReadFile;
using core_test::WriteFile;

// Every file the engine writes, and a call that writes it. Each runs in the
// game directory with that name a link to a file outside.
struct Writer {
    const char* link;
    const char* what;
    int (*write)();
};

int WriteNote()
{
    TextFile t = core_test::Lines({"a note"});
    int r = NoteBook_SaveEntry(-1, t);
    FreeTextFile(t);
    return r;
}

int WriteMail()
{
    TextFile t = core_test::Lines({"a body line\n"});
    int r = MailBox_SysMail(t, "Port|Welcome\n");
    FreeTextFile(t);
    return r;
}

int SendMail()
{
    TextFile t = core_test::Lines({"hello"});
    int r = MailBox_SendMail(t, "someone@example.org", "hi");
    FreeTextFile(t);
    return r;
}

int Screenshot()
{
    NullDisplay d;
    d.Open(nullptr);
    int r = gfx_WriteScreenBMP("tarvel0001.bmp");
    d.Close();
    return r;
}

// The log cannot report on itself: its refusal is the line on standard
// output, and the file behind the link stays as it was.
int LogLine()
{
    InitGLog("tarvel.log");
    GLogging(LOG_ERR, "TST! a line\n");
    InitGLog("");
    return 0;
}

const Writer kWriters[] = {
    {"tarvel.log", "the log", LogLine},
    {"tgtemp.tmp", "the settings' temporary file", [] { return SaveConfig(); }},
    {"thetarvel.rc", "the settings", [] { return SaveConfig(); }},
    {"nbtemp.tmp", "the notebook's temporary file", WriteNote},
    {"notebook.tmp", "the notebook", WriteNote},
    {"sysmail.tmp", "the mail", WriteMail},
    {"mailbody.tmp", "an outgoing mail's body", SendMail},
    {"slot.sav", "a saved game", [] { return SaveGame("./slot", "linked"); }},
    {"slot.nb", "a saved game's notebook", [] { return SaveGame("./slot", "linked"); }},
    {"slot.smb", "a saved game's mail", [] { return SaveGame("./slot", "linked"); }},
    {"tarvel0001.bmp", "a screenshot", Screenshot},
};

TEST(GameDirectoryLinks, NoWriterFollowsALinkOutOfTheGame)
{
    core_test::ScratchDir scratch;
    fs::create_directory("outside");
    fs::create_directory("game");
    ASSERT_EQ(chdir("game"), 0);
    const std::string victim = scratch.path + "/outside/victim", absent = scratch.path + "/outside/absent";
    for (const Writer& w : kWriters) {
        for (const std::string& target : {victim, absent}) {
            SCOPED_TRACE(std::string(w.what) + " (" + w.link + ") -> " + target);
            for (const auto& e : fs::directory_iterator("."))
                fs::remove_all(e.path());
            WriteFile(victim, "precious\n");
            // The files each writer reads before it writes.
            if (std::string(w.link) != "thetarvel.rc")
                WriteFile("thetarvel.rc", "sound = no\n");
            ASSERT_EQ(symlink(target.c_str(), w.link), 0);
            testing::internal::CaptureStdout();
            core_test::LogCapture log;
            EXPECT_EQ(w.write(), 0);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(ReadFile(victim), "precious\n");
            EXPECT_FALSE(fs::exists(absent)) << "created through a dangling link";
            EXPECT_TRUE(fs::is_symlink(w.link));
            if (std::string(w.link) == "tarvel.log") {
                EXPECT_NE(out.find("Error opening log file tarvel.log."), std::string::npos) << out;
            } else if (std::string(w.link) == "thetarvel.rc" && target == absent) {
                EXPECT_TRUE(log.Has("CFG! FAILED.")) << log.Text();  // nothing to rewrite
            } else {
                EXPECT_TRUE(log.Has(std::string(w.link) + "' is a symbolic link; not written.")) << log.Text();
            }
        }
    }
}

// Loading a save writes the notebook and mail work files: a link in their
// place fails the load, which changes nothing.
TEST(GameDirectoryLinks, LoadingIntoLinkedWorkFilesIsRefused)
{
    core_test::ScratchDir scratch;
    fs::create_directory("outside");
    fs::create_directory("game");
    ASSERT_EQ(chdir("game"), 0);
    const std::string victim = scratch.path + "/outside/victim";
    WriteFile("notebook.tmp", "[NBENTRY]Current Data\nsaved note\n");
    ASSERT_EQ(SaveGame("./slot", "x"), 1);
    for (const char* work : {SAVE_NOTEBOOK, SAVE_SYSMAIL}) {
        SCOPED_TRACE(work);
        fs::remove(SAVE_NOTEBOOK);
        fs::remove(SAVE_SYSMAIL);
        WriteFile(victim, "precious\n");
        ASSERT_EQ(symlink(victim.c_str(), work), 0);
        std::snprintf(CurrentPlace, sizeof CurrentPlace, "here.plc");
        core_test::LogCapture log;
        EXPECT_EQ(LoadGame("./slot.sav"), 0);
        EXPECT_TRUE(log.Has("is a symbolic link; not written")) << log.Text();
        EXPECT_TRUE(log.Has("not loaded")) << log.Text();
        EXPECT_STREQ(CurrentPlace, "here.plc");
        EXPECT_EQ(ReadFile(victim), "precious\n");
        EXPECT_TRUE(fs::is_symlink(work));
    }
}

// The real engine over a game that ships links for every work file and
// writes notes and mail on its first screen: the files outside stay as
// they were, the game runs and ends normally.
TEST(GameDirectoryLinks, GameShippedWithLinksWritesNothingOutside)
{
    if (!e2e::HaveBinary())
        GTEST_SKIP() << "tarvel binary not built";
    core_test::ScratchDir scratch;
    const std::string game = scratch.path + "/game", outside = scratch.path + "/outside";
    e2e::MakeFixtureGame(game);
    fs::create_directory(outside);
    WriteFile(game + "/gamedata/note.txt", "A note from the game.\n");
    WriteFile(game + "/gamedata/mail.txt", "Port|Welcome\nA mail from the game.\n");
    WriteFile(game + "/gamedata/misc/licence/licence.plc",
              "!gamedata/pics/room.jpg:PIC_ROOM\n"
              "65531:0:0:0:0:0:0:display_tga:PIC_ROOM:0:0::0::\n"
              "700:0:0:0:0:0:0:note_file:gamedata/note.txt:700:1::0::\n"
              "700:1:0:0:0:0:0:mail_file:gamedata/mail.txt:700:2::0::\n");
    for (const char* name : {"nbtemp.tmp", "notebook.tmp", "sysmail.tmp", "mailbody.tmp", "tgtemp.tmp"}) {
        WriteFile(outside + "/" + name, "precious\n");
        ASSERT_EQ(symlink((outside + "/" + name).c_str(), (game + "/" + name).c_str()), 0);
    }
    // The log: a dangling link, which a write through it would create.
    ASSERT_EQ(symlink((outside + "/tarvel.log").c_str(), (game + "/tarvel.log").c_str()), 0);
    e2e::Run r = e2e::RunReplay(game, "wait 1500\nexpect var 700 2\nquit\n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Error opening log file tarvel.log."), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(outside + "/tarvel.log"));
    for (const char* name : {"nbtemp.tmp", "notebook.tmp", "sysmail.tmp", "mailbody.tmp", "tgtemp.tmp"}) {
        EXPECT_EQ(ReadFile(outside + "/" + name), "precious\n") << name;
        EXPECT_TRUE(fs::is_symlink(game + "/" + name)) << name;
    }
}

// TarvelDir in a game's own settings sends the game to another directory:
// start-up says which one, in that directory's log.
TEST(GameDirectory, TheDirectoryInUseIsLoggedAtStartUp)
{
    if (!e2e::HaveBinary())
        GTEST_SKIP() << "tarvel binary not built";
    core_test::ScratchDir scratch;
    const std::string start = scratch.path + "/start", game = scratch.path + "/elsewhere";
    e2e::MakeFixtureGame(game);
    e2e::MakeFixtureGame(start);
    e2e::SetSetting(start, "TarvelDir", game);
    e2e::Run r = e2e::RunReplay(start, "wait 500\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string log = ReadFile(game + "/tarvel.log");
    EXPECT_NE(log.find("GFL! Init: Game directory " + fs::canonical(game).string() + " (TarvelDir '" + game + "')"),
              std::string::npos)
        << log;
}

// FIFOs in place of a place's picture, sound, background animation and
// video, and of the notebook and mail work files: each is refused at once
// with a log line (an open() would wait for a writer for ever), and the
// game goes on.
TEST(GameDirectoryFifos, FifosInPlaceOfGameFilesAreRefused)
{
    if (!e2e::HaveBinary())
        GTEST_SKIP() << "tarvel binary not built";
    core_test::ScratchDir scratch;
    const std::string game = scratch.path + "/game";
    e2e::MakeFixtureGame(game);
    e2e::SetSetting(game, "sound", "yes");
    e2e::SetSetting(game, "SoundDriver", "sdl");
    e2e::SetSetting(game, "SoundDevice", "default");
    e2e::SetSetting(game, "animations", "yes");
    e2e::SetSetting(game, "backanims", "yes");
    WriteFile(game + "/gamedata/note.txt", "A note from the game.\n");
    WriteFile(game + "/gamedata/mail.txt", "Port|Welcome\nA mail from the game.\n");
    const char* fifos[] = {"gamedata/pics/fifo.jpg", "gamedata/fifo.wav", "gamedata/fifo.aaf",
                           "gamedata/fifovideo.aaf", "notebook.tmp", "sysmail.tmp"};
    for (const char* f : fifos)
        ASSERT_EQ(mkfifo((game + "/" + f).c_str(), 0644), 0) << f;
    WriteFile(game + "/gamedata/misc/licence/licence.plc",
              "!gamedata/pics/room.jpg:PIC_ROOM\n"
              "!gamedata/pics/fifo.jpg:PIC_FIFO\n"
              "$gamedata/fifo.wav:SND_FIFO\n"
              "%gamedata/fifo.aaf:BCK_FIFO\n"
              "65531:0:0:0:0:0:0:display_tga:PIC_ROOM:0:0::0::\n"
              "700:0:0:0:0:0:0:play_sound:SND_FIFO:700:1::0::\n"
              "700:1:0:0:0:0:0:play_back:BCK_FIFO:700:2::0::\n"
              "700:2:0:0:0:0:0:play_anim:gamedata/fifovideo.aaf:700:3::0::\n"
              "700:3:0:0:0:0:0:note_file:gamedata/note.txt:700:4::0::\n"
              "700:4:0:0:0:0:0:mail_file:gamedata/mail.txt:700:5::0::\n");
    e2e::Run r = e2e::RunReplay(game, "wait 2000\nexpect var 700 5\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err << r.log;
    for (const char* f : {"gamedata/pics/fifo.jpg", "gamedata/fifo.wav", "gamedata/fifo.aaf", "gamedata/fifovideo.aaf"})
        EXPECT_NE(r.log.find(std::string("PKG! '") + f + "' is not a plain file."), std::string::npos) << f << r.log;
    EXPECT_NE(r.log.find("NBK! 'notebook.tmp' is not a plain file."), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("'sysmail.tmp' is not a plain file; not written."), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("main(): returning 0"), std::string::npos) << r.log;
}

// A FIFO named like a saved game would freeze the load screen.
TEST(GameDirectoryFifos, FifoAmongTheSavesDoesNotHoldTheLoadScreen)
{
    if (!e2e::HaveBinary() || !save_e2e::HaveDemo())
        GTEST_SKIP() << "needs tarvel and the built demo";
    core_test::ScratchDir scratch;
    const std::string game = scratch.path + "/game";
    save_e2e::CopyDemo(game);
    ASSERT_EQ(mkfifo((game + "/zzz.sav").c_str(), 0644), 0);
    e2e::Run r = e2e::RunReplay(game,
                                "wait 1500\n"
                                "click left 320 310\nwait 1000\n"
                                "expect log GIO! './zzz.sav' is not a plain file.\n"
                                "expect log GIO! File ./zzz.sav cannot be opened.\n"
                                "quit\n");
    EXPECT_EQ(r.status, 0) << r.err << r.log;
}

} // namespace
