// Drawing widgets into the page: the parts of DrawComponent, the kinds in
// PDA_Draw, scrolling of text rows, the cursor, the open combo box, and the
// clipping at the page's edges.
#include <gtest/gtest.h>

#include <cstring>

#include "pda_fixture.h"
#include "text/font.h"

namespace {

using pda_test::CHAR_W;
using pda_test::FONT_H;

class DrawTest : public pda_test::Pda {
protected:
    void SetUp() override
    {
        pda_test::Pda::SetUp();
        PDA_mOriginX = PDA_mOriginY = 0;
        gfx_ClearCP(0, page);
    }
    // Pixels of colour c inside the rectangle (inclusive).
    int Count(int x1, int y1, int x2, int y2, B16 c) const
    {
        int n = 0;
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++)
                n += At(x, y) == c;
        return n;
    }
    int CountAll(B16 c) const { return Count(0, 0, GFX_PAGE_W - 1, GFX_PAGE_H - 1, c); }
    // Columns where row y holds white text, from x1 to x2.
    std::string Row(int y, int x1, int x2) const
    {
        std::string s;
        for (int x = x1; x <= x2; x++)
            s += At(x, y) == PDA_WHITE ? '#' : '.';
        return s;
    }
};

TEST_F(DrawTest, PartsWriteExactlyTheirPixels)
{
    Widget w{};
    w.x1 = 10;
    w.y1 = 20;
    w.x2 = 30;
    w.y2 = 40;
    DrawComponent(&w, PDA_PART_OUTLINE, 7, 0);
    EXPECT_EQ(CountAll(7), 2 * 21 + 2 * 19);
    EXPECT_EQ(At(10, 20), 7);
    EXPECT_EQ(At(30, 40), 7);
    EXPECT_EQ(At(11, 21), 0);
    gfx_ClearCP(0, page);
    DrawComponent(&w, PDA_PART_OUTLINE, 7, 5);  // extra moves the bottom edge
    EXPECT_EQ(At(20, 45), 7);
    EXPECT_EQ(At(20, 40), 0);
    EXPECT_EQ(At(10, 45), 7);
    gfx_ClearCP(0, page);
    DrawComponent(&w, PDA_PART_FILL, 3, -10);
    EXPECT_EQ(CountAll(3), 21 * 11);
    EXPECT_EQ(Count(10, 20, 30, 30, 3), 21 * 11);
    gfx_ClearCP(0, page);
    DrawComponent(&w, PDA_PART_VBAR, 4, 0);
    EXPECT_EQ(CountAll(4), 5 * 20);
    EXPECT_EQ(Count(25, 20, 29, 39, 4), 100);
    gfx_ClearCP(0, page);
    DrawComponent(&w, PDA_PART_HBAR, 5, 0);
    EXPECT_EQ(CountAll(5), 20 * 5);
    EXPECT_EQ(Count(10, 35, 29, 39, 5), 100);
}

TEST_F(DrawTest, DrawingIsClippedToThePage)
{
    // Sentinels around the page: writing outside it would change them.
    std::vector<B16> guard(size_t(GFX_PAGE_W) * (GFX_PAGE_H + 64) + 64, 0x1234);
    GfxPage* inner = guard.data() + size_t(GFX_PAGE_W) * 32;
    gfx_mVPage = inner;
    std::memset(inner, 0, size_t(GFX_PAGE_W) * GFX_PAGE_H * sizeof(B16));
    Widget w{};
    w.x1 = -50;
    w.y1 = -40;
    w.x2 = GFX_PAGE_W + 50;
    w.y2 = GFX_PAGE_H + 60;
    w.count = 1;
    w.rows = 200;
    w.kind = PDA_INPUT;
    TextFile t = Lines({"0123456789"});
    w.data = t;
    DrawComponent(&w, 63, 9, 30);
    for (size_t i = 0; i < size_t(GFX_PAGE_W) * 32; i++)
        ASSERT_EQ(guard[i], 0x1234) << i;
    for (size_t i = size_t(GFX_PAGE_W) * (32 + GFX_PAGE_H); i < guard.size(); i++)
        ASSERT_EQ(guard[i], 0x1234) << i;
    EXPECT_EQ(inner[0], 9);
    EXPECT_EQ(inner[size_t(GFX_PAGE_W) * GFX_PAGE_H - 1], 9);
    gfx_mVPage = page;
    FreeTextFile(t);
}

