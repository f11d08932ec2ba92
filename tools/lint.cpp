// tarvelkit lint: reads a game directory (plain files or packages) the way the
// engine does and reports what would go wrong in play.
//
// Files are opened through the package archive, pictures decoded with
// LoadJPEG, sounds loaded with WaveLoad, fonts with font_LoadMemory, key map
// lines with input_ParseKeyMapLine, item headers with ItemParseHeader,
// choice lists with ChooseParse, video JPEG headers with InitJPEG and record
// fields with PutValue. ParseScript itself reports no line numbers, so
// scripts are walked here line by line with the same rules: a line is at
// most 254 characters with its line end, "#" comments, blank lines skipped,
// a last line without line end lost, "!$&%*" resource lines "path:name",
// every other line a record.
#include "tools/lint.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/keymap.h"
#include "engine/dialogue.h"
#include "engine/flow.h"
#include "engine/resource.h"
#include "engine/script.h"
#include "gui/gfx.h"
#include "text/font.h"
#include "tools/kit.h"
#include "tools/lint_internal.h"

// ---- Reporting.

namespace {

// Set by lint_Game before its first report; lint_Report writes to it without a test.
FILE* lint_mOut;
int lint_mErrors;
int lint_mWarnings;
// Full texts of the reports already printed, so that the same finding met twice is printed and
// counted once.
std::set<std::string> lint_mSaid;
// Keys handed to lint_FirstCheck, kept apart from the reports so that work can be skipped and not
// just its message.
std::set<std::string> lint_mChecked;

} // namespace

std::string lint_mLog;
std::string lint_mFirstLog;

// To be called before an engine call whose reasons are wanted, so that lint_mFirstLog belongs to
// that call and not to an earlier one.
void lint_ClearLog()
{
    lint_mLog.clear();
    lint_mFirstLog.clear();
}

// Receives the engine's log text. All of it is gathered in lint_mLog, while the first piece since
// the last lint_ClearLog is also kept by itself, without its line end, so that it can be set into
// a report line.
void lint_LogHook(const char* text)
{
    const bool first = lint_mLog.empty();
    lint_mLog += text;
    if (!first)
        return;
    lint_mFirstLog = text;
    while (!lint_mFirstLog.empty() && (lint_mFirstLog.back() == '\n' || lint_mFirstLog.back() == '\r'))
        lint_mFirstLog.pop_back();
}

