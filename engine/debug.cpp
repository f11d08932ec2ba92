/*
 * Holds the state behind the debugging commands and the checks on what they are given. A request
 * for a place is stored and the input wait nudged; the place names change only when
 * debug_TakePlace is called, which also clears the request. The nudge is an idle pass of the input
 * wait whose deadline is either long past or never. The readers for numbers and paths return 1 and
 * fill the result, or return 0 with a message and leave the result alone.
 */
#include "engine/debug.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/place.h"
#include "data/input.h"
#include "data/pack.h"

int debug_mEnabled = 0;
int debug_mOverlay = 0;
int debug_mShotOverlay = 0;
void (*debug_mDrawOverlay)(GfxPage* page) = nullptr;
GfxPage* debug_mOverlayPage = nullptr;

// --- Change of place --------------------------------------------------------

enum { DEBUG_NONE, DEBUG_GOTO, DEBUG_RELOAD };
static int debug_mRequest = DEBUG_NONE;
static char debug_mTarget[PLACE_PATH] = "";

// There is one slot for requests, so a later goto or reload replaces one not yet taken.
void debug_RequestPlace(const char* path)
{
    std::snprintf(debug_mTarget, sizeof debug_mTarget, "%s", path);
    debug_mRequest = DEBUG_GOTO;
    debug_Poke();
}

void debug_RequestReload()
{
    debug_mRequest = DEBUG_RELOAD;
    debug_Poke();
}

int debug_PlacePending() { return debug_mRequest != DEBUG_NONE; }

int debug_TakePlace()
{
    const int r = debug_mRequest;
    // Cleared before it is carried out, so each request is taken once.
    debug_mRequest = DEBUG_NONE;
    if (r == DEBUG_GOTO) {
        // The old place must be saved before CurrentPlace is overwritten, so that return_place
        // leads back to it. A reload leaves both names as they are.
        std::memcpy(PreviousPlace, CurrentPlace, sizeof PreviousPlace);
        std::memcpy(CurrentPlace, debug_mTarget, sizeof CurrentPlace);
    }
    // A reload reads the game's files afresh: a packed game's index too.
    // Leaving the place frees its resources, and the place loop parses
    // CurrentPlace again with its pictures.
    if (r == DEBUG_RELOAD)
        PackFileFlushCache();
    return r != DEBUG_NONE;
}

// --- The nudge --------------------------------------------------------------

// A pass whose deadline is "now" while a nudge is pending ends the wait
// after one idle pass (the wait's rule for deadlines that end it); the
// following wait's first pass spends it.
enum { POKE_NONE, POKE_ASKED, POKE_SEEN };
static int debug_mPoke = POKE_NONE;
static int debug_mPokeSlot = -1;

static int debug_PokeRun(uint64_t)
{
    // The first run turns ASKED into SEEN, which is still due; the second turns SEEN into NONE,
    // and the pass falls silent until the next debug_Poke.
    debug_mPoke = debug_mPoke == POKE_ASKED ? POKE_SEEN : POKE_NONE;
    return 0;
}

static uint64_t debug_PokeDue() { return debug_mPoke == POKE_NONE ? UINT64_MAX : 0; }

static constexpr InputIdle debug_mPokePass = {debug_PokeRun, debug_PokeDue, 1};

void debug_Poke()
{
    // The pass is registered at the first nudge and its slot kept, so later nudges do not add it
    // again.
    if (debug_mPokeSlot < 0)
        debug_mPokeSlot = input_AddIdle(&debug_mPokePass);
    debug_mPoke = POKE_ASKED;
}

void debug_Reset()
{
    debug_mRequest = DEBUG_NONE;
    debug_mPoke = POKE_NONE;
}

// --- Reading numbers and paths ----------------------------------------------

static int debug_Number(const char* text, int base, long lo, long hi, long* out)
{
    // strtol would skip leading white space by itself, so it is refused here.
    if (!text || !*text || std::isspace((unsigned char)*text))
        return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would make a
    // good number fail.
    errno = 0;
    const long v = std::strtol(text, &end, base);
    if (errno || !end || *end || end == text || v < lo || v > hi)
        return 0;
    *out = v;
    return 1;
}

int debug_ParseVar(const char* text, int* out, std::string* err)
{
    long v = 0;
    // The prefix is stepped over and the rest read in base 16: "0x1F" gives 31. Without it the
    // base is 10 even after a leading zero, so "010" is 10.
    const bool hex = text && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const bool ok = hex ? text[2] && std::isxdigit((unsigned char)text[2]) && debug_Number(text + 2, 16, 0, 65535, &v)
                        : text && std::isdigit((unsigned char)text[0]) && debug_Number(text, 10, 0, 65535, &v);
    if (!ok) {
        *err = std::string("variable '") + (text ? text : "") + "' is not a number 0..65535 (decimal or 0x-hex)";
        return 0;
    }
    *out = int(v);
    return 1;
}

int debug_ParseValue(const char* text, int* out, std::string* err)
{
    long v = 0;
    // Only a digit, or a minus followed by a digit, may begin the value, so "+5" is refused.
    const bool digits = text && (std::isdigit((unsigned char)text[0]) ||
                                 (text[0] == '-' && std::isdigit((unsigned char)text[1])));
    if (!digits || !debug_Number(text, 10, -32768, 32767, &v)) {
        *err = std::string("value '") + (text ? text : "") + "' is not a decimal number -32768..32767";
        return 0;
    }
    *out = int(v);
    return 1;
}

int debug_PlacePath(const char* text, std::string* out, std::string* err)
{
    const std::string given = text ? text : "";
    auto fail = [&](const char* why) {
        *err = "place '" + given + "' " + why;
        return 0;
    };
    if (given.empty())
        return fail("is empty");
    if (given[0] == '/')
        return fail("is not a path inside the game directory (it starts with '/')");
    for (unsigned char c : given)
        if (c < 32 || c == 127 || c == '\\')
            return fail("holds a control character or a backslash");
    std::string path;
    size_t pos = 0;
    // Rebuilds the path part by part, dropping empty parts and ".": "./a//b/" becomes "a/b". A
    // part ".." is refused, even where it would stay inside, as in "a/../b".
    while (pos <= given.size()) {
        size_t slash = given.find('/', pos);
        if (slash == std::string::npos)
            slash = given.size();
        const std::string part = given.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return fail("leaves the game directory ('..')");
        if (!path.empty())
            path += '/';
        path += part;
    }
    if (path.empty())
        return fail("names no file");
    // A length equal to PLACE_PATH is refused too, since the terminator needs a byte;
    // debug_RequestPlace can then copy the path uncut.
    if (path.size() >= size_t(PLACE_PATH))
        return fail("is longer than a place path (255 characters)");
    *out = path;
    return 1;
}

int debug_GamePlace(const char* text, std::string* out, std::string* err)
{
    std::string path;
    if (!debug_PlacePath(text, &path, err))
        return 0;
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dlg") == 0) {
        *err = "place '" + path + "' is a dialogue, not a place";
        return 0;
    }
    // Opened only to learn whether the game has the file, and closed again without being read.
    PackFile* pf = PackFileOpen("gamedata.idx", path.c_str());
    if (!pf) {
        *err = "place '" + path + "' is no script of the game";
        return 0;
    }
    PackFileClose(pf);
    *out = path;
    return 1;
}
