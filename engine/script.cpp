/*
 * Turns text scripts from the game's pack into fixed-size records and loads the resources they
 * name. ParseScriptLines goes line by line, and the first character decides between a comment, a
 * resource line, which script_AddResourceLine passes through a loader into the resource table, and
 * a record. A record's colon-separated fields are walked with NextToken, and PutValue stores each
 * where the field table says. One parser thus serves place and dialogue records; the caller
 * supplies a table with room for SCRIPT_MAX_RECORDS records.
 */
#include "engine/script.h"

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "data/config.h"
#include "data/pack.h"
#include "engine/itemlist.h"
#include "engine/resource.h"
#include "sound/sound.h"
#include "video/backanim.h"
#include "video/picture.h"

// Offset and size follow the struct, but the type number must be kept in step by hand: PutValue
// writes 4 bytes for type 2 and 256 list entries for types 3 and 4.
#define FIELD(type, rec, member) {type, offsetof(rec, member), sizeof(rec::member)}

// The order here is the order of the fields on a script line. popped has no entry, so parsing
// leaves it as the table had it.
const FieldSpec plcField[15] = {
    FIELD(3, Descriptor, condVar),  FIELD(4, Descriptor, condValue), FIELD(2, Descriptor, x1),
    FIELD(2, Descriptor, y1),       FIELD(2, Descriptor, x2),        FIELD(2, Descriptor, y2),
    FIELD(2, Descriptor, button),   FIELD(1, Descriptor, action),    FIELD(1, Descriptor, argument),
    FIELD(3, Descriptor, setVar),   FIELD(4, Descriptor, setValue),  FIELD(1, Descriptor, label),
    FIELD(2, Descriptor, showLabel), FIELD(1, Descriptor, sound),    {0, 0, 0},
};

const FieldSpec dlgField[8] = {
    FIELD(3, DialogueEntry, condVar), FIELD(4, DialogueEntry, condValue), FIELD(2, DialogueEntry, choiceVar),
    FIELD(1, DialogueEntry, action),  FIELD(1, DialogueEntry, argument),  FIELD(3, DialogueEntry, setVar),
    FIELD(4, DialogueEntry, setValue), {0, 0, 0},
};

#undef FIELD

// Loaders of the resource lines; tests may point them at stand-ins.
void* (*script_mLoadPicture)(const char*) = [](const char* p) -> void* { return LoadJPEG(p); };
void* (*script_mLoadBackAnim)(const char*) = [](const char* p) -> void* { return LoadBackAnim(p); };
void* (*script_mLoadItems)(const char*) = [](const char* p) -> void* { return ItemLoad(p); };
void* (*script_mLoadSound)(const char*) = [](const char* p) -> void* { return LoadWave ? LoadWave(p) : nullptr; };

static bool script_IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// "a:b:c" gives "b:c", then "c", then null. An empty field in the middle still counts ("a::c"
// gives ":c"), but a colon right before the line end gives null.
const char* NextToken(const char* text)
{
    if (!text)
        return nullptr;
    const char* colon = std::strchr(text, ':');
    if (!colon)
        return nullptr;
    const char* next = colon + 1;
    if (*next == '\0' || script_IsLineEnd(*next))
        return nullptr;
    return next;
}

// Cuts text in place: "pics/a.jpg:logo" leaves "pics/a.jpg" in text and returns "logo", which
// points into the same buffer.
char* GetResourceLine(char* text)
{
    char* colon = std::strchr(text, ':');
    char* name;
    if (colon) {
        *colon = '\0';
        name = colon + 1;
    } else {
        // No name: the whole text is the path and the name is empty.
        name = text + std::strlen(text);
    }
    name[std::strcspn(name, "\r\n")] = '\0';
    return name;
}

// Reads a list of numbers separated by single characters up to ":".
// Values lists carry a relative mark in their high 16 bits.
template <typename T, bool Values>
static void script_PutList(const char* p, T* list)
{
    int count = 0;
    // Stops at 255 entries, so slot 255 stays free for the count.
    while (count < 255) {
        uint32_t mark = 0;
        if (Values) {
            if (*p == '-') {
                mark = 0xFFFF;
                ++p;
            } else if (*p == '+') {
                mark = 0x0001;
                ++p;
            }
        }
        char* end = nullptr;
        long n = std::strtol(p, &end, 10);
        // "+3" becomes 0x00010003 and "-2" becomes 0xFFFF0002: the sign lives in the mark and the
        // number is read without it.
        if (Values)
            list[count++] = T(uint32_t(n) | (mark << 16));
        else
            list[count++] = T(uint16_t(n));
        if (*end == ':' || *end == '\0')
            break;
        p = end + 1;
        // After "7\n" the next character is the terminator, so the loop ends here without adding a
        // zero entry.
        if (*p == '\0')
            break;
    }
    for (int i = count; i < 255; ++i)
        list[i] = 0;
    // "12,5:" leaves 12 and 5 in front and 2 here. An empty field still counts as one entry of 0.
    list[255] = T(count);
}

