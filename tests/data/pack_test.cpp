/*
 * Checks how PackFileOpen finds a file through the index "gamedata.idx" and how the handle it
 * returns keeps reads inside that entry's bytes. Index() builds the bytes of an index in memory;
 * the tests write them to disk, open names through it and compare what comes back with the small
 * packages the fixture lays down. A handle for a plain file has offset 0 and size 2147483647, and
 * the tests use this to tell which way a lookup went.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/endian.h"
#include "base/log.h"
#include "data/pack.h"
#include "support/core_support.h"

namespace {

using core_test::ScratchDir;
using core_test::WriteFile;

// One 64-byte index record: a name field of 56 bytes, then offset and size as 32-bit numbers.
// Offsets count from the start of the package.
struct Entry {
    std::string name;
    int32_t offset, size;
};
// Offset and size of -1 make a record a package marker: the entries after it, up to the next
// marker, lie in that package.
Entry Marker(const std::string& package) { return {package, -1, -1}; }

// An index whose header states count entries (default: as many as given).
std::string Index(const std::vector<Entry>& entries, long count = -1, const char* magic = "ZPKG")
{
    // Takes exactly four bytes, so magic must be at least that long. The table position that
    // follows is 12, this header's own length, so the records start right behind it.
    std::string out(magic, 4);
    le_Append32(out, 12);
    le_Append32(out, uint32_t(count < 0 ? long(entries.size()) : count));
    for (const Entry& e : entries) {
        std::string name = e.name;
        name.resize(56, '\0');
        out += name;
        le_Append32(out, uint32_t(e.offset));
        le_Append32(out, uint32_t(e.size));
    }
    return out;
}

std::string ReadEntry(PackFile* pf)
{
    long left = PackFileRemaining(pf);
    std::string s(size_t(left < 4096 ? left : 4096), '\0');  // plain files: "everything"
    s.resize(PackFileRead(s.data(), s.size(), pf));
    return s;
}

class Pack : public ::testing::Test {
protected:
    ScratchDir dir;
    core_test::LogCapture log;
    // Refers to the capture's own list, so it shows lines logged later too; log has to stay
    // declared above it.
    const std::vector<std::string>& errors = log.Lines();
    void SetUp() override
    {
        InitGLog("pack_test.log");
        // The tests reuse the name "gamedata.idx", so an index remembered from an earlier test
        // must not answer here.
        PackFileFlushCache();
        // Package "a.pak": "one\n" at 0, "two\nthree" at 4 (no final line end),
        // "four\n" at 13.
        WriteFile("a.pak", "one\ntwo\nthreefour\n");
        WriteFile("b.pak", "BBBB");
        WriteFile("plain.txt", "plain 1\nplain 2");
    }
};

TEST_F(Pack, NoIndexOrBadMagicMeansPlainFiles)
{
    // Round 0 has no index, round 1 a well-formed one with a wrong magic, round 2 a file shorter
    // than the magic. Round 1 lists "plain.txt" with 4 bytes, so accepting that index would show
    // as size 4 below.
    for (int variant = 0; variant < 3; ++variant) {
        if (variant == 1)
            WriteFile("gamedata.idx", Index({Marker("a.pak"), {"plain.txt", 0, 4}}, -1, "ZPKX"));
        if (variant == 2)
            WriteFile("gamedata.idx", "ZP");
        PackFile* pf = PackFileOpen("gamedata.idx", "plain.txt");
        ASSERT_NE(pf, nullptr) << variant;
        EXPECT_EQ(pf->offset, 0);
        EXPECT_EQ(pf->size, 2147483647);
        char line[256];
        ASSERT_NE(PackFileGets(line, 255, pf), nullptr);
        EXPECT_STREQ(line, "plain 1\n");
        // The last line has no line end and is still returned.
        ASSERT_NE(PackFileGets(line, 255, pf), nullptr);
        EXPECT_STREQ(line, "plain 2");
        EXPECT_EQ(PackFileGets(line, 255, pf), nullptr);
        PackFileClose(pf);
        EXPECT_EQ(PackFileOpen("gamedata.idx", "absent.txt"), nullptr);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Pack, LookupCases)
{
    // The first match counts, so "one.txt" is bytes 0 to 3 and its record at 13 is ignored.
    // "b.txt" follows the marker for "b.pak" and is bytes 1 and 2 of that package. "gone.pak" is
    // never written.
    WriteFile("gamedata.idx", Index({Marker("a.pak"),
                                     {"one.txt", 0, 4},
                                     {"two.txt", 4, 9},
                                     {"one.txt", 13, 5},  // duplicate: never seen
                                     Marker("b.pak"),
                                     {"b.txt", 1, 2},
                                     Marker("gone.pak"),
                                     {"plain.txt", 0, 1}}));
    struct Case {
        const char* path;
        bool opens;
        int32_t offset, size;
        const char* data;
    } cases[] = {
        {"one.txt", true, 0, 4, "one\n"},
        {"two.txt", true, 4, 9, "two\nthree"},
        {"b.txt", true, 1, 2, "BB"},
        // Listed, but its package is missing: no fallback to the plain file.
        {"plain.txt", false, 0, 0, nullptr},
        {"ONE.TXT", false, 0, 0, nullptr},  // names compare exactly
        {"a.pak", true, 0, 2147483647, "one\ntwo\nthreefour\n"},  // not an entry: plain
    };
    for (const Case& c : cases) {
        PackFile* pf = PackFileOpen("gamedata.idx", c.path);
        ASSERT_EQ(pf != nullptr, c.opens) << c.path;
        if (!pf)
            continue;
        EXPECT_EQ(pf->offset, c.offset) << c.path;
        EXPECT_EQ(pf->size, c.size) << c.path;
        // Positions are those of the package file: a fresh handle stands at the entry's offset,
        // and the rewind below returns there, not to byte 0.
        EXPECT_EQ(std::ftell(pf->file), c.offset) << c.path;
        EXPECT_EQ(ReadEntry(pf), c.data) << c.path;
        PackFileRewind(pf);
        EXPECT_EQ(std::ftell(pf->file), c.offset) << c.path;
        PackFileClose(pf);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Pack, LinesStayInsideTheirEntry)
{
    WriteFile("gamedata.idx", Index({Marker("a.pak"), {"two.txt", 4, 9}, {"cut.txt", 4, 6}}));
    PackFile* pf = PackFileOpen("gamedata.idx", "two.txt");
    ASSERT_NE(pf, nullptr);
    char line[256];
    ASSERT_NE(PackFileGets(line, 255, pf), nullptr);
    EXPECT_STREQ(line, "two\n");
    // Last line without line end: returned, and not run into "four".
    ASSERT_NE(PackFileGets(line, 255, pf), nullptr);
    EXPECT_STREQ(line, "three");
    EXPECT_EQ(PackFileGets(line, 255, pf), nullptr);
    EXPECT_EQ(PackFileRemaining(pf), 0);
    PackFileClose(pf);

    pf = PackFileOpen("gamedata.idx", "cut.txt");
    ASSERT_NE(pf, nullptr);
    ASSERT_NE(PackFileGets(line, 255, pf), nullptr);
    EXPECT_STREQ(line, "two\n");
    ASSERT_NE(PackFileGets(line, 255, pf), nullptr);
    EXPECT_STREQ(line, "th");  // cut at the entry's end
    EXPECT_EQ(PackFileGets(line, 255, pf), nullptr);
    PackFileRewind(pf);
    // A limit of 3 leaves room for two characters and the terminator, so "two\n" comes back as
    // "tw".
    char small[3];
    ASSERT_NE(PackFileGets(small, 3, pf), nullptr);  // the limit still holds
    EXPECT_STREQ(small, "tw");
    PackFileClose(pf);
}

TEST_F(Pack, BoundedReads)
{
    WriteFile("gamedata.idx", Index({Marker("a.pak"), {"two.txt", 4, 9}}));
    PackFile* pf = PackFileOpen("gamedata.idx", "two.txt");
    ASSERT_NE(pf, nullptr);
    char buf[64] = {};
    EXPECT_EQ(PackFileRemaining(pf), 9);
    EXPECT_EQ(PackFileRead(buf, 3, pf), 3u);
    EXPECT_EQ(std::string(buf, 3), "two");
    EXPECT_EQ(PackFileRemaining(pf), 6);
    EXPECT_EQ(PackFileRead(buf, sizeof buf, pf), 6u);
    EXPECT_EQ(std::string(buf, 6), "\nthree");
    EXPECT_EQ(PackFileRead(buf, sizeof buf, pf), 0u);
    // The entry ends at byte 13, so position 100 would leave 4 + 9 - 100 = -87 bytes. The
    // remainder has to be 0 instead, and a read must not take the negative number for a large
    // count.
    std::fseek(pf->file, 100, SEEK_SET);  // a loader seeking past the end
    EXPECT_EQ(PackFileRemaining(pf), 0);
    EXPECT_EQ(PackFileRead(buf, sizeof buf, pf), 0u);
    PackFileClose(pf);
}

TEST_F(Pack, TruncatedIndexFailsLookupsPastItsEnd)
{
    // States 5 entries, holds 3 (and a partial fourth).
    std::string idx = Index({Marker("a.pak"), {"one.txt", 0, 4}, {"two.txt", 4, 9}}, 5);
    // Header and three records make 204 bytes; these 20 are too few for a fourth record of 64, and
    // five would need 332 bytes in all.
    idx += std::string(20, 'x');
    WriteFile("gamedata.idx", idx);
    PackFile* pf = PackFileOpen("gamedata.idx", "two.txt");
    ASSERT_NE(pf, nullptr);  // found before the truncation point
    PackFileClose(pf);
    EXPECT_TRUE(errors.empty());
    // Plain files too: the walk runs off the end before the fallback.
    EXPECT_EQ(PackFileOpen("gamedata.idx", "plain.txt"), nullptr);
    EXPECT_EQ(PackFileOpen("gamedata.idx", "nothing"), nullptr);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "PKG! Unexpected end of file.\n");

    // A table position beyond the file's end.
    std::string far = Index({}, 1);
    // Changes the lowest byte of the table position from 12 to 255, in a file only 12 bytes long.
    far[4] = char(0xFF);
    WriteFile("gamedata.idx", far);
    EXPECT_EQ(PackFileOpen("gamedata.idx", "plain.txt"), nullptr);
    // An empty table is no truncation.
    WriteFile("gamedata.idx", Index({}, 0));
    pf = PackFileOpen("gamedata.idx", "plain.txt");
    EXPECT_NE(pf, nullptr);
    PackFileClose(pf);
}

TEST_F(Pack, BadEntriesAreRefused)
{
    // A record before the first marker has no package to be read from, and a negative offset or
    // size cannot describe bytes in one.
    WriteFile("gamedata.idx", Index({{"orphan.txt", 0, 4}, Marker("a.pak"), {"neg.txt", -5, 4}, {"negsize.txt", 0, -2}}));
    EXPECT_EQ(PackFileOpen("gamedata.idx", "orphan.txt"), nullptr);  // before any package marker
    EXPECT_EQ(PackFileOpen("gamedata.idx", "neg.txt"), nullptr);
    EXPECT_EQ(PackFileOpen("gamedata.idx", "negsize.txt"), nullptr);
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(Pack, CacheFollowsChangesOfTheIndex)
{
    // This index and the next are both 12 + 2 * 64 = 140 bytes long, so the length cannot reveal
    // the rewrite.
    WriteFile("gamedata.idx", Index({Marker("a.pak"), {"x.txt", 0, 4}}));
    PackFile* pf = PackFileOpen("gamedata.idx", "x.txt");
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->size, 4);
    PackFileClose(pf);

    // Same size, new content: the modification time tells.
    WriteFile("gamedata.idx", Index({Marker("a.pak"), {"x.txt", 4, 3}}));
    // Sets the modification time by hand to 12345 seconds after the epoch, since two writes close
    // together could carry the same time.
    timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
    utimensat(AT_FDCWD, "gamedata.idx", times, 0);
    pf = PackFileOpen("gamedata.idx", "x.txt");
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->offset, 4);
    PackFileClose(pf);

    // Grown: a new entry becomes visible.
    WriteFile("gamedata.idx", Index({Marker("a.pak"), {"x.txt", 4, 3}, {"y.txt", 0, 3}}));
    pf = PackFileOpen("gamedata.idx", "y.txt");
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->size, 3);
    PackFileClose(pf);

    // Removed: plain files again.
    std::remove("gamedata.idx");
    WriteFile("y.txt", "plain");
    pf = PackFileOpen("gamedata.idx", "y.txt");
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->size, 2147483647);
    PackFileClose(pf);
}

TEST_F(Pack, FiftyFiveCharacterNamesAndUnterminatedNames)
{
    std::string name55(55, 'n');
    std::string name56(56, 'm');  // fills the field without a terminator
    // 55 characters leave one zero byte in the field and 56 leave none, so the comparison has to
    // stop at the field's width by itself.
    WriteFile("gamedata.idx", Index({Marker("a.pak"), {name55, 0, 4}, {name56, 4, 3}}));
    PackFile* pf = PackFileOpen("gamedata.idx", name55.c_str());
    ASSERT_NE(pf, nullptr);
    PackFileClose(pf);
    pf = PackFileOpen("gamedata.idx", name56.c_str());
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf->offset, 4);
    PackFileClose(pf);
    // The first 56 of these 57 characters match the record, but a longer name must not be taken
    // for it.
    EXPECT_EQ(PackFileOpen("gamedata.idx", (name56 + "x").c_str()), nullptr);
}

}  // namespace
