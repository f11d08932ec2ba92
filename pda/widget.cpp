// The widget table, groups and the creation, lookup and removal of widgets.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/log.h"
#include "pda/pda.h"
#include "text/font.h"

// Holds the widgets of the PDA in a fixed table of owned pointers, where a null entry is a free
// slot. A screen asks for an unused group, adds widgets to it by way of widget_New, and later
// finds them by an id packed from number and group. Removing the group frees the widgets with the
// data they own and makes its number available again. Creation functions return the id, or 0 on
// failure.
Widget* PDA_mWidget[PDA_MAX_WIDGETS];
// Zero marks a group as unused. Counts grow with each widget made and drop only when the whole
// group is removed.
int32_t PDA_mGroupCount[PDA_MAX_GROUPS];
int32_t PDA_mExclusive = -1;
int32_t PDA_mRedraw;
// Added to coordinates once, at creation, so a later change does not move existing widgets.
int32_t PDA_mOriginX, PDA_mOriginY;

namespace {

// Captions are cut to the 79 characters the record holds.
void widget_CopyText(Widget* w, const char* text)
{
    // Set first so that a null text leaves an empty caption.
    w->text[0] = '\0';
    if (!text)
        return;
    size_t n = std::strlen(text);
    if (n > PDA_TEXT - 1)
        n = PDA_TEXT - 1;
    std::memcpy(w->text, text, n);
    w->text[n] = '\0';
}

// Counts lines up to the null entry that ends a text file, or up to the limit. A null file has
// none.
int widget_LineCount(TextFile lines, int limit)
{
    int n = 0;
    if (!lines)
        return 0;
    while (lines[n] && n < limit)
        n++;
    return n;
}

// Measuring of text areas (and of any widget given new lines).
void widget_Measure(Widget* w, TextFile lines, int limit)
{
    w->count = limit > 0 ? widget_LineCount(lines, limit) : 0;
    int widest = 0;
    for (int i = 0; i < w->count; i++) {
        int width = GetStringWidth(lines[i], -1);
        if (width > widest)
            widest = width;
    }
    w->maxWidth = widest;
    // The order matters: a horizontal bar takes 10 pixels of height, which lowers the rows, which
    // in turn decides the vertical bar. With y2 - y1 = 100, 106 pixels are shared out among rows,
    // or 96 with the bar. textWidth must be set beforehand.
    w->hScroll = w->maxWidth > w->textWidth ? 1 : 0;
    w->rows = (w->y2 - w->y1 + 6 - 10 * w->hScroll) / PDA_ROW;
    w->vScroll = w->count > w->rows ? 1 : 0;
}

// Steps 1 to 4 shared by every creation function: a slot, the group's
// counter and the common fields. Null (after both log lines) when the table
// is full or the group number is out of range.
Widget* widget_New(int group, int number, int kind, int state, const char* failure)
{
    if (group < 0 || group >= PDA_MAX_GROUPS) {
        GLogging(LOG_ERR, "PDA! Widget group %i out of range.\n", group);
        GLogging(LOG_ERR, "%s", failure);
        return nullptr;
    }
    // The slot comes before the counter, so a full table leaves the group's count unchanged.
    int slot = AllocateWidget();
    if (slot < 0) {
        GLogging(LOG_ERR, "%s", failure);
        return nullptr;
    }
    Widget* w = PDA_mWidget[slot];
    PDA_mGroupCount[group]++;
    // Number 5 in group 2 gives 0x50200. PDA_FindGroup hands out groups from 1, so even number 0
    // gets a nonzero id there and 0 can stand for failure.
    w->id = int32_t((uint32_t(number) << 16) | (uint32_t(group) << 8));
    w->group = group;
    w->kind = kind;
    w->state = state;
    return w;
}

// What data points at depends on the kind, and so does who frees it. A new kind that owns its data
// needs a case here, or the data leaks when its group is removed.
void widget_FreeData(Widget* w)
{
    if (!w->data)
        return;
    switch (w->kind) {
    case PDA_INPUT:
    case PDA_COMBOBOX:
    case PDA_TEXTAREA:
        FreeTextFile(static_cast<TextFile>(w->data));
        break;
    case PDA_ICON:
        gfx_FreeImg(static_cast<GfxImg*>(w->data));
        break;
    default:  // list entries, draw-area images and masks stay with their owners
        break;
    }
    w->data = nullptr;
}

} // namespace