void PutValue(const char* text, int fieldIndex, int recordIndex, void* table, size_t recordSize,
              const FieldSpec* fieldTable)
{
    const FieldSpec& f = fieldTable[fieldIndex];
    char* slot = static_cast<char*>(table) + size_t(recordIndex) * recordSize + f.offset;
    switch (f.type) {
    case 1: {
        // Copy up to ":" (or the line end), bounded by the field's buffer.
        size_t len = std::strcspn(text, ":\r\n");
        if (f.size == 0)
            break;
        if (len > f.size - 1)
            len = f.size - 1;
        std::memcpy(slot, text, len);
        slot[len] = '\0';
        break;
    }
    case 2: {
        int32_t v = int32_t(std::strtol(text, nullptr, 10));
        std::memcpy(slot, &v, sizeof v);
        break;
    }
    case 3:
        script_PutList<uint16_t, false>(text, reinterpret_cast<uint16_t*>(slot));
        break;
    case 4:
        script_PutList<int32_t, true>(text, reinterpret_cast<int32_t*>(slot));
        break;
    default:
        break;
    }
}

// Registers a loaded object of a resource line; "path:name" follows the marker.
static void script_AddResourceLine(const char* script, char* line, const char* what, int type,
                                   void* (*load)(const char*))
{
    char* path = line + 1;
    if (!std::strchr(path, ':')) {
        path[std::strcspn(path, "\r\n")] = '\0';
        GLogging(LOG_ERR, "SCR! Resource line without name '%s' in '%s'.\n", path, script);
        return;
    }
    char* name = GetResourceLine(path);
    GLogging(LOG_TRACE, "SCR! Adding %s '%s'[%s]...\n", what, path, name);
    // If the loader returns null, AddResource returns at once and an older entry of that name
    // stays.
    AddResource(name, load(path), type);
}

static bool script_IsBlank(const char* line)
{
    return line[std::strspn(line, " \t\r\n")] == '\0';
}

int ParseScript(const char* path, void* table, size_t recordSize, const FieldSpec* fieldTable)
{
    return ParseScriptLines(path, table, recordSize, fieldTable, nullptr);
}

int ParseScriptLines(const char* path, void* table, size_t recordSize, const FieldSpec* fieldTable, int* lineOf)
{
    PackFile* pf = PackFileOpen("gamedata.idx", path);
    if (!pf) {
        GLogging(LOG_ERR, "SCR! Cannot open file '%s'.\n", path);
        return 0;
    }
    char line[256];
    int count = 0;
    bool warned = false;
    int lineNo = 1, nextLineNo = 1;
    while (PackFileGets(line, 255, pf)) {
        // A piece that ends with the line end closes its file line.
        lineNo = nextLineNo;
        if (std::strchr(line, '\n'))
            ++nextLineNo;
        switch (line[0]) {
        case '#':
            break;
        case '!':
            script_AddResourceLine(path, line, "Picture", RES_PICTURE, script_mLoadPicture);
            break;
        case '$':
            if (SoundFX)
                script_AddResourceLine(path, line, "Sound", RES_SOUND, script_mLoadSound);
            break;
        case '&':
            if (SoundFX) {
                // Level 2 sets these sounds apart, so FreeResourceLevel(1) leaves them loaded.
                // Afterwards the level is 1, whatever it was before.
                ResourceLevel(2);
                script_AddResourceLine(path, line, "Global Sound", RES_SOUND, script_mLoadSound);
                ResourceLevel(1);
            }
            break;
        case '%':
            if (EnableBackAnims)
                script_AddResourceLine(path, line, "Background Animation", RES_BACKANIM, script_mLoadBackAnim);
            break;
        case '*':
            script_AddResourceLine(path, line, "Items", RES_ITEMS, script_mLoadItems);
            break;
        default: {
            // A blank line is no record: it would otherwise revive a stale slot.
            if (script_IsBlank(line))
                break;
            if (count >= SCRIPT_MAX_RECORDS) {
                if (!warned)
                    GLogging(LOG_ERR, "SCR! More than %i records in '%s', ignoring the rest.\n",
                             SCRIPT_MAX_RECORDS, path);
                warned = true;
                // Leaves only the switch: reading goes on, so resource lines after the last
                // accepted record are still loaded.
                break;
            }
            const char* field = line;
            // Fields missing at the end of a short line are not written, so they keep what the
            // table held before the call.
            for (int i = 0; field && fieldTable[i].type != 0; ++i) {
                PutValue(field, i, count, table, recordSize, fieldTable);
                field = NextToken(field);
            }
            if (lineOf)
                lineOf[count] = lineNo;
            ++count;
            break;
        }
        }
    }
    PackFileClose(pf);
    return count;
}
