// The PDA2000: the in-game computer drawn over the game. A small widget set
// of its own (one fixed table, widgets grouped by screen), its drawing, the
// event loop that screens run around PDA_GetEvent, and the screens.
#pragma once

#include <cstdint>

#include "gui/gfx.h"
#include "text/textfile.h"

// ---- Widgets (pda/widget.cpp) ----------------------------------------------

constexpr int PDA_MAX_WIDGETS = 200;
constexpr int PDA_MAX_GROUPS = 255;     // group numbers 0..254; 1..254 are handed out
constexpr int PDA_TEXT = 80;            // caption buffer, 79 characters and the terminator
constexpr int PDA_ROW = 12;             // pixels between text rows

enum PdaKind {
    PDA_LABEL = 1,
    PDA_BUTTON = 2,
    PDA_INPUT = 3,
    PDA_COMBOBOX = 4,
    PDA_LISTBOX = 5,
    PDA_FRAME = 6,
    PDA_ICON = 7,
    PDA_TEXTAREA = 8,
    PDA_DRAWAREA = 9,
};

constexpr int PDA_EDITABLE = 1;
constexpr int PDA_CLICKABLE = 2;
constexpr int PDA_VISIBLE = 4;

struct Widget {
    int32_t id;         // (number << 16) | (group << 8)
    int32_t group;
    int32_t kind;
    int32_t state;
    int32_t x1, y1, x2, y2;  // page coordinates
    int32_t value;      // selected entry, cursor line, or mask colour
    int32_t count;
    int32_t rows;
    int32_t top;
    int32_t vScroll;
    int32_t column;
    int32_t maxWidth;
    int32_t textWidth;
    int32_t hOffset;
    int32_t hScroll;
    char text[PDA_TEXT];
    void* data;
};

extern Widget* PDA_mWidget[PDA_MAX_WIDGETS];
extern int32_t PDA_mGroupCount[PDA_MAX_GROUPS];
extern int32_t PDA_mExclusive;
extern int32_t PDA_mRedraw;
extern int32_t PDA_mOriginX, PDA_mOriginY;

int AllocateWidget();
int PDA_FindGroup();
void PDA_RemoveGroup(int group);
void PDA_ExclusiveGroup(int group);
int WidgetSetText(int id, TextFile lines, int limit);
int WidgetSetActive(int id, int value);
int SetActive(int id, int on);
// First widget with that id, or null.
Widget* PDA_FindWidget(int id);

int AddLabel(int group, int number, int x, int y, const char* text, int centred);
int AddFrame(int group, int number, int x1, int y1, int x2, int y2, const char* title);
int AddButton(int group, int number, int x1, int y1, int x2, int y2);
int AddTextButton(int group, int number, int x, int y, const char* caption);
// mask: pixels of a picture laid over PDA_mBack, at least as large as it and
// of the same width (the hit test indexes it with PDA_mBack's width).
int AddMaskButton(int group, int number, B16* mask, int colour);
int AddIcon(int group, int number, int x, int y, GfxImg* image, const char* caption);
int AddDrawArea(int group, int number, int x, int y, GfxImg** slot, int width, int height);
int AddListBox(int group, int number, int x1, int y1, int x2, int y2, int count, TextFile entries);
int AddInput(int group, int number, int x1, int y1, int x2, int y2, int lines, int editable, TextFile text);
int AddText(int group, int number, int x1, int y1, int x2, int y2, TextFile lines);
// The option texts follow as count const char* arguments.
int AddComboBox(int group, int number, int x, int y, int count, int selected, ...);

// ---- Drawing (pda/draw.cpp) ------------------------------------------------

constexpr int PDA_BRIGHT = 2000;   // outlines, bars, title bars, cursor
constexpr int PDA_MIDDLE = 1000;   // outline of an input without focus
constexpr int PDA_DARK = 384;      // focused input, open combo box
constexpr int PDA_WHITE = 0xFFFF;  // text

constexpr int PDA_PART_OUTLINE = 1;
constexpr int PDA_PART_FILL = 2;
constexpr int PDA_PART_VBAR = 4;
constexpr int PDA_PART_HBAR = 8;
constexpr int PDA_PART_ROWS = 16;
constexpr int PDA_PART_CURSOR = 32;

