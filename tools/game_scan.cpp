/*
 * Loads the scripts of a game directory into memory for the command-line tools. A walk starts from
 * two root places, parses a script into lines, resource declarations and records, and queues the
 * places and dialogues its records name until no new path turns up; scan_WalkAll then adds the
 * scripts that walk did not reach. Paths are relative, so a ScanGameDir with ok set has to stay
 * alive while files are looked up or read. That object also swaps the global log hook and log file
 * name until its destructor runs.
 */
#include "tools/game_scan.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>

#include "base/endian.h"
#include "base/log.h"
#include "data/pack.h"
#include "engine/resource.h"
#include "gui/gfx.h"
#include "video/picture.h"

namespace fs = std::filesystem;

ScanGameDir::ScanGameDir(const char* dir, const char* cmd, void (*hook)(const char*))
{
    // The log state is saved before the early return below, because the destructor restores it
    // even when ok is false.
    std::memcpy(oldLog, GLogFilename, sizeof oldLog);
    oldHook = GLogHook;
    std::error_code ec;
    old = fs::current_path(ec).string();
    if (chdir(dir) != 0) {
        std::fprintf(stderr, "tarvelkit %s: cannot enter the game directory '%s'\n", cmd, dir);
        return;
    }
    InitGLog("");
    GLogHook = hook;
    // gamedata.idx is a relative name and means another file after chdir, so the cache is flushed
    // here and again on leaving.
    PackFileFlushCache();
    InitColor(65536);  // the B16 layout of the SDL display
    ok = true;
}

ScanGameDir::~ScanGameDir()
{
    GLogHook = oldHook;
    std::memcpy(GLogFilename, oldLog, sizeof oldLog);
    PackFileFlushCache();
    if (ok && !old.empty()) {
        std::error_code ec;
        fs::current_path(old, ec);
    }
}

bool scan_Exists(const std::string& path)
{
    PackFile* pf = PackFileOpen("gamedata.idx", path.c_str());
    if (!pf)
        return false;
    PackFileClose(pf);
    return true;
}

// Appends to *out without clearing it. An entry of no bytes still gives true, which tells it from
// one that cannot be opened.
bool scan_ReadEntry(const std::string& path, std::string* out)
{
    PackFile* pf = PackFileOpen("gamedata.idx", path.c_str());
    if (!pf)
        return false;
    char buf[65536];
    size_t n;
    while ((n = PackFileRead(buf, sizeof buf, pf)) > 0)
        out->append(buf, n);
    PackFileClose(pf);
    return true;
}

std::vector<ScanLine> scan_SplitLines(const std::string& data)
{
    std::vector<ScanLine> lines;
    size_t pos = 0;
    int no = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        ScanLine l;
        l.no = ++no;
        l.ended = nl != std::string::npos;
        size_t end = l.ended ? nl : data.size();
        l.text = data.substr(pos, end - pos);
        l.rawLen = end - pos + (l.ended ? 1 : 0);
        if (!l.text.empty() && l.text.back() == '\r')
            l.text.pop_back();
        lines.push_back(l);
        pos = l.ended ? nl + 1 : data.size();
    }
    return lines;
}

bool scan_IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r") == std::string::npos; }

// Gives one piece more than there are separators: "a:b:" becomes "a", "b" and "". The result is
// thus never empty, which fields.back() in scan_ParseRecord relies on.
std::vector<std::string> scan_Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return out;
        start = at + 1;
    }
}

const ScanVerb* scan_FindVerb(const std::string& name) { return act_FindVerb(name.c_str()); }

// Only the first ':' splits, so later ones stay in the name. A first character without a case of
// its own becomes RES_SOUND, so the marker has to be checked beforehand, as scan_ReadScript does.
bool scan_ParseResource(const ScanLine& l, ScanResource* r)
{
    const std::string& t = l.text;
    size_t colon = t.find(':');
    if (t.empty() || colon == std::string::npos)
        return false;
    r->line = l.no;
    r->marker = t[0];
    r->path = t.substr(1, colon - 1);
    r->name = t.substr(colon + 1);
    r->type = r->marker == '!' ? RES_PICTURE : r->marker == '%' ? RES_BACKANIM : r->marker == '*' ? RES_ITEMS : RES_SOUND;
    return true;
}

