#include "engine/game.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <fcntl.h>
#include <unistd.h>

#include "base/inplace.h"
#include "base/log.h"
#include "base/safefile.h"
#include "data/config.h"
#include "data/input.h"
#include "data/notestore.h"
#include "engine/action.h"
#include "engine/debug.h"
#include "engine/flow.h"
#include "engine/itemlist.h"
#include "engine/pointer.h"
#include "engine/replay.h"
#include "engine/resource.h"
#include "engine/trace.h"
#include "gui/display.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "pda/mailbox.h"
#include "sound/sound.h"
#include "text/font.h"
#include "video/aaf.h"
#include "video/backanim.h"
#include "video/picture.h"

Descriptor sEntry[SCRIPT_MAX_RECORDS] = {};
int sEntries = 0;
int sLine[SCRIPT_MAX_RECORDS] = {};
int xpos = 0, ypos = 0;
int AllDesc = 0;
Descriptor* PoppedEntry = nullptr;
const char VersionString[] = "Engine Version 0.1.90.2";
int game_mLabelsChanged = 0;

static char game_mStartDir[256] = "";
static int game_mSoundRunning = 0;
static int game_mExited = 0;
static volatile sig_atomic_t game_mQuitSignal = 0;  // SIGINT or SIGTERM, for the log
static int game_mIdleSlot = -1;                       // the place's pass in the input wait

// --- Start-up and shutdown ----------------------------------------------

static void game_ItemsFree(void* list) { ItemFreeResource(list); }
static void game_WaveFree(void* wave)
{
    if (CloseWave)
        CloseWave(static_cast<WAVFILE*>(wave));
}

void game_RegisterFreeFunctions()
{
    ResourceType(RES_PICTURE, gfx_FreeImgResource);
    // Always, not only when background animations are on at start-up: the
    // settings screen can switch them on later, and an animation (a slot of
    // the animation table) released with free() would corrupt the heap.
    ResourceType(RES_BACKANIM, BackAnim_FreeResource);
    ResourceType(RES_ITEMS, game_ItemsFree);
}

// A start-up step that fails ends the engine. Its reason (the error lines
// logged since the step began, its own message last) also goes to standard
// error, once and in the log's words, so that a player or author who started
// the engine from a terminal sees it there.
static std::string game_mStepErrors;

static void game_StepError(const char* text) { game_mStepErrors += text; }

namespace {
struct StartUpReasons {
    void (*previous)(const char*) = GLogErrorHook;
    StartUpReasons()
    {
        game_mStepErrors.clear();
        GLogErrorHook = game_StepError;
    }
    ~StartUpReasons()
    {
        GLogErrorHook = previous;
        game_mStepErrors.clear();
    }
};
} // namespace

// A new step begins: errors of the steps that went on are not its reason.
static void game_Step() { game_mStepErrors.clear(); }

static int game_Fatal(const char* message)
{
    GLogging(LOG_ERR, "%s", message);
    std::fputs(game_mStepErrors.c_str(), stderr);
    std::fflush(stderr);
    return 0;
}

