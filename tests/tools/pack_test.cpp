// Round trip of the pack tool: files packed by "tarvelkit pack" read back
// through the engine's package archive, listed and unpacked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/log.h"
#include "data/pack.h"
#include "kit_shell.h"
#include "support/core_support.h"

namespace fs = std::filesystem;

namespace {

using core_test::ScratchDir;
using core_test::WriteFile;
using core_test::ReadFile;
using kit_test::Shell;

// Packs a small tree with the tarvelkit program and checks the result from two sides: through the
// engine's PackFile functions in this process, and through the tool's own list and unpack
// commands. The fixture writes the same source files under root before each test, and the tests
// add what they need: run-time files, an over-long name, or an index built by hand. Paths are
// relative, so the working directory matters to every step.
const std::string kit = TARVEL_BINARY_DIR "/tarvelkit";

class KitPack : public ::testing::Test {
protected:
    ScratchDir dir;
    // One table serves as both input and expected output. It holds the awkward cases: a script
    // without a final line end, an empty file, and bytes with a NUL, which need the explicit
    // length 8 because a plain literal would stop after RIFF.
    std::map<std::string, std::string> files = {
        {"gamedata/items.dat", "key:1\nlamp:2\n"},
        {"gamedata/scenes/a.plc", "!gamedata/a.jpg:PIC_A\n0:0:1:2:3:4:4:x:y:0:0:L:0::"},  // no final line end
        {"gamedata/scenes/b.plc", "# b\n"},
        {"sounds/x.wav", std::string("RIFF\0\1\2\3", 8)},
        {"empty.txt", ""},
    };
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests need no check of
        // their own.
        if (!fs::exists(kit))
            GTEST_SKIP() << "tarvelkit not built";
        InitGLog("kit_test.log");
        // The archive code keeps a cache for the whole process; emptying it makes lookups start
        // from the index packed by this test.
        PackFileFlushCache();
        for (const auto& [name, bytes] : files)
            WriteFile(fs::path("root") / name, bytes);
        fs::create_directory("out");
    }
};

TEST_F(KitPack, PackedFilesReadBackThroughTheArchive)
{
    ASSERT_EQ(Shell(kit + " pack -o out --package scenes.pak=gamedata/scenes root"), 0) << ReadFile("kit.err");
    // From inside out, the names in the table exist only as package entries, since the loose files
    // lie under root. The matching step back below is needed because the later commands name
    // out/gamedata.idx.
    fs::current_path("out");
    for (const auto& [name, bytes] : files) {
        PackFile* pf = PackFileOpen("gamedata.idx", name.c_str());
        ASSERT_NE(pf, nullptr) << name;
        EXPECT_NE(pf->size, 2147483647) << name << " opened as a plain file";
        std::string got(size_t(PackFileRemaining(pf)), '\0');
        // Shrinking to the count actually read turns a short read into a mismatch. For empty.txt
        // both numbers are 0 and the strings are equal.
        got.resize(PackFileRead(got.data(), got.size(), pf));
        EXPECT_EQ(got, bytes) << name;
        PackFileClose(pf);
    }
    // The last line of a script without a line end survives, inside its entry.
    PackFile* pf = PackFileOpen("gamedata.idx", "gamedata/scenes/a.plc");
    ASSERT_NE(pf, nullptr);
    char line[256];
    ASSERT_NE(PackFileGets(line, 255, pf), nullptr);
    ASSERT_NE(PackFileGets(line, 255, pf), nullptr);
    EXPECT_STREQ(line, "0:0:1:2:3:4:4:x:y:0:0:L:0::");
    // b.plc lies in the same package, so a reader that ignored the entry's size could run on into
    // its text instead of returning null here.
    EXPECT_EQ(PackFileGets(line, 255, pf), nullptr);
    PackFileClose(pf);
    fs::current_path("..");

    std::string listing;
    ASSERT_EQ(Shell(kit + " list out/gamedata.idx", &listing), 0);
    // a.plc opens scenes.pak, hence the 0 after its name. Files outside gamedata/scenes go to the
    // default gamedata.pak.
    EXPECT_NE(listing.find("scenes.pak\tgamedata/scenes/a.plc\t0\t"), std::string::npos) << listing;
    EXPECT_NE(listing.find("gamedata.pak\tgamedata/items.dat\t"), std::string::npos) << listing;

    ASSERT_EQ(Shell(kit + " unpack out/gamedata.idx back"), 0) << ReadFile("kit.err");
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(ReadFile(fs::path("back") / name), bytes) << name;
}

