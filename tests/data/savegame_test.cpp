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

#include "data/savegame.h"
#include "engine/clock.h"
#include "engine/flow.h"
#include "engine/game.h"
#include "support/core_support.h"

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
    std::sort(out.begin(), out.end());
    return out;
}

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
    const auto* b = reinterpret_cast<const unsigned char*>(f.data());
    EXPECT_EQ(f.substr(0, 4), "ZSAV");
    int32_t t = int32_t(b[4] | (b[5] << 8) | (b[6] << 16) | (uint32_t(b[7]) << 24));
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    EXPECT_EQ(f.substr(8, 32), std::string("USER") + std::string(28, '\0'));
    EXPECT_EQ(f.substr(40, 32), std::string("Before the bar") + std::string(18, '\0'));
    std::string place = "gamedata/scenes/bar/bar.plc";
    EXPECT_EQ(f.substr(72, 256), place + std::string(256 - place.size(), '\0'));
    // Flow variables little-endian in slot order.
    EXPECT_EQ(b[328], 0x34);
    EXPECT_EQ(b[329], 0x12);
    EXPECT_EQ(b[330], 0xfe);
    EXPECT_EQ(b[331], 0xff);
    EXPECT_EQ(b[328 + 2 * 65535], 0x01);
    EXPECT_EQ(b[329 + 2 * 65535], 0x7f);
}

TEST_F(SaveGameTest, RoundTripRestoresVariablesPlacesAndCompanions)
{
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
    std::memset(FlowData, 0x55, sizeof FlowData);
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "elsewhere.plc");
    WriteFile("notebook.tmp", "changed");
    std::remove("sysmail.tmp");

    char path[] = "./run1.sav";
    ASSERT_EQ(LoadGame(path), 1);
    EXPECT_EQ(std::memcmp(saved, FlowData, sizeof saved), 0);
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
        ASSERT_EQ(LoadGame("./keep.sav"), 1);
        EXPECT_EQ(FlowData[100], 1);
        EXPECT_EQ(ReadFile("notebook.tmp"), "[NBENTRY]Current Data\nold note\n");
    }
}

// Without the hook: a directory the player may not write to (root may
// write anywhere, so this runs only for other users).
TEST_F(SaveGameTest, ReadOnlyDirectoryKeepsTheOldSave)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only directories";
    std::filesystem::create_directory("ro");
    ASSERT_EQ(SaveGame("./ro/g", "old"), 1);
    std::string sav = ReadFile("ro/g.sav");
    chmod("ro", 0555);
    EXPECT_EQ(SaveGame("./ro/g", "new"), 0);
    chmod("ro", 0755);
    EXPECT_EQ(ReadFile("ro/g.sav"), sav);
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
    EXPECT_FALSE(Exists("notebook.tmp"));
    EXPECT_FALSE(Exists("sysmail.tmp"));
}

TEST_F(SaveGameTest, CopyCopiesBytesAndReportsAMissingSource)
{
    std::string big;
    for (int i = 0; i < 1000; i++)
        big += char(i * 7);
    WriteFile("src", big);
    EXPECT_EQ(copy("src", "dst"), 1);
    EXPECT_EQ(ReadFile("dst"), big);

    // A missing source leaves the destination as it was.
    core_test::LogCapture log;
    WriteFile("kept", "old");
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
    };
    for (auto& c : cases)
        EXPECT_EQ(save_ValidName(c.name), c.ok) << c.name;
    EXPECT_EQ(save_ValidName(std::string(64, 'n').c_str()), 1);
    EXPECT_EQ(save_ValidName(std::string(65, 'n').c_str()), 0);
    EXPECT_EQ(save_ValidName(nullptr), 0);
}

TEST(SaveGameNames, CompanionPathsReplaceTheLastExtensionOfTheFileName)
{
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
    char small[8];
    EXPECT_EQ(save_Companion("./longer-name.sav", ".nb", small, sizeof small), 0);
}

} // namespace