// Formats, drops repeats, prints and counts. The file and line are part of the compared text, so
// the same message on another line is still reported. Messages are cut at 2047 characters.
void lint_Report(bool error, const std::string& file, int line, const char* format, ...)
{
    char msg[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(msg, sizeof msg, format, ap);
    va_end(ap);
    std::string text = file + ":" + std::to_string(line) + ": " + (error ? "error: " : "warning: ") + msg;
    if (!lint_mSaid.insert(text).second)
        return;
    std::fprintf(lint_mOut, "%s\n", text.c_str());
    // The conditional picks the counter itself, not a copy, so the increment reaches the right
    // total.
    ++(error ? lint_mErrors : lint_mWarnings);
}

// True the first time a key is seen since Reset, false after that.
bool lint_FirstCheck(const std::string& key) { return lint_mChecked.insert(key).second; }

// ---- Scripts.

namespace {

// Filled by scan_Walk through ReadScript and read by the second pass, which follows dialogues back
// to their starters in it.
ScanGame lint_mGame;
// Complete only when the walk is over, which is why names are resolved in a second pass. A name
// declared twice keeps its first entry.
std::map<std::string, ScanResource> lint_mGlobal;  // "&" sounds of every script
// Names declared with blanks around them: script, the trimmed name, the line.
std::map<std::string, std::map<std::string, int>> lint_mBlankNames;
std::string lint_mFirstMenu;  // FILE:LINE of the first choice menu

const char* TypeName(int type)
{
    switch (type) {
    case RES_SOUND: return "sound";
    case RES_PICTURE: return "picture";
    case RES_BACKANIM: return "background animation";
    case RES_ITEMS: return "item list";
    default: return "resource";
    }
}

// Strips spaces and tabs at both ends, not line ends; a string of blanks gives an empty one.
std::string Trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Names registered at start-up (level 0), visible to every script.
int Level0Type(const std::string& name)
{
    static const char* const pictures[] = {"PIC_LOADING", "MOUSEP_UP", "MOUSEP_L", "MOUSEP_R", "MOUSEP_SL",
                                           "MOUSEP_SR",   "MOUSEP_SU", "MOUSEP_SD", "PBACKSAVE"};
    // Compares exactly, case included. The result 0 means that the name is not one of these.
    for (const char* p : pictures)
        if (name == p)
            return RES_PICTURE;
    return 0;
}

// "204=1" or "204,205=1,+2": numbers written as the engine's
// variable=value instead of two fields.
bool LooksLikeEquals(const std::string& field)
{
    // Splits at the first '='. A second one ends up in the values, where it is no digit and makes
    // the test fail. An '=' at either end of the field does not count.
    const size_t eq = field.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == field.size())
        return false;
    auto numbers = [](const std::string& s, bool sign) {
        for (const std::string& piece : scan_Split(s, ',')) {
            std::string p = Trimmed(piece);
            // A sign is accepted in values but not in variable numbers. A sign by itself leaves an
            // empty piece, which is refused.
            if (sign && !p.empty() && (p[0] == '+' || p[0] == '-'))
                p.erase(0, 1);
            if (p.empty() || p.find_first_not_of("0123456789") != std::string::npos)
                return false;
        }
        return true;
    };
    return numbers(field.substr(0, eq), false) && numbers(field.substr(eq + 1), true);
}

// A record whose field count is off: say what most likely happened.
void ReportFieldCount(const ScanScript& s, const ScanLine& l, size_t count, bool unended)
{
    // Tries the likely causes in turn and reports just the first that fits: '=' in place of ':',
    // then a colon inside the argument, then one inside a place's label, and last the bare count.
    const bool place = s.kind == ScanKind::Place;
    const size_t want = place ? 14 : 7;
    const char* kindName = place ? "place" : "dialogue";
    const std::vector<std::string> fields = scan_Split(l.text, ':');
    // The condition is the first field; an assignment stands after the argument.
    for (size_t i = 0; i < fields.size(); ++i) {
        // Fields between the condition and the argument are passed over, and so is the argument's
        // own text unless it has the form of numbers around '='. The argument is field 8 of a
        // place and field 4 of a dialogue.
        if ((i != 0 && i < (place ? 8u : 4u)) || !LooksLikeEquals(fields[i]))
            continue;
        const std::string f = Trimmed(fields[i]);
        const size_t eq = f.find('=');
        const char* what = i == 0 ? "condition" : "assignment";
        LINT_ERROR(s.path, l.no,
                   "%s '%s' is written with '=': a%s %s is two fields, the variables and then the values, written "
                   "'%s:%s:' (the record has %zu fields; a %s record has %zu)",
                   what, f.c_str(), i == 0 ? "" : "n", what, f.substr(0, eq).c_str(), f.substr(eq + 1).c_str(), count,
                   kindName, want);
        return;
    }
    // Colons inside a text field: the record reads right when the surplus
    // fields are taken back into the argument (or, in a place, the label).
    auto numbers = [&](size_t i) {
        // An empty field passes as a number, since a condition or an assignment may be left empty.
        return i < fields.size() && fields[i].find_first_not_of("0123456789,+- \t") == std::string::npos;
    };
    const size_t extra = count > want && !unended ? count - want : 0;
    const size_t argAt = place ? 8 : 4;
    // Tests whether the fields behind the argument read as numbers once they are moved by the
    // surplus. The dialogue record "::0:say:Well: yes:204:1:" has 8 fields, so extra is 1; fields
    // 6 and 7 are 204 and 1, so the colon must be in the text.
    if (extra && numbers(argAt + 1 + extra) && numbers(argAt + 2 + extra) && (!place || numbers(12 + extra))) {
        const std::string verb = Trimmed(fields[argAt - 1]);
        const bool spoken = strcasecmp(verb.c_str(), "say") == 0 || strcasecmp(verb.c_str(), "choose") == 0;
        LINT_ERROR(s.path, l.no, "the '%s' %s holds ':', which ends a field (the record has %zu fields; a %s record "
                   "has %zu)%s", scan_Shown(verb).c_str(), spoken ? "text" : "argument", count, kindName, want,
                   spoken ? ": write '@.' where a colon is to be shown" : "");
        return;
    }
    // Here the assignment (9 and 10) stands in its normal place and just showLabel, normally field
    // 12, is moved: the surplus lies in the label, field 11.
    if (extra && place && numbers(9) && numbers(10) && numbers(12 + extra)) {
        LINT_ERROR(s.path, l.no, "the label holds ':', which ends a field (the record has %zu fields; a place record "
                   "has 14): a label cannot show a colon", count);
        return;
    }
    LINT_ERROR(s.path, l.no, "record has %zu fields%s; a %s record has %zu, each ended by ':'%s", count,
               unended ? " (the last without ':')" : "", kindName, want,
               count > want ? " (a text field cannot hold ':'; in spoken text write '@.' for a colon)" : "");
}

// Runs before r is added to s.resources, so the loop below compares it with earlier declarations
// only.
void CheckResourceName(ScanScript& s, const ScanResource& r)
{
    const std::string trimmed = Trimmed(r.name);
    if (trimmed != r.name && !trimmed.empty()) {
        LINT_ERROR(s.path, r.line,
                   "resource name '%s' has a blank %s it, which belongs to the name: verbs that name '%s' do not "
                   "find it",
                   scan_Shown(r.name).c_str(),
                   r.name.back() == ' ' || r.name.back() == '\t' ? "after" : "before", scan_Shown(trimmed).c_str());
        // Remembered under the trimmed name, so that RequireName can point here when a verb uses
        // the name without the blank.
        lint_mBlankNames[s.path].emplace(trimmed, r.line);
    }
    if (r.name.size() <= SCAN_NAME_MAX)
        return;
    const std::string kept = r.name.substr(0, SCAN_NAME_MAX);
    for (const ScanResource& o : s.resources) {
        if (o.line >= r.line)
            break;
        // An earlier name of exactly SCAN_NAME_MAX characters collides as well, since it equals
        // what is kept of this one. Identical names are left out; ReadScript reports those as
        // declared twice.
        if (o.name != r.name && o.name.size() >= SCAN_NAME_MAX && o.name.compare(0, SCAN_NAME_MAX, kept) == 0) {
            LINT_ERROR(s.path, r.line,
                       "resource names '%s' and '%s' (line %d) collide: the engine keeps the first %zu characters of "
                       "a name, so both are '%s' and this one replaces the other",
                       scan_Shown(r.name).c_str(), scan_Shown(o.name).c_str(), o.line, SCAN_NAME_MAX,
                       scan_Shown(kept).c_str());
            return;
        }
    }
    LINT_WARN(s.path, r.line, "resource names are significant to %zu characters: '%s' is known as '%s'", SCAN_NAME_MAX,
              scan_Shown(r.name).c_str(), scan_Shown(kept).c_str());
}

// Checks what the resource line points to, by its marker: '!' a picture, '$' and '&' a sound, '%'
// an animation, '*' a list of items parted by commas.
void CheckResourceFile(const ScanScript& s, const ScanResource& r)
{
    switch (r.marker) {
    case '!': {
        if (!scan_Exists(r.path)) {
            const std::string t = Trimmed(r.path);
            LINT_ERROR(s.path, r.line, "picture '%s' does not exist%s", scan_Shown(r.path).c_str(),
                       t != r.path && scan_Exists(t) ? " (the path has a blank around it, which belongs to it)" : "");
            break;
        }
        int w = 0, h = 0;
        // The size is compared only when the picture check succeeds, so w and h are not judged for
        // a file that could not be checked.
        if (lint_CheckPictureFile(r.path, &w, &h) && (w > GFX_PAGE_W || h > GFX_PAGE_H))
            LINT_WARN(s.path, r.line,
                      "picture '%s' is %dx%d, larger than the %dx%d page: the part beyond the page is cut off",
                      scan_Shown(r.path).c_str(), w, h, GFX_PAGE_W, GFX_PAGE_H);
        break;
    }
    case '$':
    case '&': lint_RequireSound(r.path, s.path, r.line, "sound"); break;
    case '%': lint_RequireAaf(r.path, true, s.path, r.line); break;
    case '*':
        for (const std::string& item : scan_Split(r.path, ','))
            if (!lint_HaveItem(item))
                LINT_ERROR(s.path, r.line, "item '%s' is not in gamedata/items.dat (the place then shows none of its "
                           "items)", scan_Shown(item).c_str());
        if (r.name != "items")
            LINT_WARN(s.path, r.line, "the item list is named '%s'; the background verbs draw the one named 'items'",
                      scan_Shown(r.name).c_str());
        break;
    }
}

// First pass over one script: resources, record shapes, and the places and
// dialogues it leads to.
void ReadScript(ScanScript& s)
{
    // Fills s.lines, s.names, s.resources and s.records for CheckRecords. Names used by verbs are
    // not resolved yet, because they may be declared in scripts the walk has still to read.
    std::string data;
    s.found = scan_ReadEntry(s.path, &data);
    const bool bom = lint_CheckBom(data, s.path, true, "the line is not the comment, resource line or record it looks like");
    s.lines = scan_SplitLines(data);
    int records = 0;
    for (const ScanLine& l : s.lines) {
        if (l.rawLen > SCAN_SCRIPT_LINE)
            LINT_ERROR(s.path, l.no, "line is %zu characters long with its line end; the engine reads %zu and takes "
                       "the rest as a line of its own", l.rawLen, SCAN_SCRIPT_LINE);
        const std::string& t = l.text;
        // After a byte order mark the first line is not what it looks like, and lint_CheckBom has
        // dealt with it, so it is not parsed here.
        if ((bom && l.no == 1) || t.empty() || t[0] == '#' || scan_IsBlank(t))
            continue;
        // Comes after the blank and comment test, so an unended last line is reported only when it
        // holds something that would be lost.
        if (!l.ended) {
            LINT_ERROR(s.path, l.no, "the last line has no line end; the engine never reads it");
            continue;
        }
        // A resource line is told by its first character alone. t is not empty here, so strchr is
        // not asked for the end of its own string.
        if (std::strchr("!$&%*", t[0])) {
            ScanResource r;
            if (!scan_ParseResource(l, &r)) {
                LINT_ERROR(s.path, l.no, "resource line without ':' and a name");
                continue;
            }
            if (r.name.empty()) {
                LINT_ERROR(s.path, l.no, "resource line without a name after ':'");
                continue;
            }
            CheckResourceName(s, r);
            // s.names keeps the first declaration of a name, while s.resources takes them all in
            // file order.
            if (auto it = s.names.find(r.name); it != s.names.end())
                LINT_WARN(s.path, l.no, "resource name '%s' is already declared on line %d", scan_Shown(r.name).c_str(),
                          it->second.line);
            else
                s.names.emplace(r.name, r);
            s.resources.push_back(r);
            if (r.marker == '&')
                lint_mGlobal.emplace(r.name, r);
            CheckResourceFile(s, r);
            continue;
        }
        // A malformed record counts too, as the count is raised before parsing. The report comes
        // once, at the first record over the limit; later resource lines are still read.
        if (++records > SCRIPT_MAX_RECORDS) {
            if (records == SCRIPT_MAX_RECORDS + 1)
                LINT_ERROR(s.path, l.no, "more than %d records; the engine ignores the rest", SCRIPT_MAX_RECORDS);
            continue;
        }
        ScanRecord r;
        size_t count = 0;
        bool unended = false;
        if (!scan_ParseRecord(l, s.kind, &r, &count, &unended)) {
            ReportFieldCount(s, l, count, unended);
            continue;
        }
        const std::string& arg = r.Argument(s.kind);
        // Existence is tested first, so the wrong-kind reports further down concern files that are
        // there. The argument "exit", in any case, is no file name and is let through.
        if (r.verb && r.verb->arg == ScanArg::Place && strcasecmp(arg.c_str(), "exit") != 0 && !scan_Exists(arg))
            LINT_ERROR(s.path, l.no, "place '%s' does not exist", scan_Shown(arg).c_str());
        else if (r.verb && r.verb->arg == ScanArg::Dialogue && !scan_Exists(arg))
            LINT_ERROR(s.path, l.no, "dialogue '%s' does not exist", scan_Shown(arg).c_str());
        else if (r.verb && r.verb->arg == ScanArg::Place && arg.ends_with(".dlg"))
            LINT_ERROR(s.path, l.no, "switch_place leads to '%s', a dialogue, which is read as a place: start it "
                       "with start_dialogue", scan_Shown(arg).c_str());
        else if (r.verb && r.verb->arg == ScanArg::Dialogue && arg.ends_with(".plc"))
            LINT_ERROR(s.path, l.no, "start_dialogue runs '%s', a place, as a dialogue: go there with switch_place",
                       scan_Shown(arg).c_str());
        // arg refers into r, so the move has to come after its last use.
        s.records.push_back(std::move(r));
    }
}

// Whether a name of the given type resolves in script s; *found receives
// the type the name has where it was found (0 when nowhere).
bool Resolves(const ScanScript& s, const std::string& name, int* found, std::set<std::string>& visiting)
{
    // The script's own names win over the global sounds, and those over the start-up names.
    if (auto it = s.names.find(name); it != s.names.end()) {
        *found = it->second.type;
        return true;
    }
    if (auto it = lint_mGlobal.find(name); it != lint_mGlobal.end()) {
        *found = it->second.type;
        return true;
    }
    if (int t = Level0Type(name)) {
        *found = t;
        return true;
    }
    // A dialogue sees what the place (or dialogue) that started it registered.
    if (s.kind != ScanKind::Dialogue || s.starters.empty() || !visiting.insert(s.path).second)
        return false;
    bool all = true;
    // The name has to resolve in every starter, not just one: a dialogue begun from two places, of
    // which one declares the picture, lacks it when begun from the other.
    for (const std::string& from : s.starters) {
        auto it = lint_mGame.scripts.find(from);
        int t = 0;
        if (it == lint_mGame.scripts.end() || !Resolves(it->second, name, &t, visiting))
            all = false;
        else
            *found = t;
    }
    // Removed again on the way out, so that the set describes the path and not all dialogues met
    // so far.
    visiting.erase(s.path);
    return all;
}

// Reports a name that cannot be found, or that is found with another type. The missing case adds a
// hint when the script declares the same name with a blank around it.
void RequireName(const ScanScript& s, int line, const std::string& name, int type)
{
    int found = 0;
    std::set<std::string> visiting;
    if (!Resolves(s, name, &found, visiting)) {
        std::string blank;
        if (auto it = lint_mBlankNames.find(s.path); it != lint_mBlankNames.end())
            if (auto b = it->second.find(name); b != it->second.end())
                blank = " (line " + std::to_string(b->second) + " declares it with a blank around the name)";
        if (s.kind == ScanKind::Dialogue && !s.starters.empty())
            LINT_ERROR(s.path, line, "%s '%s' is declared neither in this dialogue nor in every script that starts it%s",
                       TypeName(type), scan_Shown(name).c_str(), blank.c_str());
        else
            LINT_ERROR(s.path, line, "%s '%s' is not declared in this script%s", TypeName(type),
                       scan_Shown(name).c_str(), blank.c_str());
    } else if (found != type) {
        LINT_ERROR(s.path, line, "'%s' names a %s, not a %s", scan_Shown(name).c_str(), TypeName(found), TypeName(type));
    }
}

// A decimal number as the script fields are meant: optional white space,
// an optional sign, digits.
bool IsNumber(const std::string& s, bool allowSign)
{
    // Accepts " 12 " and, with allowSign, "+2" or "-3". It refuses an empty string, blanks alone,
    // a bare sign, and a blank between sign and digits.
    size_t i = s.find_first_not_of(" \t");
    if (i == std::string::npos)
        return false;
    if (allowSign && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i])))
        return false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    return s.find_first_not_of(" \t", i) == std::string::npos;
}

