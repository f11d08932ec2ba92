// A headless PDA: the screen fixture (page, mouse, scripted input on the
// virtual clock, scratch directory) with a font of known glyph widths, a key
// map that gives every key number its own character, and a widget table
// that is emptied after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../text/font_fixture.h"
#include "data/input.h"
#include "gui/mouse.h"
#include "pda/pda.h"
#include "support/core_screen.h"
#include "support/core_support.h"

namespace pda_test {

// "PDA", 8 rows: printable characters 6 pixels wide (blocks; the space is
// empty), '!' 5, '.' 1 and 'i' 3, so texts of any width can be made.
inline FixtureFont Font()
{
    FixtureFont f{"PDA", 8, {}};
    for (int c = 32; c < 127; c++) {
        int w = c == '!' ? 5 : c == '.' ? 1 : c == 'i' ? 3 : 6;
        uint8_t row = c == ' ' ? 0 : uint8_t(0xFF << (8 - w));
        f.glyphs.push_back({c, w, std::vector<uint8_t>(8, row)});
    }
    return f;
}

constexpr int FONT_H = 8;
constexpr int CHAR_W = 6;

class Pda : public core_test::Screen {
protected:
    void SetUp() override
    {
        core_test::Screen::SetUp();
        FreeFonts();
        std::vector<uint8_t> b = fixture_BuildZfon({Font()});
        ASSERT_EQ(font_LoadMemory(b.data(), b.size(), "pda"), 1);
        ASSERT_EQ(SetFont("PDA"), 1);
        for (int c = 1; c < 128; c++)
            keyboard_SetKeymapEntry(c, c, c, c);
        source.maxWaits = 3000;
        Reset();
        PDA_mOriginX = 160;
        PDA_mOriginY = 75;
    }
    void TearDown() override
    {
        Reset();
        core_test::Screen::TearDown();
    }
    static void Reset()
    {
        for (int g = 0; g < PDA_MAX_GROUPS; g++)
            PDA_RemoveGroup(g);
        gfx_FreeImg(PDA_mBack);
        PDA_mBack = nullptr;
        PDA_mX = PDA_mY = 0;
        PDA_mOriginX = PDA_mOriginY = 0;
        PDA_mExclusive = -1;
        PDA_mRedraw = 0;
        PDA_mMainGroup = -1;
    }
    static int Widgets()
    {
        int n = 0;
        for (Widget* w : PDA_mWidget)
            n += w != nullptr;
        return n;
    }
    static int Id(int number, int group) { return (number << 16) | (group << 8); }
    B16 At(int x, int y) const { return page[size_t(y) * GFX_PAGE_W + size_t(x)]; }
    void Click(int x, int y) { source.Click(x, y, 4); }
    void Key(int code)
    {
        source.Push(EVT_KEYDOWN, 0, 0, 0, code);
        source.Push(EVT_KEYUP, 0, 0, 0, code);
    }
    static TextFile Lines(const std::vector<std::string>& lines, int extra = 0)
    {
        return core_test::Lines(lines, extra);
    }
};

} // namespace pda_test
