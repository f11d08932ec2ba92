// The widget table: creation geometry, groups, exclusivity, removal and the
// lookups.
#include <gtest/gtest.h>

#include <cstring>

#include "pda_fixture.h"
#include "support/core_support.h"
#include "text/font.h"

namespace {

using pda_test::CHAR_W;
using pda_test::FONT_H;

class WidgetTest : public pda_test::Pda {};

struct Geometry {
    const char* what;
    int kind;
    int x1, y1, x2, y2;  // expected, relative to the origin (160, 75)
};

TEST_F(WidgetTest, CreationGeometry)
{
    const int g = PDA_FindGroup();
    ASSERT_EQ(g, 1);
    // "AAAAAA!" is 6 * 6 + 5 = 41 pixels wide: half of it rounds down to 20.
    AddLabel(g, 1, 100, 20, "AAAAAA!", 1);
    AddLabel(g, 2, 100, 20, "AAAAAA!", 0);
    AddFrame(g, 3, 10, 65, 310, 225, "Title");
    AddButton(g, 4, 1, 2, 30, 40);
    AddTextButton(g, 5, 70, 175, "Yes");
    static GfxImg* slot = nullptr;
    AddIcon(g, 6, 10, 25, gfx_AllocNewImg(48, 40), "New");
    AddIcon(g, 7, 10, 25, nullptr, nullptr);
    AddDrawArea(g, 8, 5, 6, &slot, 30, 20);
    AddListBox(g, 9, 5, 5, 220, 70, 6, nullptr);
    AddInput(g, 10, 100, 240, 300, 255, 0, 1, nullptr);
    AddText(g, 11, 10, 65, 210, 175, nullptr);
    // The wider of "Off" (18) and "On" (12), plus 10.
    AddComboBox(g, 12, 130, 45, 2, 1, "Off", "On");
    const Geometry want[] = {
        {"centred label", PDA_LABEL, 80, 20, 0, 0},
        {"label", PDA_LABEL, 100, 20, 0, 0},
        {"frame", PDA_FRAME, 10, 65, 310, 225},
        {"button", PDA_BUTTON, 1, 2, 30, 40},
        {"text button", PDA_BUTTON, 70, 175, 120, 175 + 2 * FONT_H},
        {"icon", PDA_ICON, 10, 25, 58, 25 + 40 + 12},
        {"icon without image", PDA_ICON, 10, 25, 10, 37},
        {"draw area", PDA_DRAWAREA, 5, 6, 35, 26},
        {"list box", PDA_LISTBOX, 5, 5, 220, 70},
        {"input", PDA_INPUT, 100, 240, 300, 255},
        {"text", PDA_TEXTAREA, 10, 65, 210, 175},
        {"combo box", PDA_COMBOBOX, 130, 45, 130 + 3 * CHAR_W + 10, 45 + FONT_H},
    };
    for (int i = 0; i < int(std::size(want)); i++) {
        SCOPED_TRACE(want[i].what);
        const Widget* w = PDA_mWidget[i];
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->id, Id(i + 1, g));
        EXPECT_EQ(w->group, g);
        EXPECT_EQ(w->kind, want[i].kind);
        EXPECT_EQ(w->x1, want[i].x1 + 160);
        EXPECT_EQ(w->y1, want[i].y1 + 75);
        if (want[i].kind != PDA_LABEL) {
            EXPECT_EQ(w->x2, want[i].x2 + 160);
            EXPECT_EQ(w->y2, want[i].y2 + 75);
        }
    }
    EXPECT_EQ(PDA_mGroupCount[g], 12);
    // The draw area made its image and stored it in the slot.
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->width, 30);
    EXPECT_EQ(slot->height, 20);
    PDA_RemoveGroup(g);
    gfx_FreeImg(slot);  // draw-area images stay with their owner
    slot = nullptr;
}