void CheckNumbers(const ScanScript& s, const ScanRecord& r, int field, bool list, bool sign, const char* what)
{
    // field counts from 0 in the split record. With list set the field is taken apart at commas
    // and each piece is tested; the first bad piece ends the test, so a field gives one report at
    // most.
    const std::string& text = r.fields[size_t(field)];
    if (text.empty())
        return;  // an empty field reads as 0 (lists: the single entry 0)
    // Caught before the pieces are tested, as "204=1" would otherwise be reported as a mere bad
    // number, without the hint at the two fields.
    if (list && text.find('=') != std::string::npos) {
        LINT_ERROR(s.path, r.line, "%s '%s' holds '=': variables and values are two fields, as in 204:1", what,
                   scan_Shown(text).c_str());
        return;
    }
    for (const std::string& piece : list ? scan_Split(text, ',') : std::vector<std::string>{text})
        if (!IsNumber(piece, sign)) {
            LINT_ERROR(s.path, r.line, "%s '%s' is not a number (it reads as 0)", what, scan_Shown(text).c_str());
            return;
        }
}

const char* KeyName(int code)
{
    // The table ends with an entry whose name is empty. When several names share a code the first
    // one is returned.
    for (const KeyString* k = KeyStrings; k->name[0]; ++k)
        if (k->code == code)
            return k->name;
    return nullptr;
}

