// The PDA's event loop: waiting for input, hit testing, the widgets that
// handle clicks themselves (lists, combo boxes, scroll bars, input editing),
// opening and closing the PDA, and the modal yes/no window.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "base/log.h"
#include "base/place.h"
#include "data/input.h"
#include "gui/mouse.h"
#include "pda/pda.h"
#include "text/font.h"
#include "video/picture.h"

GfxImg* PDA_mBack;
int32_t PDA_mX, PDA_mY;
int32_t PDA_mScroll;

// Held while the PDA is open: the place's idle work goes on underneath but
// paints neither over the PDA nor, through a label's save, with it.
static std::optional<InputCover> PDA_mCover;

namespace {

constexpr int LEFT = 4;
constexpr int MAX_LINE = TEXT_LINE - 1;  // characters a line buffer holds
constexpr int MAX_LINES = 255;

// Waits until the left button is down; keys and ticks only wake it.
void event_WaitLeft(int* x, int* y)
{
    for (;;) {
        CheckInput();
        if (mouse_GetB() & LEFT)
            break;
    }
    *x = mouse_GetX();
    *y = mouse_GetY();
}

TextFile event_Lines(const Widget* w) { return static_cast<TextFile>(w->data); }

// The position under pixel offset px of a line: the smallest p (0..255) whose
// first p characters are wider than px, or 256; never beyond the line.
int event_ColumnAt(const char* line, int px)
{
    int p = 0;
    while (p <= MAX_LINE && GetStringWidth(line, p) <= px)
        p++;
    int len = int(std::strlen(line));
    return p < len ? p : len;
}

void event_ClampColumn(Widget* w)
{
    int len = int(std::strlen(event_Lines(w)[w->value]));
    if (w->column > len)
        w->column = len;
    if (w->column < 0)
        w->column = 0;
}

// Lines value+1 .. count-1 move up one; the last line in use is emptied and
// keeps its buffer.
void event_RemoveLine(Widget* w)
{
    TextFile t = event_Lines(w);
    for (int i = w->value; i < w->count - 1; i++)
        std::memcpy(t[i], t[i + 1], TEXT_LINE);
    t[w->count - 1][0] = '\0';
    w->count--;
    if (w->count <= w->rows)
        w->vScroll = 0;
}

int event_ListClick(Widget* w, int x, int y)
{
    if (w->vScroll && x >= w->x2 - 5 && x < w->x2) {
        int mid = (w->y1 + w->y2) >> 1;
        if (y > mid && w->top < w->count - w->rows)
            w->top++;
        else if (y < mid && w->top > 0)
            w->top--;
        PDA_Draw(0);
        return 0;
    }
    if (!(w->x1 < x && x < w->x2 - 5))
        return 0;
    int row = (y - w->y1 - 5) / PDA_ROW + w->top;
    if (row < 0 || row >= w->count || row - w->top >= w->rows)
        return 0;
    w->value = row;
    return w->id | (row & 0xFF);
}

int event_ComboClick(Widget* w)
{
    PDA_Draw(w->id);
    int x, y;
    event_WaitLeft(&x, &y);
    if (w->x1 < x && x < w->x2 && w->y1 + 5 < y && y < w->y1 + 5 + PDA_ROW * w->count) {
        w->value = (y - w->y1 - 5) / PDA_ROW;
        PDA_Draw(0);
        return w->id | (w->value & 0xFF);
    }
    PDA_Draw(0);
    return 0;
}

// The nested loop of an editable input: ends with a left click outside.
int event_Edit(Widget* w)
{
    PDA_Draw(w->id);
    for (;;) {
        CheckInput();
        int b = mouse_GetB(), x = mouse_GetX(), y = mouse_GetY();
        int key = keyboard_GetAscii();
        if (b & LEFT) {
            if (x <= w->x1 - 3 || y <= w->y1 - 3 || x >= w->x2 || y >= w->y2) {
                PDA_Draw(0);
                return 0;
            }
            if (DoScroller(w, x, y, w->id) == 0 && PDA_EditClick(w, x, y))
                PDA_Draw(w->id);
        }
        if (key && PDA_EditKey(w, key))
            PDA_Draw(w->id);
    }
}

} // namespace