TEST_F(DrawTest, TextRowsScrollAndCut)
{
    int g = PDA_FindGroup();
    // Room for the piece: x2 - x1 - 15 = 25 pixels; characters are added
    // while the piece is narrower, so five (30 pixels) are drawn.
    TextFile t = Lines({"ABCDEFGH", "", "AB", "IJKLMNOP", "Q"});
    int id = AddText(g, 1, 100, 100, 140, 100 + 40, t);
    Widget* w = PDA_FindWidget(id);
    ASSERT_EQ(w->rows, 3);
    PDA_Draw(0);
    const int y0 = 105;
    EXPECT_EQ(Row(y0, 105, 140), std::string(30, '#') + "......");
    EXPECT_EQ(Row(y0 + 12, 105, 140), std::string(36, '.'));  // the empty line keeps its row
    EXPECT_EQ(Row(y0 + 24, 105, 140), std::string(12, '#') + std::string(24, '.'));
    EXPECT_EQ(Count(100, y0 + 36, 200, y0 + 60, PDA_WHITE), 0);  // rows beyond the window
    // Scrolled down one row and right by 13 pixels: lines start at the
    // first character whose preceding characters are at least 13 pixels wide
    // (the fourth); "AB" is only 12 pixels wide, so its row stays empty.
    w->top = 1;
    w->hOffset = 13;
    gfx_ClearCP(0, page);
    PDA_Draw(0);
    EXPECT_EQ(Row(y0, 105, 140), std::string(36, '.'));         // ""
    EXPECT_EQ(Row(y0 + 12, 105, 140), std::string(36, '.'));    // "AB" is shorter than 13
    EXPECT_EQ(Row(y0 + 24, 105, 140), std::string(30, '#') + "......");  // "LMNOP"
    PDA_RemoveGroup(g);
}

TEST_F(DrawTest, ListRowsStopAtTheEndOfTheEntries)
{
    int g = PDA_FindGroup();
    TextFile two = Lines({"A", "B"});
    // The count claims more entries than the array holds.
    AddListBox(g, 1, 10, 10, 100, 100, 9, two);
    PDA_Draw(0);
    EXPECT_EQ(Count(15, 15, 15 + CHAR_W - 1, 15 + FONT_H - 1, PDA_WHITE), CHAR_W * FONT_H);
    EXPECT_EQ(Count(15, 27, 15 + CHAR_W - 1, 27 + FONT_H - 1, PDA_WHITE), CHAR_W * FONT_H);
    EXPECT_EQ(Count(11, 39, 99, 99, PDA_WHITE), 0);
    // Outline and scroll bar in bright green.
    EXPECT_EQ(At(10, 10), PDA_BRIGHT);
    EXPECT_EQ(At(97, 50), PDA_BRIGHT);
    PDA_RemoveGroup(g);
    FreeTextFile(two);
}