void CheckCondition(const ScanScript& s, const ScanRecord& r, const uint16_t* vars, const int32_t* values)
{
    // Element 255 of these arrays holds the number of entries in use. When the two counts differ
    // the loop below follows the variables.
    if (vars[255] != uint16_t(values[255]))
        LINT_WARN(s.path, r.line, "the condition lists %u variables and %d values", unsigned(vars[255]), int(values[255]));
    for (int i = 0; i < int(vars[255]) && i < 255; ++i) {
        // The low 16 bits hold the number and the high 16 bits its mark: 0 for a plain value,
        // otherwise a signed one, with 0xFFFF reported as written with '-'.
        const uint32_t v = uint32_t(values[i]);
        const unsigned number = v & 0xFFFF, mark = v >> 16;
        // Has to come before the range test, which would report 65535 as a value above 255.
        if (mark == 0 && number == 65535)
            continue;  // the wildcard
        if (number > 255)
            LINT_WARN(s.path, r.line, "condition value %u is compared modulo 256 (as %u)", number, number & 255);
        if (mark == 0xFFFF)
            LINT_WARN(s.path, r.line, "condition value -%u means greater than %u, as +%u does", number, number & 255,
                      number);
        // The last-key slot holds the key as a signed 8-bit value.
        const unsigned k = number & 255;
        // Only plain comparisons with a key other than 0 are looked up; a "greater than" condition
        // names no single key.
        if (vars[i] == FLOW_LASTKEY && mark == 0 && k != 0) {
            bool haveKeyMap = false;
            // The key map is asked with the signed form of the code: 200 becomes -56, while codes
            // up to 127 stay as they are.
            const bool produced = lint_KeyMapProduces(int(int8_t(k)), &haveKeyMap);
            const char* name = KeyName(int(k));
            char shown[40];
            if (name)
                std::snprintf(shown, sizeof shown, "%s (code %u)", name, k);
            else if (k > 32 && k < 127)
                std::snprintf(shown, sizeof shown, "'%c' (code %u)", char(k), k);
            else
                std::snprintf(shown, sizeof shown, "code %u", k);
            // Codes above 127 are reported whatever the key map holds. The second warning needs a
            // key map that was found; without one nothing can be said about its keys.
            if (k > 127)
                LINT_WARN(s.path, r.line, "the condition %u:%u waits for the key %s, which never arrives: the last-key "
                          "slot holds keys as signed 8-bit values (-128 to 127)", unsigned(FLOW_LASTKEY), k, shown);
            else if (haveKeyMap && !produced)
                LINT_WARN(s.path, r.line, "the condition %u:%u waits for the key %s, which no key of the key map "
                          "produces: the record never fires", unsigned(FLOW_LASTKEY), k, shown);
        }
    }
}

