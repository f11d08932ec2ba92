/*
 * Checks which files gameio_Collect lists as saved games, in what order, and which description
 * goes with each name. The fixture's tests write small files built by Header and read the listing
 * back through Collect, which turns the two text arrays into vectors. Names and descriptions are
 * compared row by row, so a dropped file that shifts one array against the other is noticed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/savegame.h"
#include "pda/gameio.h"
#include "support/core_support.h"

namespace {

using core_test::WriteFile;

// A saved-game header with the magic and a description (328 bytes), or any
// other first bytes.
std::string Header(const std::string& description, const char* magic = "ZSAV")
{
    // Zero filling ends the description: "first" takes bytes 40 to 44 and byte 45 is its
    // terminator. A four-character magic keeps the length at SAVE_HEADER.
    std::string h(SAVE_HEADER, '\0');
    h.replace(0, 4, magic);
    h.replace(8, 4, "USER");
    h.replace(40, description.size(), description);
    return h;
}

struct Listing {
    std::vector<std::string> names, descs;
};

Listing Collect(int* count)
{
    TextFile names = AllocTextFile(GAMEIO_MAX_NAMES), descs = AllocTextFile(GAMEIO_MAX_NAMES);
    *count = gameio_Collect(names, descs);
    Listing l;
    for (int i = 0; i < *count; i++) {
        l.names.emplace_back(names[i]);
        l.descs.emplace_back(descs[i]);
    }
    // The strings in the listing are copies, so the arrays can be freed here.
    FreeTextFile(names);
    FreeTextFile(descs);
    return l;
}

class GameIoListing : public ::testing::Test {
protected:
    core_test::ScratchDir scratch;
};

TEST_F(GameIoListing, SortedSavesWithTheirDescriptions)
{
    // Written out of order, so the sorted result can't come from creation order.
    WriteFile("b.sav", Header("second"));
    WriteFile("a.sav", Header("first"));
    WriteFile("auto.sav", Header("never listed"));
    // Listed, as ".sav" need not end the name; auto.sav is left out despite its valid header.
    WriteFile("notes.sav.txt", Header("odd name"));
    WriteFile("plain.txt", Header("no extension"));
    WriteFile("a.nb", "");
    // A header that is only the magic and a short description is enough.
    WriteFile("c.sav", Header("short").substr(0, 60));
    int n = 0;
    Listing l = Collect(&n);
    EXPECT_EQ(l.names, (std::vector<std::string>{"a.sav", "b.sav", "c.sav", "notes.sav.txt"}));
    EXPECT_EQ(l.descs, (std::vector<std::string>{"first", "second", "short", "odd name"}));
}

TEST_F(GameIoListing, InvalidFilesAreDroppedAndLaterRowsKeepTheirDescriptions)
{
    WriteFile("1.sav", Header("one"));
    WriteFile("2.sav", Header("two", "XXXX"));
    // Two bytes are too short to hold the magic.
    WriteFile("3.sav", "ZS");
    WriteFile("4.sav", Header("four"));
    std::filesystem::create_directory("5.sav");
    WriteFile("6.sav", Header("six"));
    // A FIFO would hold the screen for ever in open() if it were opened.
    ASSERT_EQ(mkfifo("7.sav", 0644), 0);
    core_test::LogCapture log;
    int n = 0;
    Listing l = Collect(&n);
    EXPECT_EQ(l.names, (std::vector<std::string>{"1.sav", "4.sav", "6.sav"}));
    EXPECT_EQ(l.descs, (std::vector<std::string>{"one", "four", "six"}));
    EXPECT_TRUE(log.Has("GIO! File ./2.sav is not valid.\n"));
    EXPECT_TRUE(log.Has("GIO! File ./3.sav is not valid.\n"));
    for (const char* special : {"./5.sav", "./7.sav"}) {
        EXPECT_TRUE(log.Has(std::string("GIO! '") + special + "' is not a plain file.\n")) << special;
        EXPECT_TRUE(log.Has(std::string("GIO! File ") + special + " cannot be opened.\n")) << special;
    }
}

TEST_F(GameIoListing, NamesTheScreenCannotLoadAreNotListed)
{
    WriteFile("ok.sav", Header("fine"));
    // The name comes to SAVE_NAME_MAX + 1 characters with its extension, one too many.
    WriteFile(std::string(SAVE_NAME_MAX + 1 - 4, 'x') + ".sav", Header("too long to load"));
    WriteFile(".hidden.sav", Header("starts with a dot"));
    int n = 0;
    Listing l = Collect(&n);
    EXPECT_EQ(l.names, (std::vector<std::string>{"ok.sav"}));
}

TEST_F(GameIoListing, DescriptionWithoutTerminatorIsBounded)
{
    std::string h = Header("");
    // 40 + 288 = 328 fills the header to its last byte, leaving no zero to stop at.
    h.replace(40, 288, std::string(288, 'x'));
    WriteFile("full.sav", h);
    int n = 0;
    Listing l = Collect(&n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(l.descs[0], std::string(SAVE_DESC_MAX, 'x'));
}

TEST_F(GameIoListing, AtMostFiftyNamesAreTaken)
{
    for (int i = 0; i < 60; i++) {
        char name[32];
        // Two digits make byte order agree with number order, and the name doubles as description
        // to prove the pairing.
        std::snprintf(name, sizeof name, "g%02d.sav", i);
        WriteFile(name, Header(name));
    }
    int n = 0;
    Listing l = Collect(&n);
    ASSERT_EQ(n, GAMEIO_MAX_NAMES);
    for (int i = 1; i < n; i++)
        EXPECT_LT(l.names[i - 1], l.names[i]);
    for (int i = 0; i < n; i++)
        EXPECT_EQ(l.names[i], l.descs[i]);
}

TEST_F(GameIoListing, EmptyDirectoryGivesNoRows)
{
    // A start value other than 0 shows that the count is really set.
    int n = -5;
    Collect(&n);
    EXPECT_EQ(n, 0);
}

TEST(GameIoOrder, AlphacmpIsByteOrder)
{
    const char* a = "a.sav";
    const char* b = "B.sav";
    // 'a' is 97 and 'B' is 66, so capitals sort first; ignoring case would reverse this.
    EXPECT_GT(alphacmp(&a, &b), 0);
    EXPECT_EQ(alphacmp(&a, &a), 0);
}

} // namespace
