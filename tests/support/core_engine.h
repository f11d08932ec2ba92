// A headless engine for the place loop, action and dialogue tests: the
// headless screen (core_screen.h) with the place's tables and the resource
// registry.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/flow.h"
#include "engine/game.h"
#include "engine/resource.h"
#include "support/core_screen.h"
#include "support/core_support.h"

namespace core_test {

class Engine : public Screen {
protected:
    void SetUp() override
    {
        Screen::SetUp();
        ResourceType(RES_PICTURE, gfx_FreeImgResource);
        sEntries = 0;
        PoppedEntry = nullptr;
        AllDesc = 0;
        xpos = ypos = 0;
    }
    void TearDown() override
    {
        FreeResourceLevel(1);
        FreeResourceLevel(0);
        FreeResourceLevel(2);
        ResourceLevel(0);
        PoppedEntry = nullptr;
        sEntries = 0;
        Screen::TearDown();
    }
    // Parses a place script written to path into sEntry.
    int Place(const std::string& path, const std::string& text)
    {
        WriteFile(path, text);
        sEntries = ParseScript(path.c_str(), sEntry, sizeof(Descriptor), plcField);
        for (int i = 0; i < sEntries; ++i)
            sEntry[i].popped = 0;
        return sEntries;
    }
};

} // namespace core_test