void CheckAssignment(const ScanScript& s, const ScanRecord& r, const uint16_t* vars, const int32_t* values)
{
    if (vars[255] != uint16_t(values[255]))
        LINT_WARN(s.path, r.line, "the assignment lists %u variables and %d values", unsigned(vars[255]), int(values[255]));
    // Stops at 255 entries even if the count is larger, as element 255 is the count itself.
    for (int i = 0; i < int(vars[255]) && i < 255; ++i) {
        const uint32_t v = uint32_t(values[i]);
        const unsigned number = v & 0xFFFF, mark = v >> 16;
        if (number > 255)
            LINT_WARN(s.path, r.line, "assigned value %u is taken modulo 256 (as %u)", number, number & 255);
        if (mark == 0xFFFF)
            LINT_WARN(s.path, r.line, "assigned value -%u adds %u, as +%u does", number, number & 255, number);
        // An empty condition field reads as the single entry 0, so an empty condition means
        // "variable 0 equals 0". Any other value in variable 0 makes those conditions false.
        if (vars[i] == 0 && (number & 255) != 0)
            LINT_WARN(s.path, r.line, "assigning to variable 0 breaks every empty condition until the next script is read");
    }
}

bool SameList(const uint16_t* a, const uint16_t* b)
{
    // Two lists are equal when their counts and used entries agree; what lies behind the used part
    // is ignored.
    return a[255] == b[255] && std::memcmp(a, b, sizeof(uint16_t) * std::min<int>(a[255], 255)) == 0;
}

bool SameList(const int32_t* a, const int32_t* b)
{
    // The count is signed here and is clamped, because a negative one would turn into a huge size
    // for memcmp.
    return a[255] == b[255] && std::memcmp(a, b, sizeof(int32_t) * size_t(std::clamp<int32_t>(a[255], 0, 255))) == 0;
}

// A button-0 descriptor whose action stays in the place and whose
// assignments leave its own condition true fires again at once, for ever.
bool FiresForever(const Descriptor& d, const ScanVerb* v)
{
    // Button 0 needs no click, so such a record is held back by nothing but its condition. A verb
    // whose result is not 0, or a missing verb, rules the loop out.
    if (d.button != 0 || !v || v->result != 0)
        return false;
    if (v->arg == ScanArg::Any && strcasecmp(d.argument, "new_game") == 0)
        return false;  // a new game leaves the place
    // The last value each variable is left with: (set, value) or (add, value).
    std::map<unsigned, std::pair<bool, unsigned>> after;
    // With this entry a background record that asks for variable 65531 to be 0 is seen to stop
    // after one run.
    if (v->arg == ScanArg::Picture)
        after[0xfffb] = {true, 1};  // the background verbs mark the scroll area set
    for (int i = 0; i < int(d.setVar[255]) && i < 255; ++i) {
        const uint32_t val = uint32_t(d.setValue[i]);
        const bool add = (val >> 16) != 0;
        auto& slot = after[d.setVar[i]];
        if (add && after.count(d.setVar[i]) && !slot.first)
            slot = {false, (slot.second + (val & 255)) & 0xFFFF};
        else
            slot = {!add, val & 255};
    }
    for (int i = 0; i < int(d.condVar[255]) && i < 255; ++i) {
        const unsigned var = d.condVar[i];
        const uint32_t val = uint32_t(d.condValue[i]);
        // A wildcard entry matches whatever the assignments do, so it cannot end the loop.
        if (var == 0xFFFF || ((val >> 16) == 0 && (val & 0xFFFF) == 65535))
            continue;
        auto it = after.find(var);
        // A variable that the record does not assign keeps the value that made the condition true.
        if (it == after.end())
            continue;
        const bool greater = (val >> 16) != 0;
        const unsigned k = val & 255;
        const auto [set, n] = it->second;
        // Condition 204:0 with assignment 204:1 has k = 0 and n = 1: they differ, the entry fails
        // and the record stops. Condition 204:+2 with assignment 204:5 stays true, as 5 is above
        // 2. Adding anything but 0 breaks an equality but not a "greater than".
        if (set ? (greater ? n <= k : n != k) : (!greater && n != 0))
            return false;  // this entry fails after the assignments
    }
    return true;
}

