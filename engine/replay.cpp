/*
 * Plays back a text script of input commands as the game's event source, and records live input in
 * the same command language. Loading parses the whole script into a command list and hooks the
 * log; starting then puts the replay source in evt_mSource and wraps the blit function. From there
 * each poll or wait of the event layer drives the script: commands run when the clock reaches
 * them, and either queue events, change the game's state or check it. Failed checks are counted
 * and end up in the exit status. The recorder wraps whichever source is current and writes down
 * the events that pass through. Loading must come before starting, and opening the recording
 * before starting it.
 */
#include "engine/replay.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "base/place.h"
#include "data/keymap.h"
#include "data/input.h"
#include "engine/debug.h"
#include "engine/flow.h"
#include "gui/event.h"
#include "gui/gfx.h"
#include "gui/mouse.h"
#include "gui/view.h"

// --- Parser -----------------------------------------------------------------

namespace {

// A position in a NUL-terminated line owned by the caller. The helpers below advance it, so the
// order of their calls is the order of the arguments on the line.
struct Cursor {
    const char* p;
};

bool rp_Space(char c) { return c == ' ' || c == '\t'; }

void rp_SkipSpace(Cursor& c)
{
    while (rp_Space(*c.p))
        ++c.p;
}

// An empty result means the line has ended; callers use that to report a missing argument.
std::string rp_Word(Cursor& c)
{
    rp_SkipSpace(c);
    const char* s = c.p;
    while (*c.p && !rp_Space(*c.p))
        ++c.p;
    return std::string(s, size_t(c.p - s));
}

// A whole-token integer within [lo, hi]; hex with "0x" when allowed.
bool rp_Number(Cursor& c, long long lo, long long hi, bool hex, long long* out, std::string* err, const char* what)
{
    std::string w = rp_Word(c);
    if (w.empty()) {
        *err = std::string("missing ") + what;
        return false;
    }
    const char* s = w.c_str();
    int base = 10;
    if (hex && (w.rfind("0x", 0) == 0 || w.rfind("0X", 0) == 0)) {
        base = 16;
        s += 2;
    }
    // Checked before strtoll, which would itself accept leading blanks or a sign after "0x". A
    // lone "-" fails because no character follows it, and "0x-5" because '-' is not a hex digit.
    bool digits = base == 16 ? std::isxdigit((unsigned char)*s) != 0
                             : *s && (std::isdigit((unsigned char)*s) || ((*s == '-' || *s == '+') && s[1]));
    char* end = nullptr;
    errno = 0;
    long long v = digits ? std::strtoll(s, &end, base) : 0;
    // errno catches values too large for long long, and *end catches trailing characters: "12a"
    // stops at 'a' and is refused, while "0x1F" gives 31 where hex is allowed.
    if (!digits || errno || !end || *end) {
        *err = std::string("bad ") + what + " '" + w + "'";
        return false;
    }
    if (v < lo || v > hi) {
        *err = std::string(what) + " " + w + " out of range " + std::to_string(lo) + ".." + std::to_string(hi);
        return false;
    }
    *out = v;
    return true;
}

// The numbers are the button values that InputEvent carries; rec_Button maps them back to the same
// words.
bool rp_Button(Cursor& c, int* out, std::string* err)
{
    std::string w = rp_Word(c);
    if (w == "left")
        *out = 4;
    else if (w == "middle")
        *out = 2;
    else if (w == "right")
        *out = 1;
    else {
        *err = "bad button '" + w + "' (left, middle or right)";
        return false;
    }
    return true;
}

// Comes last in the argument checks, so that a surplus word is an error instead of being silently
// dropped.
bool rp_End(Cursor& c, std::string* err)
{
    rp_SkipSpace(c);
    if (*c.p) {
        *err = std::string("unexpected '") + c.p + "'";
        return false;
    }
    return true;
}

// The rest of the line after one separating blank, kept as written.
std::string rp_Rest(Cursor& c)
{
    // Skips one blank at most, so "type  hi" with two blanks types " hi".
    if (rp_Space(*c.p))
        ++c.p;
    return c.p;
}

// Blanks inside the text stay, so file names and paths may contain them.
std::string rp_Trimmed(Cursor& c)
{
    rp_SkipSpace(c);
    std::string s = c.p;
    while (!s.empty() && rp_Space(s.back()))
        s.pop_back();
    return s;
}

} // namespace