TEST_F(DrawTest, KindsAndFocus)
{
    int g = PDA_FindGroup();
    int input = AddInput(g, 1, 10, 10, 110, 40, 2, 1, Lines({"AB", "CDE"}));
    AddFrame(g, 2, 200, 10, 300, 100, "T");
    AddFrame(g, 3, 200, 110, 300, 150, "");
    AddTextButton(g, 4, 10, 200, "Yes");
    AddButton(g, 5, 100, 200, 150, 250);
    PDA_Draw(0);
    // Unfocused input: a middle green outline, no background, no cursor.
    EXPECT_EQ(At(10, 10), PDA_MIDDLE);
    EXPECT_EQ(At(50, 38), 0);
    EXPECT_EQ(Count(11, 11, 109, 39, PDA_BRIGHT), 0);
    // Titled frame: a bar over rows y1 .. y1 + 12 with the title at (x1 + 2, y1 + 2).
    EXPECT_EQ(Count(200, 10, 300, 22, PDA_BRIGHT) + Count(200, 10, 300, 22, PDA_WHITE), 101 * 13);
    EXPECT_EQ(At(250, 23), 0);
    EXPECT_EQ(At(202, 12), PDA_WHITE);
    EXPECT_EQ(At(201, 12), PDA_BRIGHT);
    // Untitled frame: the outline only.
    EXPECT_EQ(At(250, 115), 0);
    EXPECT_EQ(At(250, 110), PDA_BRIGHT);
    // Text button: outline, caption centred, y1 + font height / 2.
    EXPECT_EQ(At(10, 200), PDA_BRIGHT);
    const int cx = (10 + 60 - 3 * CHAR_W) / 2;
    EXPECT_EQ(At(cx, 200 + FONT_H / 2), PDA_WHITE);
    EXPECT_EQ(At(cx - 1, 200 + FONT_H / 2), 0);
    // A plain button leaves no trace.
    EXPECT_EQ(Count(100, 200, 150, 250, PDA_BRIGHT), 0);

    // Focus: dark background, bright outline, cursor after "CD" on line 1.
    Widget* w = PDA_FindWidget(input);
    w->value = 1;
    w->column = 2;
    gfx_ClearCP(0, page);
    PDA_Draw(input);
    EXPECT_EQ(At(10, 10), PDA_BRIGHT);
    EXPECT_EQ(At(100, 35), PDA_DARK);
    const int curX = 10 + 5 + 2 * CHAR_W, curY = 10 + 5 + 12;
    EXPECT_EQ(Count(curX, curY, curX, curY + FONT_H - 1, PDA_BRIGHT), FONT_H);
    EXPECT_EQ(At(curX, curY + FONT_H), PDA_DARK);
    // Scrolled so that the cursor line is out of the window: no cursor.
    w->rows = 1;
    w->top = 0;
    gfx_ClearCP(0, page);
    PDA_Draw(input);
    EXPECT_EQ(Count(11, 11, 109, 39, PDA_BRIGHT), 0);
}

TEST_F(DrawTest, OpenComboBoxIsDrawnOverEverything)
{
    int g = PDA_FindGroup();
    int combo = AddComboBox(g, 1, 50, 50, 3, 1, "Off", "On", "Maybe");
    AddLabel(g, 2, 60, 70, "XXXXXXXXXX", 0);  // later slot, under the list
    PDA_Draw(0);
    // Closed: just the selected option at (x1, y1).
    EXPECT_EQ(At(50, 50), PDA_WHITE);
    EXPECT_EQ(Row(50, 50, 62), "############.");
    const Widget* w = PDA_FindWidget(combo);
    EXPECT_EQ(w->x2, 50 + 5 * CHAR_W + 10);
    gfx_ClearCP(0, page);
    PDA_Draw(combo);
    const int bottom = 50 + FONT_H + 12 * 3;
    EXPECT_EQ(At(50, 50), PDA_BRIGHT);
    EXPECT_EQ(At(w->x2, bottom), PDA_BRIGHT);
    EXPECT_EQ(At(w->x2 - 1, bottom - 1), PDA_DARK);
    EXPECT_EQ(At(50, bottom + 1), 0);
    // The options in rows from y1 + 5, over the label drawn before.
    EXPECT_EQ(Row(55, 55, 73), std::string(18, '#') + ".");
    EXPECT_EQ(Row(67, 55, 73), std::string(12, '#') + std::string(7, '.'));
    EXPECT_EQ(Row(79, 55, 86), std::string(30, '#') + "..");
    EXPECT_EQ(At(w->x2 - 2, 72), PDA_DARK);  // the label's pixels are covered
    EXPECT_EQ(At(w->x2 + 3, 72), PDA_WHITE);  // ... but not beyond the box
    // A selection outside the options draws nothing instead of reading past them.
    PDA_FindWidget(combo)->value = 7;
    gfx_ClearCP(0, page);
    PDA_Draw(0);
    EXPECT_EQ(Count(50, 50, 100, 58, PDA_WHITE), 0);
}

// The box is its widest option + 10 wide and has no scroll bar: an open
// list shows every option whole, even one whose last character is narrower
// than the 15 pixels that other boxes keep free ("ABi": 6 + 6 + 3).
TEST_F(DrawTest, OpenComboBoxShowsItsWidestOptionWhole)
{
    int g = PDA_FindGroup();
    int combo = AddComboBox(g, 1, 50, 50, 2, 0, "ABi", "On");
    const Widget* w = PDA_FindWidget(combo);
    ASSERT_EQ(w->x2, 50 + 15 + 10);
    PDA_Draw(combo);
    EXPECT_EQ(Row(55, 55, 74), std::string(15, '#') + std::string(5, '.'));
    EXPECT_EQ(Row(67, 55, 74), std::string(12, '#') + std::string(8, '.'));
    PDA_RemoveGroup(g);
}