// Checks the choices one by one for their texts, then lets the engine's own parser judge the list,
// and last works out whether the menu fits the screen.
void CheckChoose(const ScanScript& s, const ScanRecord& r, const std::string& arg)
{
    if (arg.empty()) {
        LINT_ERROR(s.path, r.line, "'choose' without choices: the dialogue ends here");
        return;
    }
    int n = 0;
    bool wellFormed = true;
    for (const std::string& piece : scan_Split(arg, '|')) {
        ++n;
        size_t eq = piece.find('=');
        if (eq == std::string::npos) {
            LINT_ERROR(s.path, r.line, "choice '%s' has no '=' between the menu line and the reply: the dialogue ends here",
                       scan_Shown(piece).c_str());
            wellFormed = false;
            // Goes on with the other choices so that one run shows the faults of them all; the
            // engine's parser is then left out, as the reason is already reported.
            continue;
        }
        char what[40];
        std::snprintf(what, sizeof what, "menu line %d: ", n);
        lint_CheckShownText(piece.substr(0, eq), s.path, r.line, what, LintShow::Menu);
        std::snprintf(what, sizeof what, "reply %d: ", n);
        lint_CheckSpoken(piece.substr(eq + 1), s.path, r.line, what);
    }
    if (r.e.choiceVar == 0)
        LINT_WARN(s.path, r.line, "the choice goes into variable 0, which empty conditions rely on being 0");
    // The first menu met is kept for lint_Game, which names it in its warning about a tall DEFAULT
    // font.
    if (lint_mFirstMenu.empty())
        lint_mFirstMenu = s.path + ":" + std::to_string(r.line);
    if (!wellFormed)
        return;
    // The engine's own split, and its screen rule: h x n + 40 rows.
    auto choices = std::make_unique<Choice[]>(CHOOSE_MAX);
    // Clears what earlier calls logged, so that the reason shown below comes from ChooseParse.
    lint_ClearLog();
    const int parsed = ChooseParse(arg.c_str(), choices.get());
    if (parsed == 0) {
        LINT_ERROR(s.path, r.line, "the engine refuses this choice list%s%s: the dialogue ends here",
                   lint_mFirstLog.empty() ? "" : ": ", lint_mFirstLog.c_str());
        return;
    }
    // Without a font the line height is unknown and the screen rule cannot be worked out.
    if (!lint_HaveFont())
        return;
    const int h = lint_FontHeight() + 2;
    // A 16-pixel font gives h = 18, so 3 choices need 3 x 18 + 40 = 94 rows. The count that fits
    // follows by turning the rule round: (GFX_SCREEN_H - 40) / h, rounded down.
    if (h * parsed + 40 > GFX_SCREEN_H)
        LINT_ERROR(s.path, r.line,
                   "a menu of %d choices needs %d x %d + 40 = %d rows of the %d-pixel screen (lines %d apart in the "
                   "DEFAULT font): the engine does not show it and ends the dialogue; at most %d choices fit",
                   parsed, parsed, h, h * parsed + 40, GFX_SCREEN_H, h, (GFX_SCREEN_H - 40) / h);
}

void CheckRectangle(const ScanScript& s, const ScanRecord& r, int scrollW, int scrollH)
{
    const Descriptor& d = r.d;
    // Both corners belong to the rectangle, so equal corners still hold one point and are not
    // reported. A reversed one is not tested against the scroll area as well.
    if (d.x2 < d.x1 || d.y2 < d.y1) {
        LINT_WARN(s.path, r.line, "the rectangle (%d,%d)-(%d,%d) is reversed (%s): it holds no point, so the record "
                  "never fires; write the top left corner first", int(d.x1), int(d.y1), int(d.x2), int(d.y2),
                  d.x2 < d.x1 ? "x2 < x1" : "y2 < y1");
        return;
    }
    // Coordinates inside run from 0 to scrollW - 1 and scrollH - 1, hence >= on one side and < 0
    // on the other. A rectangle that is partly inside passes.
    if (d.x1 >= scrollW || d.y1 >= scrollH || d.x2 < 0 || d.y2 < 0)
        LINT_WARN(s.path, r.line, "the rectangle (%d,%d)-(%d,%d) lies outside the place's %dx%d scroll area: the "
                  "pointer never gets there, so the record never fires", int(d.x1), int(d.y1), int(d.x2), int(d.y2),
                  scrollW, scrollH);
}

// How the text screen of a verb lays its lines out.
LintShow TextShow(const ScanVerb* v)
{
    // v must not be null; the caller asks only when the record's verb is known.
    if (strcasecmp(v->name, "list_textfile") == 0)
        return LintShow::Listed;
    if (strcasecmp(v->name, "scroll_textfile") == 0)
        return LintShow::Scrolled;
    return LintShow::Plain;
}

