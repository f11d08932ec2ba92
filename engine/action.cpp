#include "engine/action.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "base/clock.h"
#include "base/log.h"
#include "base/place.h"
#include "data/config.h"
#include "data/input.h"
#include "data/mailstore.h"
#include "data/notestore.h"
#include "data/savegame.h"
#include "engine/dialogue.h"
#include "engine/flow.h"
#include "engine/itemlist.h"
#include "engine/resource.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/view.h"
#include "pda/pda.h"
#include "sound/sound.h"
#include "text/textfile.h"
#include "video/aaf.h"
#include "video/backanim.h"

// A named resource the verb needs; a missing one is logged and the verb
// skipped. Any name may be given to any kind of resource, so one of another
// kind is skipped too rather than handed on as the wrong object.
// Names already reported during this visit of the place: a descriptor whose
// resource is missing may fire on every poll, and one line says it all.
static std::array<char[48], 32> act_mReported;
static size_t act_mReportedCount = 0;

void act_NewVisit() { act_mReportedCount = 0; }

static bool act_AlreadyReported(const char* verb, const char* name)
{
    char key[48];
    std::snprintf(key, sizeof key, "%s:%s", verb, name);
    for (size_t i = 0; i < act_mReportedCount; ++i)
        if (std::strcmp(act_mReported[i], key) == 0)
            return true;
    if (act_mReportedCount < act_mReported.size())
        std::memcpy(act_mReported[act_mReportedCount++], key, sizeof key);
    return false;
}

static void* act_Resource(const char* verb, const char* name, int type)
{
    void* object = GetResourceOfType(name, type);
    if (object)
        return object;
    if (act_AlreadyReported(verb, name))
        return nullptr;
    if (ResourceHasOtherType(name, type))
        GLogging(LOG_ERR, "PLC! %s: resource '%s' is of another kind; skipped.\n", verb, name);
    else
        GLogging(LOG_ERR, "PLC! %s: no resource '%s'; skipped.\n", verb, name);
    return nullptr;
}

static void act_Copy(char* dst, const char* src)
{
    const size_t n = strnlen(src, PLACE_PATH - 1);
    std::memmove(dst, src, n);
    dst[n] = '\0';
}

static int act_Pda(const char* arg)
{
    if (strcasecmp(arg, "new_game") == 0)
        return NewGame();
    PDA2000(arg);
    return (FlowData[FLOW_PDA] == 3 || FlowData[FLOW_PDA] == 4) ? 1 : 0;
}

static int act_MailFile(const char* arg)
{
    TextFile t = LoadTextFile(arg);
    if (!t)
        return -1;
    if (t[0])
        MailBox_SysMail(t + 1, t[0]);
    else
        GLogging(LOG_ERR, "PLC! mail_file: '%s' is empty; no mail delivered.\n", arg);
    FreeTextFile(t);
    return 0;
}

static int act_NoteFile(const char* arg)
{
    TextFile t = LoadTextFile(arg);
    if (!t)
        return -1;
    NoteBook_SaveEntry(-1, t);
    FreeTextFile(t);
    return 0;
}

static int act_SwitchPlace(const char* arg)
{
    act_Copy(PreviousPlace, CurrentPlace);
    act_Copy(CurrentPlace, arg);
    return 1;
}

static int act_ReturnPlace(const char*)
{
    char keep[PLACE_PATH];
    act_Copy(keep, CurrentPlace);
    act_Copy(CurrentPlace, PreviousPlace);
    act_Copy(PreviousPlace, keep);
    return 1;
}

static int act_Text(const char* arg, int (*screen)(TextFile))
{
    TextFile t = LoadTextFile(arg);
    if (!t)
        return -1;
    int ok = screen(t);
    FreeTextFile(t);
    return ok ? 0 : -1;
}

static int act_ListText(TextFile t) { return ListText(t); }
static int act_DisplayTextfile(const char* a) { return act_Text(a, DisplayText); }
static int act_ListTextfile(const char* a) { return act_Text(a, act_ListText); }
static int act_ScrollTextfile(const char* a) { return act_Text(a, ScrollText); }
static int act_StartDialogue(const char* a) { return Dialogue(a); }
static int act_Say(const char* a) { return Say(a); }
static int act_ExitDialogue(const char*) { return 1; }

static int act_DisplayTga(const char* arg)
{
    auto* pic = static_cast<GfxImg*>(act_Resource("display_tga", arg, RES_PICTURE));
    if (!pic)
        return 0;
    gfx_DisplayImg(0, 0, pic);
    if (FlowData[FLOW_SCROLLSET] == 0) {
        gfx_SetScrollArea(pic->width, pic->height);
        FlowData[FLOW_SCROLLSET] = 1;
    }
    // The saved background is the picture without the items.
    if (sbuffer)
        gfx_SaveImg(sbuffer, 0, 0);
    if (!ItemDisplay(static_cast<Item**>(GetResourceOfType("items", RES_ITEMS))))
        gfx_BlitP(gfx_mVPage);
    return 0;
}