// Returns 1 with a command in *cmd, 0 for a blank or comment line, which leaves *cmd untouched,
// and -1 with the reason in *err. After -1 the contents of *cmd must not be used, as it may be
// partly filled.
int replay_ParseLine(const char* rawLine, int lineNo, ReplayCmd* cmd, std::string* err)
{
    std::string line = rawLine ? rawLine : "";
    // replay_Parse splits at '\n' alone, so a file with CR LF line ends still has its '\r' here.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.find('\0') != std::string::npos) {
        *err = "NUL character in line";
        return -1;
    }
    Cursor c{line.c_str()};
    rp_SkipSpace(c);
    if (*c.p == '\0' || *c.p == '#')
        return 0;
    *cmd = ReplayCmd{};
    // Kept for rp_Fail, which names the line when a check fails long after parsing.
    cmd->line = lineNo;
    std::string word = rp_Word(c);
    long long a = 0, b = 0, v = 0;
    int button = 0;
    if (word == "wait") {
        // The || chain stops at the first failure, so *err describes the leftmost bad argument.
        if (!rp_Number(c, 0, REPLAY_MAX_WAIT_MS, false, &a, err, "milliseconds") || !rp_End(c, err))
            return -1;
        cmd->type = RP_WAIT;
        cmd->a = int(a);
    } else if (word == "move") {
        if (!rp_Number(c, 0, GFX_SCREEN_W - 1, false, &a, err, "x") ||
            !rp_Number(c, 0, GFX_SCREEN_H - 1, false, &b, err, "y") || !rp_End(c, err))
            return -1;
        cmd->type = RP_MOVE;
        cmd->a = int(a);
        cmd->b = int(b);
    } else if (word == "press" || word == "release") {
        if (!rp_Button(c, &button, err) || !rp_End(c, err))
            return -1;
        cmd->type = word == "press" ? RP_PRESS : RP_RELEASE;
        cmd->a = button;
    } else if (word == "click") {
        if (!rp_Button(c, &button, err) || !rp_Number(c, 0, GFX_SCREEN_W - 1, false, &a, err, "x") ||
            !rp_Number(c, 0, GFX_SCREEN_H - 1, false, &b, err, "y") || !rp_End(c, err))
            return -1;
        cmd->type = RP_CLICK;
        // Unlike move, the button takes the first field and the position moves to b and c; rp_Poll
        // unpacks them in this order.
        cmd->a = button;
        cmd->b = int(a);
        cmd->c = int(b);
    } else if (word == "keydown" || word == "keyup") {
        // The range matches the 128 key map slots that rp_Key searches and the codes that
        // rec_Write lets through.
        if (!rp_Number(c, 0, 127, false, &a, err, "key code") || !rp_End(c, err))
            return -1;
        cmd->type = word == "keydown" ? RP_KEYDOWN : RP_KEYUP;
        cmd->a = int(a);
    } else if (word == "key") {
        std::string k = rp_Word(c);
        if (!rp_End(c, err))
            return -1;
        // A single character is accepted without a lookup; whether some key produces it is found
        // out by rp_Key when the command runs. Longer names must be known already here.
        if (k.size() != 1 && input_KeyStringCode(k.c_str()) < 0) {
            *err = k.empty() ? "key needs a key name or a character" : "unknown key name '" + k + "'";
            return -1;
        }
        cmd->type = RP_KEY;
        cmd->text = k;
    } else if (word == "type") {
        cmd->type = RP_TYPE;
        cmd->text = rp_Rest(c);
        if (cmd->text.empty()) {
            *err = "type needs text";
            return -1;
        }
    } else if (word == "shot") {
        cmd->type = RP_SHOT;
        cmd->text = rp_Trimmed(c);
        if (cmd->text.empty()) {
            *err = "shot needs a file name";
            return -1;
        }
    } else if (word == "expect") {
        std::string what = rp_Word(c);
        if (what == "var") {
            // The variable may be written in hex, the value in decimal only: "expect var 0x10 -5"
            // gives a = 16 and b = -5.
            if (!rp_Number(c, 0, 65535, true, &a, err, "variable") ||
                !rp_Number(c, -32768, 32767, false, &v, err, "value") || !rp_End(c, err))
                return -1;
            cmd->type = RP_EXPECT_VAR;
            cmd->a = int(a);
            cmd->b = int(v);
        } else if (what == "place") {
            cmd->type = RP_EXPECT_PLACE;
            cmd->text = rp_Trimmed(c);
            if (cmd->text.empty()) {
                *err = "expect place needs a path";
                return -1;
            }
        } else if (what == "scroll") {
            if (!rp_Number(c, 0, GFX_PAGE_W, false, &a, err, "x offset") ||
                !rp_Number(c, 0, GFX_PAGE_H, false, &b, err, "y offset") || !rp_End(c, err))
                return -1;
            cmd->type = RP_EXPECT_SCROLL;
            cmd->a = int(a);
            cmd->b = int(b);
        } else if (what == "log") {
            cmd->type = RP_EXPECT_LOG;
            cmd->text = rp_Rest(c);
            if (cmd->text.empty()) {
                *err = "expect log needs text";
                return -1;
            }
        } else {
            *err = "expect what? (var, place, scroll or log) '" + what + "'";
            return -1;
        }
    } else if (word == "quit") {
        if (!rp_End(c, err))
            return -1;
        cmd->type = RP_QUIT;
    } else if (word == "set") {
        std::string what = rp_Word(c);
        if (what != "var") {
            *err = "set what? (var) '" + what + "'";
            return -1;
        }
        if (!rp_Number(c, 0, 65535, true, &a, err, "variable") ||
            !rp_Number(c, -32768, 32767, false, &v, err, "value") || !rp_End(c, err))
            return -1;
        cmd->type = RP_SET_VAR;
        cmd->a = int(a);
        cmd->b = int(v);
    } else if (word == "goto") {
        std::string path;
        // A path that debug_PlacePath refuses fails the load, and the command keeps the path it
        // hands back, not the text of the line.
        if (!debug_PlacePath(rp_Trimmed(c).c_str(), &path, err))
            return -1;
        cmd->type = RP_GOTO;
        cmd->text = path;
    } else if (word == "scroll") {
        if (!rp_Number(c, 0, GFX_PAGE_W, false, &a, err, "x offset") ||
            !rp_Number(c, 0, GFX_PAGE_H, false, &b, err, "y offset") || !rp_End(c, err))
            return -1;
        cmd->type = RP_SCROLL;
        cmd->a = int(a);
        cmd->b = int(b);
    } else if (word == "overlay") {
        std::string onOff = rp_Word(c);
        if (onOff != "on" && onOff != "off") {
            *err = "overlay on or off? '" + onOff + "'";
            return -1;
        }
        if (!rp_End(c, err))
            return -1;
        cmd->type = RP_OVERLAY;
        cmd->a = onOff == "on";
    } else {
        *err = "unknown command '" + word + "'";
        return -1;
    }
    return 1;
}