TEST_F(WidgetTest, StatesAndKindFields)
{
    int g = PDA_FindGroup();
    TextFile in = Lines({"a"}, 2);
    PDA_mOriginX = PDA_mOriginY = 0;
    int input = AddInput(g, 1, 0, 0, 100, 40, 0, 1, in);
    int locked = AddInput(g, 2, 0, 0, 100, 40, 2, 0, Lines({"a", "b"}));
    int label = AddLabel(g, 3, 0, 0, "x", 0);
    int mask = AddMaskButton(g, 4, reinterpret_cast<B16*>(in), 0x001F);
    const Widget* w = PDA_FindWidget(input);
    EXPECT_EQ(w->state, PDA_VISIBLE | PDA_CLICKABLE | PDA_EDITABLE);
    EXPECT_EQ(w->count, 1);  // 0 lines in use count as 1
    EXPECT_EQ(w->rows, (40 + 6) / 12);
    EXPECT_EQ(w->textWidth, 95);
    EXPECT_EQ(PDA_FindWidget(locked)->state, PDA_VISIBLE | PDA_CLICKABLE);
    EXPECT_EQ(PDA_FindWidget(locked)->count, 2);
    EXPECT_EQ(PDA_FindWidget(label)->state, PDA_VISIBLE);
    const Widget* m = PDA_FindWidget(mask);
    EXPECT_EQ(m->value, 0x001F);
    EXPECT_EQ(m->data, static_cast<void*>(in));
    EXPECT_EQ(m->x1 | m->y1 | m->x2 | m->y2, 0);
    EXPECT_EQ(m->text[0], '\0');

    // SetActive clears and sets visible and clickable, never editable.
    EXPECT_EQ(SetActive(input, 0), 1);
    EXPECT_EQ(w->state, PDA_EDITABLE);
    EXPECT_EQ(SetActive(input, 1), 1);
    EXPECT_EQ(w->state, PDA_VISIBLE | PDA_CLICKABLE | PDA_EDITABLE);
    PDA_FindWidget(mask)->data = nullptr;  // not a real mask; keep removal plain
}

TEST_F(WidgetTest, InputNeverCountsMoreLinesThanItsTextHolds)
{
    int g = PDA_FindGroup();
    core_test::LogCapture log;
    int id = AddInput(g, 1, 0, 0, 100, 100, 9, 1, Lines({"a", "b", "c"}));
    EXPECT_EQ(PDA_FindWidget(id)->count, 3);
    EXPECT_TRUE(log.Has("PDA! Input: 9 lines in use but only 3 lines given."));
}

TEST_F(WidgetTest, RowArithmetic)
{
    int g = PDA_FindGroup();
    PDA_mOriginX = PDA_mOriginY = 0;
    TextFile six = Lines({"1", "2", "3", "4", "5", "6"});
    // A list box 65 pixels tall has 5 rows; 6 entries need a scroll bar.
    const Widget* list = PDA_FindWidget(AddListBox(g, 1, 0, 0, 100, 65, 6, six));
    EXPECT_EQ(list->rows, 5);
    EXPECT_EQ(list->vScroll, 1);
    EXPECT_EQ(PDA_FindWidget(AddListBox(g, 2, 0, 0, 100, 65, 5, six))->vScroll, 0);
    // A text area 110 pixels tall has 9 rows, 8 with a horizontal bar.
    const Widget* narrow = PDA_FindWidget(AddText(g, 3, 0, 0, 100, 110, Lines({"short"})));
    EXPECT_EQ(narrow->rows, 9);
    EXPECT_EQ(narrow->hScroll, 0);
    EXPECT_EQ(narrow->maxWidth, 5 * CHAR_W);
    // 16 characters are 96 pixels, wider than 100 - 5.
    const Widget* wide = PDA_FindWidget(AddText(g, 4, 0, 0, 100, 110, Lines({"a", "0123456789abcdef"})));
    EXPECT_EQ(wide->rows, 8);
    EXPECT_EQ(wide->hScroll, 1);
    EXPECT_EQ(wide->count, 2);
    EXPECT_EQ(wide->vScroll, 0);
    // An input counts (y2 - y1 + 6) / 12 rows.
    EXPECT_EQ(PDA_FindWidget(AddInput(g, 5, 0, 0, 100, 15, 1, 1, nullptr))->rows, 1);
    PDA_RemoveGroup(g);
    FreeTextFile(six);
}

TEST_F(WidgetTest, WidgetSetTextMeasuresAndStopsAtLimit)
{
    int g = PDA_FindGroup();
    PDA_mOriginX = PDA_mOriginY = 0;
    TextFile first = Lines({"x"});
    int id = AddText(g, 1, 0, 0, 100, 30, first);
    Widget* w = PDA_FindWidget(id);
    w->top = 3;
    w->hOffset = 20;
    TextFile next = Lines({"1", "2", "3", "0123456789abcdefgh"});
    PDA_mRedraw = 0;
    EXPECT_EQ(WidgetSetText(id, next, 3), 1);
    EXPECT_EQ(w->data, static_cast<void*>(next));
    EXPECT_EQ(w->count, 3);  // the limit leaves out the wide fourth line
    EXPECT_EQ(w->maxWidth, CHAR_W);
    EXPECT_EQ(w->hScroll, 0);
    EXPECT_EQ(w->rows, 3);
    EXPECT_EQ(w->vScroll, 0);
    EXPECT_EQ(w->top, 0);
    EXPECT_EQ(w->hOffset, 0);
    EXPECT_EQ(PDA_mRedraw, 1);
    EXPECT_EQ(WidgetSetText(id, next, 0), 1);
    EXPECT_EQ(w->count, 0);
    EXPECT_EQ(WidgetSetText(id, nullptr, 5), 1);
    EXPECT_EQ(w->count, 0);
    // On a list box the text width is 0: any non-empty list "needs" a bar.
    int list = AddListBox(g, 2, 0, 0, 100, 65, 0, nullptr);
    EXPECT_EQ(WidgetSetText(list, next, 2), 1);
    EXPECT_EQ(PDA_FindWidget(list)->hScroll, 1);
    EXPECT_EQ(PDA_FindWidget(list)->rows, (65 + 6 - 10) / 12);
    w->data = next;  // the text area frees this one
    FreeTextFile(first);
}

