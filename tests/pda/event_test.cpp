// The event loop: hit testing, list and combo clicks, scroll bars, keys and
// ticks, editing an input box key by key, and the message window, all
// through the real input wait with scripted events on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>

#include "base/flowdata.h"
#include "gui/timer.h"
#include "pda_fixture.h"
#include "support/test_ticks.h"
#include "text/font.h"

namespace {

using pda_test::CHAR_W;

class EventTest : public pda_test::Pda {
protected:
    void SetUp() override
    {
        pda_test::Pda::SetUp();
        PDA_mOriginX = PDA_mOriginY = 0;
    }
    Widget* W(int id) { return PDA_FindWidget(id); }
};

TEST_F(EventTest, RectanglesAreHitStrictlyInside)
{
    int g = PDA_FindGroup();
    int b = AddButton(g, 1, 100, 100, 120, 110);
    AddLabel(g, 2, 100, 100, "label over it", 0);  // labels take no clicks
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {{101, 101, true}, {119, 109, true}, {100, 105, false}, {120, 105, false},
                 {110, 100, false}, {110, 110, false}, {99, 99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Widget* w = PDA_HitTest(c.x, c.y);
        EXPECT_EQ(w ? w->id : 0, c.hit ? b : 0);
    }
    // A second group's widget is found only while no group is exclusive.
    int other = PDA_FindGroup();
    int o = AddButton(other, 1, 200, 200, 220, 220);
    EXPECT_EQ(PDA_HitTest(210, 210)->id, o);
    PDA_ExclusiveGroup(g);
    EXPECT_EQ(PDA_HitTest(210, 210), nullptr);
    EXPECT_EQ(PDA_HitTest(110, 105)->id, b);
    SetActive(b, 0);
    EXPECT_EQ(PDA_HitTest(110, 105), nullptr);
}

TEST_F(EventTest, MaskButtonsAreHitByColourInsideThePicture)
{
    PDA_mBack = gfx_AllocNewImg(64, 32);
    PDA_mX = 300;
    PDA_mY = 200;
    std::vector<B16> mask(64 * 32, 0);
    for (int y = 10; y < 20; y++)
        for (int x = 5; x < 15; x++)
            mask[size_t(y) * 64 + size_t(x)] = 0x001F;
    mask[0] = 0x6000;
    int g = PDA_FindGroup();
    int items = AddMaskButton(g, 0, mask.data(), 0x6000);
    int close = AddMaskButton(g, 4, mask.data(), 0x001F);
    EXPECT_EQ(PDA_HitTest(305, 210)->id, close);
    EXPECT_EQ(PDA_HitTest(314, 219)->id, close);
    EXPECT_EQ(PDA_HitTest(315, 219), nullptr);
    EXPECT_EQ(PDA_HitTest(300, 200)->id, items);
    // Outside the picture nothing is read, whatever lies there.
    EXPECT_EQ(PDA_HitTest(299, 200), nullptr);
    EXPECT_EQ(PDA_HitTest(300 + 64, 210), nullptr);
    EXPECT_EQ(PDA_HitTest(305, 200 + 32), nullptr);
    // Without the PDA picture the mask cannot be placed: no hit.
    gfx_FreeImg(PDA_mBack);
    PDA_mBack = nullptr;
    EXPECT_EQ(PDA_HitTest(305, 210), nullptr);
}

TEST_F(EventTest, ClicksKeysAndTicks)
{
    int g = PDA_FindGroup();
    int b = AddTextButton(g, 1, 100, 100, "Go");
    AddTextButton(g, 2, 300, 300, "No");
    // A click on the button; the release that follows is no event.
    Click(110, 105);
    EXPECT_EQ(PDA_GetEvent(), b);
    // A move with the left button held counts as another click.
    source.Push(EVT_MOTION_ABS, 110, 106);
    source.Push(EVT_BUTTONDOWN, 0, 0, 4);
    source.Push(EVT_MOTION_ABS, 310, 305);
    EXPECT_EQ(PDA_GetEvent(), b);
    EXPECT_EQ(PDA_GetEvent(), Id(2, g));
    source.Push(EVT_BUTTONUP, 0, 0, 4);
    // Clicks on nothing give 0; the right button gives nothing.
    source.Click(500, 400, 1);
    Click(5, 5);
    EXPECT_EQ(PDA_GetEvent(), 0);
    // Keys: the character in the low bits, a release as 0x10000 alone;
    // characters above 127 are widened with their sign.
    keyboard_SetKeymapEntry(100, 0xE4, 0xE4, 0xE4);
    Key('a');
    Key(100);
    EXPECT_EQ(PDA_GetEvent(), PDA_EVENT_KEY | 'a');
    EXPECT_EQ(PDA_GetEvent(), PDA_EVENT_KEY);
    int high = PDA_GetEvent();
    EXPECT_EQ(high, PDA_EVENT_KEY | int(int8_t(0xE4)));
    EXPECT_LT(high, 0);
    EXPECT_EQ(PDA_GetEvent(), PDA_EVENT_KEY);
    // A game-time tick while waiting.
    {
        core_test::TestTicks ticks;
        EXPECT_EQ(PDA_GetEvent(), PDA_EVENT_TICK);
    }
}

TEST_F(EventTest, PendingRedrawIsDoneBeforeWaiting)
{
    int g = PDA_FindGroup();
    AddLabel(g, 1, 10, 10, "A", 0);
    ASSERT_EQ(PDA_mRedraw, 1);
    int blits = gui_test::Blits();
    Click(1, 1);
    EXPECT_EQ(PDA_GetEvent(), 0);
    EXPECT_EQ(PDA_mRedraw, 0);
    EXPECT_GT(gui_test::Blits(), blits);
    EXPECT_EQ(At(10, 10), PDA_WHITE);
}

TEST_F(EventTest, ListBoxRowsAndScrollBar)
{
    int g = PDA_FindGroup();
    TextFile entries = Lines({"0", "1", "2", "3", "4", "5"});
    int id = AddListBox(g, 1, 100, 100, 200, 165, 6, entries);  // 5 rows, scroll bar
    Widget* w = W(id);
    struct Case {
        int x, y;
        int want;  // -1: 0 (no row)
        int top;   // set before the click
    } cases[] = {
        {150, 102, 0, 0},    // 3 pixels above the first row's text: row top
        {150, 117, 1, 0},
        {150, 160, 4, 0},
        {150, 160, 5, 1},    // scrolled
        {196, 110, -1, 0},   // the right 5 pixels never choose a row
        {100, 110, -1, 0},   // the left edge is outside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " top " << c.top);
        w->top = c.top;
        Click(c.x, c.y);
        int e = PDA_GetEvent();
        EXPECT_EQ(e, c.want < 0 ? 0 : (id | c.want));
        if (c.want >= 0) {
            EXPECT_EQ(w->value, c.want);
        }
    }
    // The scroll bar: below the middle scrolls down, up to count - rows;
    // above scrolls up; exactly on the middle nothing.
    w->top = 0;
    int mid = (100 + 165) >> 1;
    for (int i = 0; i < 3; i++) {
        Click(197, mid + 1);
        EXPECT_EQ(PDA_GetEvent(), 0);
    }
    EXPECT_EQ(w->top, 1);
    Click(197, mid);
    EXPECT_EQ(PDA_GetEvent(), 0);
    EXPECT_EQ(w->top, 1);
    Click(197, mid - 1);
    EXPECT_EQ(PDA_GetEvent(), 0);
    EXPECT_EQ(w->top, 0);
    // A short list without a bar: its right 5 pixels give 0, and rows past
    // the end give 0.
    int shortList = AddListBox(g, 2, 300, 100, 400, 165, 2, entries);
    Click(397, 105);
    EXPECT_EQ(PDA_GetEvent(), 0);
    Click(350, 130);
    EXPECT_EQ(PDA_GetEvent(), 0);
    Click(350, 118);
    EXPECT_EQ(PDA_GetEvent(), shortList | 1);
    PDA_RemoveGroup(g);
    FreeTextFile(entries);
}

TEST_F(EventTest, ComboBoxOpensAndTakesAChoice)
{
    int g = PDA_FindGroup();
    int id = AddComboBox(g, 1, 100, 100, 3, 0, "One", "Two", "Six");
    Widget* w = W(id);
    // Open, then choose the third option (rows from y1 + 5, 12 apart).
    Click(105, 104);
    Key('x');  // keys while open are passed over
    Click(105, 100 + 5 + 24 + 3);
    EXPECT_EQ(PDA_GetEvent(), id | 2);
    EXPECT_EQ(w->value, 2);
    // Open and click outside its list: 0, the old option stays.
    Click(105, 104);
    Click(105, 100 + 5 + 36 + 1);
    EXPECT_EQ(PDA_GetEvent(), 0);
    EXPECT_EQ(w->value, 2);
    Click(105, 104);
    Click(w->x2, 110);
    EXPECT_EQ(PDA_GetEvent(), 0);
    EXPECT_EQ(w->value, 2);
}

TEST_F(EventTest, TextAreaScrollsBothWays)
{
    int g = PDA_FindGroup();
    TextFile t = Lines({"0123456789abcdefghij", "1", "2", "3", "4"});
    int id = AddText(g, 1, 100, 100, 160, 140, t);  // textWidth 55, 120 wide
    Widget* w = W(id);
    ASSERT_EQ(w->hScroll, 1);
    ASSERT_EQ(w->rows, (40 + 6 - 10) / 12);
    ASSERT_EQ(w->vScroll, 1);
    const int xmid = (100 + 160) >> 1;
    for (int i = 0; i < 8; i++) {
        Click(xmid + 1, 137);
        EXPECT_EQ(PDA_GetEvent(), 0);
    }
    EXPECT_EQ(w->hOffset, 70);  // steps of 10 while below maxWidth - textWidth = 65
    Click(xmid - 1, 137);
    EXPECT_EQ(PDA_GetEvent(), 0);
    EXPECT_EQ(w->hOffset, 60);
    Click(157, 139 - 5 - 1);  // the vertical bar, lower half
    EXPECT_EQ(PDA_GetEvent(), 0);
    EXPECT_EQ(w->top, 1);
    // DoScroller reports its steps: the corner takes both bars.
    EXPECT_EQ(DoScroller(w, 157, 137, 0), 2);
    EXPECT_EQ(w->top, 2);
    EXPECT_EQ(w->hOffset, 70);
    EXPECT_EQ(DoScroller(w, 130, 120, 0), 0);
}

// --- Editing, key by key ------------------------------------------------------

struct EditCase {
    const char* what;
    std::vector<std::string> lines;  // lines in use
    int spare;                       // extra line buffers
    int value, column;
    int key;
    std::vector<std::string> want;
    int wantValue, wantColumn;
    int repaint;
};

class EditTest : public EventTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, Key)
{
    const EditCase& c = GetParam();
    int g = PDA_FindGroup();
    // textWidth 55: nine characters fit (54 pixels), the tenth would not.
    TextFile t = Lines(c.lines, c.spare);
    int id = AddInput(g, 1, 0, 0, 60, 40, int(c.lines.size()), 1, t);
    Widget* w = W(id);
    w->value = c.value;
    w->column = c.column;
    EXPECT_EQ(PDA_EditKey(w, c.key), c.repaint);
    ASSERT_EQ(w->count, int(c.want.size()));
    for (size_t i = 0; i < c.want.size(); i++)
        EXPECT_STREQ(t[i], c.want[i].c_str()) << i;
    EXPECT_EQ(w->value, c.wantValue);
    EXPECT_EQ(w->column, c.wantColumn);
    // Lines beyond the ones in use are empty and keep their buffers.
    for (int i = w->count; t[i]; i++)
        EXPECT_STREQ(t[i], "") << i;
}

const EditCase kEdits[] = {
    {"insert", {"abc"}, 0, 0, 1, 'X', {"aXbc"}, 0, 2, 1},
    {"insert fills to the width", {"abcdefgh"}, 0, 0, 8, 'X', {"abcdefghX"}, 0, 9, 1},
    {"insert refused at the width", {"abcdefghi"}, 0, 0, 9, 'X', {"abcdefghi"}, 0, 9, 0},
    {"insert of 127", {""}, 0, 0, 0, 127, {"\x7f"}, 0, 1, 1},
    {"key 0 and others do nothing", {"ab"}, 0, 0, 1, 0, {"ab"}, 0, 1, 0},
    {"escape does nothing", {"ab"}, 0, 0, 1, 27, {"ab"}, 0, 1, 0},
    {"delete at the cursor", {"abc"}, 0, 0, 1, 14, {"ac"}, 0, 1, 1},
    {"delete at the end", {"abc"}, 0, 0, 3, 14, {"abc"}, 0, 3, 1},
    {"delete an empty line", {"a", "", "c"}, 0, 1, 0, 14, {"a", "c"}, 1, 0, 1},
    {"delete the empty last line", {"a", "b", ""}, 0, 2, 0, 14, {"a", "b"}, 1, 0, 1},
    {"delete the only empty line", {""}, 0, 0, 0, 14, {""}, 0, 0, 1},
    {"backspace", {"abc"}, 0, 0, 2, 8, {"ac"}, 0, 1, 1},
    {"backspace at column 0", {"abc"}, 0, 0, 0, 8, {"abc"}, 0, 0, 0},
    // The column comes from the pointer's x, far right of the box here.
    {"backspace an empty line", {"abc", "", "d"}, 0, 1, 0, 8, {"abc", "d"}, 0, 3, 1},
    {"backspace on the first empty line", {"", "x"}, 0, 0, 0, 8, {"", "x"}, 0, 0, 1},
    {"enter splits the line", {"abcde"}, 1, 0, 2, 13, {"ab", "cde"}, 1, 0, 1},
    {"enter in the middle moves lines down", {"ab", "cd", "ef"}, 1, 0, 1, 13, {"a", "b", "cd", "ef"}, 1, 0, 1},
    {"enter without a spare buffer", {"abcde"}, 0, 0, 2, 13, {"abcde"}, 0, 2, 1},
    {"up", {"abcdef", "ab"}, 0, 1, 2, 28, {"abcdef", "ab"}, 0, 2, 1},
    {"up on the first line", {"ab"}, 0, 0, 1, 28, {"ab"}, 0, 1, 1},
    {"down lowers the column", {"abcdef", "ab"}, 0, 0, 5, 29, {"abcdef", "ab"}, 1, 2, 1},
    {"down on the last line", {"ab"}, 0, 0, 1, 29, {"ab"}, 0, 1, 1},
    {"left", {"abc"}, 0, 0, 2, 30, {"abc"}, 0, 1, 1},
    {"left at column 0 goes to the end of the line above", {"a", "b", "cdef", "x"}, 0, 3, 0, 30,
     {"a", "b", "cdef", "x"}, 2, 4, 1},
    {"left at the start", {"abc"}, 0, 0, 0, 30, {"abc"}, 0, 0, 1},
    {"right", {"abc"}, 0, 0, 1, 31, {"abc"}, 0, 2, 1},
    {"right at the end of a line", {"abc", "d"}, 0, 0, 3, 31, {"abc", "d"}, 1, 0, 1},
    {"right at the end of the last line", {"abc"}, 0, 0, 3, 31, {"abc"}, 0, 3, 1},
};

INSTANTIATE_TEST_SUITE_P(Keys, EditTest, ::testing::ValuesIn(kEdits), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.what; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

TEST_F(EventTest, EnterScrollsAndRaisesTheBar)
{
    int g = PDA_FindGroup();
    TextFile t = Lines({"a", "b"}, 3);
    int id = AddInput(g, 1, 0, 0, 60, 15, 2, 1, t);  // one row
    Widget* w = W(id);
    ASSERT_EQ(w->rows, 1);
    w->value = 1;
    w->column = 1;
    w->top = 1;
    EXPECT_EQ(PDA_EditKey(w, 13), 1);
    EXPECT_EQ(w->count, 3);
    EXPECT_EQ(w->value, 2);
    EXPECT_EQ(w->top, 2);
    EXPECT_EQ(w->vScroll, 1);
    // Removing lines lowers the bar again once everything fits.
    w->rows = 2;
    EXPECT_EQ(PDA_EditKey(w, 14), 1);  // the empty new line
    EXPECT_EQ(w->count, 2);
    EXPECT_EQ(w->vScroll, 0);
}

TEST_F(EventTest, LineBuffersNeverOverflow)
{
    int g = PDA_FindGroup();
    PDA_mOriginX = 0;
    TextFile t = Lines({std::string(254, 'i')});  // 'i' is 3 pixels wide
    int id = AddInput(g, 1, 0, 0, 1000, 15, 1, 1, t);
    Widget* w = W(id);
    w->column = 254;
    EXPECT_EQ(PDA_EditKey(w, 'i'), 1);
    EXPECT_EQ(std::strlen(t[0]), 255u);
    EXPECT_EQ(PDA_EditKey(w, 'i'), 0);  // the buffer is full
    EXPECT_EQ(std::strlen(t[0]), 255u);
}

TEST_F(EventTest, EditingThroughTheEventLoop)
{
    int g = PDA_FindGroup();
    TextFile t = Lines({"abc"}, 1);
    int id = AddInput(g, 1, 100, 100, 200, 140, 1, 1, t);
    int button = AddTextButton(g, 2, 300, 100, "OK");
    Widget* w = W(id);
    // The first click only gives the box the focus (the cursor stays at
    // column 0); the second places the cursor: x - x1 - 5 = 8 lies in the
    // second character, and the cursor goes after it.
    Click(100 + 5 + 8, 106);
    Click(100 + 5 + 8, 106);
    Key('Z');
    Key(13);
    Key('y');
    // A click 2 pixels left of the box still counts as inside (cursor to 0).
    Click(98, 106);
    Key('<');
    // One 3 pixels left ends editing; the button under it is not pressed.
    Click(97, 106);
    Click(310, 105);
    EXPECT_EQ(PDA_GetEvent(), 0);
    EXPECT_STREQ(t[0], "<abZ");
    EXPECT_STREQ(t[1], "yc");
    EXPECT_EQ(w->count, 2);
    EXPECT_EQ(PDA_GetEvent(), button);
    // An input without the editable bit only scrolls.
    int locked = AddInput(g, 3, 300, 200, 400, 240, 1, 0, Lines({"x"}));
    Click(350, 210);
    Key('q');
    EXPECT_EQ(PDA_GetEvent(), 0);
    EXPECT_EQ(PDA_GetEvent(), PDA_EVENT_KEY | 'q');
    EXPECT_STREQ(static_cast<TextFile>(W(locked)->data)[0], "x");
}

// --- The message window ---------------------------------------------------------

TEST_F(EventTest, MessageWinAnswersAndLeavesNothingBehind)
{
    PDA_mOriginX = 160;
    PDA_mOriginY = 75;
    struct Case {
        int x, y;
        int want;
    } cases[] = {{160 + 70 + 5, 75 + 175 + 3, -1}, {160 + 200 + 5, 75 + 175 + 3, 0}};
    for (const Case& c : cases) {
        int keep = PDA_FindGroup();
        AddTextButton(keep, 1, 5, 280, "under");  // disabled while the window is open
        Click(160 + 20, 75 + 100);   // on the frame: nothing
        Click(160 + 10, 75 + 285);   // the other group's button: nothing
        Click(c.x, c.y);
        EXPECT_EQ(MessageWin("New Game", "Really start new game ?"), c.want);
        EXPECT_EQ(PDA_mExclusive, -1);
        EXPECT_EQ(Widgets(), 1);
        EXPECT_EQ(source.events.size(), 1u);  // only the release of the answer is left
        PDA_RemoveGroup(keep);
    }
    // Escape is "No".
    Key(27);
    EXPECT_EQ(MessageWin("New Game", "%s", "x"), 0);
    EXPECT_EQ(Widgets(), 0);
}

TEST_F(EventTest, MessageWinCutsALongMessageIntoItsLabel)
{
    std::string longMessage(200, 'M');
    // Looked at while the window waits; then Escape closes it.
    static int labelLength;
    static core_test::ScriptedSource* src;
    labelLength = -1;
    src = &source;
    source.onWait = [] {
        for (Widget* w : PDA_mWidget)
            if (w && w->kind == PDA_LABEL)
                labelLength = int(std::strlen(w->text));
        src->Push(EVT_KEYDOWN, 0, 0, 0, 27);
        src->Push(EVT_KEYUP, 0, 0, 0, 27);
    };
    EXPECT_EQ(MessageWin("Error", "%s and more", longMessage.c_str()), 0);
    source.onWait = nullptr;
    EXPECT_EQ(labelLength, PDA_TEXT - 1);
}

} // namespace