// Stops at the first bad line and returns 0; *out then still holds the commands before it. A last
// line without '\n' is parsed like the others.
int replay_Parse(const char* text, size_t size, std::vector<ReplayCmd>* out, std::string* err)
{
    out->clear();
    size_t pos = 0;
    int lineNo = 0;
    while (pos < size) {
        size_t end = pos;
        while (end < size && text[end] != '\n')
            ++end;
        ++lineNo;
        std::string line(text + pos, end - pos);
        ReplayCmd cmd;
        std::string why;
        int r = replay_ParseLine(line.c_str(), lineNo, &cmd, &why);
        // The parser sees the line only up to its first NUL, so a length differing from strlen
        // means that something was cut off. "wait 5", a NUL and "x" parses as a wait, but 8
        // characters against 6 turns it into an error.
        if (r < 0 || line.size() != std::strlen(line.c_str())) {
            if (r >= 0)
                why = "NUL character in line";
            *err = "replay: line " + std::to_string(lineNo) + ": " + why;
            return 0;
        }
        if (r > 0)
            out->push_back(cmd);
        pos = end + 1;
    }
    return 1;
}

// --- Driver -----------------------------------------------------------------

static std::vector<ReplayCmd> rp_mCmds;
// Index of the next command to run.
static size_t rp_mPos = 0;
static int rp_mActive = 0;
static int rp_mFailures = 0;
// The clock_Millis time before which no further command runs.
static uint64_t rp_mWaitUntil = 0;
// Makes the end of the script request the quit once, not on each later poll.
static int rp_mEnded = 0;
// Events of commands that expand to several; they go out one per poll, before the next command
// runs.
static std::deque<InputEvent> rp_mPending;
static std::string rp_mBaseDir;
static std::string rp_mLog;
static void (*rp_mChainedLogHook)(const char*) = nullptr;

