/*
 * Loads the item descriptions from ITEM_FILE into aItem and keeps each item's carried and picture
 * state in FlowData, through the two variable numbers its header names. ItemInit must run first:
 * it parses the headers, remembers where each description begins and sets the starting states with
 * ItemReset. ItemGetNext and ItemGetDesc then read the carried flags afresh on each call, and
 * ItemGetDesc opens the file again for the text. ItemFree empties the table and rewinds the walk,
 * so item pointers handed out earlier end there.
 */
#include "data/items.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/flowdata.h"
#include "base/log.h"
#include "data/pack.h"

// One slot more than ITEM_MAX, so that a full table still ends in the null the loops stop at.
Item* aItem[ITEM_MAX + 1] = {};

// Slot at which ItemGetNext resumes its search.
static int item_mWalk = 0;

// The cast keeps the index within 0 to 65535: a variable number of -1 would address entry 65535.
static int16_t& item_Var(int32_t var) { return FlowData[uint16_t(var)]; }

// Returns 0 so that the parser can log and fail in one statement.
static int item_ParseError(const char* why, const char* line)
{
    GLogging(LOG_ERR, "ITM! Parse error in item description file\n");
    GLogging(LOG_ERR, "ITM! (%s) in: %.60s\n", why, line);
    return 0;
}

// Copies len characters into a 32-byte field, cut to 31; true when cut.
static bool item_CopyField(char (&field)[32], const char* from, size_t len)
{
    const bool cut = len >= sizeof field;
    if (cut)
        len = sizeof field - 1;
    std::memcpy(field, from, len);
    field[len] = '\0';
    return cut;
}

// Reads name, seven numbers, title and up to three paths, in that order. "[lamp] 12 13 -2 10 20 90
// 80 (Old lamp) a b" gives heldVar 12, stateVar 13, initial -2, the corners 10,20 and 90,80, and
// fileCount 2.
int ItemParseHeader(const char* line, Item* item, int lineNo)
{
    if (line[0] != '[')
        return item_ParseError("no '['", line);
    const char* close = std::strchr(line + 1, ']');
    if (!close)
        return item_ParseError("no ']'", line);
    const bool nameCut = item_CopyField(item->name, line + 1, size_t(close - (line + 1)));

    const char* p = close + 1;
    long v[7];
    // Where no number can be read, strtol yields 0 and leaves p in place, so missing numbers
    // become 0 and the search for "(" goes on from the same spot.
    for (long& n : v) {
        char* end = nullptr;
        n = std::strtol(p, &end, 10);
        p = end;
    }
    item->heldVar = int32_t(v[0]);
    item->stateVar = int32_t(v[1]);
    item->initial = int16_t(v[2]);
    item->x1 = int16_t(v[3]);
    item->y1 = int16_t(v[4]);
    item->x2 = int16_t(v[5]);
    item->y2 = int16_t(v[6]);

    const char* open = std::strchr(p, '(');
    if (!open)
        return item_ParseError("no '(' before the title", line);
    const char* shut = std::strchr(open + 1, ')');
    if (!shut)
        return item_ParseError("no ')' after the title", line);
    const bool titleCut = item_CopyField(item->title, open + 1, size_t(shut - (open + 1)));
    if (nameCut || titleCut)
        GLogging(LOG_ERR, "ITM! Item '%s' on line %i: %s cut to 31 characters.\n", item->name, lineNo,
                 nameCut && titleCut ? "name and title" : nameCut ? "name" : "title");

    p = shut + 1;
    item->fileCount = 0;
    for (auto& f : item->files)
        f[0] = '\0';
    // Paths are split at white space; a fourth one is ignored.
    while (item->fileCount < 3) {
        while (*p && std::isspace((unsigned char)*p))
            ++p;
        if (!*p)
            break;
        const char* start = p;
        while (*p && !std::isspace((unsigned char)*p))
            ++p;
        size_t len = size_t(p - start);
        // Unlike a name or title, an overlong path is not cut but fails the header, and with it
        // the whole load.
        if (len >= sizeof item->files[0])
            return item_ParseError("file path longer than 255 characters", line);
        std::memcpy(item->files[item->fileCount], start, len);
        item->files[item->fileCount][len] = '\0';
        ++item->fileCount;
    }
    return 1;
}

int ItemInit()
{
    ItemFree();
    PackFile* pf = PackFileOpen("gamedata.idx", ITEM_FILE);
    if (!pf) {
        GLogging(LOG_ERR, "ITM! Cannot open file '%s'.\n", ITEM_FILE);
        return 0;
    }
    char line[256];
    int count = 0;
    int ok = 1;
    int lineNo = 0;
    bool lineStart = true;  // a longer line arrives in pieces
    while (PackFileGets(line, sizeof line, pf)) {
        if (lineStart)
            ++lineNo;
        lineStart = std::strchr(line, '\n') != nullptr;
        if (line[0] != '[')
            continue;
        line[std::strcspn(line, "\r\n")] = '\0';
        // Reached only by a header beyond the hundredth; exactly 100 items still load.
        if (count >= ITEM_MAX) {
            GLogging(LOG_ERR, "ITM! Maximum item number reached ( %i )\n", ITEM_MAX);
            ok = 0;
            break;
        }
        // Zeroed memory matters: ItemDropPictures reads the picture pointers even if no place ever
        // set them.
        auto* item = static_cast<Item*>(std::calloc(1, sizeof(Item)));
        if (!item) {
            GLogging(LOG_ERR, "ITM! Cannot allocate memory for item\n");
            ok = 0;
            break;
        }
        // Taken before any further read, while the stream stands just behind the header;
        // ItemGetDesc seeks back to it.
        item->descOffset = int32_t(std::ftell(pf->file));
        if (!ItemParseHeader(line, item, lineNo)) {
            std::free(item);
            ok = 0;
            break;
        }
        aItem[count++] = item;
    }
    PackFileClose(pf);
    aItem[count] = nullptr;
    if (!ok) {
        ItemFree();
        return 0;
    }
    ItemReset();
    return 1;
}