// Fills the lowest free slot, so after removals the table order need not be the order of creation.
// The group's counter is left to widget_New.
int AllocateWidget()
{
    for (int i = 0; i < PDA_MAX_WIDGETS; i++) {
        if (PDA_mWidget[i])
            continue;
        Widget* w = new (std::nothrow) Widget{};
        if (!w) {
            GLogging(LOG_ERR, "PDA! AllocateWidget(): Cannot allocate memory for widget\n");
            return -1;
        }
        PDA_mWidget[i] = w;
        return i;
    }
    GLogging(LOG_ERR, "PDA! AllocateWidget(): Cannot add widget ( max. %i )\n", PDA_MAX_WIDGETS);
    return -1;
}

// Reserves nothing: until a widget is added, a second call returns the same group. 0 means that
// all groups are in use, so callers must test for it.
int PDA_FindGroup()
{
    PDA_mRedraw = 1;
    for (int g = 1; g < PDA_MAX_GROUPS; g++)
        if (PDA_mGroupCount[g] == 0)
            return g;
    return 0;
}

// Pointers to the group's widgets are dead afterwards. Exclusivity ends whichever group held it,
// so a screen that still needs it must ask again.
void PDA_RemoveGroup(int group)
{
    // Taken by reference so that the table entry itself becomes null and the slot can be reused.
    for (Widget*& w : PDA_mWidget) {
        if (!w || w->group != group)
            continue;
        widget_FreeData(w);
        delete w;
        w = nullptr;
    }
    if (group >= 0 && group < PDA_MAX_GROUPS)
        PDA_mGroupCount[group] = 0;
    PDA_mExclusive = -1;
    PDA_mRedraw = 1;
}

void PDA_ExclusiveGroup(int group) { PDA_mExclusive = group; }

// Returns the first match in table order, so of several widgets sharing a number in one group only
// the one in the lowest slot can be reached.
Widget* PDA_FindWidget(int id)
{
    for (Widget* w : PDA_mWidget)
        if (w && w->id == id)
            return w;
    return nullptr;
}

// Input and text area widgets take the new lines over: removing the group frees them. The caller
// must therefore keep its own pointer to the old lines to free those.
int WidgetSetText(int id, TextFile lines, int limit)
{
    Widget* w = PDA_FindWidget(id);
    if (!w)
        return 0;
    // The old lines are not freed: whoever made them frees them.
    w->data = lines;
    widget_Measure(w, lines, limit);
    // Scrolling restarts at the top left, since the old position may lie beyond shorter text.
    w->top = 0;
    w->hOffset = 0;
    PDA_mRedraw = 1;
    return 1;
}

// The value is stored without a range check. Its meaning follows the kind: the selected option in
// a combo box, the mask colour in a mask button.
int WidgetSetActive(int id, int value)
{
    Widget* w = PDA_FindWidget(id);
    if (!w)
        return 0;
    w->value = value;
    PDA_mRedraw = 1;
    return 1;
}

// Switches drawing and clicking together and keeps the other state bits, such as PDA_EDITABLE.
int SetActive(int id, int on)
{
    Widget* w = PDA_FindWidget(id);
    if (!w)
        return 0;
    if (on)
        w->state |= PDA_VISIBLE | PDA_CLICKABLE;
    else
        w->state &= ~(PDA_VISIBLE | PDA_CLICKABLE);
    PDA_mRedraw = 1;
    return 1;
}

int AddLabel(int group, int number, int x, int y, const char* text, int centred)
{
    Widget* w = widget_New(group, number, PDA_LABEL, PDA_VISIBLE, "PDA! Cannot add AddLabel.\n");
    if (!w)
        return 0;
    // The text is copied, so the caller's string need not outlive the call. This must come before
    // the centring below, which measures the copy.
    widget_CopyText(w, text);
    x += PDA_mOriginX;
    y += PDA_mOriginY;
    // Centred on the text as stored, so a cut caption is still centred.
    w->x1 = centred ? x - GetStringWidth(w->text, -1) / 2 : x;
    w->y1 = y;
    return w->id;
}