int replay_Active() { return rp_mActive; }
int replay_Failures() { return rp_mFailures; }
// A failed check overrides the engine's own status with 3; without failures, or without a replay,
// that status passes through.
int replay_Status(int engineStatus) { return rp_mActive && rp_mFailures ? 3 : engineStatus; }

static void rp_LogHook(const char* text)
{
    // The log of a run is small (traces are dropped); keep a bounded tail.
    rp_mLog += text;
    // Past 8 MiB the oldest text goes until 4 MiB are left, so the costly erase does not run for
    // each new line. "expect log" cannot find text that was dropped.
    if (rp_mLog.size() > (8u << 20))
        rp_mLog.erase(0, rp_mLog.size() - (4u << 20));
    if (rp_mChainedLogHook)
        rp_mChainedLogHook(text);
}

int replay_Load(const char* path, const char* baseDir)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "replay: cannot open '%s': %s\n", path, std::strerror(errno));
        return 0;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    std::string err;
    // The whole script is checked before rp_mActive is set, so a bad line near the end shows up at
    // load time and not in the middle of a run.
    if (!replay_Parse(text.data(), text.size(), &rp_mCmds, &err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 0;
    }
    rp_mBaseDir = baseDir ? baseDir : "";
    rp_mPos = 0;
    rp_mFailures = 0;
    rp_mWaitUntil = 0;
    rp_mEnded = 0;
    rp_mPending.clear();
    rp_mActive = 1;
    // The earlier hook still gets each text through rp_LogHook. This relies on a single load:
    // rp_LogHook must not become its own chained hook.
    rp_mChainedLogHook = GLogHook;
    GLogHook = rp_LogHook;
    return 1;
}

// rp_SourceWait moves time on with clock_AdvanceTo instead of sleeping, so waits in a script take
// no real time on this clock.
void replay_UseClock() { clock_UseVirtual(0); }

// Reports and counts, but does not stop the script; later commands still run, and replay_Status
// turns the count into the exit status.
static void rp_Fail(const ReplayCmd& c, const std::string& why)
{
    std::fprintf(stderr, "replay: line %d: %s\n", c.line, why.c_str());
    std::fflush(stderr);
    ++rp_mFailures;
}

static InputEvent rp_Event(int type, int code = 0, int x = 0, int y = 0, int button = 0)
{
    InputEvent ev{};
    ev.type = type;
    ev.code = code;
    ev.x = x;
    ev.y = y;
    ev.button = button;
    return ev;
}

