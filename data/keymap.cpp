// The key map: which character each key produces, read at start-up from
// the key map file into the keyboard layer.
#include "data/keymap.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "data/config.h"
#include "data/pack.h"
#include "gui/mouse.h"

// Turns key map text into keyboard_SetKeymapEntry calls. ReadKeyMap opens one file through the
// pack layer and hands it line by line to input_ParseKeyMapLine, which looks up names such as
// "@F1" with input_KeyStringCode. A line that fails to parse is skipped without stopping the rest.
// The empty name ends the table and the lookup loop, so new names go before it.
const KeyString KeyStrings[] = {
    {"BACKSPACE", 8}, {"TAB", 9},    {"ENTER", 13}, {"ESCAPE", 27}, {"F1", 15},    {"F2", 16},
    {"F3", 17},       {"F4", 18},    {"F5", 19},    {"F6", 20},     {"F7", 21},    {"F8", 22},
    {"F9", 23},       {"F10", 24},   {"F11", 25},   {"F12", 26},    {"SPACE", 32}, {"RIGHT", 31},
    {"LEFT", 30},     {"DOWN", 29},  {"UP", 28},    {"DELETE", 14}, {"", 0},
};

int input_KeyStringCode(const char* name)
{
    for (const KeyString* k = KeyStrings; k->name[0]; ++k)
        if (std::strcmp(k->name, name) == 0)
            return k->code;
    return -1;
}

// The cast matters: isspace is undefined for the negative values a plain char can hold.
static bool input_Space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// key is written only on success, but fields may already be zeroed when an unknown name makes the
// line fail.
int input_ParseKeyMapLine(const char* line, int lineNo, int* key, int fields[3])
{
    const char* p = line;
    while (*p && input_Space(*p))
        ++p;
    if (*p == '\0' || *p == '#')
        return 0;  // blank line or comment
    char* end = nullptr;
    unsigned long k = std::strtoul(p, &end, 10);
    // strtoul also accepts a sign, so the digit test is what rejects "-5" or "+5".
    if (end == p || !std::isdigit(static_cast<unsigned char>(*p))) {
        GLogging(LOG_MSG, "INP! Keymap line %i: no key number. Ignoring line.\n", lineNo);
        return 0;
    }
    if (k > 127) {
        GLogging(LOG_MSG, "INP! Keymap line %i: key number %lu is not in 0..127. Ignoring line.\n", lineNo, k);
        return 0;
    }
    p = end;
    fields[0] = fields[1] = fields[2] = 0;
    for (int f = 0; f < 3; ++f) {
        while (*p && input_Space(*p))
            ++p;
        // Because '#' starts a comment here, a key that produces '#' is written as @35.
        if (*p == '\0' || *p == '#')
            break;  // missing fields and a comment: 0
        // "30 a A @228" gives key 30 with fields 97, 65 and 228; an '@' that starts neither a
        // number nor a name stands for itself.
        if (*p == '@' && std::isdigit(static_cast<unsigned char>(p[1]))) {
            fields[f] = int(std::strtol(p + 1, &end, 10));
            p = end;
        } else if (*p == '@' && f == 0 && std::isupper(static_cast<unsigned char>(p[1]))) {
            char name[32];
            size_t n = 0;
            // The whole token is consumed but at most 31 characters are kept; table names are
            // shorter, so a cut name cannot match.
            for (++p; *p && !input_Space(*p); ++p)
                if (n < sizeof name - 1)
                    name[n++] = *p;
            name[n] = '\0';
            int code = input_KeyStringCode(name);
            if (code < 0) {
                GLogging(LOG_MSG, "INP! Unknown KeyString. Ignoring line %i.\n", lineNo);
                return 0;
            }
            fields[0] = code;
            break;  // a named key produces its code alone
        } else {
            fields[f] = static_cast<unsigned char>(*p);
            ++p;
        }
        // A field is one token; the rest of a longer one is not a field.
        while (*p && !input_Space(*p))
            ++p;
    }
    *key = int(k);
    return 1;
}

int ReadKeyMap()
{
    PackFile* pf;
    const char* name;
    // A configured file that fails to open ends the read; the default is not tried instead.
    if (KeymapFile[0]) {
        name = KeymapFile;
        pf = PackFileOpen("gamedata.idx", name);
        if (!pf) {
            GLogging(LOG_ERR, "INP! Cannot open specified keymap '%s'.\n", name);
            return 0;
        }
    } else {
        name = "keymap.default";
        pf = PackFileOpen("gamedata.idx", name);
        if (!pf) {
            GLogging(LOG_ERR, "INP! Cannot open default keymap '%s'.\n", name);
            return 0;
        }
    }
    GLogging(LOG_MSG, "INP! Keymap: Reading file '%s'\n", name);
    char line[256];
    int lineNo = 0;
    // One read yields at most 254 characters, so a longer line arrives in pieces, each parsed and
    // counted as its own line.
    while (PackFileGets(line, 255, pf)) {
        ++lineNo;
        int key, f[3];
        if (input_ParseKeyMapLine(line, lineNo, &key, f))
            keyboard_SetKeymapEntry(key, f[0], f[1], f[2]);
    }
    PackFileClose(pf);
    return 1;
}
