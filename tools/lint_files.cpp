// The checker's look at the files the engine reads at start-up (settings,
// key map, font, pointers, loading picture, items) and at text the fonts
// draw.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/config.h"
#include "data/keymap.h"
#include "data/items.h"
#include "gui/gfx.h"
#include "text/font.h"
#include "text/textfile.h"
#include "tools/lint_internal.h"
#include "video/picture.h"

namespace {

constexpr const char* LINT_SETTINGS = "thetarvel.rc";
constexpr const char* LINT_FONT = "default.fnt";
constexpr const char* LINT_LOADING = "gamedata/misc/loading/loading.jpg";
// Both limits are compared with rawLen or the line count, and a value equal to the limit still
// passes: a 255-character line, its line end included, gives no finding, while one of 256 does.
constexpr size_t LINT_TEXT_LINE = 255;  // text files and items.dat: characters with the line end
constexpr int LINT_TEXT_LINES = 254;

// Codes the key map can produce, stored as signed 8-bit values. CheckKeyMap fills the set and
// lint_KeyMapProduces looks codes up in it.
std::set<int> lint_mKeyCodes;
// True once the key map has been read, even if none of its lines maps a key. It tells "no key
// produces this code" apart from "there is no key map to ask".
bool lint_mHaveKeyMap;
// True while the DEFAULT font is loaded and selected. Code that touches CurFontInfo, GetFontHeight
// or GetStringWidth has to test it first.
bool lint_mFontLoaded;
// Items by name. When a name is defined twice the first definition stays, because emplace does not
// overwrite.
std::map<std::string, LintItem> lint_mItems;

// Accepts an optional sign followed by one or more decimal digits and nothing else: "-5" and "+12"
// pass, while "", "+", "5x" and " 5" do not.
bool IsNumber(const std::string& s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i >= s.size())
        return false;
    // The cast matters: isdigit is undefined for negative values, which a plain char above 127 can
    // be.
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

} // namespace

// Returns true when the mark is there, so that the caller can skip the first line or strip the
// three bytes from it. The flag error chooses between error and warning. The text in effect is
// added after a colon and may be empty but not null, since its first character is read.
bool lint_CheckBom(const std::string& data, const std::string& file, bool error, const char* effect)
{
    // compare clips the range to the data's length, so an empty or one-byte file simply does not
    // match.
    if (data.compare(0, 3, "\xEF\xBB\xBF") != 0)
        return false;
    lint_Report(error, file, 1,
                "the file starts with a UTF-8 byte-order mark (the bytes EF BB BF), which the engine reads as "
                "three characters of the first line%s%s; save the file as UTF-8 without BOM",
                effect[0] ? ": " : "", effect);
    return true;
}

// ---- Settings.

namespace {

enum class SetKind { Text, Switch, Number };

// One known setting. For a Switch, meaning is placed in the sentence "so ... are off"; for a
// Number it explains the values in parentheses. Text settings leave it empty, and min and max
// count for Number alone.
struct SettingKey {
    const char* name;
    SetKind kind;
    int min, max;          // numbers
    const char* meaning;   // what the numbers mean, for messages
};

// The names are matched without regard to case, but the later strcmp tests in lint_CheckSettings
// compare against the spelling in this table. Renaming an entry here means changing those tests
// too.
constexpr SettingKey lint_mSettings[] = {
    {"keymap", SetKind::Text, 0, 0, ""},
    {"backanims", SetKind::Switch, 0, 0, "background animations"},
    {"animations", SetKind::Switch, 0, 0, "videos"},
    {"videomode", SetKind::Number, 1, 4, "1 Normal, 2 Double, 3 Interlaced, 4 Interpolated"},
    {"sound", SetKind::Switch, 0, 0, "sound"},
    {"speech", SetKind::Number, 0, 3, "1 subtitles, 2 voices, 3 both, 0 neither"},
    {"TarvelDir", SetKind::Text, 0, 0, ""},
    {"SoundDriver", SetKind::Text, 0, 0, ""},
    {"SoundDevice", SetKind::Text, 0, 0, ""},
    {"DisplayDriver", SetKind::Text, 0, 0, ""},
    {"DisplayArg", SetKind::Text, 0, 0, ""},
    {"scale", SetKind::Number, 0, 4, "0 automatic, 1 to 4 the window scale"},
    {"volume", SetKind::Number, 0, 100, "the loudness of effects and music in percent"},
    {"speechvolume", SetKind::Number, 0, 100, "the loudness of voices in percent"},
    {"confirmquit", SetKind::Switch, 0, 0, "the question before quitting"},
    {"escapeskip", SetKind::Switch, 0, 0, "skipping videos and the banner by key"},
    {"quicksave", SetKind::Switch, 0, 0, "quick save and load on F5 and F9"},
    {"rememberwindow", SetKind::Switch, 0, 0, "keeping full screen and the scale"},
};

} // namespace