// Presses the key that produces ch through the loaded key map (Shift held
// where only the shifted character matches).
static void rp_Key(const ReplayCmd& c, int ch)
{
    ch &= 0xFF;
    // Unshifted matches are tried over the whole map first, so Shift is pressed only for
    // characters that need it. Among several matching keys the lowest code wins.
    for (int k = 0; k < 128; ++k) {
        if ((keyboard_mKeymap[k].plain & 0xFF) == ch) {
            rp_mPending.push_back(rp_Event(EVT_KEYDOWN, k));
            rp_mPending.push_back(rp_Event(EVT_KEYUP, k));
            return;
        }
    }
    for (int k = 0; k < 128; ++k) {
        if (keyboard_mKeymap[k].plain && (keyboard_mKeymap[k].shift & 0xFF) == ch) {
            // Key 42 encloses the other key's events, so Shift is down for both its press and its
            // release.
            rp_mPending.push_back(rp_Event(EVT_KEYDOWN, 42));
            rp_mPending.push_back(rp_Event(EVT_KEYDOWN, k));
            rp_mPending.push_back(rp_Event(EVT_KEYUP, k));
            rp_mPending.push_back(rp_Event(EVT_KEYUP, 42));
            return;
        }
    }
    char what[16];
    if (ch >= 32 && ch < 127)
        std::snprintf(what, sizeof what, "'%c'", ch);
    else
        std::snprintf(what, sizeof what, "code %d", ch);
    rp_Fail(c, std::string("no key of the key map produces ") + what);
}

// The screen that "shot" writes. Most screens show gfx_mVPage, but some
// show a page of their own (the scrolling credits draw into a work page):
// the last such page shown is kept until gfx_mVPage is shown again.
static void (*rp_mInnerBlit)(GfxPage* page) = nullptr;
// A copy, since the page belongs to the caller and may be drawn over before the shot is taken.
static std::vector<GfxPage> rp_mOtherPage;
static bool rp_mOtherShown = false;

// Stands in for gfx_BlitP: notes which page is shown, then passes it on to the real blit function.
static void rp_Blit(GfxPage* page)
{
    // The overlay's page is the place's page with the overlay over it: shots
    // take the place's own unless the replay asked for the overlay.
    if (page && page != gfx_mVPage && page != debug_mOverlayPage && gfx_GetXSize() > 0 && gfx_GetYSize() > 0) {
        rp_mOtherPage.assign(page, page + size_t(gfx_GetXSize()) * size_t(gfx_GetYSize()));
        rp_mOtherShown = true;
    } else {
        rp_mOtherShown = false;
    }
    if (rp_mInnerBlit)
        rp_mInnerBlit(page);
}

// Picks the picture in this order: the copy of another page if that was shown last, the place's
// page with the overlay if both overlay flags are set, or else the plain gfx_mVPage.
static int rp_WriteShot(const char* path)
{
    int vx = 0, vy = 0;
    gfx_GetVirtualOffset(&vx, &vy);
    if (!rp_mOtherShown && debug_mShotOverlay && debug_mOverlay && debug_mDrawOverlay && gfx_GetXSize() > 0 &&
        gfx_GetYSize() > 0) {
        // The overlay is drawn on a copy, so the game's own page stays without it.
        std::vector<GfxPage> page(gfx_mVPage, gfx_mVPage + size_t(gfx_GetXSize()) * size_t(gfx_GetYSize()));
        debug_mDrawOverlay(page.data());
        return gfx_WritePageBMP(path, page.data(), vx, vy);
    }
    return gfx_WritePageBMP(path, rp_mOtherShown ? rp_mOtherPage.data() : gfx_mVPage, vx, vy);
}

// With the base directory "out", "a.bmp" becomes "out/a.bmp"; absolute paths, and all paths when
// there is no base directory, stay as they are.
static std::string rp_Path(const std::string& p)
{
    if (p.empty() || p[0] == '/' || rp_mBaseDir.empty())
        return p;
    return rp_mBaseDir + "/" + p;
}