// The settings screen's column of boxes 20 pixels apart: the open list of
// one box reaches over the box below it, which is wider ("Normal" against
// "Off" + 10). That box is left out while the list is open, so no piece of
// its option ("nal") shows beside the list; a box the list does not reach
// is drawn as usual, and closing the list brings the box back.
TEST_F(DrawTest, OpenComboBoxHidesTheBoxesItsListCovers)
{
    int g = PDA_FindGroup();
    int above = AddComboBox(g, 1, 130, 45, 2, 1, "Off", "On");
    AddComboBox(g, 2, 130, 65, 2, 0, "Normal", "Double");
    AddComboBox(g, 3, 130, 125, 2, 0, "Text", "Speech");
    const int belowRow = 65 + FONT_H / 2, farRow = 125 + FONT_H / 2;
    PDA_Draw(0);
    ASSERT_GT(Count(130, belowRow, 200, belowRow, PDA_WHITE), 0);
    gfx_ClearCP(0, page);
    PDA_Draw(above);
    const Widget* w = PDA_FindWidget(above);
    ASSERT_LT(w->x2, 130 + 6 * CHAR_W);  // the list is narrower than "Normal"
    EXPECT_EQ(Count(w->x2 + 1, 65, 200, 65 + FONT_H - 1, PDA_WHITE), 0) << "a piece of the covered box's option";
    EXPECT_GT(Count(130, farRow, 200, farRow, PDA_WHITE), 0) << "a box out of the list's reach vanished";
    gfx_ClearCP(0, page);
    PDA_Draw(0);
    EXPECT_GT(Count(130, belowRow, 200, belowRow, PDA_WHITE), 0);
    PDA_RemoveGroup(g);
}

TEST_F(DrawTest, ExclusiveAndHiddenWidgetsAreNotDrawn)
{
    GfxImg* back = gfx_AllocNewImg(320, 240);
    for (int i = 0; i < 320 * 240; i++)
        back->pixels[i] = (i % 320) < 10 ? 0 : 0x1111;  // a transparent strip on the left
    PDA_mBack = back;
    PDA_mX = 100;
    PDA_mY = 50;
    page[size_t(60) * GFX_PAGE_W + 102] = 0x4242;  // under the transparent strip
    int g = PDA_FindGroup();
    AddLabel(g, 1, 200, 100, "A", 0);
    int other = PDA_FindGroup();
    int hidden = AddLabel(other, 1, 250, 100, "B", 0);
    AddLabel(other, 2, 300, 100, "C", 0);
    SetActive(hidden, 0);
    PDA_mRedraw = 1;
    int blits = gui_test::Blits();
    PDA_Draw(0);
    EXPECT_EQ(gui_test::Blits(), blits + 1);
    EXPECT_EQ(PDA_mRedraw, 0);
    EXPECT_EQ(At(102, 60), 0x4242);
    EXPECT_EQ(At(150, 60), 0x1111);
    EXPECT_EQ(At(200, 100), PDA_WHITE);
    EXPECT_EQ(At(250, 100), 0x1111);
    EXPECT_EQ(At(300, 100), PDA_WHITE);
    PDA_ExclusiveGroup(other);
    PDA_Draw(0);
    EXPECT_EQ(At(200, 100), 0x1111);  // painted over by the picture
    EXPECT_EQ(At(300, 100), PDA_WHITE);
}

TEST_F(DrawTest, IconsShowTheirImageAndCentredCaption)
{
    int g = PDA_FindGroup();
    GfxImg* img = gfx_AllocNewImg(48, 20);
    for (int i = 0; i < 48 * 20; i++)
        img->pixels[i] = 0x0F0F;
    AddIcon(g, 1, 10, 10, img, "AB");
    PDA_Draw(0);
    EXPECT_EQ(At(10, 10), 0x0F0F);
    EXPECT_EQ(At(57, 29), 0x0F0F);
    const int tx = 10 + (48 - 12) / 2, ty = 10 + 20 + 2;
    EXPECT_EQ(At(tx, ty), PDA_WHITE);
    EXPECT_EQ(At(tx - 1, ty), 0);
    EXPECT_EQ(At(tx + 11, ty), PDA_WHITE);
    EXPECT_EQ(At(tx + 12, ty), 0);
}

} // namespace
