/*
 * Checks how item lists are loaded, drawn and freed against a small items file and plain coloured
 * pages. ItemInit must come first, because it fills aItem; ItemLoad then returns a null-ended
 * array of pointers into aItem and cuts the state pictures into those shared items. ItemDisplay
 * picks what to draw from FlowData, so the tests change variables and look at single pixels of the
 * page. Since the pictures belong to the shared items and not to a list, the order in which lists
 * are loaded and freed matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../data/items_fixture.h"
#include "engine/itemlist.h"
#include "support/core_support.h"
#include "video/picture.h"

using namespace core_test;

namespace {

// The items file with the full-page pictures the state pictures are cut from.
class ItemLists : public items_test::ItemsFile {
protected:
    void SetUp() override
    {
        items_test::ItemsFile::SetUp();
        // The fixture is built anew for each test, but a static local lives as long as the
        // process, so InitColor runs once only.
        static bool colours = false;
        if (!colours) {
            InitColor(65536);
            colours = true;
        }
        WriteJpeg("red.jpg", 640, 480, 255, 0, 0);
        WriteJpeg("white.jpg", 640, 480, 255, 255, 255);
    }
};

TEST_F(ItemLists, LoadCutsPicturesAndDisplayDrawsThoseInThePlace)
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
    // Two items are in the list, yet one blit is counted: the carried lamp is skipped before
    // drawing.
    EXPECT_EQ(gui_test::Blits(), 1);
    // The key lies in state 1 (red): its rectangle is drawn, its edge is not.
    EXPECT_NE(At(10, 20), 0);
    // The 20 by 20 picture starts at (10, 20), so its last pixel is (29, 39) and (30, 40) is the
    // first one outside.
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

TEST_F(ItemLists, OneUnknownNameRegistersNothing)
{
    ASSERT_EQ(ItemInit(), 1);
    LogCapture log;
    EXPECT_EQ(ItemLoad("key,lmap"), nullptr);
    EXPECT_TRUE(log.Has("lmap"));
    // The key itself is known and comes first, but the bad name after it must leave even the key
    // without pictures.
    EXPECT_EQ(aItem[0]->pictures[1], nullptr);
    // Duplicate names: the first in the file is found.
    Item** list = ItemLoad("key");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0]->heldVar, 500);
    ItemFreeData(list);
}

TEST_F(ItemLists, AListThatLostThePicturesDoesNotFreeThem)
{
    ASSERT_EQ(ItemInit(), 1);
    Item** first = ItemLoad("key");
    Item** second = ItemLoad("key");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    GfxImg* pic = aItem[0]->pictures[1];
    ASSERT_NE(pic, nullptr);
    // The second load took the pictures over, so freeing the first list must leave the same
    // pointer in place for the second to draw.
    ItemFreeData(first);
    EXPECT_EQ(aItem[0]->pictures[1], pic);
    gfx_ClearCP(0, page);
    ItemDisplay(second);
    EXPECT_NE(At(10, 20), 0);
    ItemFreeData(second);
}

TEST_F(ItemLists, RectangleOffThePageCutsNothing)
{
    // The first rectangle begins at x -5, the second runs from x 5 to x 5 and has no width.
    WriteFile(ITEM_FILE, "[bad] 510 511 1 -5 0 10 10 (Bad) i red.jpg\n[flat] 512 513 1 5 5 5 10 (Flat) i red.jpg\n");
    ASSERT_EQ(ItemInit(), 1);
    LogCapture log;
    Item** list = ItemLoad("bad,flat");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(aItem[0]->pictures[1], nullptr);
    EXPECT_EQ(aItem[1]->pictures[1], nullptr);
    EXPECT_EQ(log.Count("is not on the page"), 2);
    // Items without a picture are no error for drawing: the call still returns 1.
    EXPECT_EQ(ItemDisplay(list), 1);
    ItemFreeData(list);
}

TEST_F(ItemLists, StatePictureThatFailsToLoadIsLogged)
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