// Runs commands that are due; 1 with an event when one is due.
static int rp_Poll(InputEvent* ev)
{
    // Commands that give no event go round again, so one poll can run a whole series of checks and
    // settings before it returns an event, meets a wait or ends.
    for (;;) {
        // Comes before the quit and wait tests: events already queued are still delivered, in
        // order, before anything else happens.
        if (!rp_mPending.empty()) {
            *ev = rp_mPending.front();
            rp_mPending.pop_front();
            return 1;
        }
        if (gui_mQuitRequested)
            return 0;
        // Read anew for each command, so a wait counts from the moment it runs: at 1000, "wait 50"
        // holds the next command until the clock shows 1050.
        uint64_t now = clock_Millis();
        if (now < rp_mWaitUntil)
            return 0;
        // Reached only after the last wait has run out and the queue is empty, so a closing "wait"
        // still gives the game its time.
        if (rp_mPos >= rp_mCmds.size()) {
            if (!rp_mEnded) {
                rp_mEnded = 1;
                gui_RequestQuit();  // the end of the file ends the game cleanly
            }
            return 0;
        }
        // The position moves on first, so a failed command is not tried again. The reference stays
        // valid because the list does not change during a run.
        const ReplayCmd& c = rp_mCmds[rp_mPos++];
        switch (c.type) {
        case RP_WAIT:
            rp_mWaitUntil = now + uint64_t(c.a);
            break;
        case RP_MOVE:
            *ev = rp_Event(EVT_MOTION_ABS, 0, c.a, c.b);
            return 1;
        case RP_PRESS:
            *ev = rp_Event(EVT_BUTTONDOWN, 0, 0, 0, c.a);
            return 1;
        case RP_RELEASE:
            *ev = rp_Event(EVT_BUTTONUP, 0, 0, 0, c.a);
            return 1;
        case RP_CLICK:
            // The position goes first, so that the button goes down where the script says. The
            // next turn of the loop returns the first of the three events.
            rp_mPending.push_back(rp_Event(EVT_MOTION_ABS, 0, c.b, c.c));
            rp_mPending.push_back(rp_Event(EVT_BUTTONDOWN, 0, 0, 0, c.a));
            rp_mPending.push_back(rp_Event(EVT_BUTTONUP, 0, 0, 0, c.a));
            break;
        case RP_KEYDOWN:
            *ev = rp_Event(EVT_KEYDOWN, c.a);
            return 1;
        case RP_KEYUP:
            *ev = rp_Event(EVT_KEYUP, c.a);
            return 1;
        case RP_KEY:
            rp_Key(c, c.text.size() == 1 ? (unsigned char)c.text[0] : input_KeyStringCode(c.text.c_str()));
            break;
        case RP_TYPE:
            // Queues the events of the whole text at once; a character that no key produces counts
            // as a failure, and the rest is still typed.
            for (char ch : c.text)
                rp_Key(c, (unsigned char)ch);
            break;
        case RP_SHOT:
            // Without a page to write, the command counts as a failure like a file that cannot be
            // written.
            if (!gfx_mVPage || !rp_WriteShot(rp_Path(c.text).c_str()))
                rp_Fail(c, "cannot write screen shot '" + c.text + "'");
            break;
        case RP_EXPECT_VAR: {
            int have = FlowData[uint16_t(c.a)];
            if (have != c.b) {
                char why[96];
                std::snprintf(why, sizeof why, "expected var 0x%x (%d) = %d, found %d", c.a, c.a, c.b, have);
                rp_Fail(c, why);
            }
            break;
        }
        case RP_EXPECT_PLACE:
            if (c.text != CurrentPlace)
                rp_Fail(c, "expected place '" + c.text + "', found '" + CurrentPlace + "'");
            break;
        case RP_EXPECT_LOG:
            // Searches all the text kept since loading, and a match uses nothing up, so an old
            // line can satisfy a later check too.
            if (rp_mLog.find(c.text) == std::string::npos)
                rp_Fail(c, "no log line contains '" + c.text + "'");
            break;
        case RP_QUIT:
            gui_RequestQuit();
            return 0;
        case RP_SET_VAR:
            // The parser has limited a to 0..65535 and b to -32768..32767, so neither cast changes
            // the number.
            FlowData[uint16_t(c.a)] = int16_t(c.b);
            debug_Poke();
            break;
        case RP_GOTO: {
            std::string path, why;
            // This check can fail only now, at run time; the failure is counted and the script
            // goes on in the current place.
            if (debug_GamePlace(c.text.c_str(), &path, &why))
                debug_RequestPlace(path.c_str());
            else
                rp_Fail(c, "goto: " + why);
            break;
        }
        case RP_SCROLL:
            gfx_SetViewOffset(c.a, c.b);
            input_Invalidate();
            break;
        case RP_EXPECT_SCROLL: {
            int vx = 0, vy = 0;
            gfx_GetVirtualOffset(&vx, &vy);
            if (vx != c.a || vy != c.b) {
                char why[96];
                std::snprintf(why, sizeof why, "expected scroll %d %d, found %d %d", c.a, c.b, vx, vy);
                rp_Fail(c, why);
            }
            break;
        }
        case RP_OVERLAY:
            // Both flags are set together because rp_WriteShot draws the overlay only when both
            // are on.
            debug_mOverlay = debug_mShotOverlay = c.a;
            input_Invalidate();
            break;
        }
    }
}