void PDA_Draw(int focus);
void DrawComponent(const Widget* w, int parts, int colour, int extra);

// ---- Event loop and message window (pda/event.cpp) -------------------------

constexpr int PDA_EVENT_KEY = 0x10000;
constexpr int PDA_EVENT_TICK = 0x20000;
// Escape outside an input box: every screen takes it as its way back, and
// the PDA's main level as its close button.
constexpr int PDA_EVENT_ESCAPE = PDA_EVENT_KEY | 27;

inline int PDA_EventGroup(int e) { return (e >> 8) & 0xFF; }
inline int PDA_EventNumber(int e) { return e >> 16; }
inline int PDA_EventIndex(int e) { return e & 0xFF; }

extern GfxImg* PDA_mBack;
extern int32_t PDA_mX, PDA_mY;
extern int32_t PDA_mScroll;

void PDA_Init();
void PDA_Exit();
// 1 between PDA_Init and PDA_Exit.
int PDA_IsOpen();
int PDA_GetEvent();
int DoScroller(Widget* w, int x, int y, int focus);
int MessageWin(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The widget under a click at page position (x, y), or null (the hit test
// of PDA_GetEvent).
Widget* PDA_HitTest(int x, int y);
// Editing an input box: a click at (x, y) inside it places the cursor; a key
// edits the text. Both return 1 when the box needs a repaint.
int PDA_EditClick(Widget* w, int x, int y);
int PDA_EditKey(Widget* w, int key);

// ---- Shell and game control (pda/shell.cpp) --------------------------------

constexpr const char* PDA_BACK_FILE = "gamedata/misc/pda/pdaback.jpg";
constexpr const char* PDA_MASK_FILE = "gamedata/misc/pda/pdamask.jpg";

// Mask colours of the five main buttons, in button order: items, notebook,
// mailbox, game control, close.
constexpr int PDA_MASK_COLOUR[5] = {0x6000, 0x9000, 0xC800, 0xF800, 0x001F};
// Where the five buttons lie on the PDA picture (picture coordinates, edges
// exclusive), used when the mask picture is missing or does not cover it.
struct PdaRect {
    int x1, y1, x2, y2;
};
constexpr PdaRect PDA_BUTTON_RECT[5] = {
    {162, 397, 206, 441}, {230, 397, 274, 441}, {298, 397, 342, 441}, {366, 397, 410, 441}, {434, 397, 478, 441},
};

extern int32_t PDA_mMainGroup;

// Opens the PDA. "load_game" asks for the load screen, anything else opens
// the main menu. The outcome is left in flow variable 0xfffa.
int PDA2000(const char* request);
int GameControl(int loadOnly);
int Screen_NewGame();
// 1 when e is a click on one of the PDA's main buttons.
int PDA_IsMainEvent(int e);
// The event of the close button, which a screen returns to close the PDA
// (for Escape); -1 when the main buttons are not there.
int PDA_CloseEvent();
// The next event of group g, for a screen's own loop: 1 with it in *e, or
// 0 when the player leaves the screen (Escape, or one of the main buttons)
// with what the screen returns in *e. Other groups' events are passed over.
int PDA_NextEvent(int g, int* e);
// The same for a dialogue whose group is exclusive: 0 on Escape.
int PDA_NextDialogEvent(int g, int* e);

// ---- Questions from outside the PDA (pda/ask.cpp) --------------------------

// Asks a yes/no question in the PDA's message window, from wherever the game
// waits: over the open PDA's screen, or over the place, a video or a text
// screen, with the PDA opened for the question and the screen put back
// afterwards just as it was. 1 for "Yes", 0 for "No" (and Escape).
int PDA_Ask(const char* title, const char* question);
// The question before the game ends (the PDA's "Exit", the close button).
constexpr const char* PDA_QUIT_TITLE = "Quit";
constexpr const char* PDA_QUIT_QUESTION = "Really quit ?";

// ---- Screens ---------------------------------------------------------------
// (the load and save screen, the mailbox and the notebook have headers of
// their own: pda/gameio.h, pda/mailbox.h, pda/notebook.h)

void Screen_Settings();                 // pda/settings.cpp
int ItemList();                         // pda/items.cpp
int ItemDesc(int n, int items);
constexpr int PDA_ITEM_BACK = -1;       // ItemDesc: back to the list