int AddFrame(int group, int number, int x1, int y1, int x2, int y2, const char* title)
{
    Widget* w = widget_New(group, number, PDA_FRAME, PDA_VISIBLE, "PDA! Cannot add Frame.\n");
    if (!w)
        return 0;
    w->x1 = x1 + PDA_mOriginX;
    w->y1 = y1 + PDA_mOriginY;
    w->x2 = x2 + PDA_mOriginX;
    w->y2 = y2 + PDA_mOriginY;
    widget_CopyText(w, title);
    return w->id;
}

int AddButton(int group, int number, int x1, int y1, int x2, int y2)
{
    Widget* w = widget_New(group, number, PDA_BUTTON, PDA_VISIBLE | PDA_CLICKABLE, "PDA! Cannot add Button.\n");
    if (!w)
        return 0;
    w->x1 = x1 + PDA_mOriginX;
    w->y1 = y1 + PDA_mOriginY;
    w->x2 = x2 + PDA_mOriginX;
    w->y2 = y2 + PDA_mOriginY;
    return w->id;
}

int AddTextButton(int group, int number, int x, int y, const char* caption)
{
    Widget* w =
        widget_New(group, number, PDA_BUTTON, PDA_VISIBLE | PDA_CLICKABLE, "PDA! Cannot add TextButton.\n");
    if (!w)
        return 0;
    w->x1 = x + PDA_mOriginX;
    w->y1 = y + PDA_mOriginY;
    // The width is fixed whatever the caption, while the height is twice the font's.
    w->x2 = w->x1 + 50;
    w->y2 = w->y1 + 2 * GetFontHeight();
    widget_CopyText(w, caption);
    return w->id;
}

// Has no rectangle of its own, just a colour to look for in the mask. The mask stays with the
// caller, which must keep it until the group is removed, as PDA2000 does.
int AddMaskButton(int group, int number, B16* mask, int colour)
{
    Widget* w =
        widget_New(group, number, PDA_BUTTON, PDA_VISIBLE | PDA_CLICKABLE, "PDA! Cannot add MaskButton.\n");
    if (!w)
        return 0;
    w->value = colour;
    w->data = mask;
    return w->id;
}

// Takes the image over only on success; when 0 is returned the caller still has to free it. A null
// image leaves a widget of zero width, one row high.
int AddIcon(int group, int number, int x, int y, GfxImg* image, const char* caption)
{
    Widget* w = widget_New(group, number, PDA_ICON, PDA_VISIBLE | PDA_CLICKABLE, "PDA! Cannot add Icon.\n");
    if (!w)
        return 0;
    w->x1 = x + PDA_mOriginX;
    w->y1 = y + PDA_mOriginY;
    w->x2 = w->x1 + (image ? image->width : 0);
    w->y2 = w->y1 + (image ? image->height : 0) + PDA_ROW;
    widget_CopyText(w, caption);
    w->data = image;
    return w->id;
}

int AddDrawArea(int group, int number, int x, int y, GfxImg** slot, int width, int height)
{
    Widget* w =
        widget_New(group, number, PDA_DRAWAREA, PDA_VISIBLE | PDA_CLICKABLE, "PDA! Cannot add DrawArea.\n");
    if (!w)
        return 0;
    w->x1 = x + PDA_mOriginX;
    w->y1 = y + PDA_mOriginY;
    w->x2 = w->x1 + width;
    w->y2 = w->y1 + height;
    // The widget keeps the address of the caller's pointer, not the image, so that pointer must
    // outlive the widget. The caller frees the image.
    if (slot)
        *slot = gfx_AllocNewImg(width, height);
    w->data = slot;
    return w->id;
}

