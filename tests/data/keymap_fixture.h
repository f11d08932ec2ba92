// A scratch game directory for the key map and whatever start-up reads with
// it; the configured key map file is forgotten afterwards.
#pragma once

#include <gtest/gtest.h>

#include "data/config.h"
#include "gui/gui_fixture.h"
#include "support/core_support.h"

namespace keymap_test {

class KeyMapFile : public gui_test::Headless {
protected:
    core_test::ScratchDir dir;
    void TearDown() override
    {
        KeymapFile[0] = '\0';
        gui_test::Headless::TearDown();
    }
};

} // namespace keymap_test