// A complete dialogue line has 7 colons and splits into 8 pieces; the blank last one is dropped
// and 7 fields remain. With 6 colons and text after the last, the count is also 7, but *unended
// refuses the line. On false, *r is untouched while the other two outputs are set.
bool scan_ParseRecord(const ScanLine& l, ScanKind kind, ScanRecord* r, size_t* fieldCount, bool* unended)
{
    const size_t want = kind == ScanKind::Place ? 14 : 7;
    std::vector<std::string> fields = scan_Split(l.text, ':');
    std::string rest = fields.back();
    fields.pop_back();
    *unended = !scan_IsBlank(rest);
    if (*unended)
        fields.push_back(rest);  // a last field without its ':'
    *fieldCount = fields.size();
    if (fields.size() != want || *unended)
        return false;
    *r = ScanRecord{};
    r->line = l.no;
    r->fields = std::move(fields);
    const FieldSpec* table = kind == ScanKind::Place ? plcField : dlgField;
    void* rec = kind == ScanKind::Place ? static_cast<void*>(&r->d) : static_cast<void*>(&r->e);
    size_t recSize = kind == ScanKind::Place ? sizeof(Descriptor) : sizeof(DialogueEntry);
    const char* field = l.text.c_str();
    for (int i = 0; field && table[i].type != 0; ++i) {
        PutValue(field, i, 0, rec, recSize, table);
        field = NextToken(field);
    }
    // Needs r->fields filled; the count check above makes the verb and argument indexes valid. An
    // unknown verb leaves null here and the record is still accepted, so users test verb first.
    r->verb = scan_FindVerb(r->Verb(kind));
    return true;
}

std::string scan_PlacePicture(const ScanScript& s)
{
    for (const ScanRecord& r : s.records) {
        if (!r.verb || r.verb->arg != ScanArg::Picture)
            continue;
        auto it = s.names.find(r.Argument(s.kind));
        if (it != s.names.end() && it->second.type == RES_PICTURE)
            return it->second.path;
    }
    return "";
}

void scan_ScrollArea(int w, int h, int* scrollW, int* scrollH)
{
    *scrollW = std::clamp(w, int(GFX_SCREEN_W), int(GFX_PAGE_W));
    *scrollH = std::clamp(h, int(GFX_SCREEN_H), int(GFX_PAGE_H));
}

// Expects a fresh s, since resources and records are appended. A script that cannot be opened ends
// up with found false and no lines.
void scan_ReadScript(ScanScript& s)
{
    std::string data;
    s.found = scan_ReadEntry(s.path, &data);
    s.lines = scan_SplitLines(data);
    int records = 0;
    for (const ScanLine& l : s.lines) {
        const std::string& t = l.text;
        // rawLen counts the line end: 253 characters and a '\n' make 254 and pass, while one
        // character more gets the line skipped.
        if (t.empty() || t[0] == '#' || scan_IsBlank(t) || !l.ended || l.rawLen > SCAN_SCRIPT_LINE)
            continue;
        if (std::strchr("!$&%*", t[0])) {
            ScanResource r;
            if (scan_ParseResource(l, &r) && !r.name.empty()) {
                s.resources.push_back(r);
                s.names.emplace(r.name, r);
            }
            continue;
        }
        // Counted before parsing, so malformed record lines use up the limit as well.
        if (++records > SCRIPT_MAX_RECORDS)
            continue;
        ScanRecord r;
        size_t n;
        bool unended;
        if (scan_ParseRecord(l, s.kind, &r, &n, &unended))
            s.records.push_back(std::move(r));
    }
}

namespace {

// A path enters the map and the queue in the same step, so it is queued once and scripts that lead
// to each other cannot loop forever. A dialogue already known still gets from added to its
// starters.
void scan_Reach(ScanGame* g, std::deque<std::string>& queue, const std::string& path, ScanKind kind,
                const std::string& from)
{
    auto it = g->scripts.find(path);
    if (it == g->scripts.end()) {
        ScanScript s;
        s.path = path;
        s.kind = kind;
        it = g->scripts.emplace(path, std::move(s)).first;
        queue.push_back(path);
    }
    if (kind == ScanKind::Dialogue && !from.empty())
        it->second.starters.push_back(from);
}

} // namespace

