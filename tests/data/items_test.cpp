/*
 * Checks how the items file becomes the item table, and how carried items are then walked and
 * described. ItemParseHeader is tried alone on single header lines; the other tests have a whole
 * file on disk and let ItemInit fill aItem and FlowData from it. The walk and the descriptions
 * rest on that state, so ItemInit has to succeed first. The held variable in FlowData decides
 * whether ItemGetNext returns an item, and ItemGetReset starts the walk anew.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/items.h"
#include "items_fixture.h"
#include "support/core_support.h"

using namespace core_test;

namespace {

// Brackets and parentheses delimit the name and the title, so the spaces next to them may be left
// out, as in "1(K)". A missing bracket or parenthesis fails the line. At most three file names are
// kept: "a b c d" gives a count of 3.
TEST(ItemHeader, Table)
{
    const std::string title37 = "The rusty key of the old lighthouse 1";  // 37 characters
    const std::string name34 = "0123456789012345678901234567890123";
    struct Case {
        std::string line;
        int ok;
        std::string name;
        std::string title;
        int files;
        const char* cut;  // the log line of a cut field, or null
    } cases[] = {
        {"[key] 500 501 1 10 20 110 70 (Rusty key) icon.jpg a.jpg b.jpg", 1, "key", "Rusty key", 3, nullptr},
        {"[key]500 501 -2 0 0 1 1(K)", 1, "key", "K", 0, nullptr},
        {"[k] 1 2 3 4 5 6 7 (T) only.jpg", 1, "k", "T", 1, nullptr},
        {"[k] 1 2 3 4 5 6 7 (T) a b c d", 1, "k", "T", 3, nullptr},
        {"[key 1 2 3 4 5 6 7 (T)", 0, "", "", 0, nullptr},
        {"[key] 1 2 3 4 5 6 7 T", 0, "", "", 0, nullptr},
        {"[key] 1 2 3 4 5 6 7 (T", 0, "", "", 0, nullptr},
        // 31 characters fit; longer names and titles are cut to 31, the item kept.
        {"[" + name34.substr(0, 31) + "] 1 2 3 4 5 6 7 (" + title37.substr(0, 31) + ")", 1, name34.substr(0, 31),
         title37.substr(0, 31), 0, nullptr},
        {"[k] 1 2 3 4 5 6 7 (" + title37 + ") i.jpg", 1, "k", title37.substr(0, 31), 1,
         "ITM! Item 'k' on line 12: title cut to 31 characters.\n"},
        {"[" + name34 + "] 1 2 3 4 5 6 7 (T)", 1, name34.substr(0, 31), "T", 0,
         "ITM! Item '0123456789012345678901234567890' on line 12: name cut to 31 characters.\n"},
        {"[" + name34 + "] 1 2 3 4 5 6 7 (" + title37 + ")", 1, name34.substr(0, 31), title37.substr(0, 31), 0,
         "ITM! Item '0123456789012345678901234567890' on line 12: name and title cut to 31 characters.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Item it{};
        // Each row needs its own capture, as the whole log text is compared below: a header that
        // fits must log nothing. The 12 passed to the parser is the line number its messages name.
        LogCapture log;
        ASSERT_EQ(ItemParseHeader(c.line.c_str(), &it, 12), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(log.Has("ITM! Parse error in item description file"));
            continue;
        }
        EXPECT_EQ(it.name, c.name);
        EXPECT_EQ(it.title, c.title);
        EXPECT_EQ(it.fileCount, c.files);
        EXPECT_EQ(log.Text(), c.cut ? c.cut : "");
    }
    Item it{};
    ASSERT_EQ(ItemParseHeader("[key] 500 501 -2 10 20 110 70 (Rusty key) icon.jpg a.jpg b.jpg", &it, 1), 1);
    EXPECT_EQ(it.heldVar, 500);
    EXPECT_EQ(it.stateVar, 501);
    EXPECT_EQ(it.initial, -2);
    EXPECT_EQ(it.x1, 10);
    EXPECT_EQ(it.y1, 20);
    EXPECT_EQ(it.x2, 110);
    EXPECT_EQ(it.y2, 70);
    EXPECT_STREQ(it.files[0], "icon.jpg");
    EXPECT_STREQ(it.files[2], "b.jpg");
}

using Items = items_test::ItemsFile;

TEST_F(Items, InitReadsTheTableAndSetsStartStates)
{
    ASSERT_EQ(ItemInit(), 1);
    ASSERT_NE(aItem[0], nullptr);
    EXPECT_STREQ(aItem[0]->name, "key");
    EXPECT_STREQ(aItem[1]->name, "lamp");
    EXPECT_EQ(aItem[4], nullptr);
    // The sign of the start value gives the place and its size the state: 1 for the key makes held
    // 0 and state 1, -2 for the lamp makes held 1 and state 2.
    EXPECT_EQ(FlowData[500], 0);  // lies in its place
    EXPECT_EQ(FlowData[501], 1);
    EXPECT_EQ(FlowData[502], 1);  // carried from the start
    EXPECT_EQ(FlowData[503], 2);
}

TEST_F(Items, TooManyItemsStopStartUp)
{
    std::string text;
    // One item more than the table takes, i0 to i100. The load fails as a whole, so the items that
    // did fit are not kept either.
    for (int i = 0; i < 101; ++i)
        text += "[i" + std::to_string(i) + "] 1 2 0 0 0 1 1 (T)\n";
    WriteFile(ITEM_FILE, text);
    LogCapture log;
    EXPECT_EQ(ItemInit(), 0);
    EXPECT_TRUE(log.Has("ITM! Maximum item number reached ( 100 )"));
    EXPECT_EQ(aItem[0], nullptr);
}

TEST_F(Items, MissingFileAndParseErrorStopStartUp)
{
    WriteFile(ITEM_FILE, "[a] 1 2 0 0 0 1 1 (T)\n[b] 1 2 0 0 0 1 1 no title\n");
    LogCapture log;
    EXPECT_EQ(ItemInit(), 0);
    EXPECT_TRUE(log.Has("ITM! Parse error in item description file"));
    std::remove(ITEM_FILE);
    EXPECT_EQ(ItemInit(), 0);
    EXPECT_TRUE(log.Has("ITM! Cannot open file 'gamedata/items.dat'."));
}

TEST_F(Items, ALongTitleIsCutAndStartUpGoesOn)
{
    const std::string title37 = "The rusty key of the old lighthouse 1";
    WriteFile(ITEM_FILE, "notes\n"
                         "[key] 500 501 1 0 0 8 8 (" + title37 + ")\n" +
                         std::string(300, 'd') + "\n"  // a description line read in two pieces
                         "[lamp] 502 503 1 0 0 8 8 (Lamp)\n"
                         "[coin] 504 505 1 0 0 8 8 (" + title37 + ")\n");
    LogCapture log;
    ASSERT_EQ(ItemInit(), 1);
    EXPECT_EQ(log.Text(), "ITM! Item 'key' on line 2: title cut to 31 characters.\n"
                          "ITM! Item 'coin' on line 5: title cut to 31 characters.\n");
    ASSERT_NE(aItem[2], nullptr);
    EXPECT_EQ(std::string(aItem[0]->title), title37.substr(0, 31));
    EXPECT_STREQ(aItem[1]->title, "Lamp");
    EXPECT_EQ(aItem[3], nullptr);
}

TEST_F(Items, WalkAndDescriptionOfCarriedItems)
{
    ASSERT_EQ(ItemInit(), 1);
    char picture[256] = "", title[32] = "";
    ItemGetReset();
    Item* it = ItemGetNext(picture);
    ASSERT_NE(it, nullptr);
    EXPECT_STREQ(it->name, "lamp");
    EXPECT_STREQ(picture, "icon_lamp.jpg");
    EXPECT_EQ(ItemGetNext(picture), nullptr);

    FlowData[500] = 1;  // the key is picked up: it joins the walk, in file order
    ItemGetReset();
    EXPECT_STREQ(ItemGetNext(picture)->name, "key");
    EXPECT_STREQ(ItemGetNext(picture)->name, "lamp");

    // The index is the slot in aItem, and the text must be that of the first key although the
    // fourth item has the same name. Lines keep their line ends, a null entry ends them, and the
    // caller frees the text.
    TextFile text = ItemGetDesc(0, picture, title);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text[0], "A small key.\n");
    EXPECT_STREQ(text[1], "It is rusty.\n");
    EXPECT_EQ(text[2], nullptr);
    EXPECT_STREQ(picture, "icon_key.jpg");
    EXPECT_STREQ(title, "Rusty key");
    FreeTextFile(text);

    text = ItemGetDesc(1, picture, title);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text[0], "A lamp.\n");
    EXPECT_EQ(text[1], nullptr);
    FreeTextFile(text);

    LogCapture log;
    // The coin's header is followed at once by the next header, so it has no text. That gives
    // null, as does an index below zero.
    EXPECT_EQ(ItemGetDesc(2, picture, title), nullptr);
    EXPECT_EQ(ItemGetDesc(-1, picture, title), nullptr);
}

} // namespace
