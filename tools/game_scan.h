// A game's scripts as the engine reads them, with their line numbers: the
// places and dialogues reached from the first place and the new-game place,
// their resource lines and records. Shared by lint, map, graph and cover.
#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/script.h"

constexpr const char* SCAN_FIRST_PLACE = "gamedata/misc/licence/licence.plc";
constexpr const char* SCAN_NEWGAME_PLACE = "gamedata/scenes/spaceport/ramp/ramp.plc";
constexpr size_t SCAN_SCRIPT_LINE = 254;  // characters a script line holds, line end included
constexpr size_t SCAN_NAME_MAX = 19;      // characters of a resource name the registry keeps

// The game directory entered for the time of a command: the engine's
// loaders read relative to it, their log lines go to hook (none written to
// a tarvel.log), and the B16 layout is the SDL display's. ok is false (after
// a message on stderr naming cmd) when the directory cannot be entered.
struct ScanGameDir {
    bool ok = false;
    ScanGameDir(const char* dir, const char* cmd, void (*hook)(const char*) = nullptr);
    ~ScanGameDir();
    ScanGameDir(const ScanGameDir&) = delete;
    ScanGameDir& operator=(const ScanGameDir&) = delete;

private:
    std::string old;
    char oldLog[81];
    void (*oldHook)(const char*);
};

// Game files through the package archive (packages first, then plain files).
bool scan_Exists(const std::string& path);
bool scan_ReadEntry(const std::string& path, std::string* out);

struct ScanLine {
    int no;
    std::string text;  // without the line end
    size_t rawLen;     // with it
    bool ended;
};
std::vector<ScanLine> scan_SplitLines(const std::string& data);
std::vector<std::string> scan_Split(const std::string& s, char sep);
bool scan_IsBlank(const std::string& s);

enum class ScanKind { Place, Dialogue };

// The engine's own verbs, and what each argument names.
using ScanArg = ActArg;
using ScanVerb = ActionVerb;

// The verb of that name (compared without regard to case), or null.
const ScanVerb* scan_FindVerb(const std::string& name);

struct ScanResource {
    int line;
    char marker;       // one of "!$&%*"
    std::string path;  // the text between the marker and the first ':'
    std::string name;  // the rest of the line
    int type;          // RES_PICTURE, RES_SOUND, RES_BACKANIM or RES_ITEMS
};

struct ScanRecord {
    int line;
    std::vector<std::string> fields;
    Descriptor d;     // place records
    DialogueEntry e;  // dialogue records
    const ScanVerb* verb;
    const std::string& Verb(ScanKind k) const { return fields[k == ScanKind::Place ? 7 : 3]; }
    const std::string& Argument(ScanKind k) const { return fields[k == ScanKind::Place ? 8 : 4]; }
};

struct ScanScript {
    std::string path;
    ScanKind kind = ScanKind::Place;
    bool found = false;
    std::vector<ScanLine> lines;
    std::vector<ScanResource> resources;        // in file order
    std::map<std::string, ScanResource> names;  // the first declaration of each name
    std::vector<ScanRecord> records;            // the well-formed records the engine takes
    std::vector<std::string> starters;          // scripts that start this dialogue
};

// A resource line ("!$&%*" first) into r; false when it has no ':'.
bool scan_ParseResource(const ScanLine& l, ScanResource* r);

// A record line into r: its fields (split at ':') and the parsed record.
// *fieldCount receives the number of fields; false when that is not the
// kind's 14 or 7, or when the last field lacks its ':' (*unended).
bool scan_ParseRecord(const ScanLine& l, ScanKind kind, ScanRecord* r, size_t* fieldCount, bool* unended);

// The picture a place shows first: the path of the picture resource named
// by its first "display_tga" or "fade_tga" record (empty when there is none).
// The first picture shown sets the place's scroll area to its size.
std::string scan_PlacePicture(const ScanScript& s);

// The scroll area a picture of w x h pixels gives: at least the screen, at
// most the page.
void scan_ScrollArea(int w, int h, int* scrollW, int* scrollH);

// Reads a script without reporting: lines that the engine would not take
// as resources or records are passed over.
void scan_ReadScript(ScanScript& s);

struct ScanGame {
    std::map<std::string, ScanScript> scripts;
};

// Reads every script reached from the two start places through
// "switch_place" and "start_dialogue" with read (scan_ReadScript by
// default); targets that do not exist are not followed.
void scan_Walk(ScanGame* game, void (*read)(ScanScript&) = scan_ReadScript);

// scan_Walk, and then every other place and dialogue file of the game
// (scan_AllScripts) read as well; those no one reaches go to *unreached
// when it is given.
void scan_WalkAll(ScanGame* game, std::set<std::string>* unreached = nullptr);

// The entry names of the package index "gamedata.idx" (empty when there is
// none). report, when given, receives each problem that makes lookups fail.
std::vector<std::string> scan_IndexNames(void (*report)(bool error, const std::string& message) = nullptr);

// Every place and dialogue file of the game, plain or in the index.
std::set<std::string> scan_AllScripts(const std::vector<std::string>& indexed);

// Text with control characters shown escaped ("\t", "\r", "\x01"), for
// messages that quote what the author wrote.
std::string scan_Shown(const std::string& text);