// Works in two stages. The loop checks each line by itself and remembers the last value of
// DisplayDriver, SoundDriver, sound and speech; the tests after the loop then judge these
// together, because whether the sound driver matters depends on the other two settings, wherever
// they stand in the file.
void lint_CheckSettings()
{
    std::string data;
    // Binary mode keeps the bytes as they are, so that the byte-order mark and the line ends reach
    // the checks below unchanged.
    FILE* f = std::fopen(LINT_SETTINGS, "rb");
    if (!f) {
        LINT_ERROR(LINT_SETTINGS, 0,
                   "the settings file is missing; the engine does not start without it (it reads it as a plain "
                   "file, never from a package, and needs at least 'DisplayDriver = sdl')");
        return;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    std::fclose(f);
    const bool bom = lint_CheckBom(data, LINT_SETTINGS, true, "the setting on it is not read");
    int displayLine = 0, soundDriverLine = 0;
    // The starting values stand for a file that does not set these keys. With sound 0 and speech 1
    // (subtitles) no sound driver is needed, so such a file gets no warning about the driver
    // "oss".
    std::string display, soundDriver = "oss";
    long sound = 0, speech = 1;
    for (const ScanLine& l : scan_SplitLines(data)) {
        // The mark makes this line unreadable to the engine and has been reported already.
        // Skipping it also means that a DisplayDriver setting on it does not count as present.
        if (bom && l.no == 1)
            continue;
        size_t at = l.text.find_first_not_of(" \t");
        if (at == std::string::npos || l.text[at] == '#')
            continue;
        // The key ends at the first blank or '=', so "scale=2" and "scale = 2" both give "scale".
        // With neither of them the rest of the line is the key.
        size_t end = l.text.find_first_of(" \t=", at);
        std::string key = l.text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const SettingKey* k = nullptr;
        for (const SettingKey& s : lint_mSettings)
            if (strcasecmp(s.name, key.c_str()) == 0)
                k = &s;
        if (!k) {
            LINT_WARN(LINT_SETTINGS, l.no, "unknown setting '%s'; it is ignored", scan_Shown(key).c_str());
            continue;
        }
        // An indented setting is skipped before its value is looked at, so it cannot replace a
        // value remembered from an earlier line.
        if (at != 0) {
            LINT_WARN(LINT_SETTINGS, l.no, "setting '%s' does not start the line; the engine ignores it", key.c_str());
            continue;
        }
        const bool hasEq = l.text.find('=') != std::string::npos;
        // The value is taken with GetConfigLine instead of being parsed here, so the messages
        // speak of what that reader makes of the line. The text comes from this call, and the
        // number from the second call below, which passes no buffer.
        char value[256] = "";
        GetConfigLine(l.text.c_str(), value);
        const std::string v = value;
        if (!hasEq) {
            if (k->kind == SetKind::Text)
                LINT_WARN(LINT_SETTINGS, l.no, "setting '%s' without '='; it is ignored", k->name);
            else
                LINT_WARN(LINT_SETTINGS, l.no, "setting '%s' without '=': the engine sets it to 0; write %s = VALUE",
                          k->name, k->name);
        }
        const int number = GetConfigLine(l.text.c_str(), nullptr);
        if (hasEq && k->kind == SetKind::Switch) {
            // The words are accepted in any case, such as "Yes" or "NO". Other text that is not a
            // plain number is warned about, since it would silently switch the feature off.
            const bool word = strcasecmp(value, "yes") == 0 || strcasecmp(value, "no") == 0;
            if (v.empty())
                LINT_WARN(LINT_SETTINGS, l.no, "%s has no value: it reads as 0, so %s are off; write %s = yes or no",
                          k->name, k->meaning, k->name);
            else if (!word && !IsNumber(v))
                LINT_WARN(LINT_SETTINGS, l.no,
                          "%s = %s: the engine takes yes or no here (or a number) and reads '%s' as 0, so %s %s off; "
                          "write %s = yes or %s = no",
                          k->name, scan_Shown(v).c_str(), scan_Shown(v).c_str(), k->meaning,
                          std::strcmp(k->name, "sound") == 0 ? "is" : "are", k->name, k->name);
        } else if (hasEq && k->kind == SetKind::Number) {
            // yes and no are let through for numeric settings as well; the number that
            // GetConfigLine makes of them still has to lie within min and max.
            const bool word = strcasecmp(value, "yes") == 0 || strcasecmp(value, "no") == 0;
            if (!word && !IsNumber(v))
                LINT_WARN(LINT_SETTINGS, l.no, "%s = %s is not a number: it reads as 0 (%s)", k->name,
                          scan_Shown(v).c_str(), k->meaning);
            else if (number < k->min || number > k->max) {
                // These two settings get their own wording because the message can name the
                // fallback: mode 1 for videos and the automatic choice for the scale. The others
                // show their range, so "volume = 150" is reported as not 0 to 100.
                if (std::strcmp(k->name, "videomode") == 0)
                    LINT_WARN(LINT_SETTINGS, l.no, "videomode %s is not 1 to 4; videos play as mode 1", value);
                else if (std::strcmp(k->name, "scale") == 0)
                    LINT_WARN(LINT_SETTINGS, l.no, "scale %s is not 0 to 4; the window scale is chosen automatically",
                              value);
                else
                    LINT_WARN(LINT_SETTINGS, l.no, "%s %s is not %d to %d (%s)", k->name, value, k->min, k->max,
                              k->meaning);
            }
        }
        // k->name is the table's spelling, so "displaydriver = sdl" is caught here too. Later
        // lines overwrite earlier ones, so the last setting in the file is the one judged after
        // the loop.
        if (std::strcmp(k->name, "DisplayDriver") == 0) {
            displayLine = l.no;
            display = v;
        } else if (std::strcmp(k->name, "SoundDriver") == 0) {
            soundDriverLine = l.no;
            soundDriver = v;
        } else if (std::strcmp(k->name, "sound") == 0) {
            sound = number;
        } else if (std::strcmp(k->name, "speech") == 0) {
            speech = number;
        }
    }
    // Lines count from 1, so 0 means that no usable DisplayDriver line was seen.
    if (!displayLine)
        LINT_ERROR(LINT_SETTINGS, 0, "no DisplayDriver line: the engine's default 'svga' does not exist, so the game "
                                     "does not start; add 'DisplayDriver = sdl'");
    else if (display != "sdl")
        LINT_ERROR(LINT_SETTINGS, displayLine,
                   "DisplayDriver '%s' is not 'sdl', the only display driver (compared case-sensitively): the game "
                   "does not start",
                   scan_Shown(display).c_str());
    if ((sound != 0 || (speech & 2) != 0) && soundDriver != "sdl")
        LINT_WARN(LINT_SETTINGS, soundDriverLine,
                  "%s '%s' is not 'sdl', the only sound driver: the game is silent; write 'SoundDriver = sdl'",
                  soundDriverLine ? "SoundDriver" : "no SoundDriver line: the default", scan_Shown(soundDriver).c_str());
}

// Gives the key map's file name from the settings, or "keymap.default" when the settings file
// cannot be opened or names none. It reads the file afresh and shares nothing with
// lint_CheckSettings, so the two can run in either order.
std::string lint_KeymapName()
{
    std::string name = "keymap.default";
    FILE* f = std::fopen(LINT_SETTINGS, "r");
    if (!f)
        return name;
    char line[256];
    // Once six characters match, line[6] can be read and must be a blank or '=', which rejects a
    // longer word such as "keymaps". The separate test for '\0' is needed because strchr also
    // finds the terminator of its search string.
    while (std::fgets(line, sizeof line, f)) {
        // As the engine reads it: the key starts the line.
        if (strncasecmp(line, "keymap", 6) != 0 || !std::strchr(" \t=", line[6]) || line[6] == '\0')
            continue;
        char value[256] = "";
        GetConfigLine(line, value);
        // A setting without a value keeps the name found so far; among several with a value the
        // last one wins.
        if (value[0])
            name = value;
    }
    std::fclose(f);
    return name;
}

// ---- Key map, font, pointers, loading picture.

namespace {

// Lists the engine's key names, separated by blanks, for an error message. The KeyStrings table
// ends with an entry whose name is empty.
std::string KeyNames()
{
    std::string out;
    for (const KeyString* k = KeyStrings; k->name[0]; ++k)
        out += std::string(out.empty() ? "" : " ") + k->name;
    return out;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The fields of a key map line the way the parser walks them: tokens after
// the key number, up to a "#" token.
std::vector<std::string> KeyFields(const std::string& line)
{
    // For "30 @UP a # note" the result is "@UP" and "a". At most three tokens are returned, to
    // match the three fields CheckKeyMap gets from the parser.
    std::vector<std::string> out;
    size_t p = line.find_first_not_of(" \t\r\f\v");
    if (p == std::string::npos)
        return out;
    // Steps over the digits of the key number. On a line that holds nothing else this gives npos,
    // and the list stays empty.
    p = line.find_first_not_of("0123456789", p);
    while (p != std::string::npos && out.size() < 3) {
        p = line.find_first_not_of(" \t\r\f\v", p);
        // A '#' ends the fields where it starts a token; inside one, as in "a#", it belongs to the
        // token.
        if (p == std::string::npos || line[p] == '#')
            break;
        size_t e = line.find_first_of(" \t\r\f\v", p);
        out.push_back(line.substr(p, e == std::string::npos ? std::string::npos : e - p));
        p = e;
    }
    return out;
}

// Feeds each line to the engine's own parser and turns what the parser logs into findings. Then it
// looks at lines that were accepted but read differently from how they are written. The key codes
// and the flag are reset first, so a missing key map leaves no codes of an earlier one behind.
void CheckKeyMap(const std::string& keymap)
{
    std::string data;
    lint_mKeyCodes.clear();
    lint_mHaveKeyMap = false;
    if (!scan_ReadEntry(keymap, &data)) {
        LINT_ERROR(keymap, 0, "the key map is missing; the engine does not start");
        return;
    }
    lint_mHaveKeyMap = true;
    lint_CheckBom(data, keymap, true, "the key number of that line is not read, so the line is ignored");
    for (const ScanLine& l : scan_SplitLines(data)) {
        if (l.rawLen > SCAN_SCRIPT_LINE)
            LINT_ERROR(keymap, l.no, "line is %zu characters long with its line end; key map lines hold at most %zu",
                       l.rawLen, SCAN_SCRIPT_LINE);
        int key = 0, fields[3] = {};
        // The log has to be emptied before each parse, because any text in it afterwards is taken
        // as a complaint about this line.
        lint_ClearLog();
        const bool mapped = input_ParseKeyMapLine(l.text.c_str(), l.no, &key, fields) != 0;
        // The parser returns codes but not spellings, so the line is split again here to quote the
        // fields in messages.
        const std::vector<std::string> tokens = KeyFields(l.text);
        // The cases below are told apart by phrases in the parser's log. If the wording there
        // changes, the line still gets an error, but through the last branch, which passes on the
        // first logged message as it stands.
        if (!lint_mLog.empty()) {
            if (lint_mLog.find("Unknown KeyString") != std::string::npos && !tokens.empty()) {
                const std::string name = tokens[0].substr(1);
                const std::string upper = Upper(name);
                // A correction is offered only if the upper-case spelling is a real key name;
                // otherwise the message just lists the valid names.
                const bool fixable = input_KeyStringCode(upper.c_str()) >= 0;
                LINT_ERROR(keymap, l.no, "unknown key name '%s': the line is ignored%s%s%s. Key names (upper case): %s",
                           scan_Shown(name).c_str(), fixable ? " (write @" : "", fixable ? upper.c_str() : "",
                           fixable ? ")" : "", KeyNames().c_str());
            } else if (lint_mLog.find("no key number") != std::string::npos) {
                LINT_ERROR(keymap, l.no, "the line does not start with a key number (0 to 127): it is ignored");
            } else if (lint_mLog.find("is not in 0..127") != std::string::npos) {
                LINT_ERROR(keymap, l.no, "key number %lu is not 0 to 127: the line is ignored",
                           std::strtoul(l.text.c_str(), nullptr, 10));
            } else {
                std::string m = lint_mFirstLog;
                LINT_ERROR(keymap, l.no, "%s", m.c_str());
            }
        }
        // Lines the parser did not map add no codes and get no warnings about their fields.
        if (!mapped)
            continue;
        // A field of 0 is empty. The others are narrowed to a signed byte, so a code of 200 is
        // stored as -56, and lint_KeyMapProduces has to be asked for -56 to find it.
        for (int c : fields)
            if (c)
                lint_mKeyCodes.insert(int(int8_t(c)));
        for (size_t i = 0; i < tokens.size(); ++i) {
            const std::string& t = tokens[i];
            // A field of one character is taken as it is and leaves nothing to warn about.
            if (t.size() < 2)
                continue;
            // '@' introduces a key name in the first field alone, and only before an upper-case
            // letter. So '@' and a lower-case letter in field 1, or '@' and any letter in field 2
            // or 3, stands for the character '@' and gets a warning.
            const bool named = i == 0 && std::isupper(static_cast<unsigned char>(t[1]));
            if (t[0] == '@' && std::isalpha(static_cast<unsigned char>(t[1])) && !named) {
                const std::string upper = Upper(t.substr(1));
                const bool name = input_KeyStringCode(upper.c_str()) >= 0;
                if (i > 0)
                    LINT_WARN(keymap, l.no, "'%s' in field %zu is the character '@': key names work only in the first field",
                              scan_Shown(t).c_str(), i + 1);
                else
                    LINT_WARN(keymap, l.no, "'%s' maps key %d to the character '@': key names are upper case%s%s%s",
                              scan_Shown(t).c_str(), key, name ? " (write @" : "", name ? upper.c_str() : "",
                              name ? ")" : "");
            } else if (t[0] != '@') {
                // For the field "ab" the engine takes 'a'; without the warning the lost 'b' would
                // go unnoticed.
                LINT_WARN(keymap, l.no, "field '%s' is one character: the engine takes '%c' and ignores the rest",
                          scan_Shown(t).c_str(), t[0]);
            }
        }
    }
}

// Reads, loads and selects the DEFAULT font. On success the font stays loaded on purpose, because
// the later text checks measure with it; lint_EndFiles frees it. On the failing paths
// lint_mFontLoaded stays false and those checks skip the measuring.
void CheckFont()
{
    std::string data;
    lint_mFontLoaded = false;
    if (!scan_ReadEntry(LINT_FONT, &data)) {
        LINT_ERROR(LINT_FONT, 0, "the default font is missing; the engine does not start");
        return;
    }
    // Clearing the log first makes lint_mFirstLog the reason for this load's failure, and freeing
    // the fonts keeps earlier ones out of the list of names below.
    lint_ClearLog();
    FreeFonts();
    if (!font_LoadMemory(reinterpret_cast<const uint8_t*>(data.data()), data.size(), LINT_FONT)) {
        LINT_ERROR(LINT_FONT, 0, "the default font does not load%s%s", lint_mFirstLog.empty() ? "" : ": ",
                   lint_mFirstLog.c_str());
        FreeFonts();
        return;
    }
    if (SetFont("DEFAULT")) {
        lint_mFontLoaded = true;
        return;
    }
    // names lists the fonts found in the file. near is the first one that differs from DEFAULT in
    // case alone, such as "Default", for which the message can suggest a rename.
    std::string names, near;
    for (int i = 0; i < nFonts; ++i) {
        names += std::string(names.empty() ? "" : ", ") + "\"" + scan_Shown(aFontInfo[size_t(i)]->name) + "\"";
        if (near.empty() && strcasecmp(aFontInfo[size_t(i)]->name, "DEFAULT") == 0)
            near = aFontInfo[size_t(i)]->name;
    }
    LINT_ERROR(LINT_FONT, 0,
               "no font named \"DEFAULT\" in this file (it has %s): the engine draws all text with DEFAULT and does "
               "not start without it%s%s%s",
               names.empty() ? "none" : names.c_str(), near.empty() ? "" : "; names are compared case-sensitively: rename \"",
               near.c_str(), near.empty() ? "" : "\" to \"DEFAULT\" (tarvelkit font build SRC --name DEFAULT ...)");
    // Without DEFAULT none of the loaded fonts is used for measuring, so they are released here.
    FreeFonts();
}

// Since the engine runs without this picture, a missing one is just a warning. The existing
// picture is checked for its size and then for black areas that would turn transparent.
void CheckLoadingPicture()
{
    if (!scan_Exists(LINT_LOADING)) {
        LINT_WARN(LINT_LOADING, 0, "the loading picture is missing; the engine runs without it (nothing is shown "
                                   "while a place is read)");
        return;
    }
    int w = 0, h = 0;
    // The pixels are decoded further down only for a picture that passes this check, which also
    // supplies its width and height.
    if (!lint_CheckPictureFile(LINT_LOADING, &w, &h))
        return;
    if (w > GFX_SCREEN_W || h > GFX_SCREEN_H)
        LINT_WARN(LINT_LOADING, 0, "the loading picture is %dx%d, larger than the %dx%d screen: it is drawn centred "
                                   "on the screen and its edges are cut off", w, h, GFX_SCREEN_W, GFX_SCREEN_H);
    // The decoded picture belongs to this function. Its pixels are counted before it is freed, and
    // the message below uses the counts alone.
    GfxImg* img = LoadJPEG(LINT_LOADING);
    if (!img)
        return;
    // The cast to size_t comes before the multiplication, so that the product is not formed in a
    // narrower type.
    const size_t all = size_t(img->width) * img->height, black = size_t(std::count(img->pixels, img->pixels + all, 0));
    gfx_FreeImg(img);
    // Warns when more than a quarter of the pixels are 0. For 640x480, which is 307200 pixels,
    // that means more than 76800; with 90000 of them the message says 29%. The test for all > 0
    // also guards the division.
    if (all > 0 && black * 4 > all)
        LINT_WARN(LINT_LOADING, 0,
                  "%zu%% of the loading picture is black, and it is drawn as a sprite, in which black (every colour "
                  "that packs to 0: red and blue below 8, green below 4) is transparent: the previous place shows "
                  "through there; use a very dark grey such as (8,8,8) where it is to be black",
                  black * 100 / all);
}

} // namespace

// Has to run before the checks that ask for key codes or measure text, since CheckKeyMap and
// CheckFont set up the state they use. keymap is the file name, in the form lint_KeymapName
// returns.
void lint_CheckStartup(const std::string& keymap)
{
    CheckKeyMap(keymap);
    CheckFont();
    // Each picture is looked at separately, so several missing pointers are reported in one run.
    static const char* const pointers[] = {"mouse", "mousep", "mouseq", "mousesl", "mousesr", "mousesu", "mousesd"};
    for (const char* p : pointers) {
        std::string path = std::string("gamedata/misc/mousepointer/") + p + ".jpg";
        if (!scan_Exists(path))
            LINT_ERROR(path, 0, "the pointer picture is missing; the engine does not start");
        else
            lint_CheckPictureFile(path);
    }
    CheckLoadingPicture();
}

// Drops all that the checks in this file keep between calls. The font flag is cleared together
// with the fonts, because CurFontInfo must not be used once they are freed.
void lint_EndFiles()
{
    FreeFonts();
    lint_mFontLoaded = false;
    lint_mItems.clear();
    lint_mKeyCodes.clear();
    lint_mHaveKeyMap = false;
}

// Tells whether some key yields code, which is compared as a signed byte value. *haveKeyMap is
// always written and must not be null; when it comes back false, a false result says nothing about
// the key.
bool lint_KeyMapProduces(int code, bool* haveKeyMap)
{
    *haveKeyMap = lint_mHaveKeyMap;
    return lint_mKeyCodes.count(code) != 0;
}

bool lint_HaveFont() { return lint_mFontLoaded; }
// Gives 0 while no DEFAULT font is loaded, so callers must not take the result for a real height
// without checking lint_HaveFont.
int lint_FontHeight() { return lint_mFontLoaded ? GetFontHeight() : 0; }

// ---- Items.

namespace {

// "name] 1 2 3 4 5 6 7 (title)": a header that lost its "[" (or has blanks
// in front of it), which the engine reads as a description line.
bool LooksLikeHeader(const std::string& line, std::string* name)
{
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos)
        return false;
    // Steps over a '[' that was found behind blanks, so that name comes out without it in both
    // forms.
    if (line[p] == '[')
        ++p;
    // The name must be non-empty and free of blanks. This keeps ordinary description text that
    // happens to contain a ']' from being taken for a header.
    size_t close = line.find(']', p);
    if (close == std::string::npos || close == p || line.find_first_of(" \t", p) < close)
        return false;
    const char* s = line.c_str() + close + 1;
    // Exactly seven numbers must come before the '('. strtol skips leading blanks and leaves end
    // at s when it finds no number, so a line with six stops at the '(' and is rejected.
    for (int i = 0; i < 7; ++i) {
        char* end = nullptr;
        std::strtol(s, &end, 10);
        if (end == s)
            return false;
        s = end;
    }
    while (*s == ' ' || *s == '\t')
        ++s;
    if (*s != '(')
        return false;
    *name = line.substr(p, close - p);
    return true;
}

} // namespace

// Walks the file as the engine does: a line that starts with '[' is a header and goes to the
// engine's ItemParseHeader, and the lines after it are the description. Accepted headers fill
// lint_mItems, so lint_HaveItem and lint_FindItem have answers only after this has run.
void lint_CheckItems()
{
    std::string data;
    lint_mItems.clear();
    if (!scan_ReadEntry(ITEM_FILE, &data)) {
        LINT_ERROR(ITEM_FILE, 0, "the items file is missing; the engine does not start");
        return;
    }
    // The mark is reported only in front of a '[', where it costs the file its first header.
    // Before any other first line it changes nothing, since lines before the first header are
    // ignored.
    if (data.compare(0, 4, "\xEF\xBB\xBF[") == 0)
        lint_CheckBom(data, ITEM_FILE, true, "so the first item's header does not start with '[' and is no header");
    int count = 0;
    // An empty lastItem means that no header has been accepted yet. Together with lastLine it
    // names the item whose description a stray header would end up in.
    std::string lastItem;
    int lastLine = 0;
    std::map<std::string, int> seen;
    for (const ScanLine& l : scan_SplitLines(data)) {
        if (l.rawLen > LINT_TEXT_LINE)
            LINT_ERROR(ITEM_FILE, l.no, "line is %zu characters long with its line end; the items file reads at most %zu",
                       l.rawLen, LINT_TEXT_LINE);
        if (l.text.empty() || l.text[0] != '[') {
            std::string name;
            // A line that starts with the byte-order mark is left out here, because
            // LooksLikeHeader would match it and report the same problem a second time.
            if (l.text.rfind("\xEF\xBB\xBF", 0) != 0 && LooksLikeHeader(l.text, &name)) {
                if (lastItem.empty())
                    LINT_ERROR(ITEM_FILE, l.no, "this looks like the header of item '%s' but does not start with '[': "
                               "the engine ignores it (lines before the first header are ignored)",
                               scan_Shown(name).c_str());
                else
                    LINT_ERROR(ITEM_FILE, l.no, "this looks like the header of item '%s' but does not start with '[': "
                               "the engine reads it as a line of the description of '%s' (line %d), and there is "
                               "no item '%s'",
                               scan_Shown(name).c_str(), scan_Shown(lastItem).c_str(), lastLine, scan_Shown(name).c_str());
            } else if (!lastItem.empty()) {
                // Lines before the first accepted header are never shown, so their text is not
                // checked.
                lint_CheckShownText(l.text, ITEM_FILE, l.no, "description: ", LintShow::Plain);
            }
            continue;
        }
        // Headers are counted before they are parsed, so faulty ones use up a place too. Those
        // beyond the limit are reported but neither parsed nor stored.
        if (++count > ITEM_MAX) {
            LINT_ERROR(ITEM_FILE, l.no, "more than %d items; the engine does not start", ITEM_MAX);
            continue;
        }
        Item item{};
        // Emptied so that both the reason for a failure and the notes about cut names below come
        // from this header alone.
        lint_ClearLog();
        if (!ItemParseHeader(l.text.c_str(), &item, l.no)) {
            // The engine's second line gives the reason in parentheses.
            std::string why;
            // The reason stands between "ITM! (" and ") in:". The opening part is six characters
            // long, hence the offset of 6: "ITM! (no title) in:" gives the eight characters "no
            // title". If either part is not found, the message goes out without a reason.
            size_t open = lint_mLog.find("ITM! (");
            if (open != std::string::npos) {
                size_t close = lint_mLog.find(") in:", open);
                if (close != std::string::npos)
                    why = lint_mLog.substr(open + 6, close - open - 6);
            }
            LINT_ERROR(ITEM_FILE, l.no,
                       "item header does not parse%s%s%s; the engine does not start. A header reads: [name] heldVar "
                       "stateVar initial x1 y1 x2 y2 (title) icon state1 state2",
                       why.empty() ? "" : " (", why.c_str(), why.empty() ? "" : ")");
            continue;
        }
        // A name or title the engine cuts: its own line says which.
        for (size_t at = lint_mLog.find("ITM! Item "); at != std::string::npos;
             at = lint_mLog.find("ITM! Item ", at + 1)) {
            // The last line of the log may lack a line end; the npos is then passed on to substr,
            // which takes the rest.
            const size_t end = lint_mLog.find('\n', at);
            LINT_WARN(ITEM_FILE, l.no, "%s", lint_mLog.substr(at, end == std::string::npos ? end : end - at).c_str());
        }
        lastItem = item.name;
        lastLine = l.no;
        // A repeated name gets a warning, and lint_mItems keeps the first rectangle, as lookups
        // find the first item. The repeated one still has its own title, pictures and rectangle
        // checked below.
        if (auto it = seen.find(item.name); it != seen.end())
            LINT_WARN(ITEM_FILE, l.no, "item '%s' is already defined on line %d; items lines always find that one",
                      scan_Shown(item.name).c_str(), it->second);
        else
            seen[item.name] = l.no;
        lint_mItems.emplace(item.name, LintItem{l.no, item.x1, item.y1, item.x2, item.y2});
        lint_CheckShownText(item.title, ITEM_FILE, l.no, "title: ", LintShow::Plain);
        if (item.fileCount == 0)
            LINT_WARN(ITEM_FILE, l.no, "item '%s' names no icon picture", scan_Shown(item.name).c_str());
        // Entry 0 is the icon, and 1 and 2 are the pictures of the states. The second limit keeps
        // the loop within the three names a header holds, whatever fileCount says.
        for (int k = 0; k < item.fileCount && k < 3; ++k) {
            lint_RequirePicture(item.files[k], ITEM_FILE, l.no, k == 0 ? "icon picture" : "state picture");
            // A state is cut out of its picture at the item's rectangle.
            int w = 0, h = 0;
            // The right and lower edges may equal the picture's size: in a picture 640 wide, x2 =
            // 640 passes and 650 is reported. The icon is left out, because the rectangle is not
            // cut from it.
            if (k > 0 && scan_Exists(item.files[k]) && lint_CheckPictureFile(item.files[k], &w, &h) &&
                (item.x2 > w || item.y2 > h))
                LINT_WARN(ITEM_FILE, l.no, "state picture '%s' is %dx%d, but the item's rectangle reaches (%d,%d): "
                          "state pictures are whole pictures of the place, of which the rectangle is cut out",
                          scan_Shown(item.files[k]).c_str(), w, h, int(item.x2), int(item.y2));
        }
        // State n uses picture n, and state 0 needs none. With an icon and one state picture
        // fileCount is 2, so initial 1 is accepted and 2 is an error.
        if (item.initial > 0 && item.initial > item.fileCount - 1)
            LINT_ERROR(ITEM_FILE, l.no, "item '%s' starts in state %d but has no picture for it",
                       scan_Shown(item.name).c_str(), int(item.initial));
        // Reversed corners are tested first, and the comparison with the page is made only for a
        // rectangle whose corners are in order.
        if (item.x2 < item.x1 || item.y2 < item.y1)
            LINT_ERROR(ITEM_FILE, l.no, "item '%s' has an empty rectangle", scan_Shown(item.name).c_str());
        else if (item.x1 < 0 || item.y1 < 0 || item.x2 > GFX_PAGE_W || item.y2 > GFX_PAGE_H)
            LINT_WARN(ITEM_FILE, l.no, "item '%s' has the rectangle (%d,%d)-(%d,%d), which reaches beyond the %dx%d page",
                      scan_Shown(item.name).c_str(), int(item.x1), int(item.y1), int(item.x2), int(item.y2), GFX_PAGE_W,
                      GFX_PAGE_H);
    }
}

bool lint_HaveItem(const std::string& name) { return lint_mItems.count(name) != 0; }

// Copies the item's line and rectangle to *out. When the name is unknown, *out is left as it was.
bool lint_FindItem(const std::string& name, LintItem* out)
{
    auto it = lint_mItems.find(name);
    if (it == lint_mItems.end())
        return false;
    *out = it->second;
    return true;
}

// ---- Text the fonts draw.

namespace {

// A character with a known plain replacement. An empty instead means there is nothing to suggest,
// and the message then gives just the name.
struct NamedChar {
    uint32_t code;
    const char* name;
    const char* instead;
};

constexpr NamedChar lint_mCharNames[] = {
    {0x00A0, "NO-BREAK SPACE", " "},
    {0x00AB, "LEFT-POINTING DOUBLE ANGLE QUOTATION MARK", "\""},
    {0x00B4, "ACUTE ACCENT", "'"},
    {0x00BB, "RIGHT-POINTING DOUBLE ANGLE QUOTATION MARK", "\""},
    {0x2010, "HYPHEN", "-"},
    {0x2011, "NON-BREAKING HYPHEN", "-"},
    {0x2012, "FIGURE DASH", "-"},
    {0x2013, "EN DASH", "-"},
    {0x2014, "EM DASH", "-"},
    {0x2018, "LEFT SINGLE QUOTATION MARK", "'"},
    {0x2019, "RIGHT SINGLE QUOTATION MARK", "'"},
    {0x201A, "SINGLE LOW-9 QUOTATION MARK", "'"},
    {0x201C, "LEFT DOUBLE QUOTATION MARK", "\""},
    {0x201D, "RIGHT DOUBLE QUOTATION MARK", "\""},
    {0x201E, "DOUBLE LOW-9 QUOTATION MARK", "\""},
    {0x2022, "BULLET", "*"},
    {0x2026, "HORIZONTAL ELLIPSIS", "..."},
    {0x2122, "TRADE MARK SIGN", "TM"},
    {0xFEFF, "BYTE ORDER MARK", ""},
};

// Encodes a code point as one to four bytes by its size. 0xE9 takes the two-byte form: 0xE9 >> 6
// is 3, giving C3, and the low six bits are 0x29, giving A9. The value itself is not checked for
// being a legal code point.
std::string Utf8(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

// The characters of text the fonts leave out, each described once.
std::vector<std::string> Undrawable(const std::string& text)
{
    // said drops repeats while out keeps the order of first appearance, so a line with ten tabs
    // mentions the tab once.
    std::vector<std::string> out;
    std::set<std::string> said;
    auto add = [&](const std::string& d) {
        if (said.insert(d).second)
            out.push_back(d);
    };
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // There is no step in the loop header: each branch moves i on itself, by one byte or by the
    // length of the character it has read.
    for (size_t i = 0; i < n;) {
        const unsigned c = b[i];
        if (c == '\t') {
            add("a tab (\\t)");
            ++i;
            continue;
        }
        if (c < 32 || c == 127) {
            char d[40];
            std::snprintf(d, sizeof d, "the control character \\x%02X", c);
            add(d);
            ++i;
            continue;
        }
        if (c < 128) {
            ++i;
            continue;
        }
        size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        // The lead byte gives the top bits, and each following byte adds six. For E2 80 99 the
        // value goes from 2 to 0x80 and then to 0x2019, the right single quotation mark.
        uint32_t cp = len == 4 ? c & 7 : len == 3 ? c & 15 : c & 31;
        // A sequence that would run past the end is invalid, which is settled before any following
        // byte is read. The loop stops at the first byte that does not have the form 10xxxxxx.
        bool valid = len > 0 && i + len <= n;
        for (size_t k = 1; valid && k < len; ++k) {
            valid = (b[i + k] & 0xC0) == 0x80;
            cp = cp << 6 | (b[i + k] & 0x3F);
        }
        // Only the one byte is consumed, so a valid character right after it is still recognised.
        // From 0xA0 on, Latin-1 values equal the Unicode code points, which is why Utf8(c) can
        // show what the byte would be there; 0x80 to 0x9F are control codes in Latin-1 and are
        // given as numbers alone.
        if (!valid) {
            char d[80];
            if (c >= 0xA0)
                std::snprintf(d, sizeof d, "the byte 0x%02X (not UTF-8; '%s' in Latin-1)", c, Utf8(c).c_str());
            else
                std::snprintf(d, sizeof d, "the byte 0x%02X (not UTF-8)", c);
            add(d);
            ++i;
            continue;
        }
        char d[160];
        const NamedChar* named = nullptr;
        for (const NamedChar& nc : lint_mCharNames)
            if (nc.code == cp)
                named = &nc;
        // The no-break space and the byte-order mark would show nothing between the quotes, so
        // they are given by number and name.
        const std::string shown = cp == 0xFEFF || cp == 0xA0 ? "" : "'" + text.substr(i, len) + "' ";
        if (named && named->instead[0])
            std::snprintf(d, sizeof d, "%s(U+%04X %s; write %s instead)", shown.c_str(), unsigned(cp), named->name,
                          std::strcmp(named->instead, " ") == 0 ? "a space" : named->instead);
        else if (named)
            std::snprintf(d, sizeof d, "%s(U+%04X %s)", shown.c_str(), unsigned(cp), named->name);
        else
            std::snprintf(d, sizeof d, "%s(U+%04X)", shown.c_str(), unsigned(cp));
        add(d);
        i += len;
    }
    return out;
}

// One part gives "a", two give "a and b", three give "a, b and c"; an empty list gives an empty
// string.
std::string JoinList(const std::vector<std::string>& parts)
{
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i)
        s += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return s;
}

} // namespace

// Checks in three steps: characters outside the range the fonts draw, characters in the range for
// which DEFAULT has no glyph, and the width where show sets a limit. The last two need the font.
// The prefix what goes in front of each message; it may be empty but not null.
void lint_CheckShownText(const std::string& text, const std::string& file, int line, const char* what,
                         LintShow show)
{
    const std::vector<std::string> bad = Undrawable(text);
    if (!bad.empty())
        LINT_WARN(file, line, "%sthe fonts cannot draw %s: they draw only the characters 32 to 126 (plain ASCII) and "
                  "leave the others out", what, JoinList(bad).c_str());
    // Without this return the code below would use CurFontInfo with no DEFAULT font selected. The
    // missing font has its own error from CheckFont.
    if (!lint_mFontLoaded)
        return;
    std::vector<std::string> missing;
    // Taking the bytes as unsigned keeps those above 127 from turning into negative values. Blanks
    // are left out, and other characters outside 33 to 126 belong to the first check; a width of 0
    // marks a missing glyph.
    for (unsigned char c : text)
        if (c > 32 && c < 127 && CurFontInfo->glyph[c].width == 0)
            missing.push_back(std::string("'") + char(c) + "'");
    if (!missing.empty()) {
        // The set removes repeats and sorts, so "zaz" with neither glyph reports 'a' and 'z'.
        std::set<std::string> once(missing.begin(), missing.end());
        LINT_WARN(file, line, "%sthe DEFAULT font has no glyph for %s: left out", what,
                  JoinList(std::vector<std::string>(once.begin(), once.end())).c_str());
    }
    const int width = GetStringWidth(text.c_str(), -1);
    switch (show) {
    case LintShow::Subtitle:
        // A centred line loses half of its excess on each side: one 20 pixels wider than the
        // screen has 10 cut off left and right.
        if (width > GFX_SCREEN_W)
            LINT_WARN(file, line, "%sa spoken line is centred on the %d-pixel screen: this one is %d pixels wide in "
                      "the DEFAULT font and runs off both sides; split it in two", what, GFX_SCREEN_W, width);
        break;
    case LintShow::Scrolled:
        if (width > GFX_SCREEN_W)
            LINT_WARN(file, line, "%sscrolling text is centred on the %d-pixel screen: this line is %d pixels wide in "
                      "the DEFAULT font and runs off both sides", what, GFX_SCREEN_W, width);
        break;
    case LintShow::Listed:
        // Listed and menu text starts at a fixed x, so the room left is the screen width less that
        // start: 10 here and 40 for menus. The excess is lost at the right edge alone.
        if (width > GFX_SCREEN_W - 10)
            LINT_WARN(file, line, "%slisted text starts at x = 10: this line is %d pixels wide in the DEFAULT font and "
                      "runs off the screen's right edge (%d pixels fit)", what, width, GFX_SCREEN_W - 10);
        break;
    case LintShow::Menu:
        if (width > GFX_SCREEN_W - 40)
            LINT_WARN(file, line, "%smenu lines start at x = 40: this one is %d pixels wide in the DEFAULT font and "
                      "runs off the screen's right edge (%d pixels fit)", what, width, GFX_SCREEN_W - 40);
        break;
    // Item titles and descriptions are checked this way: their characters matter, but no width
    // limit applies.
    case LintShow::Plain:
        break;
    }
}

// Splits a spoken line with text_Markup into the words drawn and the voice file, then checks each
// part. If the markup is not closed, neither part is used.
void lint_CheckSpoken(const std::string& text, const std::string& file, int line, const char* what)
{
    char out[TEXT_LINE], voice[TEXT_LINE];
    char in[TEXT_LINE * 4];
    std::snprintf(in, sizeof in, "%s", text.c_str());
    if (!text_Markup(in, out, voice)) {
        LINT_ERROR(file, line, "%svoice markup '@$' without its closing '@': the text screen stops here", what);
        return;
    }
    // An empty voice means that the line names no voice file, so no sound is required.
    if (voice[0])
        lint_RequireSound(voice, file, line, "voice file");
    // The text without its markup is checked, so the name of the voice file counts neither towards
    // the width nor towards the missing characters.
    lint_CheckShownText(out, file, line, what, LintShow::Subtitle);
}

// Checks a text file that line of file refers to. Problems with the reference are reported at that
// place, and problems inside the text at the text file's own lines.
void lint_RequireText(const std::string& path, LintShow show, const std::string& file, int line)
{
    std::string data;
    // This comes before the test for a repeated check, so each reference to a missing file gets
    // its own error.
    if (!scan_ReadEntry(path, &data)) {
        LINT_ERROR(file, line, "text file '%s' does not exist (the game ends when it is needed)",
                   scan_Shown(path).c_str());
        return;
    }
    // The contents are checked once per path and way of showing. show is part of the key because
    // the width limits differ: a file used both as a menu and as subtitles is checked for each.
    if (!lint_FirstCheck("txt:" + std::to_string(int(show)) + ":" + path))
        return;
    const bool bom = lint_CheckBom(data, path, false, "the fonts do not draw them");
    std::vector<ScanLine> lines = scan_SplitLines(data);
    if (int(lines.size()) > LINT_TEXT_LINES)
        LINT_ERROR(path, LINT_TEXT_LINES + 1, "a text file holds at most %d lines, this one has %zu", LINT_TEXT_LINES,
                   lines.size());
    for (ScanLine& l : lines) {
        if (l.rawLen > LINT_TEXT_LINE)
            LINT_ERROR(path, l.no, "line is %zu characters long with its line end; text lines hold at most %zu",
                       l.rawLen, LINT_TEXT_LINE);
        // The mark has been reported above. Removing its three bytes keeps lint_CheckShownText
        // from listing it again as U+FEFF and from measuring it with the text; rawLen still counts
        // it.
        if (bom && l.no == 1)
            l.text.erase(0, 3);
        // Subtitle files can carry voice markup, so their lines go through lint_CheckSpoken, which
        // calls lint_CheckShownText itself for the part that is drawn.
        if (show == LintShow::Subtitle)
            lint_CheckSpoken(l.text, path, l.no, "");
        else
            lint_CheckShownText(l.text, path, l.no, "", show);
    }
}
