// A headless screen for the tests of what runs over the place (text
// screens, the PDA): a page, a mouse, a box font, the two save buffers, a
// scratch game directory and a scripted event source on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/flowdata.h"
#include "base/place.h"
#include "data/config.h"
#include "gui/gui_fixture.h"
#include "support/core_support.h"
#include "support/scripted_source.h"
#include "text/font.h"

namespace core_test {

class Screen : public gui_test::Headless {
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
        Speech = 0;
        SoundFX = 0;
        EnableBackAnims = 0;
        Animations = 0;
        std::memset(FlowData, 0, sizeof FlowData);
        CurrentPlace[0] = PreviousPlace[0] = '\0';
    }
    void TearDown() override
    {
        gfx_FreeImg(sbuffer);
        gfx_FreeImg(dbuffer);
        sbuffer = dbuffer = nullptr;
        FreeFonts();
        source.Uninstall();
        mouse_SetB(0);
        gui_test::Headless::TearDown();
    }
};

} // namespace core_test