int AddListBox(int group, int number, int x1, int y1, int x2, int y2, int count, TextFile entries)
{
    Widget* w =
        widget_New(group, number, PDA_LISTBOX, PDA_VISIBLE | PDA_CLICKABLE, "PDA! Cannot add ListBox.\n");
    if (!w)
        return 0;
    w->x1 = x1 + PDA_mOriginX;
    w->y1 = y1 + PDA_mOriginY;
    w->x2 = x2 + PDA_mOriginX;
    w->y2 = y2 + PDA_mOriginY;
    w->count = count;
    w->data = entries;
    // Both edges count as part of the box: from y 0 to 79 is 80 pixels.
    w->rows = (w->y2 - w->y1 + 1) / PDA_ROW;
    w->vScroll = w->count > w->rows ? 1 : 0;
    return w->id;
}

int AddInput(int group, int number, int x1, int y1, int x2, int y2, int lines, int editable, TextFile text)
{
    int state = PDA_VISIBLE | PDA_CLICKABLE | (editable ? PDA_EDITABLE : 0);
    Widget* w = widget_New(group, number, PDA_INPUT, state, "PDA! Cannot add Input.\n");
    if (!w)
        return 0;
    w->x1 = x1 + PDA_mOriginX;
    w->y1 = y1 + PDA_mOriginY;
    w->x2 = x2 + PDA_mOriginX;
    w->y2 = y2 + PDA_mOriginY;
    // Lines in use can never name more lines than the text file holds.
    int available = widget_LineCount(text, 255);
    // With 5 lines claimed and 3 given, 3 are used. A null text skips this check, and the count
    // below is then at least 1.
    if (text && lines > available) {
        GLogging(LOG_ERR, "PDA! Input: %i lines in use but only %i lines given.\n", lines, available);
        lines = available;
    }
    w->count = lines < 1 ? 1 : lines;
    w->rows = (w->y2 - w->y1 + 6) / PDA_ROW;
    w->textWidth = w->x2 - w->x1 - 5;
    w->vScroll = w->count > w->rows ? 1 : 0;
    w->data = text;
    return w->id;
}

int AddText(int group, int number, int x1, int y1, int x2, int y2, TextFile lines)
{
    Widget* w =
        widget_New(group, number, PDA_TEXTAREA, PDA_VISIBLE | PDA_CLICKABLE, "PDA! Cannot add Text.\n");
    if (!w)
        return 0;
    w->x1 = x1 + PDA_mOriginX;
    w->y1 = y1 + PDA_mOriginY;
    w->x2 = x2 + PDA_mOriginX;
    w->y2 = y2 + PDA_mOriginY;
    w->data = lines;
    // Needed before measuring, which compares the widest line with it.
    w->textWidth = w->x2 - w->x1 - 5;
    // The limit is so high that in practice the null entry ends the count.
    widget_Measure(w, lines, 1 << 30);
    return w->id;
}

// Exactly count strings of type const char* must follow selected, since va_arg cannot detect a
// missing or mistyped one.
int AddComboBox(int group, int number, int x, int y, int count, int selected, ...)
{
    Widget* w =
        widget_New(group, number, PDA_COMBOBOX, PDA_VISIBLE | PDA_CLICKABLE, "PDA! Cannot add ComboBox.\n");
    if (!w)
        return 0;
    if (count < 0)
        count = 0;
    // If this fails the combo box is still made and its id returned, but with no options.
    TextFile options = AllocTextFile(count);
    if (!options)
        count = 0;
    va_list ap;
    va_start(ap, selected);
    int widest = 0;
    for (int i = 0; i < count; i++) {
        const char* option = va_arg(ap, const char*);
        // Options are copied, cut to TEXT_LINE - 1 characters, and a null one becomes empty.
        // Measuring the copy fits the box to what is stored.
        std::snprintf(options[i], TEXT_LINE, "%s", option ? option : "");
        int width = GetStringWidth(options[i], -1);
        if (width > widest)
            widest = width;
    }
    va_end(ap);
    w->x1 = x + PDA_mOriginX;
    w->y1 = y + PDA_mOriginY;
    w->y2 = w->y1 + GetFontHeight();
    // Ten pixels wider than the widest option: 40 gives a box 50 wide.
    w->x2 = w->x1 + widest + 10;
    // Drawing checks the selection against the options (a setting read from
    // the file may lie outside them).
    w->value = selected;
    w->count = count;
    w->rows = count;
    // Owned by the widget from here on and freed by widget_FreeData.
    w->data = options;
    return w->id;
}
