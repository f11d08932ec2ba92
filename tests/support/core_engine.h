// A headless engine for the place loop, action and dialogue tests: a page,
// a mouse, a box font, the two save buffers, a scratch game directory and a
// scripted event source on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/config.h"
#include "engine/flow.h"
#include "engine/game.h"
#include "engine/resource.h"
#include "gui/gui_fixture.h"
#include "support/core_support.h"
#include "text/font.h"
#include "text/textfile.h"

namespace core_test {

class Engine : public gui_test::Headless {
protected:
    ScratchDir dir;
    ScriptedSource source;

    void SetUp() override
    {
        gui_test::Headless::SetUp();
        source.Install();
        FreeFonts();
        std::vector<uint8_t> font = BoxFont("DEFAULT", 6, 8);
        ASSERT_TRUE(font_LoadMemory(font.data(), font.size(), "box"));
        ASSERT_TRUE(SetFont("DEFAULT"));
        sbuffer = gfx_AllocNewImg(GFX_PAGE_W, GFX_PAGE_H);
        dbuffer = gfx_AllocNewImg(GFX_PAGE_W, GFX_PAGE_H);
        std::memset(sbuffer->pixels, 0, size_t(GFX_PAGE_W) * GFX_PAGE_H * 2);
        ResourceType(RES_PICTURE, gfx_FreeImgResource);
        Speech = 0;
        SoundFX = 0;
        EnableBackAnims = 0;
        Animations = 0;
        std::memset(FlowData, 0, sizeof FlowData);
        sEntries = 0;
        PoppedEntry = nullptr;
        AllDesc = 0;
        xpos = ypos = 0;
        CurrentPlace[0] = PreviousPlace[0] = '\0';
    }
    void TearDown() override
    {
        FreeResourceLevel(1);
        FreeResourceLevel(0);
        FreeResourceLevel(2);
        ResourceLevel(0);
        gfx_FreeImg(sbuffer);
        gfx_FreeImg(dbuffer);
        sbuffer = dbuffer = nullptr;
        PoppedEntry = nullptr;
        sEntries = 0;
        FreeFonts();
        source.Uninstall();
        mouse_SetB(0);
        gui_test::Headless::TearDown();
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