TEST_F(WidgetTest, LookupsFindTheFirstSlotAndReportMisses)
{
    int g = PDA_FindGroup();
    int a = AddComboBox(g, 1, 0, 0, 3, 0, "a", "b", "c");
    AddComboBox(g, 1, 0, 0, 3, 0, "a", "b", "c");  // same id, later slot
    PDA_mRedraw = 0;
    EXPECT_EQ(WidgetSetActive(Id(7, g), 2), 0);
    EXPECT_EQ(SetActive(Id(7, g), 0), 0);
    EXPECT_EQ(WidgetSetText(Id(7, g), nullptr, 1), 0);
    EXPECT_EQ(PDA_mRedraw, 0);
    EXPECT_EQ(WidgetSetActive(a, 2), 1);
    EXPECT_EQ(PDA_mWidget[0]->value, 2);
    EXPECT_EQ(PDA_mWidget[1]->value, 0);
    EXPECT_EQ(PDA_mRedraw, 1);
}

TEST_F(WidgetTest, GroupsAreFreeUntilAWidgetIsMade)
{
    PDA_mRedraw = 0;
    EXPECT_EQ(PDA_FindGroup(), 1);
    EXPECT_EQ(PDA_mRedraw, 1);
    EXPECT_EQ(PDA_FindGroup(), 1);  // not reserved
    AddLabel(1, 0, 0, 0, "a", 0);
    EXPECT_EQ(PDA_FindGroup(), 2);
    AddLabel(2, 0, 0, 0, "b", 0);
    PDA_RemoveGroup(1);
    EXPECT_EQ(PDA_FindGroup(), 1);
}

TEST_F(WidgetTest, AllGroupsInUseGivesZeroAndGroupZeroStillWorks)
{
    for (int g = 1; g < PDA_MAX_GROUPS; g++)
        PDA_mGroupCount[g] = 1;
    PDA_mRedraw = 0;
    EXPECT_EQ(PDA_FindGroup(), 0);
    EXPECT_EQ(PDA_mRedraw, 1);
    // A message window cannot open without a group: it answers "No" at once.
    EXPECT_EQ(MessageWin("New Game", "Really start new game ?"), 0);
    EXPECT_EQ(Widgets(), 0);
    for (int g = 1; g < PDA_MAX_GROUPS; g++)
        PDA_mGroupCount[g] = 0;
    // Out-of-range groups are refused instead of touching the counters.
    core_test::LogCapture log;
    EXPECT_EQ(AddLabel(PDA_MAX_GROUPS, 0, 0, 0, "x", 0), 0);
    EXPECT_EQ(AddLabel(-1, 0, 0, 0, "x", 0), 0);
    EXPECT_TRUE(log.Has("PDA! Widget group 255 out of range."));
    EXPECT_TRUE(log.Has("PDA! Cannot add AddLabel."));
    EXPECT_EQ(Widgets(), 0);
}