static WAVFILE* act_Sound(const char* verb, const char* arg)
{
    if (!SoundFX)
        return nullptr;
    return static_cast<WAVFILE*>(act_Resource(verb, arg, RES_SOUND));
}

static int act_PlaySound(const char* a)
{
    if (WAVFILE* w = act_Sound("play_sound", a); w && AddSound)
        AddSound(w, 0);
    return 0;
}
static int act_LoopSound(const char* a)
{
    if (WAVFILE* w = act_Sound("loop_sound", a); w && AddSound)
        AddSound(w, 1);
    return 0;
}
static int act_QueueSound(const char* a)
{
    if (WAVFILE* w = act_Sound("queue_sound", a); w && QueueSound)
        QueueSound(w, 1);
    return 0;
}
static int act_StopSound(const char* a)
{
    if (WAVFILE* w = act_Sound("stop_sound", a); w && StopSound)
        StopSound(w, 0);
    return 0;
}
static int act_WaitSound(const char* a)
{
    WAVFILE* w = act_Sound("wait_sound", a);
    if (!w || !SoundStatus)
        return 0;
    // No input is read meanwhile; a quit request still ends the game.
    while (SoundStatus(w) != 0) {
        gui_CheckQuit();
        clock_SleepMs(10);
        // The mixer plays in real time even when a replay runs on the
        // virtual clock: wait for it for real rather than spin.
        if (clock_IsVirtual())
            clock_SleepRealMs(10);
    }
    return 0;
}

static int act_PlayAnim(const char* a)
{
    if (!Animations)
        return 0;
    // Videos switched on in the settings after start-up, which sets up the
    // frame buffer only when they were on then.
    if (aaf_BufferSize() == 0 && !VideoInit(320, 200))
        return 0;
    PlayAAF(a, SoundFX);
    return 0;
}

static int act_Back(const char* verb, const char* a, int loop)
{
    if (!EnableBackAnims)
        return 0;
    auto* anim = static_cast<BackAnim*>(act_Resource(verb, a, RES_BACKANIM));
    if (anim)
        StartBackAnim(anim, loop);
    return 0;
}
static int act_PlayBack(const char* a) { return act_Back("play_back", a, 0); }
static int act_LoopBack(const char* a) { return act_Back("loop_back", a, 1); }

// Compared in this order; the first match runs.
static constexpr ActionVerb act_mVerbs[] = {
    {"PDA2000", act_Pda, ActArg::Any, 0},
    {"mail_file", act_MailFile, ActArg::Text, 0},
    {"note_file", act_NoteFile, ActArg::Text, 0},
    {"switch_place", act_SwitchPlace, ActArg::Place, 1},
    {"return_place", act_ReturnPlace, ActArg::None, 1},
    {"display_textfile", act_DisplayTextfile, ActArg::Spoken, 0},
    {"list_textfile", act_ListTextfile, ActArg::Text, 0},
    {"scroll_textfile", act_ScrollTextfile, ActArg::Text, 0},
    {"start_dialogue", act_StartDialogue, ActArg::Dialogue, 0},
    {"say", act_Say, ActArg::Say, 0},
    {"exit_dialogue", act_ExitDialogue, ActArg::None, 1},
    {"fade_tga", act_DisplayTga, ActArg::Picture, 0},
    {"display_tga", act_DisplayTga, ActArg::Picture, 0},
    {"play_sound", act_PlaySound, ActArg::Sound, 0},
    {"loop_sound", act_LoopSound, ActArg::Sound, 0},
    {"queue_sound", act_QueueSound, ActArg::Sound, 0},
    {"stop_sound", act_StopSound, ActArg::Sound, 0},
    {"wait_sound", act_WaitSound, ActArg::Sound, 0},
    {"play_anim", act_PlayAnim, ActArg::Video, 0},
    {"play_back", act_PlayBack, ActArg::BackAnim, 0},
    {"loop_back", act_LoopBack, ActArg::BackAnim, 0},
    {"choose", nullptr, ActArg::Choose, 0},
};

std::span<const ActionVerb> act_Verbs() { return act_mVerbs; }

const ActionVerb* act_FindVerb(const char* name)
{
    for (const ActionVerb& v : act_mVerbs)
        if (name && strcasecmp(name, v.name) == 0)
            return &v;
    return nullptr;
}

int DoAction(const char* verb, const char* argument)
{
    if (!verb)
        return 0;
    if (!argument)
        argument = "";
    for (const ActionVerb& v : act_mVerbs) {
        if (v.run && strcasecmp(verb, v.name) == 0) {
            int r = v.run(argument);
            // Screens and players may have shown other pages: the input wait
            // shows the place's page again.
            input_Invalidate();
            return r;
        }
    }
    return 0;
}
