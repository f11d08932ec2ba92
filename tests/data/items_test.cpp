#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/items.h"
#include "engine/flow.h"
#include "gui/gui_fixture.h"
#include "support/core_support.h"
#include "video/picture.h"

using namespace core_test;

namespace {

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

class Items : public gui_test::Headless {
protected:
    ScratchDir dir;
    void SetUp() override
    {
        gui_test::Headless::SetUp();
        static bool colours = false;
        if (!colours) {
            InitColor(65536);
            colours = true;
        }
        WriteJpeg("red.jpg", 640, 480, 255, 0, 0);
        WriteJpeg("white.jpg", 640, 480, 255, 255, 255);
        WriteFile(ITEM_FILE,
                  "header text before the first item\n"
                  "[key] 500 501 1 10 20 30 40 (Rusty key) icon_key.jpg red.jpg white.jpg\n"
                  "A small key.\n"
                  "It is rusty.\n"
                  "[lamp] 502 503 -2 100 100 120 110 (Lamp) icon_lamp.jpg red.jpg white.jpg\n"
                  "A lamp.\n"
                  "[coin] 504 505 1 0 0 8 8 (Coin) icon_coin.jpg\n"
                  "[key] 506 507 1 0 0 8 8 (Second key)\n");
        FlowData[500] = FlowData[501] = FlowData[502] = FlowData[503] = 77;
    }
    void TearDown() override
    {
        ItemFree();
        gui_test::Headless::TearDown();
    }
};

TEST_F(Items, InitReadsTheTableAndSetsStartStates)
{
    ASSERT_EQ(ItemInit(), 1);
    ASSERT_NE(aItem[0], nullptr);
    EXPECT_STREQ(aItem[0]->name, "key");
    EXPECT_STREQ(aItem[1]->name, "lamp");
    EXPECT_EQ(aItem[4], nullptr);
    EXPECT_EQ(FlowData[500], 0);  // lies in its place
    EXPECT_EQ(FlowData[501], 1);
    EXPECT_EQ(FlowData[502], 1);  // carried from the start
    EXPECT_EQ(FlowData[503], 2);
}

TEST_F(Items, TooManyItemsStopStartUp)
{
    std::string text;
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

TEST_F(Items, LoadCutsPicturesAndDisplayDrawsThoseInThePlace)
{
    ASSERT_EQ(ItemInit(), 1);
    Item** list = ItemLoad("key,lamp");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], aItem[0]);
    EXPECT_EQ(list[1], aItem[1]);
    EXPECT_EQ(list[2], nullptr);
    ASSERT_NE(aItem[0]->pictures[1], nullptr);
    EXPECT_EQ(aItem[0]->pictures[1]->width, 20);
    EXPECT_EQ(aItem[0]->pictures[1]->height, 20);

    gfx_ClearCP(0, page);
    gui_test::Blits() = 0;
    EXPECT_EQ(ItemDisplay(list), 1);
    EXPECT_EQ(gui_test::Blits(), 1);
    // The key lies in state 1 (red): its rectangle is drawn, its edge is not.
    EXPECT_NE(At(10, 20), 0);
    EXPECT_NE(At(29, 39), 0);
    EXPECT_EQ(At(30, 40), 0);
    EXPECT_EQ(At(9, 20), 0);
    // The lamp is carried: not drawn.
    EXPECT_EQ(At(100, 100), 0);

    // State 2 shows the second picture; a state without a picture draws nothing.
    FlowData[501] = 2;
    gfx_ClearCP(0, page);
    ItemDisplay(list);
    EXPECT_EQ(At(10, 20), 0xFFFF);
    FlowData[501] = 3;
    gfx_ClearCP(0, page);
    ItemDisplay(list);
    EXPECT_EQ(At(10, 20), 0);
    FlowData[501] = 1;
    FlowData[500] = 1;  // picked up
    gfx_ClearCP(0, page);
    ItemDisplay(list);
    EXPECT_EQ(At(10, 20), 0);

    EXPECT_EQ(ItemFreeData(list), 1);
    EXPECT_EQ(aItem[0]->pictures[1], nullptr);
    EXPECT_EQ(ItemDisplay(nullptr), 0);
}

TEST_F(Items, OneUnknownNameRegistersNothing)
{
    ASSERT_EQ(ItemInit(), 1);
    LogCapture log;
    EXPECT_EQ(ItemLoad("key,lmap"), nullptr);
    EXPECT_TRUE(log.Has("lmap"));
    EXPECT_EQ(aItem[0]->pictures[1], nullptr);
    // Duplicate names: the first in the file is found.
    Item** list = ItemLoad("key");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0]->heldVar, 500);
    ItemFreeData(list);
}

TEST_F(Items, AListThatLostThePicturesDoesNotFreeThem)
{
    ASSERT_EQ(ItemInit(), 1);
    Item** first = ItemLoad("key");
    Item** second = ItemLoad("key");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    GfxImg* pic = aItem[0]->pictures[1];
    ASSERT_NE(pic, nullptr);
    ItemFreeData(first);
    EXPECT_EQ(aItem[0]->pictures[1], pic);
    gfx_ClearCP(0, page);
    ItemDisplay(second);
    EXPECT_NE(At(10, 20), 0);
    ItemFreeData(second);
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
    EXPECT_EQ(ItemGetDesc(2, picture, title), nullptr);
    EXPECT_EQ(ItemGetDesc(-1, picture, title), nullptr);
}

TEST_F(Items, RectangleOffThePageCutsNothing)
{
    WriteFile(ITEM_FILE, "[bad] 510 511 1 -5 0 10 10 (Bad) i red.jpg\n[flat] 512 513 1 5 5 5 10 (Flat) i red.jpg\n");
    ASSERT_EQ(ItemInit(), 1);
    LogCapture log;
    Item** list = ItemLoad("bad,flat");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(aItem[0]->pictures[1], nullptr);
    EXPECT_EQ(aItem[1]->pictures[1], nullptr);
    EXPECT_EQ(log.Count("is not on the page"), 2);
    EXPECT_EQ(ItemDisplay(list), 1);
    ItemFreeData(list);
}

TEST_F(Items, StatePictureThatFailsToLoadIsLogged)
{
    WriteFile(ITEM_FILE, "[k] 520 521 1 0 0 10 10 (K) i missing.jpg\n");
    ASSERT_EQ(ItemInit(), 1);
    LogCapture log;
    Item** list = ItemLoad("k");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(log.Has("!!!! pic=0"));
    EXPECT_EQ(aItem[0]->pictures[1], nullptr);
    ItemFreeData(list);
}

} // namespace