// The sign of initial picks the case: -2 sets held to 1 and state to 2, while 1 sets held to 0 and
// state to 1.
void ItemReset()
{
    for (int i = 0; aItem[i]; ++i) {
        Item* it = aItem[i];
        if (it->initial < 0) {
            item_Var(it->heldVar) = 1;
            item_Var(it->stateVar) = int16_t(-it->initial);
        } else {
            item_Var(it->heldVar) = 0;
            item_Var(it->stateVar) = it->initial;
        }
    }
}

Item* ItemFind(const char* name, size_t len)
{
    // Comparing the length first keeps "lamp" from matching "lampshade", and name needs no
    // terminator. The first of two equal names wins.
    for (int i = 0; aItem[i]; ++i)
        if (std::strlen(aItem[i]->name) == len && std::strncmp(aItem[i]->name, name, len) == 0)
            return aItem[i];
    return nullptr;
}

void ItemDropPictures(Item* it)
{
    // Starts at 1 because slot 0 is unused; nulling the pointers keeps a second call from freeing
    // a picture twice.
    for (int k = 1; k < 3; ++k) {
        gfx_FreeImg(it->pictures[k]);
        it->pictures[k] = nullptr;
    }
    it->owner = nullptr;
}

void ItemFree()
{
    for (Item*& it : aItem) {
        if (!it)
            continue;
        ItemDropPictures(it);
        std::free(it);
        it = nullptr;
    }
    item_mWalk = 0;
}

void ItemGetReset() { item_mWalk = 0; }

static void item_Copy(char* dst, size_t size, const char* src)
{
    if (!dst)
        return;
    // strncpy fills the rest of the buffer with zeros, so dst must really hold size bytes even for
    // a short text.
    std::strncpy(dst, src, size - 1);
    dst[size - 1] = '\0';
}

Item* ItemGetNext(char* picture)
{
    // Skips items not carried. At the end the index stays put, so further calls return null until
    // the walk is reset.
    while (item_mWalk < ITEM_MAX && aItem[item_mWalk] && item_Var(aItem[item_mWalk]->heldVar) == 0)
        ++item_mWalk;
    if (item_mWalk >= ITEM_MAX || !aItem[item_mWalk])
        return nullptr;
    Item* it = aItem[item_mWalk++];
    item_Copy(picture, 256, it->files[0]);
    return it;
}

// n counts carried items from 0 in table order, the order ItemGetNext follows: with slots 0, 3 and
// 5 carried, n = 1 means slot 3. The caller owns the returned text; picture and title are written
// only on success and may be null.
TextFile ItemGetDesc(int n, char* picture, char* title)
{
    Item* found = nullptr;
    int k = 0;
    for (int i = 0; aItem[i] && !found; ++i)
        if (item_Var(aItem[i]->heldVar) != 0 && k++ == n)
            found = aItem[i];
    if (!found || n < 0) {
        GLogging(LOG_ERR, "ITM! No carried item number %i.\n", n);
        return nullptr;
    }
    PackFile* pf = PackFileOpen("gamedata.idx", ITEM_FILE);
    if (!pf) {
        GLogging(LOG_ERR, "ITM! Cannot open file '%s'.\n", ITEM_FILE);
        return nullptr;
    }
    // Count first, then fill: the text is the text module's own layout.
    char line[256];
    int lines = 0;
    std::fseek(pf->file, found->descOffset, SEEK_SET);
    // The description runs to the next header, the end of the file or 254 lines, whichever comes
    // first.
    while (lines < 254 && PackFileGets(line, sizeof line, pf) && line[0] != '[')
        ++lines;
    // A TextFile's layout (calloc'd slots, 256-byte lines; FreeTextFile
    // releases it), allocated here for the items' own messages.
    TextFile text = static_cast<TextFile>(std::calloc(size_t(lines) + 1, sizeof(char*)));
    if (!text) {
        GLogging(LOG_ERR, "ITM! Cannot allocate text array.\n");
        PackFileClose(pf);
        return nullptr;
    }
    for (int i = 0; i < lines; ++i) {
        text[i] = static_cast<char*>(std::calloc(1, TEXT_LINE));
        if (!text[i]) {
            GLogging(LOG_ERR, "ITM! Cannot allocate text buffer.\n");
            FreeTextFile(text);
            PackFileClose(pf);
            return nullptr;
        }
    }
    // Back to the same offset for the second pass; a line that can no longer be read becomes
    // empty.
    std::fseek(pf->file, found->descOffset, SEEK_SET);
    for (int i = 0; i < lines; ++i) {
        if (!PackFileGets(line, sizeof line, pf))
            line[0] = '\0';
        item_Copy(text[i], TEXT_LINE, line);
    }
    PackFileClose(pf);
    item_Copy(picture, 256, found->files[0]);
    item_Copy(title, 32, found->title);
    return text;
}
