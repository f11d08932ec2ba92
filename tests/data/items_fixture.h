// The items file of the item tests, in a scratch game directory.
#pragma once

#include <gtest/gtest.h>

#include "base/flowdata.h"
#include "data/items.h"
#include "gui/gui_fixture.h"
#include "support/core_support.h"

namespace items_test {

class ItemsFile : public gui_test::Headless {
protected:
    core_test::ScratchDir dir;
    void SetUp() override
    {
        gui_test::Headless::SetUp();
        // The four items differ in what the tests need: a start value above zero (key), one below
        // zero (lamp), no description (coin), and a second item named key that must not stand in
        // for the first.
        core_test::WriteFile(ITEM_FILE,
                  "header text before the first item\n"
                  "[key] 500 501 1 10 20 30 40 (Rusty key) icon_key.jpg red.jpg white.jpg\n"
                  "A small key.\n"
                  "It is rusty.\n"
                  "[lamp] 502 503 -2 100 100 120 110 (Lamp) icon_lamp.jpg red.jpg white.jpg\n"
                  "A lamp.\n"
                  "[coin] 504 505 1 0 0 8 8 (Coin) icon_coin.jpg\n"
                  "[key] 506 507 1 0 0 8 8 (Second key)\n");
        // 77 is no start state of the key or the lamp, so a 0, 1 or 2 found here later was written
        // by ItemInit.
        FlowData[500] = FlowData[501] = FlowData[502] = FlowData[503] = 77;
    }
    void TearDown() override
    {
        ItemFree();
        gui_test::Headless::TearDown();
    }
};

} // namespace items_test
