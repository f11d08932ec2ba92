// Repainting the PDA and drawing the parts of one widget into the page.
// Every pixel write is clipped to the page, so no widget can reach memory
// outside it whatever its rectangle.
#include <cstring>

#include "pda/pda.h"
#include "text/font.h"

namespace {

// Fills columns x1..x2, rows y1..y2 (inclusive), clipped to the page.
void draw_Fill(int x1, int y1, int x2, int y2, int colour)
{
    GfxPage* page = gfx_mVPage;
    if (!page)
        return;
    const int w = gfx_GetXSize(), h = gfx_GetYSize();
    if (x1 < 0)
        x1 = 0;
    if (y1 < 0)
        y1 = 0;
    if (x2 > w - 1)
        x2 = w - 1;
    if (y2 > h - 1)
        y2 = h - 1;
    if (x1 > x2 || y1 > y2)
        return;
    const B16 c = B16(colour & 0xFFFF);
    for (int y = y1; y <= y2; y++) {
        B16* row = page + size_t(y) * size_t(w);
        for (int x = x1; x <= x2; x++)
            row[x] = c;
    }
}

// The line that text row i of the widget shows, or null past the end of
// the array (a count larger than the lines given never reads beyond them).
const char* draw_Line(const Widget* w, int i)
{
    TextFile lines = static_cast<TextFile>(w->data);
    if (!lines || i < 0)
        return nullptr;
    for (int k = 0; k < i; k++)
        if (!lines[k])
            return nullptr;
    return lines[i];
}

// room: the width a piece may reach before it is cut.
void draw_Rows(const Widget* w, int colour, int room)
{
    TextFile lines = static_cast<TextFile>(w->data);
    if (!lines)
        return;
    int y = w->y1 + 5;
    for (int i = 0; i < w->count && lines[i]; i++) {
        if (i < w->top || i - w->top >= w->rows)
            continue;
        const char* line = lines[i];
        int k = 0;
        while (line[k] && GetStringWidth(line, k) < w->hOffset)
            k++;
        if (line[k]) {
            // The visible piece: characters are added while the piece is
            // narrower than the room, so it may end one character beyond.
            char piece[TEXT_LINE];
            int n = 0, width = 0;
            while (line[k] && width < room && n < TEXT_LINE - 1) {
                piece[n++] = line[k];
                width += GetStringWidth(line + k, 1);
                k++;
            }
            piece[n] = '\0';
            WriteString(w->x1 + 5, y, colour, piece, gfx_mVPage);
        }
        y += PDA_ROW;
    }
}

void draw_Cursor(const Widget* w, int colour)
{
    if (w->kind != PDA_INPUT || w->value < w->top || w->value >= w->top + w->rows)
        return;
    const char* line = draw_Line(w, w->value);
    if (!line)
        return;
    int x = w->x1 + 5 + GetStringWidth(line, w->column);
    int y = w->y1 + 5 + PDA_ROW * (w->value - w->top);
    draw_Fill(x, y, x, y + GetFontHeight() - 1, colour);
}

void draw_Text(int x, int y, const char* text)
{
    WriteString(x, y, PDA_WHITE, text, gfx_mVPage);
}

// True when the closed box w would show its option partly under the open
// box's drop-down list (rows y1 to y2 + 12 per option): what stuck out
// beside the list ("nal" of "Normal") read as a broken word, so such a box
// is left out while the list is open.
bool draw_UnderList(const Widget* open, const Widget* w, const char* option)
{
    if (!open || open == w)
        return false;
    const int right = w->x1 + GetStringWidth(option, -1) - 1, bottom = w->y1 + GetFontHeight() - 1;
    return w->x1 <= open->x2 && right >= open->x1 && w->y1 <= open->y2 + PDA_ROW * open->count &&
           bottom >= open->y1;
}

// Floor division, for the "rounded down" centring of captions.
int draw_Half(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

} // namespace

void DrawComponent(const Widget* w, int parts, int colour, int extra)
{
    if (!w)
        return;
    const int bottom = w->y2 + extra;
    if (parts & PDA_PART_OUTLINE) {
        draw_Fill(w->x1, w->y1, w->x2, w->y1, colour);
        draw_Fill(w->x1, bottom, w->x2, bottom, colour);
        draw_Fill(w->x1, w->y1, w->x1, bottom, colour);
        draw_Fill(w->x2, w->y1, w->x2, bottom, colour);
    }
    if (parts & PDA_PART_FILL)
        draw_Fill(w->x1, w->y1, w->x2, bottom, colour);
    if (parts & PDA_PART_VBAR)
        draw_Fill(w->x2 - 5, w->y1, w->x2 - 1, w->y2 - 1, colour);
    if (parts & PDA_PART_HBAR)
        draw_Fill(w->x1, w->y2 - 5, w->x2 - 1, w->y2 - 1, colour);
    if (parts & PDA_PART_ROWS)
        draw_Rows(w, colour, w->x2 - w->x1 - 15);
    if (parts & PDA_PART_CURSOR)
        draw_Cursor(w, colour);
}

void PDA_Draw(int focus)
{
    // The Rect forms: a position of -1 is a position, not "centre it".
    if (PDA_mBack)
        gfx_DisplaySpriteRect(PDA_mX, PDA_mY, PDA_mBack, 0, 0, PDA_mBack->width, PDA_mBack->height);
    const Widget* open = nullptr;
    for (const Widget* w : PDA_mWidget)
        if (w && focus != 0 && w->id == focus && w->kind == PDA_COMBOBOX && (w->state & PDA_VISIBLE) &&
            (PDA_mExclusive == -1 || w->group == PDA_mExclusive)) {
            open = w;
            break;
        }
    for (const Widget* w : PDA_mWidget) {
        if (!w)
            continue;
        if (PDA_mExclusive != -1 && w->group != PDA_mExclusive)
            continue;
        if (!(w->state & PDA_VISIBLE))
            continue;
        const bool focused = focus != 0 && w->id == focus;
        switch (w->kind) {
        case PDA_LABEL:
            draw_Text(w->x1, w->y1, w->text);
            break;
        case PDA_BUTTON:
            if (w->text[0]) {
                DrawComponent(w, PDA_PART_OUTLINE, PDA_BRIGHT, 0);
                draw_Text(draw_Half(w->x1 + w->x2 - GetStringWidth(w->text, -1)), w->y1 + GetFontHeight() / 2,
                          w->text);
            }
            break;
        case PDA_INPUT:
            if (focused) {
                DrawComponent(w, PDA_PART_FILL, PDA_DARK, 0);
                DrawComponent(w, PDA_PART_OUTLINE, PDA_BRIGHT, 0);
            } else {
                DrawComponent(w, PDA_PART_OUTLINE, PDA_MIDDLE, 0);
            }
            if (w->vScroll)
                DrawComponent(w, PDA_PART_VBAR, PDA_BRIGHT, 0);
            if (w->hScroll)
                DrawComponent(w, PDA_PART_HBAR, PDA_BRIGHT, 0);
            DrawComponent(w, PDA_PART_ROWS, PDA_WHITE, 0);
            if (focused)
                DrawComponent(w, PDA_PART_CURSOR, PDA_BRIGHT, 0);
            break;
        case PDA_COMBOBOX:
            if (!focused && w->value >= 0 && w->value < w->count) {
                const char* option = draw_Line(w, w->value);
                if (option && !draw_UnderList(open, w, option))
                    draw_Text(w->x1, w->y1, option);
            }
            break;
        case PDA_LISTBOX:
            DrawComponent(w, PDA_PART_OUTLINE, PDA_BRIGHT, 0);
            if (w->vScroll)
                DrawComponent(w, PDA_PART_VBAR, PDA_BRIGHT, 0);
            DrawComponent(w, PDA_PART_ROWS, PDA_WHITE, 0);
            break;
        case PDA_FRAME:
            DrawComponent(w, PDA_PART_OUTLINE, PDA_BRIGHT, 0);
            if (w->text[0]) {
                DrawComponent(w, PDA_PART_FILL, PDA_BRIGHT, 12 - (w->y2 - w->y1));
                draw_Text(w->x1 + 2, w->y1 + 2, w->text);
            }
            break;
        case PDA_ICON: {
            const GfxImg* image = static_cast<const GfxImg*>(w->data);
            int iw = image ? image->width : 0, ih = image ? image->height : 0;
            if (image)
                gfx_DisplaySpriteRect(w->x1, w->y1, image, 0, 0, iw, ih);
            draw_Text(w->x1 + (iw - GetStringWidth(w->text, -1)) / 2, w->y1 + ih + 2, w->text);
            break;
        }
        case PDA_TEXTAREA:
            if (w->vScroll)
                DrawComponent(w, PDA_PART_VBAR, PDA_BRIGHT, 0);
            if (w->hScroll)
                DrawComponent(w, PDA_PART_HBAR, PDA_BRIGHT, 0);
            DrawComponent(w, PDA_PART_ROWS, PDA_WHITE, 0);
            break;
        case PDA_DRAWAREA: {
            DrawComponent(w, PDA_PART_OUTLINE, PDA_BRIGHT, 0);
            GfxImg** slot = static_cast<GfxImg**>(w->data);
            if (slot && *slot)
                gfx_DisplayImgRect(w->x1, w->y1, *slot, 0, 0, (*slot)->width, (*slot)->height);
            break;
        }
        default:
            break;
        }
    }
    if (open) {
        DrawComponent(open, PDA_PART_FILL, PDA_DARK, PDA_ROW * open->count);
        DrawComponent(open, PDA_PART_OUTLINE, PDA_BRIGHT, PDA_ROW * open->count);
        // A combo box is only 10 pixels wider than its widest option and has
        // no scroll bar: its options get the whole inside of the box, or the
        // cut for a scroll bar would clip them ("Off" showed as "Of").
        draw_Rows(open, PDA_WHITE, open->x2 - open->x1 - 5);
    }
    if (gfx_BlitP && gfx_mVPage)
        gfx_BlitP(gfx_mVPage);
    PDA_mRedraw = 0;
}
