/*
 * Checks saving, loading and starting a game by comparing files and global state before and after
 * the calls. A saved game is three files: the ".sav" with a 328-byte header and the 65536 flow
 * variables, and copies of the work files "notebook.tmp" and "sysmail.tmp" as ".nb" and ".smb".
 * SaveGame writes them from FlowData, PreviousPlace and the work files, and LoadGame puts them
 * back. The tests of failing saves and loads hold to one rule: a call that returns 0 leaves the
 * old save, the variables, the place and the work files as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/clock.h"
#include "base/flowdata.h"
#include "base/place.h"
#include "data/config.h"
#include "data/mailstore.h"
#include "data/notestore.h"
#include "data/savegame.h"
#include "support/core_support.h"
#include "support/root_only.h"

namespace {

using core_test::WriteFile;
using core_test::ReadFile;

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Files in the current directory, to see that no temporary file is left.
std::vector<std::string> Listing()
{
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(".")) {
        std::string n = e.path().filename().string();
        // Log files of whichever test named the log last are not saves.
        if (n.size() < 4 || n.compare(n.size() - 4, 4, ".log") != 0)
            out.push_back(n);
    }
    // Directory order is unspecified, so two listings can be compared only once sorted.
    std::sort(out.begin(), out.end());
    return out;
}

// FlowData, the two places and the fail hook are globals that outlive a test, so each test starts
// from zeroed variables and known places. The two places differ, which lets the tests see which
// one is saved.
class SaveGameTest : public ::testing::Test {
protected:
    core_test::ScratchDir scratch;
    void SetUp() override
    {
        std::memset(FlowData, 0, sizeof FlowData);
        std::snprintf(CurrentPlace, sizeof CurrentPlace, "gamedata/misc/pda/pda.plc");
        std::snprintf(PreviousPlace, sizeof PreviousPlace, "gamedata/scenes/bar/bar.plc");
        save_mFailHook = nullptr;
    }
    // Clears the hook even when a failed ASSERT left the test early, so that it cannot break saves
    // in later tests.
    void TearDown() override { save_mFailHook = nullptr; }
};

TEST_F(SaveGameTest, HeaderLayoutByteByByte)
{
    FlowData[0] = 0x1234;
    FlowData[1] = -2;
    FlowData[65535] = 0x7f01;
    int64_t before = clock_WallSeconds();
    ASSERT_EQ(SaveGame("./slot", "Before the bar"), 1);
    int64_t after = clock_WallSeconds();

    std::string f = ReadFile("slot.sav");
    ASSERT_EQ(f.size(), size_t(SAVE_SIZE));
    // Unsigned bytes are needed here: with a signed char, 0xfe would compare as -2 and spoil the
    // shifts below.
    const auto* b = reinterpret_cast<const unsigned char*>(f.data());
    EXPECT_EQ(f.substr(0, 4), "ZSAV");
    int32_t t = int32_t(b[4] | (b[5] << 8) | (b[6] << 16) | (uint32_t(b[7]) << 24));
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    EXPECT_EQ(f.substr(8, 32), std::string("USER") + std::string(28, '\0'));
    EXPECT_EQ(f.substr(40, 32), std::string("Before the bar") + std::string(18, '\0'));
    std::string place = "gamedata/scenes/bar/bar.plc";
    // Bytes 72 to 327 hold PreviousPlace, not CurrentPlace, which names pda.plc here; the unused
    // rest is zero.
    EXPECT_EQ(f.substr(72, 256), place + std::string(256 - place.size(), '\0'));
    // Flow variables little-endian in slot order.
    EXPECT_EQ(b[328], 0x34);
    EXPECT_EQ(b[329], 0x12);
    EXPECT_EQ(b[330], 0xfe);
    EXPECT_EQ(b[331], 0xff);
    // Variable i sits at 328 + 2 * i, low byte first, so the last one takes bytes 131398 and
    // 131399.
    EXPECT_EQ(b[328 + 2 * 65535], 0x01);
    EXPECT_EQ(b[329 + 2 * 65535], 0x7f);
}

TEST_F(SaveGameTest, RoundTripRestoresVariablesPlacesAndCompanions)
{
    // Every 97th variable gets a value. The first is -40000, which wraps to 25536 in 16 bits, and
    // the pattern covers both signs.
    for (int i = 0; i < 65536; i += 97)
        FlowData[i] = int16_t(i * 3 - 40000);
    WriteFile("notebook.tmp", "[NBENTRY]Current Data\nfirst note\n");
    WriteFile("sysmail.tmp", "[MBENTRY] Port|Hello\nbody\n");
    ASSERT_EQ(SaveGame("./run1", "thirty-one characters exactly!!"), 1);
    EXPECT_EQ(ReadFile("run1.nb"), ReadFile("notebook.tmp"));
    EXPECT_EQ(ReadFile("run1.smb"), ReadFile("sysmail.tmp"));
    // The work files stay in place so that play goes on with them.
    EXPECT_TRUE(Exists("notebook.tmp"));
    EXPECT_TRUE(Exists("sysmail.tmp"));

    int16_t saved[65536];
    std::memcpy(saved, FlowData, sizeof saved);
    // Spoils what the load should restore, with one work file changed and the other removed, so
    // that anything LoadGame left alone would show.
    std::memset(FlowData, 0x55, sizeof FlowData);
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "elsewhere.plc");
    WriteFile("notebook.tmp", "changed");
    std::remove("sysmail.tmp");

    char path[] = "./run1.sav";
    ASSERT_EQ(LoadGame(path), 1);
    EXPECT_EQ(std::memcmp(saved, FlowData, sizeof saved), 0);
    // The game resumes at the place that was PreviousPlace when it was saved, not at the
    // CurrentPlace of that moment.
    EXPECT_STREQ(CurrentPlace, "gamedata/scenes/bar/bar.plc");
    EXPECT_STREQ(PreviousPlace, "gamedata/scenes/bar/bar.plc");
    EXPECT_EQ(ReadFile("notebook.tmp"), "[NBENTRY]Current Data\nfirst note\n");
    EXPECT_EQ(ReadFile("sysmail.tmp"), "[MBENTRY] Port|Hello\nbody\n");
    EXPECT_EQ(ReadFile("run1.sav").substr(40, 32), "thirty-one characters exactly!!" + std::string(1, '\0'));
}

TEST_F(SaveGameTest, NameWithAndWithoutExtensionWritesTheSameThreeFiles)
{
    ASSERT_EQ(SaveGame("./a", "one"), 1);
    std::vector<std::string> first = Listing();
    // The extension is added only when missing; otherwise this save would create further files and
    // the listing would grow.
    ASSERT_EQ(SaveGame("./a.sav", "two"), 1);
    EXPECT_EQ(Listing(), first);
    EXPECT_EQ(first, (std::vector<std::string>{"a.nb", "a.sav", "a.smb"}));
    EXPECT_EQ(ReadFile("a.sav").substr(40, 4), std::string("two") + '\0');
}

TEST_F(SaveGameTest, LongDescriptionIsCutTo31Characters)
{
    std::string forty(40, 'd');
    ASSERT_EQ(SaveGame("./long", forty.c_str()), 1);
    std::string f = ReadFile("long.sav");
    // The text fills bytes 40 to 70 and byte 71 stays the terminator; uncut, 40 characters would
    // run into the place at 72.
    EXPECT_EQ(f.substr(40, 32), std::string(31, 'd') + '\0');
    // The place field is untouched by the description.
    EXPECT_EQ(f.substr(72, 8), "gamedata");
}

TEST_F(SaveGameTest, MissingWorkFilesGiveEmptyCompanions)
{
    ASSERT_EQ(SaveGame("./empty", ""), 1);
    EXPECT_TRUE(Exists("empty.nb"));
    EXPECT_EQ(ReadFile("empty.nb"), "");
    EXPECT_EQ(ReadFile("empty.smb"), "");
}

TEST_F(SaveGameTest, MissingCompanionsOnLoadLeaveEmptyNotebookAndMail)
{
    ASSERT_EQ(SaveGame("./g", "x"), 1);
    std::remove("g.nb");
    std::remove("g.smb");
    WriteFile("notebook.tmp", "[NBENTRY]Current Data\nold\n");
    WriteFile("sysmail.tmp", "[MBENTRY] a|b\n");
    core_test::LogCapture log;
    // Missing companions do not fail the load. The work files are emptied, because keeping them
    // would carry the running game's notes and mail into the loaded one.
    ASSERT_EQ(LoadGame("./g.sav"), 1);
    EXPECT_EQ(ReadFile("notebook.tmp"), "");
    EXPECT_EQ(ReadFile("sysmail.tmp"), "");
    EXPECT_TRUE(log.Has("GIO! copy(): Cannot open dest file ./g.nb"));
}

// A file that is not a complete saved game leaves the running game alone.
TEST_F(SaveGameTest, ForeignOrTruncatedFilesAreRefusedUntouched)
{
    FlowData[7] = 7;
    ASSERT_EQ(SaveGame("./good", "good"), 1);
    std::string good = ReadFile("good.sav");

    // The first case has the full length but a wrong magic; the others are too short. "tiny.sav"
    // has no whole magic either, and it is reported as truncated.
    struct Case {
        const char* name;
        std::string bytes;
        const char* log;
    } cases[] = {
        {"magic.sav", "XSAV" + good.substr(4), "is not a saved game"},
        {"short.sav", good.substr(0, SAVE_SIZE - 1), "is truncated"},
        {"header.sav", good.substr(0, SAVE_HEADER), "is truncated"},
        {"tiny.sav", "ZS", "is truncated"},
        {"empty.sav", "", "is truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.name, c.bytes);
        WriteFile("notebook.tmp", "keep");
        std::memset(FlowData, 0x11, sizeof FlowData);
        std::snprintf(CurrentPlace, sizeof CurrentPlace, "here.plc");
        core_test::LogCapture log;
        std::string path = std::string("./") + c.name;
        EXPECT_EQ(LoadGame(path.c_str()), 0);
        EXPECT_TRUE(log.Has(c.log));
        // Looks at all variables, since a load that stopped halfway could have overwritten just
        // the first ones.
        for (int i = 0; i < 65536; i++)
            ASSERT_EQ(FlowData[i], int16_t(0x1111)) << i;
        EXPECT_STREQ(CurrentPlace, "here.plc");
        EXPECT_EQ(ReadFile("notebook.tmp"), "keep");
    }
    EXPECT_EQ(LoadGame("./missing.sav"), 0);
}

TEST_F(SaveGameTest, StoredPlaceWithoutTerminatorIsBounded)
{
    ASSERT_EQ(SaveGame("./p", ""), 1);
    std::string f = ReadFile("p.sav");
    // Swaps 256 bytes for 256, so the file keeps its length and still passes as complete. An
    // unbounded copy would run on into the flow variables behind the field.
    f.replace(72, 256, std::string(256, 'A'));
    WriteFile("p.sav", f);
    ASSERT_EQ(LoadGame("./p.sav"), 1);
    EXPECT_EQ(std::strlen(CurrentPlace), 255u);
    EXPECT_EQ(std::string(CurrentPlace), std::string(255, 'A'));
}

// A save that fails at any of its three files keeps the previous save whole.
TEST_F(SaveGameTest, FailedSaveKeepsThePreviousSaveLoadable)
{
    FlowData[100] = 1;
    WriteFile("notebook.tmp", "[NBENTRY]Current Data\nold note\n");
    WriteFile("sysmail.tmp", "[MBENTRY] a|old\n");
    ASSERT_EQ(SaveGame("./keep", "old"), 1);
    std::string sav = ReadFile("keep.sav"), nb = ReadFile("keep.nb"), smb = ReadFile("keep.smb");
    std::vector<std::string> files = Listing();

    for (int failAt = 0; failAt < 3; failAt++) {
        SCOPED_TRACE(failAt);
        // A lambda without captures can read a static but not the loop's failAt. The value is
        // assigned separately in each round because a static is initialized only once.
        static int s_failAt;
        s_failAt = failAt;
        save_mFailHook = [](int index) { return index == s_failAt ? 1 : 0; };
        FlowData[100] = 2;
        WriteFile("notebook.tmp", "[NBENTRY]Current Data\nnew note\n");
        core_test::LogCapture log;
        EXPECT_EQ(SaveGame("./keep", "new"), 0);
        EXPECT_TRUE(log.Has("the old save is kept"));
        save_mFailHook = nullptr;
        EXPECT_EQ(ReadFile("keep.sav"), sav);
        EXPECT_EQ(ReadFile("keep.nb"), nb);
        EXPECT_EQ(ReadFile("keep.smb"), smb);
        EXPECT_EQ(Listing(), files) << "a temporary file was left behind";
        // Loading also puts FlowData[100] back to 1 and restores the old notebook, so the next
        // round changes both again before it saves.
        ASSERT_EQ(LoadGame("./keep.sav"), 1);
        EXPECT_EQ(FlowData[100], 1);
        EXPECT_EQ(ReadFile("notebook.tmp"), "[NBENTRY]Current Data\nold note\n");
    }
}

// Without the hook: a game directory the player may not write to. Saving,
// loading (which writes the notebook and mail work files), notes, mail and
// the settings all fail, say so, and change nothing. Root writes into
// read-only directories, so as root the test runs itself as "nobody".
TEST_F(SaveGameTest, ReadOnlyDirectoryChangesNothing)
{
    std::string output;
    int status = core_test::RunCurrentTestAsNobody(&output);
    if (status == -1)
        GTEST_SKIP() << "running as root without setpriv: cannot test a read-only directory";
    // With -2 the body runs in this process. Any other status here is the result of the second
    // run, which has already done the checks, so the parent only passes it on.
    if (status != -2) {
        EXPECT_EQ(status, 0) << output;
        return;
    }
    std::filesystem::create_directory("ro");
    ASSERT_EQ(chdir("ro"), 0);
    FlowData[5] = 5;
    WriteFile("notebook.tmp", "[NBENTRY]Current Data\nsaved note\n");
    WriteFile("sysmail.tmp", "[MBENTRY] a|saved\n");
    WriteFile("thetarvel.rc", "sound = no\n");
    ASSERT_EQ(SaveGame("./g", "old"), 1);
    WriteFile("notebook.tmp", "[NBENTRY]Current Data\nrunning note\n");
    WriteFile("sysmail.tmp", "[MBENTRY] a|running\n");
    std::vector<std::string> files = Listing();
    std::vector<std::string> bytes;
    for (const std::string& f : files)
        bytes.push_back(ReadFile(f));
    // Mode 0555 stops creating, renaming and deleting in the directory, but files already there
    // keep their own modes. A function that overwrote one in place could still get through, and
    // the comparison of bytes below would show it.
    chmod(".", 0555);
    FlowData[5] = 6;
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "here.plc");
    core_test::LogCapture log;
    EXPECT_EQ(SaveGame("./g", "new"), 0);
    EXPECT_TRUE(log.Has("the old save is kept")) << log.Text();
    EXPECT_EQ(LoadGame("./g.sav"), 0);
    EXPECT_TRUE(log.Has("not loaded")) << log.Text();
    EXPECT_EQ(FlowData[5], 6);
    EXPECT_STREQ(CurrentPlace, "here.plc");
    TextFile lines = core_test::Lines({"a line"});
    EXPECT_EQ(NoteBook_SaveEntry(-1, lines), 0);
    EXPECT_EQ(MailBox_SysMail(lines, "b|c\n"), 0);
    FreeTextFile(lines);
    SoundFX = 1;
    EXPECT_EQ(SaveConfig(), 0);
    SoundFX = 0;
    // Without write permission the directory could not be emptied afterwards. Only EXPECT checks
    // stand between the two chmod calls, so a failed check does not skip this line.
    chmod(".", 0755);
    EXPECT_EQ(Listing(), files);
    for (size_t i = 0; i < files.size(); i++)
        EXPECT_EQ(ReadFile(files[i]), bytes[i]) << files[i];
    ASSERT_EQ(chdir(".."), 0);
}

// Companion files that are special or huge fail the load before anything
// changes: a FIFO would hold the load for ever, a sparse 2 GiB notebook
// would be copied whole into the work file.
TEST_F(SaveGameTest, SpecialOrHugeCompanionsFailTheLoadUnchanged)
{
    FlowData[3] = 3;
    ASSERT_EQ(SaveGame("./c", "c"), 1);
    struct Case {
        const char* file;
        const char* log;
    } cases[] = {
        {"c.nb", "GIO! LoadGame(): './c.nb' is not a plain file."},
        {"c.smb", "GIO! LoadGame(): './c.smb' is not a plain file."},
        {"c.nb", "GIO! LoadGame(): './c.nb' is larger than 16777216 bytes; not read."},
    };
    for (int i = 0; i < 3; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.log);
        // Both go in each round: mkfifo fails on an existing name, and since a missing companion
        // is allowed, only the one made below can cause the refusal.
        std::remove("c.nb");
        std::remove("c.smb");
        if (i < 2) {
            ASSERT_EQ(mkfifo(c.file, 0644), 0);
        } else {
            WriteFile(c.file, "");
            // Extends the file to 2^31 bytes without writing data. That is over the limit of
            // 16777216 (16 MiB) and one more than a signed 32-bit size can hold.
            ASSERT_EQ(truncate(c.file, 2147483648LL), 0);
        }
        WriteFile("notebook.tmp", "running notes");
        WriteFile("sysmail.tmp", "running mail");
        FlowData[3] = 9;
        std::snprintf(CurrentPlace, sizeof CurrentPlace, "here.plc");
        std::vector<std::string> before = Listing();
        core_test::LogCapture log;
        EXPECT_EQ(LoadGame("./c.sav"), 0);
        EXPECT_TRUE(log.Has(c.log)) << log.Text();
        EXPECT_TRUE(log.Has("not loaded")) << log.Text();
        EXPECT_EQ(FlowData[3], 9);
        EXPECT_STREQ(CurrentPlace, "here.plc");
        EXPECT_EQ(ReadFile("notebook.tmp"), "running notes");
        EXPECT_EQ(ReadFile("sysmail.tmp"), "running mail");
        EXPECT_EQ(Listing(), before);
    }
    // Saving copies the work files under the same rules.
    std::remove("c.nb");
    std::remove("notebook.tmp");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the
    // refusal has to come first.
    ASSERT_EQ(mkfifo("notebook.tmp", 0644), 0);
    core_test::LogCapture log;
    EXPECT_EQ(SaveGame("./c", "c"), 0);
    EXPECT_TRUE(log.Has("'notebook.tmp' is not a plain file.")) << log.Text();
    EXPECT_TRUE(log.Has("the old save is kept")) << log.Text();
}

TEST_F(SaveGameTest, SaveIntoMissingDirectoryFails)
{
    core_test::LogCapture log;
    EXPECT_EQ(SaveGame("./nodir/game", "x"), 0);
    EXPECT_TRUE(log.Has("GIO! SaveGame(): Cannot create a temporary file"));
    EXPECT_FALSE(Exists("nodir"));
}

TEST_F(SaveGameTest, NewGameClearsStateAndWorkFiles)
{
    std::memset(FlowData, 0x22, sizeof FlowData);
    WriteFile("notebook.tmp", "x");
    WriteFile("sysmail.tmp", "y");
    EXPECT_EQ(NewGame(), 1);
    for (int i = 0; i < 65536; i++)
        ASSERT_EQ(FlowData[i], 0) << i;
    EXPECT_STREQ(CurrentPlace, "gamedata/scenes/spaceport/ramp/ramp.plc");
    EXPECT_STREQ(PreviousPlace, "gamedata/scenes/spaceport/ramp/ramp.plc");
    // A new game removes the work files, while a load without companions leaves them empty.
    EXPECT_FALSE(Exists("notebook.tmp"));
    EXPECT_FALSE(Exists("sysmail.tmp"));
}

TEST_F(SaveGameTest, CopyCopiesBytesAndReportsAMissingSource)
{
    std::string big;
    // Since 7 and 256 share no factor, the 1000 bytes run through all 256 values, zero and line
    // ends included, so a copy that treated them as text would show.
    for (int i = 0; i < 1000; i++)
        big += char(i * 7);
    WriteFile("src", big);
    EXPECT_EQ(copy("src", "dst"), 1);
    EXPECT_EQ(ReadFile("dst"), big);

    // A missing source leaves the destination as it was.
    core_test::LogCapture log;
    WriteFile("kept", "old");
    // The source has to be opened first, since opening the destination for writing would already
    // empty or create it.
    EXPECT_EQ(copy("nothere", "kept"), 0);
    EXPECT_TRUE(log.Has("GIO! copy(): Cannot open dest file nothere"));
    EXPECT_EQ(ReadFile("kept"), "old");
    EXPECT_EQ(copy("nothere", "made"), 0);
    EXPECT_FALSE(Exists("made"));
    EXPECT_EQ(copy("src", "nodir/dst"), 0);
    EXPECT_TRUE(log.Has("GIO! copy(): Cannot open dest file nodir/dst"));
}

TEST(SaveGameNames, OnlyPlainFileNamesAreAccepted)
{
    // "auto" is refused like "auto.sav", the file it would become with the extension added; case
    // counts, so "Auto" passes. Slashes and a leading dot are refused, while dots further in are
    // not.
    struct {
        const char* name;
        int ok;
    } cases[] = {
        {"game1", 1},
        {"game1.sav", 1},
        {"notes.sav.txt", 1},
        {"my save", 1},
        {"", 0},
        {".hidden", 0},
        {"..", 0},
        {"../up", 0},
        {"a/b", 0},
        {"/etc/passwd", 0},
        {"x/", 0},
        // The load screen never lists "auto.sav".
        {"auto", 0},
        {"auto.sav", 0},
        {"Auto", 1},
        {"autosave", 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(save_ValidName(c.name), c.ok) << c.name;
    EXPECT_EQ(save_ValidName(std::string(64, 'n').c_str()), 1);
    EXPECT_EQ(save_ValidName(std::string(65, 'n').c_str()), 0);
    EXPECT_EQ(save_ValidName(nullptr), 0);
}

TEST(SaveGameNames, CompanionPathsReplaceTheLastExtensionOfTheFileName)
{
    // Only dots behind the last slash count: those in "./plain" and "dir.d/plain" belong to
    // directories, so ".nb" is appended there and replaces nothing.
    struct {
        const char* path;
        const char* nb;
    } cases[] = {
        {"./game.sav", "./game.nb"},
        {"./notes.sav.txt", "./notes.sav.nb"},
        {"./plain", "./plain.nb"},
        {"dir.d/plain", "dir.d/plain.nb"},
    };
    for (auto& c : cases) {
        char out[64];
        ASSERT_EQ(save_Companion(c.path, ".nb", out, sizeof out), 1);
        EXPECT_STREQ(out, c.nb);
    }
    // The result "./longer-name.nb" needs 17 bytes with its terminator. It is refused rather than
    // cut, as a shortened path would name another file.
    char small[8];
    EXPECT_EQ(save_Companion("./longer-name.sav", ".nb", small, sizeof small), 0);
}

} // namespace