int InitGame()
{
    StartUpReasons reasons;
    InitGLog("tarvel.log");
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "%s", "gamedata/misc/licence/licence.plc");
    GLogging(LOG_MSG, "GFL! Init: Currentplace = %s\n", CurrentPlace);
    game_Step();
    if (!LoadConfig())
        return game_Fatal("GFL! Init: Error loading configfile.\n");
    GLogging(LOG_MSG, "GFL! Init: Config loaded.\n");

    if (!getcwd(game_mStartDir, sizeof game_mStartDir))
        game_mStartDir[0] = '\0';
    if (TarvelDir[0] && chdir(TarvelDir) != 0) {
        // A failing change is ignored: the game runs from where it is.
        GLogging(LOG_ERR, "GFL! Init: Cannot change into TarvelDir '%s': %s\n", TarvelDir, std::strerror(errno));
    }
    // Every file the game writes goes here: say where that is.
    char gameDir[PATH_MAX];
    GLogging(LOG_MSG, "GFL! Init: Game directory %s (TarvelDir '%s')\n",
             getcwd(gameDir, sizeof gameDir) ? gameDir : "(unknown)", TarvelDir);
    int completed = 0, removed = 0;
    game_RecoverFiles(&completed, &removed);
    if (completed || removed)
        GLogging(LOG_MSG, "GFL! Init: %d interrupted writes completed, %d temporary files removed.\n", completed,
                 removed);
    game_mExited = 0;

    game_Step();
    if (!GUI_Init(Display, DisplayArg, Scale))
        return game_Fatal("GFL! Init: Error setting up GFX.\n");
    GLogging(LOG_MSG, "GFL! Init: GUI initialized.\n");
    if (replay_Active())
        replay_Start();
    record_Start();

    InitColor(gfx_GetColors());
    GLogging(LOG_MSG, "GFL! Init: InitColor() completed.\n");

    game_Step();
    if (!InitInput())
        return game_Fatal("GFL! Init: Error setting up input devices.\n");
    GLogging(LOG_MSG, "GFL! Init: Input devices initialized.\n");

    game_Step();
    if (!LoadFont("default.fnt"))
        return game_Fatal("GFL! Init: Error loading default font.\n");
    game_Step();
    if (!SetFont("DEFAULT"))
        return game_Fatal("GFL! Init: Error setting default font.\n");
    GLogging(LOG_MSG, "GFL! Init: Fonts initialized.\n");

    game_Step();
    if (!ItemInit())
        return game_Fatal("GFL! Init: Error setting up items.\n");
    GLogging(LOG_MSG, "GFL! Init: Items initialized.\n");

    game_Step();
    if (!sbuffer)
        sbuffer = gfx_AllocNewImg(gfx_GetXSize(), gfx_GetYSize());
    if (sbuffer && !dbuffer)
        dbuffer = gfx_AllocNewImg(gfx_GetXSize(), gfx_GetYSize());
    if (!sbuffer || !dbuffer)
        return game_Fatal("GFL! Init: Error allocating buffer pic.\n");
    GLogging(LOG_MSG, "GFL! 2 Page buffer pics allocated.\n");

    SoundSetVolume(Volume, SpeechVolume);
    if (SoundFX || (Speech & 2)) {
        if (SoundInit(22050, 2, 8, SndDriver, SndDevice)) {
            game_mSoundRunning = 1;
            ResourceType(RES_SOUND, game_WaveFree);
            GLogging(LOG_MSG, "GFL! Sound engine initialized.\n");
        } else {
            game_mSoundRunning = 0;
            SoundFX = 0;
            Speech &= ~2;
            GLogging(LOG_ERR, "GFL! Sound init error. ( %s, %s ) Disabled. Check thetarvel.rc\n", SndDriver,
                     SndDevice);
        }
    }

    if (Animations) {
        if (VideoInit(320, 200)) {
            GLogging(LOG_MSG, "GFL! Video engine initialized.\n");
        } else {
            Animations = 0;
            GLogging(LOG_ERR, "GFL! Video engine init error. Disabled.\n");
        }
    }

    game_RegisterFreeFunctions();

    AddResource("PIC_LOADING", LoadJPEG("gamedata/misc/loading/loading.jpg"), RES_PICTURE);
    GLogging(LOG_MSG, "GFL! Init: global resources added.\n");

    std::signal(SIGTERM, CleanUp);
    std::signal(SIGINT, CleanUp);
    std::signal(SIGFPE, CleanUp);
    std::signal(SIGSEGV, CleanUp);
    gui_mQuitHandler = GameQuit;
    GLogging(LOG_MSG, "GFL! Init: signal catching initialized.\n");

    InitGameTime(FLOW_GAMETIME, FLOW_PLACETIME);
    GLogging(LOG_MSG, "GFL! Init: Gametime initialized.\n");
    game_RegisterIdle();
    return 1;
}

void game_RecoverFiles(int* completed, int* removed)
{
    static const char* const work[] = {CONFIG_TEMP, NOTEBOOK_TEMP, MAIL_BODYFILE, nullptr};
    safe_Recover(".", work, completed, removed);
}

void ExitGame()
{
    if (game_mExited)
        return;
    game_mExited = 1;
    GLogging(LOG_MSG, "GFL! ExitGame() ...\n");
    if (sbuffer) {
        gfx_FreeImg(sbuffer);
        sbuffer = nullptr;
    }
    if (dbuffer) {
        gfx_FreeImg(dbuffer);
        dbuffer = nullptr;
    }
    PoppedEntry = nullptr;
    // The place's own resources go first: its item list refers to the items.
    FreeResourceLevel(1);
    FreeResourceLevel(0);
    FreeResourceLevel(2);
    if (game_mSoundRunning && SoundExit) {
        SoundExit();
        game_mSoundRunning = 0;
    }
    if (Animations)
        VideoExit();
    ItemFree();
    FreeFonts();
    input_RemoveIdle(game_mIdleSlot);
    game_mIdleSlot = -1;
    CloseInput();
    GUI_Exit();
    record_Close();
    if (game_mStartDir[0] && chdir(game_mStartDir) != 0) {
        // Nothing more to do at the end of the run.
    }
}