void PDA_Init()
{
    if (sbuffer)
        gfx_SaveImg(sbuffer, 0, 0);
    PDA_mBack = LoadJPEG(PDA_BACK_FILE);
    int x = 0, y = 0;
    gfx_GetVirtualOffset(&x, &y);
    PDA_mX = x;
    PDA_mY = y;
    PDA_mScroll = mouse_SetScroll(0);
    PDA_mOriginX = PDA_mX + 160;
    PDA_mOriginY = PDA_mY + 75;
    PDA_mRedraw = 1;
    PDA_mExclusive = -1;
    // A hover label popping up now would save the page, PDA and all, as the
    // place's background (the PDA would stay painted on the place after it
    // closes), and a background animation's frame would wipe the PDA off the
    // page. The animations keep running into the saved background, which
    // PDA_Exit puts back.
    PDA_mCover.emplace();
}

int PDA_IsOpen() { return PDA_mCover.has_value() ? 1 : 0; }

void PDA_Exit()
{
    PDA_mCover.reset();
    mouse_SetScroll(PDA_mScroll);
    gfx_FreeImg(PDA_mBack);
    PDA_mBack = nullptr;
    if (sbuffer)
        gfx_DisplayImg(0, 0, sbuffer);
    // The place loop shows the restored page at its next idle pass.
    input_Invalidate();
}

Widget* PDA_HitTest(int x, int y)
{
    for (Widget* w : PDA_mWidget) {
        if (!w || !(w->state & PDA_CLICKABLE))
            continue;
        if (PDA_mExclusive != -1 && w->group != PDA_mExclusive)
            continue;
        if (w->kind == PDA_BUTTON && w->data) {
            // A mask button: the mask covers the PDA picture pixel for pixel.
            if (!PDA_mBack)
                continue;
            int dx = x - PDA_mX, dy = y - PDA_mY;
            if (dx < 0 || dy < 0 || dx >= PDA_mBack->width || dy >= PDA_mBack->height)
                continue;
            const B16* mask = static_cast<const B16*>(w->data);
            if (mask[size_t(dy) * PDA_mBack->width + size_t(dx)] == B16(w->value))
                return w;
            continue;
        }
        if (w->x1 < x && x < w->x2 && w->y1 < y && y < w->y2)
            return w;
    }
    return nullptr;
}

int DoScroller(Widget* w, int x, int y, int focus)
{
    int steps = 0;
    if (w->vScroll && x >= w->x2 - 5 && x < w->x2) {
        int mid = (w->y1 + w->y2) >> 1;
        if (y > mid && w->top < w->count - w->rows) {
            w->top++;
            steps++;
            PDA_Draw(focus);
        } else if (y < mid && w->top > 0) {
            w->top--;
            steps++;
            PDA_Draw(0);
        }
    }
    if (w->hScroll && y >= w->y2 - 5 && y < w->y2) {
        int mid = (w->x1 + w->x2) >> 1;
        if (x > mid && w->hOffset < w->maxWidth - w->textWidth) {
            w->hOffset += 10;
            steps++;
            PDA_Draw(0);
        } else if (x < mid && w->hOffset > 0) {
            w->hOffset -= 10;
            steps++;
            PDA_Draw(0);
        }
    }
    return steps;
}

int PDA_EditClick(Widget* w, int x, int y)
{
    TextFile t = event_Lines(w);
    if (!t || w->count < 1)
        return 0;
    int line = (y - w->y1 - 5) / PDA_ROW + w->top;
    if (line > w->count - 1)
        line = w->count - 1;
    if (line < 0)
        line = 0;
    w->value = line;
    w->column = event_ColumnAt(t[line], x - w->x1 - 5);
    return 1;
}