// Second pass over one script. It needs the whole walk behind it, since names may come from the
// global sounds or from the scripts that start this one.
void CheckRecords(const ScanScript& s)
{
    const bool place = s.kind == ScanKind::Place;
    // The page size stands in when the place has no picture or the picture cannot be used, so the
    // rectangles are still checked against something.
    int scrollW = GFX_PAGE_W, scrollH = GFX_PAGE_H;
    if (place) {
        const std::string picture = scan_PlacePicture(s);
        int w = 0, h = 0;
        if (!picture.empty() && scan_Exists(picture) && lint_CheckPictureFile(picture, &w, &h))
            scan_ScrollArea(w, h, &scrollW, &scrollH);
    }
    bool leaves = false;
    for (size_t ri = 0; ri < s.records.size(); ++ri) {
        const ScanRecord& r = s.records[ri];
        // A place record is held in r.d and a dialogue record in r.e; the shared checks below get
        // pointers to whichever applies.
        const uint16_t* condVar = place ? r.d.condVar : r.e.condVar;
        const int32_t* condValue = place ? r.d.condValue : r.e.condValue;
        const uint16_t* setVar = place ? r.d.setVar : r.e.setVar;
        const int32_t* setValue = place ? r.d.setValue : r.e.setValue;
        // Field numbers differ by kind: the assignment is fields 9 and 10 of a place, 5 and 6 of a
        // dialogue. The condition is 0 and 1 in both.
        const int setField = place ? 9 : 5;
        CheckNumbers(s, r, 0, true, false, "condition variable");
        CheckNumbers(s, r, 1, true, true, "condition value");
        CheckNumbers(s, r, setField, true, false, "assigned variable");
        CheckNumbers(s, r, setField + 1, true, true, "assigned value");
        if (place) {
            static const char* const names[] = {"x1", "y1", "x2", "y2", "button"};
            // Fields 2 to 6 are the rectangle and the button, in the order of names, hence f - 2.
            for (int f = 2; f <= 6; ++f)
                CheckNumbers(s, r, f, false, true, names[f - 2]);
            CheckNumbers(s, r, 12, false, true, "showLabel");
        } else {
            CheckNumbers(s, r, 2, false, false, "choice variable");
        }
        CheckCondition(s, r, condVar, condValue);
        CheckAssignment(s, r, setVar, setValue);

        const std::string& verb = r.Verb(s.kind);
        const std::string& arg = r.Argument(s.kind);
        const ScanVerb* v = r.verb;
        // An empty verb is allowed: such a record may still assign variables.
        if (!verb.empty() && !v)
            LINT_ERROR(s.path, r.line, "unknown verb '%s'", scan_Shown(verb).c_str());
        if (v && (v->result == 1 || v->arg == ScanArg::Any))
            leaves = true;  // PDA2000 leaves when a game is loaded or started
        if (v && v->arg == ScanArg::Choose && place)
            LINT_ERROR(s.path, r.line, "'choose' works only in dialogues");
        if (v) {
            switch (v->arg) {
            case ScanArg::Any: lint_CheckPdaPictures(s.path, r.line); break;
            case ScanArg::Text: lint_RequireText(arg, TextShow(v), s.path, r.line); break;
            case ScanArg::Spoken: lint_RequireText(arg, LintShow::Subtitle, s.path, r.line); break;
            case ScanArg::Picture: RequireName(s, r.line, arg, RES_PICTURE); break;
            case ScanArg::Sound: RequireName(s, r.line, arg, RES_SOUND); break;
            case ScanArg::BackAnim: RequireName(s, r.line, arg, RES_BACKANIM); break;
            case ScanArg::Video: lint_RequireAaf(arg, false, s.path, r.line); break;
            case ScanArg::Say: {
                int n = 0;
                // Spoken text may hold several lines parted by '|'; they are numbered from 1 in
                // the reports.
                for (const std::string& piece : scan_Split(arg, '|')) {
                    char what[40];
                    std::snprintf(what, sizeof what, "spoken line %d: ", ++n);
                    lint_CheckSpoken(piece, s.path, r.line, what);
                }
                break;
            }
            case ScanArg::Choose:
                // In a place the verb itself has been reported above, so its choices are not
                // checked.
                if (!place)
                    CheckChoose(s, r, arg);
                break;
            default:
                break;
            }
        }
        if (!place)
            continue;
        const Descriptor& d = r.d;
        // Field 13 names the record's sound; left empty it asks for none.
        if (!r.fields[13].empty())
            RequireName(s, r.line, r.fields[13], RES_SOUND);
        // The label text is checked only when it is to be shown and is not empty.
        if (d.showLabel != 0 && d.label[0])
            lint_CheckShownText(d.label, s.path, r.line, "label: ", LintShow::Plain);
        if (d.button != 0 && d.button != 1 && d.button != 2 && d.button != 4)
            LINT_WARN(s.path, r.line, "button %d never fires: use 4 (left), 2 (middle), 1 (right) or 0 (none)", int(d.button));
        CheckRectangle(s, r, scrollW, scrollH);
        // Looks for an earlier record with the same corners, button and condition, which would
        // answer in place of this one. Records that merely overlap, or differ in their condition,
        // are not compared further. The nearest match to the top is named and ends the search.
        for (size_t pi = 0; pi < ri; ++pi) {
            const Descriptor& e = s.records[pi].d;
            if (e.x1 == d.x1 && e.y1 == d.y1 && e.x2 == d.x2 && e.y2 == d.y2 && e.button == d.button &&
                SameList(e.condVar, d.condVar) && SameList(e.condValue, d.condValue)) {
                LINT_WARN(s.path, r.line, "hidden behind the descriptor on line %d (same rectangle, button and condition): it never fires",
                          s.records[pi].line);
                break;
            }
        }
        if (FiresForever(d, v))
            LINT_WARN(s.path, r.line, "fires again at once: its assignments leave its own condition true");
    }
    // Needs at least one record that could be read, so an empty dialogue is not reported here. It
    // is enough that one record leaves; whether its condition can come true is not examined.
    if (!place && !s.records.empty() && !leaves)
        LINT_ERROR(s.path, 0, "no entry of this dialogue leaves it (exit_dialogue, switch_place, return_place or "
                   "PDA2000): once it is started the player cannot get out");
}

// The callback given to scan_IndexNames. The message goes through "%s" so that a '%' in a file
// name is not taken as a format.
void lint_IndexProblem(bool error, const std::string& message)
{
    lint_Report(error, "gamedata.idx", 0, "%s", message.c_str());
}

// The state is kept in file-level variables, so a second lint_Game in the same process would
// otherwise repeat the first one's counts and swallow reports already made.
void Reset()
{
    lint_mErrors = lint_mWarnings = 0;
    lint_mSaid.clear();
    lint_mChecked.clear();
    lint_mGame = ScanGame{};
    lint_mGlobal.clear();
    lint_mBlankNames.clear();
    lint_mFirstMenu.clear();
    lint_ResetMedia();
}

} // namespace