// Only async-signal-safe calls here: the fatal signals report and re-raise,
// the quit signals leave a request that the main thread acts on.
void CleanUp(int sig)
{
    if (sig == SIGINT || sig == SIGTERM) {
        game_mQuitSignal = sig;
        gui_RequestQuit();
        return;
    }
    char msg[40] = "ERR! Signal ";
    size_t n = std::strlen(msg);
    char digits[12];
    int d = 0;
    unsigned v = unsigned(sig);
    do {
        digits[d++] = char('0' + v % 10);
        v /= 10;
    } while (v && d < 11);
    while (d > 0)
        msg[n++] = digits[--d];
    std::memcpy(msg + n, " caught\n", 9);
    n += 8;
    ssize_t ignored = write(2, msg, n);
    int fd = safe_OpenInPlace(GLogFilename, false);
    if (fd >= 0) {
        ignored = write(fd, msg, n);
        close(fd);
    }
    (void)ignored;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

int game_Shutdown(int status)
{
    // The coverage file is the author's: one that cannot be written fails the run.
    if (!trace_Finish() && status == 0)
        status = 1;
    ExitGame();
    status = replay_Status(status);
    GLogging(LOG_MSG, "main(): returning %d...\n", status);
    return status;
}

void GameQuit()
{
    if (game_mQuitSignal) {
        GLogging(LOG_MSG, "ERR! Signal %i caught\n", int(game_mQuitSignal));
        game_mQuitSignal = 0;
    }
    GLogging(LOG_MSG, "GFL! Quit requested.\n");
    const int status = game_Shutdown(0);
    std::fflush(stdout);
    std::exit(status);
}

// --- Hover labels -----------------------------------------------------------

static void game_DrawLabel(const Descriptor& d)
{
    int w = GetStringWidth(d.label, -1);
    WriteTextPage((d.x1 + d.x2 - w) >> 1, (d.y1 + d.y2) >> 1, d.label, gfx_mVPage);
}

static void game_RemoveLabel()
{
    if (sbuffer)
        gfx_DisplayImg(0, 0, sbuffer);
    PoppedEntry->popped = 0;
    PoppedEntry = nullptr;
    game_mLabelsChanged = 1;
}

// Under a cover (a screen drawn over the place) no label pops up or goes
// away: that would save the screen as the place's background, or draw the
// background over the screen. A label already up is still drawn again.
static void game_UpdateLabels(int redraw, bool covered)
{
    if (AllDesc == 1) {
        for (int i = 0; i < sEntries; ++i) {
            const Descriptor& d = sEntry[i];
            if (d.showLabel && CheckVars(d.condVar, d.condValue)) {
                game_DrawLabel(d);
                game_mLabelsChanged = 1;
            }
        }
        return;
    }
    for (int i = 0; i < sEntries; ++i) {
        Descriptor& d = sEntry[i];
        if (!CheckVars(d.condVar, d.condValue) || xpos < d.x1 || xpos > d.x2 || ypos < d.y1 || ypos > d.y2)
            continue;
        if (!d.popped && d.showLabel) {
            if (covered)
                return;
            if (PoppedEntry)
                game_RemoveLabel();
            if (sbuffer)
                gfx_SaveImg(sbuffer, 0, 0);
            game_DrawLabel(d);
            PoppedEntry = &d;
            d.popped = 1;
            game_mLabelsChanged = 1;
        } else if (d.popped && redraw) {
            game_DrawLabel(d);
        }
        return;
    }
    if (PoppedEntry && !covered)
        game_RemoveLabel();
}

void UpdateDescriptor(int redraw) { game_UpdateLabels(redraw, false); }

void KillDescriptor()
{
    if (!PoppedEntry)
        return;
    game_RemoveLabel();
    input_Invalidate();
}

// --- The place's idle work --------------------------------------------------

// While the player is idle the background animations step into the saved
// background and come onto the page, with the items drawn over them again,
// and the hover label follows the pointer. Under a cover (a screen drawn
// over the place) frames stay in the saved background and labels neither
// come nor go.
static int game_IdleRun(uint64_t now)
{
    int done = 0;
    if (EnableBackAnims) {
        // A frame that fell due is drawn into the background and copied to the page.
        if (BackAnim_NextDue() <= now)
            done |= INPUT_IDLE_CHANGED;
        if (input_Covered()) {
            BackAnim_StepInto(sbuffer);
        } else {
            const uint32_t copies = BackAnim_Copies();
            PutBackAnim(sbuffer);
            // The save image holds the background without the items: a frame
            // copied onto the page would make them vanish, so they go back on.
            if (BackAnim_Copies() != copies)
                ItemDraw(static_cast<Item**>(GetResourceOfType("items", RES_ITEMS)));
        }
    }
    game_UpdateLabels(EnableBackAnims, input_Covered() != 0);
    if (game_mLabelsChanged) {
        game_mLabelsChanged = 0;
        done |= INPUT_IDLE_CHANGED;
    }
    return done;
}

static uint64_t game_IdleNextDue() { return EnableBackAnims ? BackAnim_NextDue() : UINT64_MAX; }

static constexpr InputIdle game_mIdle = {game_IdleRun, game_IdleNextDue, 0};

void game_RegisterIdle()
{
    if (game_mIdleSlot < 0)
        game_mIdleSlot = input_AddIdle(&game_mIdle);
}

// --- The place loop ---------------------------------------------------------

int PlaceScan(int* lastButton)
{
    for (int i = 0; i < sEntries; ++i) {
        Descriptor& d = sEntry[i];
        if (!CheckVars(d.condVar, d.condValue) || xpos < d.x1 || xpos > d.x2 || ypos < d.y1 || ypos > d.y2 ||
            *lastButton != d.button)
            continue;
        KillDescriptor();
        if (d.button)
            *lastButton = WaitForRelease(d.button) & d.button;
        trace_Begin(CurrentPlace, sLine[i], d.action, d.argument, d.sound);
        int r = 0;
        if (d.sound[0])
            r = DoAction("play_sound", d.sound);
        if (r == 0)
            r = DoAction(d.action, d.argument);
        if (r == 0) {
            SetVars(d.setVar, d.setValue);
            trace_End(0, d.setVar, d.setValue, nullptr);
            return 0;
        }
        trace_End(r, nullptr, nullptr, nullptr);
        FreeResourceLevel(1);
        PoppedEntry = nullptr;
        return r < 0 ? -1 : 1;
    }
    return -2;
}

static void game_ShowAllLabels()
{
    // Start from the page as it is (items included), so that putting it
    // back afterwards does not lose what was drawn over the background.
    KillDescriptor();
    if (sbuffer)
        gfx_SaveImg(sbuffer, 0, 0);
    AllDesc = 1;
    while (mouse_GetB() & 1)
        CheckInput();
    if (sbuffer)
        gfx_DisplayImg(0, 0, sbuffer);
    AllDesc = 0;
    input_Invalidate();
}

int PlaceRun(int* lastButton)
{
    int firings = 0;
    bool warned = false;
    for (;;) {
        // A change of place asked for from outside (the console, a replay).
        if (debug_TakePlace()) {
            KillDescriptor();
            FreeResourceLevel(1);
            PoppedEntry = nullptr;
            return 1;
        }
        int r = PlaceScan(lastButton);
        if (r == 1 || r == -1)
            return r;
        if (r == 0) {
            if (++firings < PLACE_MAX_FIRINGS)
                continue;
            if (!warned)
                GLogging(LOG_ERR, "PLC! %s: descriptors fired %i times without input; polling.\n", CurrentPlace,
                         PLACE_MAX_FIRINGS);
            warned = true;
        }
        firings = 0;
        if (r == -2 && *lastButton == 1)
            game_ShowAllLabels();
        else
            CheckInput();
        FlowData[FLOW_LASTKEY] = int16_t(int8_t(keyboard_GetAscii()));
        *lastButton = mouse_GetB();
        xpos = mouse_GetX();
        ypos = mouse_GetY();
    }
}

int PlayGame()
{
    game_RegisterIdle();
    int lastButton = 0;
    for (;;) {
        xpos = ypos = 0;
        if (strcasecmp(CurrentPlace, "exit") == 0)
            return 0;
        if (auto* loading = static_cast<GfxImg*>(GetResourceOfType("PIC_LOADING", RES_PICTURE))) {
            gfx_DisplaySprite(-1, -1, loading);
            gfx_BlitP(gfx_mVPage);
        }
        ResourceLevel(1);
        GLogging(LOG_TRACE, "PLC! VisitPlace: parsing %s.\n", CurrentPlace);
        PoppedEntry = nullptr;
        sEntries = ParseScriptLines(CurrentPlace, sEntry, sizeof(Descriptor), plcField, sLine);
        act_NewVisit();
        if (sEntries < 0)
            sEntries = 0;
        trace_Loaded(CurrentPlace, sLine, sEntries, 0);
        trace_Enter(CurrentPlace, PreviousPlace, sEntries);
        for (int i = 0; i < sEntries; ++i)
            sEntry[i].popped = 0;
        FlowData[FLOW_ZERO] = 0;
        FlowData[FLOW_SCROLLSET] = 0;
        FlowData[FLOW_LASTKEY] = 0;
        FlowData[FLOW_PLACETIME] = 0;
        if (PlaceRun(&lastButton) < 0)
            return 1;
    }
}