int PDA_EditKey(Widget* w, int key)
{
    TextFile t = event_Lines(w);
    if (!t || w->count < 1 || w->value < 0 || w->value >= w->count)
        return 0;
    char* line = t[w->value];
    int len = int(std::strlen(line));
    event_ClampColumn(w);
    if (key >= 32 && key <= 127) {
        char ch[2] = {char(key), '\0'};
        if (!(GetStringWidth(line, -1) + GetStringWidth(ch, -1) < w->x2 - w->x1 - 5 && len < MAX_LINE))
            return 0;
        std::memmove(line + w->column + 1, line + w->column, size_t(len - w->column) + 1);
        line[w->column] = char(key);
        w->column++;
        return 1;
    }
    switch (key) {
    case 14:  // Delete
        if (len > 0) {
            if (w->column < len)
                std::memmove(line + w->column, line + w->column + 1, size_t(len - w->column));
        } else if (w->count > 1) {
            bool last = w->value == w->count - 1;
            event_RemoveLine(w);
            if (last)
                w->value = w->count - 1;
        } else {
            return 1;
        }
        return 1;
    case 8:  // Backspace
        if (len > 0) {
            if (w->column == 0)
                return 0;
            std::memmove(line + w->column - 1, line + w->column, size_t(len - w->column) + 1);
            w->column--;
            return 1;
        }
        if (w->value == 0)
            return 1;
        event_RemoveLine(w);
        w->value--;
        w->column = event_ColumnAt(t[w->value], mouse_GetX() - w->x1 - 5);
        return 1;
    case 13:  // Enter: split the line at the cursor
        if (w->count >= MAX_LINES || !t[w->count])
            return 1;
        for (int i = w->count; i > w->value + 1; i--)
            std::memcpy(t[i], t[i - 1], TEXT_LINE);
        std::memcpy(t[w->value + 1], line + w->column, size_t(len - w->column) + 1);
        line[w->column] = '\0';
        w->value++;
        w->column = 0;
        w->count++;
        if (w->value - w->top >= w->rows)
            w->top++;
        if (w->count > w->rows)
            w->vScroll = 1;
        return 1;
    case 28:  // up
        if (w->value > 0) {
            w->value--;
            if (w->value < w->top)
                w->top--;
        }
        event_ClampColumn(w);
        return 1;
    case 29:  // down
        if (w->value < w->count - 1) {
            w->value++;
            if (w->value >= w->top + w->rows)
                w->top++;
        }
        event_ClampColumn(w);
        return 1;
    case 30:  // left
        if (w->column > 0) {
            w->column--;
        } else if (w->value > 0) {
            w->value--;
            // The end of the line, or the last position that fits the box.
            const char* prev = t[w->value];
            int p = 0;
            while (p <= MAX_LINE && GetStringWidth(prev, p) <= w->textWidth)
                p++;
            int plen = int(std::strlen(prev));
            w->column = p < plen ? p : plen;
        }
        return 1;
    case 31:  // right
        if (w->column < len && GetStringWidth(line, w->column) < w->textWidth) {
            w->column++;
        } else if (w->value < w->count - 1) {
            w->value++;
            w->column = 0;
        }
        return 1;
    default:
        return 0;
    }
}

int PDA_GetEvent()
{
    if (PDA_mRedraw)
        PDA_Draw(0);
    int x, y;
    for (;;) {
        int r = CheckInput();
        if (r == INPUT_KEY)
            return PDA_EVENT_KEY | int(int8_t(keyboard_GetAscii()));
        if (r == INPUT_TICK)
            return PDA_EVENT_TICK;
        int b = mouse_GetB();
        x = mouse_GetX();
        y = mouse_GetY();
        if (b & LEFT)
            break;
    }
    Widget* w = PDA_HitTest(x, y);
    if (!w)
        return 0;
    switch (w->kind) {
    case PDA_BUTTON:
    case PDA_ICON:
        return w->id;
    case PDA_LISTBOX:
        return event_ListClick(w, x, y);
    case PDA_COMBOBOX:
        return event_ComboClick(w);
    case PDA_INPUT:
        if ((w->state & PDA_EDITABLE) && w->data)
            return event_Edit(w);
        DoScroller(w, x, y, 0);
        return 0;
    case PDA_TEXTAREA:
        DoScroller(w, x, y, 0);
        return 0;
    default:
        return 0;
    }
}

int MessageWin(const char* title, const char* format, ...)
{
    char message[256] = "";
    if (format) {
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(message, sizeof message, format, ap);
        va_end(ap);
    }
    int g = PDA_FindGroup();
    if (g == 0) {
        GLogging(LOG_ERR, "PDA! No free widget group; '%s' answered No.\n", message);
        return 0;
    }
    // The label keeps the first 79 characters (AddLabel cuts them).
    AddFrame(g, 0, 10, 65, 310, 225, title);
    AddLabel(g, 1, 160, 125, message, 1);
    int yes = AddTextButton(g, 2, 70, 175, "Yes");
    int no = AddTextButton(g, 3, 200, 175, "No");
    PDA_ExclusiveGroup(g);
    int result = 0;
    if (yes && no) {
        for (;;) {
            int e = PDA_GetEvent();
            if (e == PDA_EVENT_ESCAPE)
                break;  // Escape is the safe answer
            if (e <= 0 || PDA_EventGroup(e) != g)
                continue;
            if (PDA_EventNumber(e) == 2) {
                result = -1;
                break;
            }
            if (PDA_EventNumber(e) == 3)
                break;
        }
    } else {
        GLogging(LOG_ERR, "PDA! Message window '%s' lacks its buttons; answered No.\n", message);
    }
    PDA_RemoveGroup(g);
    return result;
}