static int rp_SourcePoll(InputEvent* ev) { return rp_Poll(ev); }

static int rp_SourceWait(InputEvent* ev, int timeout)
{
    // This poll may run a wait command, so the deadline below has to be read after it.
    if (rp_Poll(ev))
        return 1;
    if (gui_mQuitRequested)
        return 0;
    uint64_t now = clock_Millis();
    // UINT64_MAX stands for no deadline, and a negative timeout sets none. Otherwise the nearer
    // time wins: at 1000, with a wait until 1500 and a timeout of 200, the clock goes to 1200 and
    // no command runs; two more such calls reach 1400 and then 1500, where the script goes on.
    uint64_t target = now < rp_mWaitUntil ? rp_mWaitUntil : UINT64_MAX;
    if (timeout >= 0 && now + uint64_t(timeout) < target)
        target = now + uint64_t(timeout);
    // With neither a wait nor a timeout there is no time to advance to, so the clock stays put.
    if (target == UINT64_MAX)
        return 0;
    clock_AdvanceTo(target);
    return rp_Poll(ev);
}

static EventSource rp_mSource = {rp_SourcePoll, rp_SourceWait};

void replay_Start()
{
    if (!rp_mActive)
        return;
    evt_mSource = &rp_mSource;
    // The second test keeps a repeated call from making rp_Blit its own inner function, which
    // would recurse without end. If no blit function is set yet, the event source is still
    // installed and a later call can add the wrapper.
    if (gfx_BlitP && gfx_BlitP != rp_Blit) {
        rp_mInnerBlit = gfx_BlitP;
        gfx_BlitP = rp_Blit;
    }
}

// --- Recorder ---------------------------------------------------------------

static FILE* rec_mFile = nullptr;
static EventSource* rec_mInner = nullptr;
// The time of the last line written, from which the next "wait" is measured.
static uint64_t rec_mLast = 0;
// The pointer position as the recording has it, starting at the middle of the screen; relative
// motion is added to it.
static int rec_mX = GFX_SCREEN_W / 2, rec_mY = GFX_SCREEN_H / 2;
static int rec_mPressed = 4;  // the button of the last press

static const char* rec_Button(int b) { return b == 2 ? "middle" : b == 1 ? "right" : "left"; }

