#include "engine/dialogue.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "base/clock.h"
#include "base/log.h"
#include "base/place.h"
#include "data/input.h"
#include "engine/action.h"
#include "engine/debug.h"
#include "engine/flow.h"
#include "engine/trace.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/timer.h"
#include "text/font.h"
#include "text/textfile.h"

DialogueEntry dEntry[SCRIPT_MAX_RECORDS] = {};
// The file line each entry starts on, for the trace and the coverage.
static int dLine[SCRIPT_MAX_RECORDS] = {};

int SplitBar(char* buf, char** pieces, int max)
{
    int n = 0;
    if (max <= 0)
        return 0;
    pieces[n++] = buf;
    for (size_t i = 0; buf[i];) {
        if (buf[i] != '|') {
            ++i;
            continue;
        }
        buf[i] = '\0';
        if (n >= max)
            break;
        pieces[n++] = buf + i + 1;
        if (!buf[i + 1])
            break;
        i += 2;  // the first character of the new piece is not looked at
    }
    return n;
}

static void dlg_Copy(char* dst, size_t size, const char* src)
{
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

int ChooseParse(const char* choiceList, Choice* choices)
{
    char buf[1024];
    dlg_Copy(buf, sizeof buf, choiceList ? choiceList : "");
    if (!buf[0])
        return 0;
    char* pieces[CHOOSE_MAX + 1];
    int n = SplitBar(buf, pieces, CHOOSE_MAX + 1);
    if (n > CHOOSE_MAX)
        return 0;  // so many pieces leave one without "="
    for (int k = 0; k < n; ++k) {
        char* eq = std::strchr(pieces[k], '=');
        if (!eq)
            return 0;
        *eq = '\0';
        dlg_Copy(choices[k].text, sizeof choices[k].text, pieces[k]);
        dlg_Copy(choices[k].reply, sizeof choices[k].reply, eq + 1);
    }
    return n;
}

void ChooseLayout(Choice* choices, int n, int h, int screenH, int offsetX, int offsetY)
{
    int y0 = screenH - (h * n + 40);
    for (int k = 0; k < n; ++k) {
        int y = y0 + k * h;
        choices[k].x1 = offsetX + 40;
        choices[k].x2 = offsetX + 40 + GetStringWidth(choices[k].text, -1);
        choices[k].y1 = offsetY + y;
        choices[k].y2 = offsetY + y + 10;  // 10 pixels whatever the font
    }
}

int Choose(const char* choiceList, int variable)
{
    auto menu = std::make_unique<Choice[]>(CHOOSE_MAX);
    Choice* choices = menu.get();
    int n = ChooseParse(choiceList, choices);
    if (n == 0)
        return 0;
    int h = GetFontHeight() + 2;
    if (h * n + 40 > gfx_GetRealYSize()) {
        GLogging(LOG_ERR, "DLG! %i choices do not fit on the screen.\n", n);
        return 0;
    }
    // The menu sits at the bottom of the visible window, also in a scrolled place.
    int vx = 0, vy = 0;
    gfx_GetVirtualOffset(&vx, &vy);
    ChooseLayout(choices, n, h, gfx_GetRealYSize(), vx, vy);
    gfx_SaveImg(dbuffer, 0, 0);
    for (int k = 0; k < n; ++k)
        WriteTextPage(choices[k].x1, choices[k].y1, choices[k].text, gfx_mVPage);
    gfx_BlitP(gfx_mVPage);

    // While the menu is up the place underneath must not move or repaint it:
    // no edge scrolling, and the cover until the menu is gone.
    const int scroll = mouse_SetScroll(0);
    int chosen = -1;
    {
        InputCover cover;
        int bx = 0, by = 0, bs = 0;
        for (;;) {
            for (int k = 0; k < n && chosen < 0; ++k)
                if (bs == 4 && bx >= choices[k].x1 && bx <= choices[k].x2 && by >= choices[k].y1 &&
                    by <= choices[k].y2)
                    chosen = k;
            // A change of place from outside takes the menu down: the
            // dialogue ends, and the place loop goes where it was asked.
            if (chosen >= 0 || debug_PlacePending())
                break;
            CheckInput();
            bs = mouse_GetB();
            bx = mouse_GetX();
            by = mouse_GetY();
        }
        if (chosen >= 0)
            FlowData[uint16_t(variable)] = int16_t(chosen + 1);
        gfx_DisplayImg(0, 0, dbuffer);
    }
    mouse_SetScroll(scroll);
    input_Invalidate();
    if (chosen < 0)
        return 0;
    WaitForRelease(4);
    char line[TEXT_LINE];
    dlg_Copy(line, sizeof line, choices[chosen].reply);
    char* text[2] = {line, nullptr};
    return DisplayText(text);
}

int Say(const char* text)
{
    char buf[1024];
    dlg_Copy(buf, sizeof buf, text ? text : "");
    char* pieces[512];
    int n = SplitBar(buf, pieces, 512);
    auto lines = std::make_unique<char[][TEXT_LINE]>(size_t(n));
    char* list[513];
    for (int i = 0; i < n; ++i) {
        dlg_Copy(lines[i], TEXT_LINE, pieces[i]);
        list[i] = lines[i];
    }
    list[n] = nullptr;
    return DisplayText(list) ? 0 : -1;
}

// A pass waited when an input wait ran (the player, or the clock while a
// text was shown) or when it took at least a game-time tick (a video, a
// sound waited for). Whether a verb waits depends on the settings and the
// data (a voice-only line without a voice, a video that does not open), so
// the waits themselves are counted, not the verbs.
static bool dlg_Waited(unsigned waits, uint64_t start)
{
    return input_Waits() != waits || clock_Millis() - start >= uint64_t(TIMER_PERIOD_MS);
}

// Whether a condition among the first n entries looks at game time or place
// time: then a pass that changed nothing can still go differently after
// the next tick.
static bool dlg_ReadsTime(int n)
{
    for (int i = 0; i < n; ++i) {
        const DialogueEntry& e = dEntry[i];
        const int count = e.condVar[255] > 255 ? 255 : e.condVar[255];
        for (int k = 0; k < count; ++k)
            if ((e.condVar[k] == FLOW_GAMETIME || e.condVar[k] == FLOW_PLACETIME) &&
                uint32_t(e.condValue[k]) != 65535u)
                return true;
    }
    return false;
}

// Dialogues started from inside a dialogue nest on the stack; a script that
// starts itself (directly or through others) would nest without end. Past
// the limit the whole conversation unwinds, each level ending with 0.
static int dlg_mDepth = 0;
static bool dlg_mUnwind = false;

namespace {
struct DialogueDepth {
    DialogueDepth() { ++dlg_mDepth; }
    ~DialogueDepth()
    {
        if (--dlg_mDepth == 0)
            dlg_mUnwind = false;
    }
};
} // namespace

int Dialogue(const char* path)
{
    if (dlg_mDepth >= DIALOGUE_MAX_DEPTH) {
        GLogging(LOG_ERR, "DLG! Dialogue '%s' started inside %i dialogues; the conversation is ended.\n", path,
                 DIALOGUE_MAX_DEPTH);
        dlg_mUnwind = true;
        return 0;
    }
    DialogueDepth depth;
    GLogging(LOG_TRACE, "DLG! parsing %s.\n", path);
    // The path may lie in the records the parse replaces (a dialogue
    // started from a dialogue): keep it for the trace.
    char script[1024];
    dlg_Copy(script, sizeof script, path);
    int n = ParseScriptLines(script, dEntry, sizeof(DialogueEntry), dlgField, dLine);
    FlowData[0] = 0;
    trace_Loaded(script, dLine, n > 0 ? n : 0, 1);
    if (n <= 0) {
        GLogging(LOG_ERR, "DLG! Dialogue '%s' has no entries; ended.\n", path);
        return 0;
    }
    // Each pass either waited, changed a flow variable (the clocks included)
    // or changed nothing. A pass that changed nothing runs the same way again
    // until a tick moves a time condition: it sleeps in the input wait until
    // the next tick, input event or quit request. Without a time condition
    // nothing can ever change and the dialogue is ended; so is one that
    // changes variables for ever without waiting.
    auto before = std::make_unique<int16_t[]>(65536);
    int busy = 0;
    for (;;) {
        std::memcpy(before.get(), FlowData, sizeof FlowData);
        const unsigned waits = input_Waits();
        const uint64_t start = clock_Millis();
        for (int i = 0; i < n; ++i) {
            // A change of place from outside ends the conversation.
            if (debug_PlacePending())
                return 0;
            DialogueEntry& e = dEntry[i];
            if (!CheckVars(e.condVar, e.condValue))
                continue;
            trace_Begin(script, dLine[i], e.action, e.argument, nullptr);
            if (strcasecmp(e.action, "choose") == 0) {
                if (!Choose(e.argument, e.choiceVar)) {
                    trace_End(1, nullptr, nullptr, "no choice");
                    return 0;
                }
                char note[48];
                std::snprintf(note, sizeof note, "chose %d=%d", int(uint16_t(e.choiceVar)),
                              int(FlowData[uint16_t(e.choiceVar)]));
                SetVars(e.setVar, e.setValue);
                trace_End(0, e.setVar, e.setValue, note);
                continue;
            }
            int r = DoAction(e.action, e.argument);
            if (r < 0) {
                trace_End(-1, nullptr, nullptr, nullptr);
                return -1;
            }
            if (r > 0 || dlg_mUnwind) {
                trace_End(r > 0 ? 1 : 0, nullptr, nullptr, r > 0 ? nullptr : "the conversation unwinds");
                return 0;
            }
            SetVars(e.setVar, e.setValue);
            trace_End(0, e.setVar, e.setValue, nullptr);
        }
        if (dlg_Waited(waits, start)) {
            busy = 0;
        } else if (std::memcmp(before.get(), FlowData, sizeof FlowData) != 0) {
            if (++busy >= DIALOGUE_MAX_BUSY) {
                GLogging(LOG_ERR, "DLG! Dialogue '%s' neither waits nor ends ( %i passes ); ended.\n", path,
                         DIALOGUE_MAX_BUSY);
                return 0;
            }
        } else if (!dlg_ReadsTime(n)) {
            GLogging(LOG_ERR, "DLG! Dialogue '%s' neither waits nor ends; ended.\n", path);
            return 0;
        } else {
            busy = 0;
            CheckInput();
        }
    }
}