TEST_F(WidgetTest, FullTableLogsAndLeavesTheWidgetsAlone)
{
    int g = PDA_FindGroup();
    for (int i = 0; i < PDA_MAX_WIDGETS; i++)
        ASSERT_NE(AddLabel(g, i, i, 0, "w", 0), 0);
    Widget* before[PDA_MAX_WIDGETS];
    std::memcpy(before, PDA_mWidget, sizeof before);
    const int h = 2;
    struct Attempt {
        const char* line;
        int (*make)(int group);
    };
    const Attempt attempts[] = {
        {"PDA! Cannot add ComboBox.\n", [](int gr) { return AddComboBox(gr, 1, 0, 0, 1, 0, "x"); }},
        {"PDA! Cannot add ListBox.\n", [](int gr) { return AddListBox(gr, 1, 0, 0, 9, 9, 0, nullptr); }},
        {"PDA! Cannot add Input.\n", [](int gr) { return AddInput(gr, 1, 0, 0, 9, 9, 1, 1, nullptr); }},
        {"PDA! Cannot add Text.\n", [](int gr) { return AddText(gr, 1, 0, 0, 9, 9, nullptr); }},
        {"PDA! Cannot add Icon.\n", [](int gr) { return AddIcon(gr, 1, 0, 0, nullptr, "x"); }},
        {"PDA! Cannot add DrawArea.\n", [](int gr) { return AddDrawArea(gr, 1, 0, 0, nullptr, 9, 9); }},
        {"PDA! Cannot add Button.\n", [](int gr) { return AddButton(gr, 1, 0, 0, 9, 9); }},
        {"PDA! Cannot add MaskButton.\n", [](int gr) { return AddMaskButton(gr, 1, nullptr, 1); }},
        {"PDA! Cannot add TextButton.\n", [](int gr) { return AddTextButton(gr, 1, 0, 0, "x"); }},
        {"PDA! Cannot add AddLabel.\n", [](int gr) { return AddLabel(gr, 1, 0, 0, "x", 0); }},
        {"PDA! Cannot add Frame.\n", [](int gr) { return AddFrame(gr, 1, 0, 0, 9, 9, "x"); }},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.line);
        core_test::LogCapture log;
        EXPECT_EQ(a.make(h), 0);
        EXPECT_TRUE(log.Has("PDA! AllocateWidget(): Cannot add widget ( max. 200 )\n"));
        EXPECT_TRUE(log.Has(a.line));
    }
    EXPECT_EQ(PDA_mGroupCount[h], 0);
    EXPECT_EQ(PDA_mGroupCount[g], PDA_MAX_WIDGETS);
    EXPECT_EQ(std::memcmp(before, PDA_mWidget, sizeof before), 0);
    EXPECT_EQ(AllocateWidget(), -1);
    // A message window with no room for its buttons answers "No" at once
    // instead of waiting for buttons that are not there.
    EXPECT_EQ(MessageWin("Error", "full"), 0);
    EXPECT_EQ(PDA_mExclusive, -1);
    // Removing a group makes room again.
    PDA_RemoveGroup(g);
    EXPECT_EQ(AllocateWidget(), 0);
}

TEST_F(WidgetTest, RemovalFreesOwnedDataOnlyAndEndsExclusivity)
{
    int g = PDA_FindGroup();
    AddLabel(g, 0, 0, 0, "keep", 0);
    int other = PDA_FindGroup();
    ASSERT_EQ(other, g + 1);
    TextFile entries = Lines({"a", "b"});
    GfxImg* drawn = nullptr;
    B16 mask[4] = {};
    AddListBox(other, 1, 0, 0, 50, 50, 2, entries);
    AddDrawArea(other, 2, 0, 0, &drawn, 4, 4);
    AddMaskButton(other, 3, mask, 1);
    AddInput(other, 4, 0, 0, 50, 50, 1, 1, Lines({"x"}));      // freed with it
    AddText(other, 5, 0, 0, 50, 50, Lines({"y"}));             // freed with it
    AddIcon(other, 6, 0, 0, gfx_AllocNewImg(2, 2), "i");       // freed with it
    AddComboBox(other, 7, 0, 0, 1, 0, "o");                    // freed with it
    PDA_ExclusiveGroup(g);
    PDA_mRedraw = 0;
    PDA_RemoveGroup(other);  // not the exclusive one
    EXPECT_EQ(PDA_mExclusive, -1);
    EXPECT_EQ(PDA_mRedraw, 1);
    EXPECT_EQ(PDA_mGroupCount[other], 0);
    EXPECT_EQ(Widgets(), 1);
    // The list's entries and the draw area's image are still the owners'.
    EXPECT_STREQ(entries[1], "b");
    ASSERT_NE(drawn, nullptr);
    drawn->pixels[15] = 7;
    FreeTextFile(entries);
    gfx_FreeImg(drawn);
}

TEST_F(WidgetTest, TextsAreCutToTheCaption)
{
    int g = PDA_FindGroup();
    std::string longText(300, 'A');
    PDA_mOriginX = 0;
    int id = AddLabel(g, 1, 400, 0, longText.c_str(), 1);
    const Widget* w = PDA_FindWidget(id);
    EXPECT_EQ(std::strlen(w->text), size_t(PDA_TEXT - 1));
    // Centred on the text it keeps.
    EXPECT_EQ(w->x1, 400 - (PDA_TEXT - 1) * CHAR_W / 2);
    AddFrame(g, 2, 0, 0, 9, 9, longText.c_str());
    AddTextButton(g, 3, 0, 0, longText.c_str());
    AddIcon(g, 4, 0, 0, nullptr, longText.c_str());
    for (int i = 1; i < 4; i++)
        EXPECT_EQ(std::strlen(PDA_mWidget[i]->text), size_t(PDA_TEXT - 1));
    // Options longer than a line buffer are cut to it.
    int c = AddComboBox(g, 5, 0, 0, 1, 0, std::string(400, 'o').c_str());
    EXPECT_EQ(std::strlen(static_cast<TextFile>(PDA_FindWidget(c)->data)[0]), size_t(TEXT_LINE - 1));
}

} // namespace