// Keeps recorded positions within the range that the parser accepts for "move".
static int rec_Clamp(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

static void rec_Write(const InputEvent& ev)
{
    if (!rec_mFile)
        return;
    char line[64] = "";
    switch (ev.type) {
    case EVT_KEYDOWN:
    case EVT_KEYUP:
        if (ev.code < 0 || ev.code > 127)
            return;  // no key slot: replays could not give it back
        std::snprintf(line, sizeof line, "%s %d", ev.type == EVT_KEYDOWN ? "keydown" : "keyup", ev.code);
        break;
    case EVT_MOTION_ABS:
        rec_mX = rec_Clamp(ev.x, GFX_SCREEN_W - 1);
        rec_mY = rec_Clamp(ev.y, GFX_SCREEN_H - 1);
        std::snprintf(line, sizeof line, "move %d %d", rec_mX, rec_mY);
        break;
    case EVT_MOTION_REL:
        // Replays move absolutely: keep the position the motion leads to.
        rec_mX = rec_Clamp(rec_mX + ev.x, GFX_SCREEN_W - 1);
        // Clamped at each step, so motion past an edge is not saved up: from 5, a step of -20
        // gives 0, and +3 after that gives 3.
        rec_mY = rec_Clamp(rec_mY + ev.y, GFX_SCREEN_H - 1);
        std::snprintf(line, sizeof line, "move %d %d", rec_mX, rec_mY);
        break;
    case EVT_BUTTONDOWN:
        if (ev.button == 4 || ev.button == 2 || ev.button == 1)
            rec_mPressed = ev.button;
        std::snprintf(line, sizeof line, "press %s", rec_Button(ev.button));
        break;
    case EVT_BUTTONUP:
        // A source that does not say which button went up releases the one pressed.
        std::snprintf(line, sizeof line, "release %s",
                      rec_Button(ev.button == 4 || ev.button == 2 || ev.button == 1 ? ev.button : rec_mPressed));
        break;
    case EVT_QUIT:
        std::snprintf(line, sizeof line, "quit");
        break;
    default:
        return;
    }
    // Skipped events return before this point and leave rec_mLast alone, so their time goes into
    // the next wait: after a line at 1000, a skipped event at 1200 and a key at 1500 give "wait
    // 500".
    uint64_t now = clock_Millis();
    if (now > rec_mLast)
        std::fprintf(rec_mFile, "wait %" PRIu64 "\n", now - rec_mLast);
    rec_mLast = now;
    std::fprintf(rec_mFile, "%s\n", line);
    // Flushed after each event, so the recording reaches up to the last input even if the game
    // crashes.
    std::fflush(rec_mFile);
}

// Hands on the inner source's result unchanged and writes down only real events; a missing source
// or function counts as no event.
static int rec_Poll(InputEvent* ev)
{
    int r = rec_mInner && rec_mInner->poll ? rec_mInner->poll(ev) : 0;
    if (r)
        rec_Write(*ev);
    return r;
}

static int rec_Wait(InputEvent* ev, int timeout)
{
    int r = rec_mInner && rec_mInner->wait ? rec_mInner->wait(ev, timeout) : 0;
    if (r)
        rec_Write(*ev);
    return r;
}

static EventSource rec_mSource = {rec_Poll, rec_Wait};

// Empties an existing file of that name. The heading starts with '#', so a replay skips it as a
// comment.
int record_Open(const char* path)
{
    rec_mFile = std::fopen(path, "w");
    if (!rec_mFile) {
        std::fprintf(stderr, "tarvel: cannot write '%s': %s\n", path, std::strerror(errno));
        return 0;
    }
    std::fprintf(rec_mFile, "# tarvel input recording\n");
    return 1;
}

void record_Start()
{
    // Does nothing without an open file, and a second call must not make the recorder its own
    // inner source.
    if (!rec_mFile || evt_mSource == &rec_mSource)
        return;
    // Wraps the source that is current now, so the source to be recorded has to be installed
    // before this call; one set later would take the recorder's place.
    rec_mInner = evt_mSource;
    evt_mSource = &rec_mSource;
    rec_mLast = clock_Millis();
}

void record_Close()
{
    // Gives the source back only if the recorder is still the current one, so a source installed
    // since then is not overwritten.
    if (evt_mSource == &rec_mSource)
        evt_mSource = rec_mInner;
    if (rec_mFile) {
        std::fclose(rec_mFile);
        rec_mFile = nullptr;
    }
}