TEST_F(KitPack, RepackingIntoTheRootSkipsItsOwnOutput)
{
    ASSERT_EQ(Shell(kit + " pack -o root root"), 0) << ReadFile("kit.err");
    // The second run finds the first run's gamedata.pak and gamedata.idx among its input.
    ASSERT_EQ(Shell(kit + " pack -o root root"), 0) << ReadFile("kit.err");
    std::string listing;
    ASSERT_EQ(Shell(kit + " list root/gamedata.idx", &listing), 0);
    // The package's name rightly fills the first column of the listing, so only the pair, the
    // package as an entry of itself, is searched for. The index must not appear at all.
    EXPECT_EQ(listing.find("gamedata.pak\tgamedata.pak"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("gamedata.idx"), std::string::npos) << listing;
}

TEST_F(KitPack, LeavesOutWhatTheEngineWritesAndMakesItsOutput)
{
    // What a game directory holds after it was played, an earlier pack and drafts.
    for (const char* f : {"tarvel.log", "slot1.sav", "slot1.nb", "slot1.smb", "notebook.tmp", "sysmail.tmp",
                          "mailbody.tmp", "tgtemp.tmp", ".tarvel-save-ab12cd", "shot1.bmp", "gamedata/old/cut.bmp",
                          "drafts/room.xcf", "gamedata/notes.xcf"})
        WriteFile(fs::path("root") / f, "run-time\n");
    WriteFile("root/thetarvel.rc", "DisplayDriver = sdl\n");
    ASSERT_EQ(Shell(kit + " pack -o root root"), 0) << ReadFile("kit.err");  // an earlier pack in the root
    std::string listing, err;
    // drafts/room.xcf matches both patterns and is reported under the first one given.
    // gamedata/notes.xcf shows that the star in *.xcf also spans a slash. No one creates new/dir
    // beforehand.
    ASSERT_EQ(Shell(kit + " pack -o new/dir --exclude 'drafts/*' --exclude '*.xcf' root", nullptr, &err), 0) << err;
    ASSERT_EQ(Shell(kit + " list new/dir/gamedata.idx", &listing), 0);
    std::string names;
    // Collects the second column. In a line starting "gamedata.pak", tab, "empty.txt", tab, the
    // first tab is at 12 and the next at 22, so 9 characters from 13 are taken. The jump to the
    // line end makes the next search find the following line's first tab.
    for (size_t at = 0; (at = listing.find('\t', at)) != std::string::npos; at = listing.find('\n', at)) {
        const size_t end = listing.find('\t', at + 1);
        names += listing.substr(at + 1, end - at - 1) + " ";
    }
    // Comparing the whole string catches extra entries as well as missing ones, and fixes the
    // sorted order.
    EXPECT_EQ(names, "empty.txt gamedata/items.dat gamedata/scenes/a.plc gamedata/scenes/b.plc sounds/x.wav ");
    // Each file left out is named with the reason.
    for (const char* line : {"left out tarvel.log (the engine's log)", "left out slot1.sav (a saved game)",
                             "left out slot1.nb (a saved game)", "left out slot1.smb (a saved game)",
                             "left out notebook.tmp (the notebook or mail of a running game)",
                             "left out sysmail.tmp (the notebook or mail of a running game)",
                             "left out mailbody.tmp (a temporary file)", "left out .tarvel-save-ab12cd (a temporary file)",
                             "left out shot1.bmp (a screenshot (the engine reads JPEG pictures only))",
                             "left out gamedata/old/cut.bmp (a screenshot", "left out gamedata.idx (the output of an earlier pack)",
                             "left out gamedata.pak (the output of an earlier pack)",
                             "left out drafts/room.xcf (--exclude drafts/*)", "left out gamedata/notes.xcf (--exclude *.xcf)",
                             "copied thetarvel.rc next to the index"})
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
    // The settings are read as a plain file: beside the index, not in a package.
    EXPECT_EQ(ReadFile("new/dir/thetarvel.rc"), "DisplayDriver = sdl\n");
    EXPECT_EQ(listing.find("thetarvel.rc"), std::string::npos);
}

TEST_F(KitPack, RefusalsAndUsage)
{
    // An index entry has 56 bytes for the name, which leaves 55 and a closing NUL; this name has
    // 60.
    WriteFile("root/" + std::string(60, 'n'), "x");
    EXPECT_EQ(Shell(kit + " pack -o out root"), 1);
    EXPECT_NE(ReadFile("kit.err").find("longer than 55 characters"), std::string::npos);
    // The refusal must come before an index is written.
    EXPECT_FALSE(fs::exists("out/gamedata.idx"));

    EXPECT_EQ(Shell(kit + " pack --help"), 0);
    EXPECT_EQ(Shell(kit + " pack"), 1);
    EXPECT_EQ(Shell(kit + " pack --package bad root"), 1);
    EXPECT_EQ(Shell(kit + " pack --package ../x.pak=gamedata root"), 1);
    EXPECT_EQ(Shell(kit + " list missing.idx"), 1);
    EXPECT_EQ(Shell(kit + " unpack"), 1);

    // An index naming files outside the destination.
    std::string idx = "ZPKG";
    // Appends the low byte first: 12 becomes 0C 00 00 00, and an offset of -1, cast to unsigned,
    // becomes four FF bytes.
    auto le = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            idx += char((v >> (8 * i)) & 0xFF);
    };
    le(12);
    // The number of entries that follow; it has to change with the calls below.
    le(4);
    auto entry = [&](std::string name, int32_t off, int32_t size) {
        name.resize(56, '\0');
        idx += name;
        le(uint32_t(off));
        le(uint32_t(size));
    };
    // Offset and size -1 mark a package name; the entries after it are slices of that file. With
    // "abcd" inside, good.txt at offset 2 with size 2 is "cd".
    entry("evil.pak", -1, -1);
    entry("../escape.txt", 0, 2);
    entry("/tmp/tarvel_abs_escape.txt", 0, 2);
    entry("good.txt", 2, 2);
    WriteFile("evil/gamedata.idx", idx);
    WriteFile("evil/evil.pak", "abcd");
    EXPECT_EQ(Shell(kit + " unpack evil/gamedata.idx dest"), 1);
    EXPECT_FALSE(fs::exists("escape.txt"));
    EXPECT_FALSE(fs::exists("/tmp/tarvel_abs_escape.txt"));
    // The bad names make the exit status 1, yet the entry after them is still unpacked: one
    // refused entry does not end the run.
    EXPECT_EQ(ReadFile("dest/good.txt"), "cd");
}

}  // namespace