// Rows of text the PDA's one-line fields, title bars and list rows hold.
constexpr int LINT_PDA_FONT_ROWS = 10;

// Returns the number of errors and, through warnings when that is not null, the number of
// warnings. The checks of the whole game come first, then the walk, then the records, and last the
// checks that need results of them all.
int lint_Game(const char* dir, FILE* out, int* warnings)
{
    Reset();
    lint_mOut = out;
    // Set at once so that the early return below leaves a defined count.
    if (warnings)
        *warnings = 0;
    // The engine's loaders log their reasons; they are caught here, and no
    // tarvel.log is written into the game.
    ScanGameDir game(dir, "lint", lint_LogHook);
    if (!game.ok) {
        // Printed directly and not through lint_Report, so the error count is given by hand in the
        // return value.
        std::fprintf(out, "%s:0: error: cannot enter the game directory\n", dir);
        return 1;
    }
    const std::vector<std::string> indexed = scan_IndexNames(lint_IndexProblem);
    lint_CheckSettings();
    lint_CheckStartup(lint_KeymapName());
    lint_CheckItems();
    for (const char* root : {SCAN_FIRST_PLACE, SCAN_NEWGAME_PLACE})
        if (!scan_Exists(root))
            LINT_ERROR(root, 0, "%s is missing", root == SCAN_FIRST_PLACE ? "the first place" : "the new-game place");
    // The walk must be complete before CheckRecords starts: a global sound or a starter may be
    // found in the last script read.
    scan_Walk(&lint_mGame, ReadScript);
    for (const auto& [path, s] : lint_mGame.scripts)
        CheckRecords(s);
    // A menu line reacts to clicks in its top 11 rows; a font whose lines
    // lose more than a third of their rows to that is warned about.
    const int fontH = lint_HaveFont() ? lint_FontHeight() : 0;
    // At 16 pixels the test is 5 x 3 = 15 > 16, false; at 17 it is 6 x 3 = 18 > 17, true, hence
    // the advice of at most 16. Without a font fontH is 0 and the left side is negative, so
    // nothing is reported.
    if ((fontH - 11) * 3 > fontH && !lint_mFirstMenu.empty())
        LINT_WARN("default.fnt", 0,
                  "the DEFAULT font is %d pixels high, but a dialogue menu line reacts to clicks only in its top 11 "
                  "rows (its hit rectangle is 10 pixels high whatever the font): the lower %d rows of each line "
                  "cannot be clicked (the first menu is at %s); use a DEFAULT font of at most 16 pixels",
                  fontH, fontH - 11, lint_mFirstMenu.c_str());
    // The PDA lays out its fields, title bars and list rows for ten rows of
    // text; a taller DEFAULT font draws across their frames.
    std::string pdaAt;
    for (const auto& [path, s] : lint_mGame.scripts)
        for (const ScanRecord& r : s.records)
            if (pdaAt.empty() && strcasecmp(r.Verb(s.kind).c_str(), "PDA2000") == 0)
                pdaAt = path + ":" + std::to_string(r.line);
    if (fontH > LINT_PDA_FONT_ROWS && !pdaAt.empty())
        LINT_WARN("default.fnt", 0,
                  "the DEFAULT font is %d pixels high, but the PDA (opened at %s) holds %d rows of text in its "
                  "one-line fields, title bars and list rows: the text runs across their frames; use a DEFAULT "
                  "font of at most %d pixels",
                  fontH, pdaAt.c_str(), LINT_PDA_FONT_ROWS, LINT_PDA_FONT_ROWS);
    // Compares the scripts the game contains with those the walk reached; what is left over has
    // nothing leading to it.
    for (const std::string& path : scan_AllScripts(indexed))
        if (!lint_mGame.scripts.count(path))
            LINT_WARN(path, 0, "%s", path.ends_with(".plc") ? "no one can reach this place" : "no one starts this dialogue");
    lint_EndFiles();
    // Copied after the last check, so that the number covers the whole run.
    if (warnings)
        *warnings = lint_mWarnings;
    return lint_mErrors;
}

int kit_Lint(int argc, char** argv)
{
    const char* dir = nullptr;
    // Starts at 1 because argv[0] is the command name. Exactly one directory is taken: a second
    // one, or an unknown option, gives the usage line and status 1.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf("usage: tarvelkit lint GAMEDIR\n\n"
                        "Reads the game in GAMEDIR (plain files or packages listed by gamedata.idx)\n"
                        "the way the engine does and prints every problem on standard output as\n"
                        "  FILE:LINE: error: message      (the game breaks or misbehaves)\n"
                        "  FILE:LINE: warning: message    (probably not what the author meant)\n"
                        "FILE is relative to GAMEDIR; LINE 0 means the whole file.\n"
                        "Exit status: 0 when there is no error (warnings allowed), 1 otherwise.\n");
            return 0;
        }
        if (argv[i][0] == '-' || dir) {
            std::fprintf(stderr, "usage: tarvelkit lint GAMEDIR\n");
            return 1;
        }
        dir = argv[i];
    }
    if (!dir) {
        std::fprintf(stderr, "usage: tarvelkit lint GAMEDIR\n");
        return 1;
    }
    int warnings = 0;
    int errors = lint_Game(dir, stdout, &warnings);
    // The problems go to stdout and the summary to stderr; flushing first keeps the summary behind
    // the list when both reach the same terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %d error%s, %d warning%s\n", dir, errors, errors == 1 ? "" : "s", warnings,
                 warnings == 1 ? "" : "s");
    // The count itself is not used as the exit status, since a status keeps just 8 bits on Unix
    // and 256 errors would look like success.
    return errors ? 1 : 0;
}