void scan_Walk(ScanGame* game, void (*read)(ScanScript&))
{
    std::deque<std::string> queue;
    for (const char* root : {SCAN_FIRST_PLACE, SCAN_NEWGAME_PLACE})
        if (scan_Exists(root))
            scan_Reach(game, queue, root, ScanKind::Place, "");
    while (!queue.empty()) {
        const std::string path = queue.front();
        queue.pop_front();
        // The reference stays valid while scan_Reach inserts more scripts, because std::map does
        // not move its elements.
        ScanScript& s = game->scripts[path];
        read(s);
        for (const ScanRecord& r : s.records) {
            if (!r.verb)
                continue;
            const std::string& arg = r.Argument(s.kind);
            if (r.verb->arg == ScanArg::Place && strcasecmp(arg.c_str(), "exit") != 0 && scan_Exists(arg))
                scan_Reach(game, queue, arg, ScanKind::Place, path);
            else if (r.verb->arg == ScanArg::Dialogue && scan_Exists(arg))
                scan_Reach(game, queue, arg, ScanKind::Dialogue, path);
        }
    }
}


std::vector<std::string> scan_IndexNames(void (*report)(bool error, const std::string& message))
{
    std::vector<std::string> names;
    FILE* idx = std::fopen("gamedata.idx", "rb");
    if (!idx)
        return names;
    auto say = [&](bool error, const std::string& m) {
        if (report)
            report(error, m);
    };
    unsigned char head[12];
    if (std::fread(head, 1, 12, idx) != 12 || std::memcmp(head, "ZPKG", 4) != 0) {
        say(false, "not a package index (no \"ZPKG\"): the engine ignores it and reads plain files only");
        std::fclose(idx);
        return names;
    }
    const uint32_t at = le_Get32(head + 4), n = le_Get32(head + 8);
    std::string package;
    std::set<std::string> seen;
    unsigned char e[64];
    if (std::fseek(idx, long(at), SEEK_SET) == 0) {
        for (uint32_t i = 0; i < n; ++i) {
            if (std::fread(e, 1, 64, idx) != 64) {
                say(true, "the index claims " + std::to_string(n) + " entries but holds " + std::to_string(i) +
                              ": every lookup past them fails, plain files included");
                break;
            }
            e[55] = 0;
            std::string name = reinterpret_cast<const char*>(e);
            const int32_t offset = int32_t(le_Get32(e + 56)), size = int32_t(le_Get32(e + 60));
            // An entry with both numbers -1 names a package file that the entries after it belong
            // to; it is not returned as a name.
            if (offset == -1 && size == -1) {
                package = name;
                if (!fs::is_regular_file(package))
                    say(true, "package file '" + package + "' is missing: none of its entries can be opened");
                continue;
            }
            if (package.empty())
                say(true, "entry '" + name + "' comes before any package file");
            else if (!seen.insert(name).second)
                say(false, "entry '" + name + "' is listed twice; the first one is used");
            names.push_back(name);
        }
    }
    std::fclose(idx);
    return names;
}

void scan_WalkAll(ScanGame* game, std::set<std::string>* unreached)
{
    // The walk has to come first, since whatever it left out of scripts counts as unreached. The
    // scripts added below are read but not followed, so they add no starters to others.
    scan_Walk(game);
    for (const std::string& path : scan_AllScripts(scan_IndexNames())) {
        if (game->scripts.count(path))
            continue;
        ScanScript s;
        s.path = path;
        s.kind = path.ends_with(".dlg") ? ScanKind::Dialogue : ScanKind::Place;
        scan_ReadScript(s);
        game->scripts.emplace(path, std::move(s));
        if (unreached)
            unreached->insert(path);
    }
}

std::set<std::string> scan_AllScripts(const std::vector<std::string>& indexed)
{
    std::set<std::string> out;
    auto take = [&](const std::string& name) {
        if (name.size() > 4 && (name.ends_with(".plc") || name.ends_with(".dlg")))
            out.insert(name);
    };
    std::error_code ec;
    // lexically_relative turns "./gamedata/a.plc" into "gamedata/a.plc", the form the start places
    // use, so a plain file and its index entry of the same name become one in the set.
    for (auto it = fs::recursive_directory_iterator(".", fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            take(it->path().lexically_relative(".").generic_string());
    for (const std::string& name : indexed)
        take(name);
    return out;
}

std::string scan_Shown(const std::string& text)
{
    std::string out;
    // As unsigned, bytes from 128 up are not below 32 and pass unchanged, so UTF-8 text survives;
    // byte 127 becomes \x7F.
    for (unsigned char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default:
            if (c < 32 || c == 127) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}
