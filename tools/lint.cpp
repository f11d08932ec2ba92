// tarvelkit lint: reads a game directory (plain files or packages) the way the
// engine does and reports what would go wrong in play.
//
// Files are opened through the package archive, pictures decoded with
// LoadJPEG, sounds read with WaveReadHeader, fonts with font_LoadMemory,
// key map lines with input_ParseKeyMapLine, item headers with
// ItemParseHeader, video JPEG headers with InitJPEG and record fields with
// PutValue. ParseScript itself reports no line numbers, so scripts are walked
// here line by line with the same rules: a line is at most 254 characters with
// its line end, "#" comments, blank lines skipped, a last line without line
// end lost, "!$&%*" resource lines "path:name", every other line a record.
#include "tools/lint.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/config.h"
#include "data/input.h"
#include "data/items.h"
#include "data/pack.h"
#include "engine/log.h"
#include "engine/resource.h"
#include "engine/script.h"
#include "gui/gfx.h"
#include "sound/wav.h"
#include "text/font.h"
#include "text/textfile.h"
#include "tools/kit.h"
#include "video/aaf.h"
#include "video/backanim.h"
#include "video/jpeg.h"
#include "video/picture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* LINT_FIRST_PLACE = "gamedata/misc/licence/licence.plc";
constexpr const char* LINT_NEWGAME_PLACE = "gamedata/scenes/spaceport/ramp/ramp.plc";
constexpr const char* LINT_LOADING = "gamedata/misc/loading/loading.jpg";
constexpr const char* LINT_FONT = "default.fnt";
constexpr size_t LINT_SCRIPT_LINE = 254;  // characters a script line holds, line end included
constexpr size_t LINT_TEXT_LINE = 255;    // text files and items.dat
constexpr int LINT_TEXT_LINES = 254;
constexpr size_t LINT_VIDEO_BUFFER = 320 * 200 * 3 / 2;

FILE* lint_mOut;
int lint_mErrors;
int lint_mWarnings;
std::set<std::string> lint_mSaid;
std::string lint_mLastLog;

// The first message the engine logged since lint_mLastLog was cleared: the
// loaders' own reason for a failure.
void lint_LogHook(const char* text)
{
    if (!lint_mLastLog.empty())
        return;
    lint_mLastLog = text;
    while (!lint_mLastLog.empty() && (lint_mLastLog.back() == '\n' || lint_mLastLog.back() == '\r'))
        lint_mLastLog.pop_back();
}

__attribute__((format(printf, 4, 5))) void Report(bool error, const std::string& file, int line,
                                                  const char* format, ...)
{
    char msg[1200];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(msg, sizeof msg, format, ap);
    va_end(ap);
    std::string text = file + ":" + std::to_string(line) + ": " + (error ? "error: " : "warning: ") + msg;
    if (!lint_mSaid.insert(text).second)
        return;
    std::fprintf(lint_mOut, "%s\n", text.c_str());
    ++(error ? lint_mErrors : lint_mWarnings);
}
#define LINT_ERROR(file, line, ...) Report(true, file, line, __VA_ARGS__)
#define LINT_WARN(file, line, ...) Report(false, file, line, __VA_ARGS__)

bool Exists(const std::string& path)
{
    PackFile* pf = PackFileOpen("gamedata.idx", path.c_str());
    if (!pf)
        return false;
    PackFileClose(pf);
    return true;
}

bool ReadEntry(const std::string& path, std::string* out)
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

struct Line {
    int no;
    std::string text;  // without the line end
    size_t rawLen;     // with it
    bool ended;
};

std::vector<Line> SplitLines(const std::string& data)
{
    std::vector<Line> lines;
    size_t pos = 0;
    int no = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        Line l;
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

bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r") == std::string::npos; }

std::vector<std::string> Split(const std::string& s, char sep)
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

// A decimal number as the script fields are meant: optional white space,
// an optional sign, digits.
bool IsNumber(const std::string& s, bool allowSign)
{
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

// ---- Binary game files: reported once, at FILE:0.

std::set<std::string> lint_mChecked;

bool FirstCheck(const std::string& key) { return lint_mChecked.insert(key).second; }

void CheckPictureFile(const std::string& path)
{
    if (!FirstCheck("pic:" + path))
        return;
    lint_mLastLog.clear();
    GfxImg* img = LoadJPEG(path.c_str());
    if (img) {
        gfx_FreeImg(img);
        // The library completes a damaged picture on its own and says so.
        if (!lint_mLastLog.empty())
            LINT_WARN(path, 0, "picture decodes with a warning: %s", lint_mLastLog.c_str());
        return;
    }
    LINT_ERROR(path, 0, "picture does not decode%s%s", lint_mLastLog.empty() ? "" : ": ", lint_mLastLog.c_str());
}

const char* WavReason(int code)
{
    switch (code) {
    case WAV_ENORIFF: return "no \"RIFF\" at the start";
    case WAV_ENOWAVE: return "no \"WAVE\" marker";
    case WAV_ENOFMT: return "no \"fmt \" chunk";
    case WAV_EFMTSIZE: return "the format chunk is not 16 bytes long";
    case WAV_ENOTPCM: return "the samples are not PCM";
    case WAV_ENODATA: return "no \"data\" chunk in the first 1024 bytes";
    case WAV_EBADRATE: return "its rates disagree, or its sample layout cannot be played (8 or 16 bits, 1 or 2 channels)";
    case WAV_EREAD: return "the file ends inside its header";
    default: return "the header cannot be read";
    }
}

void CheckSoundFile(const std::string& path)
{
    if (!FirstCheck("wav:" + path))
        return;
    PackFile* pf = PackFileOpen("gamedata.idx", path.c_str());
    if (!pf)
        return;
    WAVFILE w{};
    long remaining = PackFileRemaining(pf);
    int code = WaveReadHeader(pf, &w);
    PackFileClose(pf);
    if (code) {
        LINT_ERROR(path, 0, "not a PCM WAV file the engine plays: %s", WavReason(code));
        return;
    }
    if (remaining >= 0 && uint64_t(w.dataOffset) + w.size > uint64_t(remaining))
        LINT_WARN(path, 0, "the data chunk claims %u bytes, the file holds only %ld after its header",
                  unsigned(w.size), long(remaining) - long(w.dataOffset));
}

// Sound named from somewhere (a script line, a voice, a video frame).
void RequireSound(const std::string& path, const std::string& file, int line, const char* what)
{
    if (!Exists(path)) {
        LINT_ERROR(file, line, "%s '%s' does not exist", what, path.c_str());
        return;
    }
    CheckSoundFile(path);
}

void RequirePicture(const std::string& path, const std::string& file, int line, const char* what)
{
    if (!Exists(path)) {
        LINT_ERROR(file, line, "%s '%s' does not exist", what, path.c_str());
        return;
    }
    CheckPictureFile(path);
}

void CheckAafFile(const std::string& path, bool backanim)
{
    if (!FirstCheck("aaf:" + path))
        return;
    std::string data;
    if (!ReadEntry(path, &data))
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const size_t size = data.size();
    if (size < size_t(AAF_ID_SIZE) || std::memcmp(bytes, "ZAAF", 4) != 0) {
        LINT_ERROR(path, 0, "not an AAF file: no \"ZAAF\" at the start");
        return;
    }
    const size_t buffer = backanim ? size_t(BACKANIM_BUFFER) : LINT_VIDEO_BUFFER;
    size_t pos = AAF_ID_SIZE;
    bool headerDone = false, haveHeader = false, jfifOk = false, warnedJpeg = false;
    bool slotLoaded[AAF_MIXER_SLOTS] = {};
    AAFHeader h{};
    int frameNo = 0, pictures = 0;
    for (;;) {
        if (pos + AAF_FRAME_SIZE > size) {
            if (!headerDone)
                LINT_ERROR(path, 0, "the file ends inside the header part (no AAF_ID_HEADER_DATA frame): nothing is shown");
            break;
        }
        AAFFrame f = aaf_ParseFrame(bytes + pos);
        size_t at = pos;
        pos += AAF_FRAME_SIZE;
        ++frameNo;
        if (f.length > size - pos) {
            LINT_ERROR(path, 0, "frame %d (id %u at byte %zu) claims %u bytes, only %zu remain", frameNo,
                       unsigned(f.id), at, unsigned(f.length), size - pos);
            break;
        }
        const uint8_t* p = bytes + pos;
        const size_t len = f.length;
        pos += len;
        // The animation loader takes the first frame as the header and the
        // second as the data marker, whatever they are.
        if (backanim && frameNo <= 2 && f.id != (frameNo == 1 ? AAF_ID_HEADER_ZAAF : AAF_ID_HEADER_DATA)) {
            LINT_ERROR(path, 0, "frame %d has id %u: a background animation starts with the header frame (id 10) and the data marker (id 15)",
                       frameNo, unsigned(f.id));
            return;
        }
        if (backanim && headerDone && f.id != AAF_ID_END && f.id != AAF_FRAME_B16RAW && f.id != AAF_FRAME_DELTA &&
            f.id != AAF_FRAME_MBITMASK) {
            LINT_ERROR(path, 0, "frame %d has id %u: background animations play raw, delta and bitmask frames only",
                       frameNo, unsigned(f.id));
            continue;
        }
        if (!headerDone) {
            switch (f.id) {
            case AAF_ID_END:
            case AAF_ID_HEADER_DATA:
                headerDone = true;
                break;
            case AAF_ID_HEADER_ZAAF:
                if (len < size_t(AAF_HEADER_SIZE))
                    LINT_ERROR(path, 0, "frame %d: the AAF header has %zu bytes, not %d", frameNo, len, AAF_HEADER_SIZE);
                h = aaf_ParseHeader(p, len);
                haveHeader = true;
                break;
            case AAF_ID_HEADER_JFIF:
                lint_mLastLog.clear();
                if (InitJPEG(p, int32_t(len))) {
                    jfifOk = true;
                } else {
                    jfifOk = false;
                    LINT_ERROR(path, 0, "frame %d: the JPEG header is outside what the frame decoder handles "
                               "(baseline, 320 pixels wide, 1 to 208 rows, Y Cb Cr 2x2 1x1 1x1, no restarts)%s%s",
                               frameNo, lint_mLastLog.empty() ? "" : ": ", lint_mLastLog.c_str());
                }
                break;
            case AAF_ID_SOUND_PLAY:
            case AAF_ID_SOUND_MIXER: {
                std::string name;
                if (len > size_t(AAF_SOUND_NAME_AT)) {
                    const char* s = reinterpret_cast<const char*>(p + AAF_SOUND_NAME_AT);
                    name.assign(s, strnlen(s, len - AAF_SOUND_NAME_AT));
                }
                if (name.empty()) {
                    LINT_ERROR(path, 0, "frame %d: sound frame without a file name", frameNo);
                    break;
                }
                if (f.id == AAF_ID_SOUND_MIXER) {
                    unsigned slot = len >= 2 ? unsigned(p[0] | p[1] << 8) : 0;
                    if (slot >= unsigned(AAF_MIXER_SLOTS)) {
                        LINT_ERROR(path, 0, "frame %d: mixer slot %u is not in 0..%d", frameNo, slot, AAF_MIXER_SLOTS - 1);
                        break;
                    }
                    slotLoaded[slot] = true;
                }
                RequireSound(name, path, 0, "sound");
                break;
            }
            default:
                break;
            }
            continue;
        }
        if (f.id == AAF_ID_END)
            break;
        if (len > buffer) {
            LINT_ERROR(path, 0, "frame %d: its %zu bytes do not fit the %zu-byte frame buffer; it is skipped",
                       frameNo, len, buffer);
            continue;
        }
        switch (f.id) {
        case AAF_FRAME_B16RAW:
            ++pictures;
            if (len < size_t(h.width) * h.height * 2)
                LINT_ERROR(path, 0, "frame %d: a raw frame of %ux%u needs %zu bytes, it has %zu", frameNo,
                           unsigned(h.width), unsigned(h.height), size_t(h.width) * h.height * 2, len);
            break;
        case AAF_FRAME_JPEG:
            ++pictures;
            if (!jfifOk && !warnedJpeg) {
                warnedJpeg = true;
                LINT_ERROR(path, 0, "frame %d: JPEG frames without a usable JPEG header frame (id 11) are skipped", frameNo);
            }
            break;
        case AAF_FRAME_DELTA:
        case AAF_FRAME_MBITMASK:
            ++pictures;
            break;
        case AAF_SOUND_MIXER_ADD:
        case AAF_SOUND_MIXER_STOP:
        case AAF_SOUND_MIXER_QUEUE: {
            unsigned slot = len >= 2 ? unsigned(p[0] | p[1] << 8) : 0;
            if (slot >= unsigned(AAF_MIXER_SLOTS))
                LINT_ERROR(path, 0, "frame %d: mixer slot %u is not in 0..%d", frameNo, slot, AAF_MIXER_SLOTS - 1);
            else if (!slotLoaded[slot])
                LINT_WARN(path, 0, "frame %d: mixer slot %u was never loaded by a sound frame of the header part",
                          frameNo, slot);
            break;
        }
        default:
            LINT_WARN(path, 0, "frame %d: unknown frame id %u", frameNo, unsigned(f.id));
            break;
        }
    }
    if (!haveHeader) {
        LINT_ERROR(path, 0, "no AAF header frame (id 10) in the header part");
        return;
    }
    if (h.width == 0 || h.height == 0)
        LINT_ERROR(path, 0, "the AAF header gives a picture of %ux%u", unsigned(h.width), unsigned(h.height));
    if (h.fps == 0)
        LINT_WARN(path, 0, "the AAF header gives 0 frames per second (played at 1)");
    if (backanim) {
        if (int(h.x) + h.width > GFX_PAGE_W || int(h.y) + h.height > GFX_PAGE_H)
            LINT_ERROR(path, 0, "the animation (%ux%u at %u,%u) does not fit the %dx%d page", unsigned(h.width),
                       unsigned(h.height), unsigned(h.x), unsigned(h.y), GFX_PAGE_W, GFX_PAGE_H);
    } else if (h.width > 640 || h.height > 480) {
        LINT_ERROR(path, 0, "a video of %ux%u is larger than the 640x480 screen", unsigned(h.width), unsigned(h.height));
    }
    if (headerDone && pictures == 0)
        LINT_WARN(path, 0, "no picture frames");
}

void RequireAaf(const std::string& path, bool backanim, const std::string& file, int line)
{
    if (!Exists(path)) {
        LINT_ERROR(file, line, "%s '%s' does not exist", backanim ? "background animation" : "video", path.c_str());
        return;
    }
    CheckAafFile(path, backanim);
}

// ---- Text files.

void CheckSpoken(const std::string& text, const std::string& file, int line, const char* what)
{
    char out[TEXT_LINE], voice[TEXT_LINE];
    char in[TEXT_LINE * 4];
    std::snprintf(in, sizeof in, "%s", text.c_str());
    if (!text_Markup(in, out, voice)) {
        LINT_ERROR(file, line, "%svoice markup '@$' without its closing '@': the text screen stops here", what);
        return;
    }
    if (voice[0])
        RequireSound(voice, file, line, "voice file");
}

void RequireText(const std::string& path, bool spoken, const std::string& file, int line)
{
    std::string data;
    if (!ReadEntry(path, &data)) {
        LINT_ERROR(file, line, "text file '%s' does not exist (the game ends when it is needed)", path.c_str());
        return;
    }
    if (!FirstCheck(std::string(spoken ? "spk:" : "txt:") + path))
        return;
    std::vector<Line> lines = SplitLines(data);
    if (int(lines.size()) > LINT_TEXT_LINES)
        LINT_ERROR(path, LINT_TEXT_LINES + 1, "a text file holds at most %d lines, this one has %zu", LINT_TEXT_LINES,
                   lines.size());
    for (const Line& l : lines) {
        if (l.rawLen > LINT_TEXT_LINE)
            LINT_ERROR(path, l.no, "line is %zu characters long with its line end; text lines hold at most %zu",
                       l.rawLen, LINT_TEXT_LINE);
        if (spoken)
            CheckSpoken(l.text, path, l.no, "");
    }
}

// ---- Items.

std::set<std::string> lint_mItems;

void CheckItems()
{
    std::string data;
    if (!ReadEntry(ITEM_FILE, &data)) {
        LINT_ERROR(ITEM_FILE, 0, "the items file is missing; the engine does not start");
        return;
    }
    int count = 0;
    std::map<std::string, int> seen;
    for (const Line& l : SplitLines(data)) {
        if (l.rawLen > LINT_TEXT_LINE)
            LINT_ERROR(ITEM_FILE, l.no, "line is %zu characters long with its line end; the items file reads at most %zu",
                       l.rawLen, LINT_TEXT_LINE);
        if (l.text.empty() || l.text[0] != '[')
            continue;
        if (++count > ITEM_MAX) {
            LINT_ERROR(ITEM_FILE, l.no, "more than %d items; the engine does not start", ITEM_MAX);
            continue;
        }
        Item item{};
        lint_mLastLog.clear();
        if (!ItemParseHeader(l.text.c_str(), &item, l.no)) {
            LINT_ERROR(ITEM_FILE, l.no, "item header does not parse%s%s (expected: [name] heldVar stateVar initial x1 y1 x2 y2 (title) icon state1 state2)",
                       lint_mLastLog.empty() ? "" : ": ", lint_mLastLog.c_str());
            continue;
        }
        if (!lint_mLastLog.empty())
            LINT_WARN(ITEM_FILE, l.no, "%s", lint_mLastLog.c_str());  // a name or title the engine cuts
        if (auto it = seen.find(item.name); it != seen.end())
            LINT_WARN(ITEM_FILE, l.no, "item '%s' is already defined on line %d; items lines always find that one",
                      item.name, it->second);
        else
            seen[item.name] = l.no;
        lint_mItems.insert(item.name);
        if (item.fileCount == 0)
            LINT_WARN(ITEM_FILE, l.no, "item '%s' names no icon picture", item.name);
        for (int k = 0; k < item.fileCount && k < 3; ++k)
            RequirePicture(item.files[k], ITEM_FILE, l.no, k == 0 ? "icon picture" : "state picture");
        if (item.initial > 0 && item.initial > item.fileCount - 1)
            LINT_ERROR(ITEM_FILE, l.no, "item '%s' starts in state %d but has no picture for it", item.name,
                       int(item.initial));
        if (item.x2 < item.x1 || item.y2 < item.y1)
            LINT_ERROR(ITEM_FILE, l.no, "item '%s' has an empty rectangle", item.name);
    }
}

// ---- Start-up files.

void CheckStartup(const std::string& keymap)
{
    std::string data;
    if (!ReadEntry(keymap, &data)) {
        LINT_ERROR(keymap, 0, "the key map is missing; the engine does not start");
    } else {
        for (const Line& l : SplitLines(data)) {
            if (l.rawLen > LINT_SCRIPT_LINE)
                LINT_ERROR(keymap, l.no, "line is %zu characters long with its line end; key map lines hold at most %zu",
                           l.rawLen, LINT_SCRIPT_LINE);
            int key, fields[3];
            lint_mLastLog.clear();
            input_ParseKeyMapLine(l.text.c_str(), l.no, &key, fields);
            if (!lint_mLastLog.empty())
                LINT_ERROR(keymap, l.no, "%s", lint_mLastLog.c_str());
        }
    }
    data.clear();
    if (!ReadEntry(LINT_FONT, &data)) {
        LINT_ERROR(LINT_FONT, 0, "the default font is missing; the engine does not start");
    } else {
        lint_mLastLog.clear();
        int ok = font_LoadMemory(reinterpret_cast<const uint8_t*>(data.data()), data.size(), LINT_FONT);
        FreeFonts();
        if (!ok)
            LINT_ERROR(LINT_FONT, 0, "the default font does not load%s%s", lint_mLastLog.empty() ? "" : ": ",
                       lint_mLastLog.c_str());
    }
    static const char* const pointers[] = {"mouse", "mousep", "mouseq", "mousesl", "mousesr", "mousesu", "mousesd"};
    for (const char* p : pointers) {
        std::string path = std::string("gamedata/misc/mousepointer/") + p + ".jpg";
        if (!Exists(path))
            LINT_ERROR(path, 0, "the pointer picture is missing; the engine does not start");
        else
            CheckPictureFile(path);
    }
    if (!Exists(LINT_LOADING))
        LINT_ERROR(LINT_LOADING, 0, "the loading picture is missing");
    else
        CheckPictureFile(LINT_LOADING);
}

// The settings file: keys the engine does not know are ignored by it.
void CheckSettings()
{
    std::string data;
    FILE* f = std::fopen("thetarvel.rc", "rb");
    if (!f)
        return;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    std::fclose(f);
    static const char* const keys[] = {"keymap",     "backanims",   "animations",  "videomode",     "sound",
                                       "speech",     "TarvelDir",   "SoundDriver", "SoundDevice",   "DisplayDriver",
                                       "DisplayArg", "scale",       "volume",      "speechvolume"};
    for (const Line& l : SplitLines(data)) {
        size_t at = l.text.find_first_not_of(" \t");
        if (at == std::string::npos || l.text[at] == '#')
            continue;
        size_t end = l.text.find_first_of(" \t=", at);
        std::string key = l.text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        bool known = false;
        for (const char* k : keys)
            known = known || strcasecmp(k, key.c_str()) == 0;
        if (known && at != 0) {
            LINT_WARN("thetarvel.rc", l.no, "setting '%s' does not start the line; the engine ignores it", key.c_str());
            continue;
        }
        if (!known || l.text.find('=') == std::string::npos) {
            LINT_WARN("thetarvel.rc", l.no, "%s", known ? "setting without '='; it is ignored" : ("unknown setting '" + key + "'; it is ignored").c_str());
            continue;
        }
        if (strcasecmp(key.c_str(), "videomode") == 0) {
            char value[256] = "";
            GetConfigLine(l.text.c_str(), value);
            long mode = std::strtol(value, nullptr, 10);
            if (mode < 1 || mode > 4)
                LINT_WARN("thetarvel.rc", l.no, "videomode %s is not 1 to 4; videos play as mode 1", value);
        }
    }
}

std::string KeymapName()
{
    std::string name = "keymap.default";
    FILE* f = std::fopen("thetarvel.rc", "r");
    if (!f)
        return name;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        // As the engine reads it: the key starts the line.
        if (strncasecmp(line, "keymap", 6) != 0 || !std::strchr(" \t=", line[6]) || line[6] == '\0')
            continue;
        char value[256] = "";
        GetConfigLine(line, value);
        if (value[0])
            name = value;
    }
    std::fclose(f);
    return name;
}

// ---- Scripts.

enum class Kind { Place, Dialogue };

enum class Arg { None, Any, Place, Dialogue, Text, Spoken, Picture, Sound, BackAnim, Video, Say, Choose };

struct Verb {
    const char* name;
    Arg arg;
    int result;  // what DoAction answers: 0 stay, 1 leave (PDA2000: stays unless a game was loaded or started)
};

constexpr Verb lint_mVerbs[] = {
    {"PDA2000", Arg::Any, 0},          {"mail_file", Arg::Text, 0},     {"note_file", Arg::Text, 0},
    {"switch_place", Arg::Place, 1},   {"return_place", Arg::None, 1},  {"display_textfile", Arg::Spoken, 0},
    {"list_textfile", Arg::Text, 0},   {"scroll_textfile", Arg::Text, 0}, {"start_dialogue", Arg::Dialogue, 0},
    {"say", Arg::Say, 0},              {"exit_dialogue", Arg::None, 1}, {"fade_tga", Arg::Picture, 0},
    {"display_tga", Arg::Picture, 0},  {"play_sound", Arg::Sound, 0},   {"loop_sound", Arg::Sound, 0},
    {"queue_sound", Arg::Sound, 0},    {"stop_sound", Arg::Sound, 0},   {"wait_sound", Arg::Sound, 0},
    {"play_anim", Arg::Video, 0},      {"play_back", Arg::BackAnim, 0}, {"loop_back", Arg::BackAnim, 0},
    {"choose", Arg::Choose, 0},
};

const Verb* FindVerb(const std::string& name)
{
    for (const Verb& v : lint_mVerbs)
        if (strcasecmp(v.name, name.c_str()) == 0)
            return &v;
    return nullptr;
}

struct Res {
    int type;
    int line;
};

struct Rec {
    int line;
    std::vector<std::string> fields;
    Descriptor d;      // place records
    DialogueEntry e;   // dialogue records
};

struct Script {
    std::string path;
    Kind kind;
    std::map<std::string, Res> res;
    std::vector<Rec> recs;
    std::vector<std::string> starters;  // scripts that start this dialogue
};

std::map<std::string, Script> lint_mScripts;
std::deque<std::string> lint_mQueue;
std::map<std::string, Res> lint_mGlobal;  // "&" sounds of every script
bool lint_mPdaChecked;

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

// Names registered at start-up (level 0), visible to every script.
int Level0Type(const std::string& name)
{
    static const char* const pictures[] = {"PIC_LOADING", "MOUSEP_UP", "MOUSEP_L", "MOUSEP_R", "MOUSEP_SL",
                                           "MOUSEP_SR",   "MOUSEP_SU", "MOUSEP_SD", "PBACKSAVE"};
    for (const char* p : pictures)
        if (name == p)
            return RES_PICTURE;
    return 0;
}

void Reach(const std::string& path, Kind kind, const std::string& from)
{
    auto it = lint_mScripts.find(path);
    if (it == lint_mScripts.end()) {
        Script s;
        s.path = path;
        s.kind = kind;
        it = lint_mScripts.emplace(path, std::move(s)).first;
        lint_mQueue.push_back(path);
    }
    if (kind == Kind::Dialogue && !from.empty())
        it->second.starters.push_back(from);
}

void CheckPdaPictures(const std::string& file, int line)
{
    if (lint_mPdaChecked)
        return;
    lint_mPdaChecked = true;
    static const char* const files[] = {"gamedata/misc/pda/pdaback.jpg", "gamedata/misc/pda/pdamask.jpg",
                                        "gamedata/misc/pda/pda.icon_new.jpg", "gamedata/misc/pda/pda.icon_load.jpg",
                                        "gamedata/misc/pda/pda.icon_save.jpg", "gamedata/misc/pda/pda.icon_config.jpg",
                                        "gamedata/misc/pda/pda.icon_exit.jpg"};
    for (const char* f : files)
        RequirePicture(f, file, line, "PDA picture");
    // The PDA's buttons are the areas of the mask painted in these colours.
    lint_mLastLog.clear();
    GfxImg* mask = Exists(files[1]) ? LoadJPEG(files[1]) : nullptr;
    if (!mask)
        return;
    static const struct { B16 colour; const char* button; } buttons[] = {
        {0x6000, "items"}, {0x9000, "notebook"}, {0xC800, "mailbox"}, {0xF800, "game control"}, {0x001F, "close"}};
    const size_t n = size_t(mask->width) * mask->height;
    for (const auto& b : buttons)
        if (std::find(mask->pixels, mask->pixels + n, b.colour) == mask->pixels + n)
            LINT_WARN(files[1], 0, "no pixel decodes to the colour 0x%04X of the PDA's %s button", unsigned(b.colour),
                      b.button);
    gfx_FreeImg(mask);
}

// First pass over one script: resources, record shapes, and the places and
// dialogues it leads to.
void ReadScript(Script& s)
{
    std::string data;
    ReadEntry(s.path, &data);
    const size_t want = s.kind == Kind::Place ? 14 : 7;
    const char* kindName = s.kind == Kind::Place ? "place" : "dialogue";
    int records = 0;
    for (const Line& l : SplitLines(data)) {
        if (l.rawLen > LINT_SCRIPT_LINE)
            LINT_ERROR(s.path, l.no, "line is %zu characters long with its line end; the engine reads %zu and takes the rest as a line of its own",
                       l.rawLen, LINT_SCRIPT_LINE);
        const std::string& t = l.text;
        if (t.empty() || t[0] == '#' || IsBlank(t))
            continue;
        if (!l.ended) {
            LINT_ERROR(s.path, l.no, "the last line has no line end; the engine never reads it");
            continue;
        }
        const char marker = t[0];
        if (std::strchr("!$&%*", marker)) {
            size_t colon = t.find(':');
            if (colon == std::string::npos) {
                LINT_ERROR(s.path, l.no, "resource line without ':' and a name");
                continue;
            }
            std::string path = t.substr(1, colon - 1);
            std::string name = t.substr(colon + 1);
            if (name.empty()) {
                LINT_ERROR(s.path, l.no, "resource line without a name after ':'");
                continue;
            }
            if (name.size() > 19)
                LINT_WARN(s.path, l.no, "resource names are significant to 19 characters: '%s' is known as '%s'",
                          name.c_str(), name.substr(0, 19).c_str());
            int type = marker == '!' ? RES_PICTURE : marker == '%' ? RES_BACKANIM : marker == '*' ? RES_ITEMS : RES_SOUND;
            if (auto it = s.res.find(name); it != s.res.end())
                LINT_WARN(s.path, l.no, "resource name '%s' is already declared on line %d", name.c_str(), it->second.line);
            else
                s.res[name] = {type, l.no};
            if (marker == '&')
                lint_mGlobal.emplace(name, Res{type, l.no});
            switch (marker) {
            case '!': RequirePicture(path, s.path, l.no, "picture"); break;
            case '$':
            case '&': RequireSound(path, s.path, l.no, "sound"); break;
            case '%': RequireAaf(path, true, s.path, l.no); break;
            case '*':
                for (const std::string& item : Split(path, ','))
                    if (!lint_mItems.count(item))
                        LINT_ERROR(s.path, l.no, "item '%s' is not in %s (the place then shows none of its items)",
                                   item.c_str(), ITEM_FILE);
                if (name != "items")
                    LINT_WARN(s.path, l.no, "the item list is named '%s'; the background verbs draw the one named 'items'",
                              name.c_str());
                break;
            }
            continue;
        }
        // A record.
        if (++records > SCRIPT_MAX_RECORDS) {
            if (records == SCRIPT_MAX_RECORDS + 1)
                LINT_ERROR(s.path, l.no, "more than %d records; the engine ignores the rest", SCRIPT_MAX_RECORDS);
            continue;
        }
        std::vector<std::string> fields = Split(t, ':');
        std::string rest = fields.back();
        fields.pop_back();
        if (!IsBlank(rest))
            fields.push_back(rest);  // a last field without its ':'
        if (fields.size() != want || !IsBlank(rest)) {
            LINT_ERROR(s.path, l.no, "record has %zu fields%s; a %s record has %zu, each ended by ':'", fields.size(),
                       IsBlank(rest) ? "" : " (the last without ':')", kindName, want);
            continue;
        }
        Rec r{};
        r.line = l.no;
        r.fields = fields;
        const FieldSpec* table = s.kind == Kind::Place ? plcField : dlgField;
        void* rec = s.kind == Kind::Place ? static_cast<void*>(&r.d) : static_cast<void*>(&r.e);
        size_t recSize = s.kind == Kind::Place ? sizeof(Descriptor) : sizeof(DialogueEntry);
        const char* field = t.c_str();
        for (int i = 0; field && table[i].type != 0; ++i) {
            PutValue(field, i, 0, rec, recSize, table);
            field = NextToken(field);
        }
        const std::string& verb = fields[s.kind == Kind::Place ? 7 : 3];
        const std::string& arg = fields[s.kind == Kind::Place ? 8 : 4];
        const Verb* v = FindVerb(verb);
        if (v && v->arg == Arg::Place && strcasecmp(arg.c_str(), "exit") != 0) {
            if (!Exists(arg))
                LINT_ERROR(s.path, l.no, "place '%s' does not exist", arg.c_str());
            else
                Reach(arg, Kind::Place, s.path);
        } else if (v && v->arg == Arg::Dialogue) {
            if (!Exists(arg))
                LINT_ERROR(s.path, l.no, "dialogue '%s' does not exist", arg.c_str());
            else
                Reach(arg, Kind::Dialogue, s.path);
        }
        s.recs.push_back(std::move(r));
    }
}

// Whether a name of the given type resolves in script s; *found receives
// the type the name has where it was found (0 when nowhere).
bool Resolves(const Script& s, const std::string& name, int* found, std::set<std::string>& visiting)
{
    if (auto it = s.res.find(name); it != s.res.end()) {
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
    if (s.kind != Kind::Dialogue || s.starters.empty() || !visiting.insert(s.path).second)
        return false;
    bool all = true;
    for (const std::string& from : s.starters) {
        auto it = lint_mScripts.find(from);
        int t = 0;
        if (it == lint_mScripts.end() || !Resolves(it->second, name, &t, visiting))
            all = false;
        else
            *found = t;
    }
    visiting.erase(s.path);
    return all;
}

void RequireName(const Script& s, int line, const std::string& name, int type)
{
    int found = 0;
    std::set<std::string> visiting;
    if (!Resolves(s, name, &found, visiting)) {
        if (s.kind == Kind::Dialogue && !s.starters.empty())
            LINT_ERROR(s.path, line, "%s '%s' is declared neither in this dialogue nor in every script that starts it",
                       TypeName(type), name.c_str());
        else
            LINT_ERROR(s.path, line, "%s '%s' is not declared in this script", TypeName(type), name.c_str());
    } else if (found != type) {
        LINT_ERROR(s.path, line, "'%s' names a %s, not a %s", name.c_str(), TypeName(found), TypeName(type));
    }
}

void CheckNumbers(const Script& s, const Rec& r, int field, bool list, bool sign, const char* what)
{
    const std::string& text = r.fields[size_t(field)];
    if (text.empty())
        return;  // an empty field reads as 0 (lists: the single entry 0)
    for (const std::string& piece : list ? Split(text, ',') : std::vector<std::string>{text})
        if (!IsNumber(piece, sign)) {
            LINT_ERROR(s.path, r.line, "%s '%s' is not a number (it reads as 0)", what, text.c_str());
            return;
        }
}

void CheckCondition(const Script& s, const Rec& r, const uint16_t* vars, const int32_t* values)
{
    if (vars[255] != uint16_t(values[255]))
        LINT_WARN(s.path, r.line, "the condition lists %u variables and %d values", unsigned(vars[255]), int(values[255]));
    for (int i = 0; i < int(vars[255]) && i < 255; ++i) {
        const uint32_t v = uint32_t(values[i]);
        const unsigned number = v & 0xFFFF, mark = v >> 16;
        if (mark == 0 && number == 65535)
            continue;  // the wildcard
        if (number > 255)
            LINT_WARN(s.path, r.line, "condition value %u is compared modulo 256 (as %u)", number, number & 255);
        if (mark == 0xFFFF)
            LINT_WARN(s.path, r.line, "condition value -%u means greater than %u, as +%u does", number, number & 255,
                      number);
    }
}

void CheckAssignment(const Script& s, const Rec& r, const uint16_t* vars, const int32_t* values)
{
    if (vars[255] != uint16_t(values[255]))
        LINT_WARN(s.path, r.line, "the assignment lists %u variables and %d values", unsigned(vars[255]), int(values[255]));
    for (int i = 0; i < int(vars[255]) && i < 255; ++i) {
        const uint32_t v = uint32_t(values[i]);
        const unsigned number = v & 0xFFFF, mark = v >> 16;
        if (number > 255)
            LINT_WARN(s.path, r.line, "assigned value %u is taken modulo 256 (as %u)", number, number & 255);
        if (mark == 0xFFFF)
            LINT_WARN(s.path, r.line, "assigned value -%u adds %u, as +%u does", number, number & 255, number);
        if (vars[i] == 0 && (number & 255) != 0)
            LINT_WARN(s.path, r.line, "assigning to variable 0 breaks every empty condition until the next script is read");
    }
}

bool SameList(const uint16_t* a, const uint16_t* b)
{
    return a[255] == b[255] && std::memcmp(a, b, sizeof(uint16_t) * std::min<int>(a[255], 255)) == 0;
}

bool SameList(const int32_t* a, const int32_t* b)
{
    return a[255] == b[255] && std::memcmp(a, b, sizeof(int32_t) * size_t(std::clamp<int32_t>(a[255], 0, 255))) == 0;
}

// A button-0 descriptor whose action stays in the place and whose
// assignments leave its own condition true fires again at once, for ever.
bool FiresForever(const Descriptor& d, const Verb* v)
{
    if (d.button != 0 || !v || v->result != 0)
        return false;
    if (v->arg == Arg::Any && strcasecmp(d.argument, "new_game") == 0)
        return false;  // a new game leaves the place
    // The last value each variable is left with: (set, value) or (add, value).
    std::map<unsigned, std::pair<bool, unsigned>> after;
    if (v->arg == Arg::Picture)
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
        if (var == 0xFFFF || ((val >> 16) == 0 && (val & 0xFFFF) == 65535))
            continue;
        auto it = after.find(var);
        if (it == after.end())
            continue;
        const bool greater = (val >> 16) != 0;
        const unsigned k = val & 255;
        const auto [set, n] = it->second;
        if (set ? (greater ? n <= k : n != k) : (!greater && n != 0))
            return false;  // this entry fails after the assignments
    }
    return true;
}

void CheckRecords(const Script& s)
{
    const bool place = s.kind == Kind::Place;
    for (size_t ri = 0; ri < s.recs.size(); ++ri) {
        const Rec& r = s.recs[ri];
        const uint16_t* condVar = place ? r.d.condVar : r.e.condVar;
        const int32_t* condValue = place ? r.d.condValue : r.e.condValue;
        const uint16_t* setVar = place ? r.d.setVar : r.e.setVar;
        const int32_t* setValue = place ? r.d.setValue : r.e.setValue;
        const int setField = place ? 9 : 5;
        CheckNumbers(s, r, 0, true, false, "condition variable");
        CheckNumbers(s, r, 1, true, true, "condition value");
        CheckNumbers(s, r, setField, true, false, "assigned variable");
        CheckNumbers(s, r, setField + 1, true, true, "assigned value");
        if (place) {
            static const char* const names[] = {"x1", "y1", "x2", "y2", "button"};
            for (int f = 2; f <= 6; ++f)
                CheckNumbers(s, r, f, false, true, names[f - 2]);
            CheckNumbers(s, r, 12, false, true, "showLabel");
        } else {
            CheckNumbers(s, r, 2, false, false, "choice variable");
        }
        CheckCondition(s, r, condVar, condValue);
        CheckAssignment(s, r, setVar, setValue);

        const std::string& verb = r.fields[place ? 7 : 3];
        const std::string& arg = r.fields[place ? 8 : 4];
        const Verb* v = FindVerb(verb);
        if (!verb.empty() && !v)
            LINT_ERROR(s.path, r.line, "unknown verb '%s'", verb.c_str());
        if (v && v->arg == Arg::Choose && place)
            LINT_ERROR(s.path, r.line, "'choose' works only in dialogues");
        if (v) {
            switch (v->arg) {
            case Arg::Any:
                CheckPdaPictures(s.path, r.line);
                break;
            case Arg::Text: RequireText(arg, false, s.path, r.line); break;
            case Arg::Spoken: RequireText(arg, true, s.path, r.line); break;
            case Arg::Picture: RequireName(s, r.line, arg, RES_PICTURE); break;
            case Arg::Sound: RequireName(s, r.line, arg, RES_SOUND); break;
            case Arg::BackAnim: RequireName(s, r.line, arg, RES_BACKANIM); break;
            case Arg::Video: RequireAaf(arg, false, s.path, r.line); break;
            case Arg::Say: {
                int n = 0;
                for (const std::string& piece : Split(arg, '|')) {
                    char what[40];
                    std::snprintf(what, sizeof what, "spoken line %d: ", ++n);
                    CheckSpoken(piece, s.path, r.line, what);
                }
                break;
            }
            case Arg::Choose:
                if (place)
                    break;
                if (arg.empty()) {
                    LINT_ERROR(s.path, r.line, "'choose' without choices: the dialogue ends here");
                    break;
                }
                for (const std::string& piece : Split(arg, '|')) {
                    size_t eq = piece.find('=');
                    if (eq == std::string::npos) {
                        LINT_ERROR(s.path, r.line, "choice '%s' has no '=' between the menu line and the reply: the dialogue ends here",
                                   piece.c_str());
                        continue;
                    }
                    CheckSpoken(piece.substr(eq + 1), s.path, r.line, "reply: ");
                }
                if (r.e.choiceVar == 0)
                    LINT_WARN(s.path, r.line, "the choice goes into variable 0, which empty conditions rely on being 0");
                break;
            default:
                break;
            }
        }
        if (!place)
            continue;
        const Descriptor& d = r.d;
        if (!r.fields[13].empty())
            RequireName(s, r.line, r.fields[13], RES_SOUND);
        if (d.button != 0 && d.button != 1 && d.button != 2 && d.button != 4)
            LINT_WARN(s.path, r.line, "button %d never fires: use 4 (left), 2 (middle), 1 (right) or 0 (none)", int(d.button));
        if (d.x2 < d.x1 || d.y2 < d.y1)
            LINT_WARN(s.path, r.line, "the rectangle (%d,%d)-(%d,%d) is empty", int(d.x1), int(d.y1), int(d.x2), int(d.y2));
        for (size_t pi = 0; pi < ri; ++pi) {
            const Descriptor& e = s.recs[pi].d;
            if (e.x1 == d.x1 && e.y1 == d.y1 && e.x2 == d.x2 && e.y2 == d.y2 && e.button == d.button &&
                SameList(e.condVar, d.condVar) && SameList(e.condValue, d.condValue)) {
                LINT_WARN(s.path, r.line, "hidden behind the descriptor on line %d (same rectangle, button and condition): it never fires",
                          s.recs[pi].line);
                break;
            }
        }
        if (FiresForever(d, v))
            LINT_WARN(s.path, r.line, "fires again at once: its assignments leave its own condition true");
    }
}

uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The entry names of the package index; reports what makes lookups fail.
std::vector<std::string> ReadIndex()
{
    std::vector<std::string> names;
    FILE* idx = std::fopen("gamedata.idx", "rb");
    if (!idx)
        return names;
    const char* file = "gamedata.idx";
    unsigned char head[12];
    if (std::fread(head, 1, 12, idx) != 12 || std::memcmp(head, "ZPKG", 4) != 0) {
        LINT_WARN(file, 0, "not a package index (no \"ZPKG\"): the engine ignores it and reads plain files only");
        std::fclose(idx);
        return names;
    }
    const uint32_t at = Le32(head + 4), n = Le32(head + 8);
    std::string package;
    std::set<std::string> seen;
    unsigned char e[64];
    if (std::fseek(idx, long(at), SEEK_SET) == 0) {
        for (uint32_t i = 0; i < n; ++i) {
            if (std::fread(e, 1, 64, idx) != 64) {
                LINT_ERROR(file, 0, "the index claims %u entries but holds %u: every lookup past them fails, plain files included",
                           unsigned(n), unsigned(i));
                break;
            }
            e[55] = 0;
            std::string name = reinterpret_cast<const char*>(e);
            const int32_t offset = int32_t(Le32(e + 56)), size = int32_t(Le32(e + 60));
            if (offset == -1 && size == -1) {
                package = name;
                if (!fs::is_regular_file(package))
                    LINT_ERROR(file, 0, "package file '%s' is missing: none of its entries can be opened", package.c_str());
                continue;
            }
            if (package.empty())
                LINT_ERROR(file, 0, "entry '%s' comes before any package file", name.c_str());
            else if (!seen.insert(name).second)
                LINT_WARN(file, 0, "entry '%s' is listed twice; the first one is used", name.c_str());
            names.push_back(name);
        }
    }
    std::fclose(idx);
    return names;
}

// Every place and dialogue file of the game, loose or in the index.
std::set<std::string> AllScripts(const std::vector<std::string>& indexed)
{
    std::set<std::string> out;
    auto take = [&](const std::string& name) {
        if (name.size() > 4 && (name.ends_with(".plc") || name.ends_with(".dlg")))
            out.insert(name);
    };
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(".", fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            take(it->path().lexically_relative(".").generic_string());
    for (const std::string& name : indexed)
        take(name);
    return out;
}

void Reset()
{
    lint_mErrors = lint_mWarnings = 0;
    lint_mSaid.clear();
    lint_mChecked.clear();
    lint_mItems.clear();
    lint_mScripts.clear();
    lint_mQueue.clear();
    lint_mGlobal.clear();
    lint_mPdaChecked = false;
}

} // namespace

int lint_Game(const char* dir, FILE* out, int* warnings)
{
    Reset();
    lint_mOut = out;
    std::error_code ec;
    fs::path old = fs::current_path(ec);
    if (chdir(dir) != 0) {
        std::fprintf(out, "%s:0: error: cannot enter the game directory\n", dir);
        if (warnings)
            *warnings = 0;
        return 1;
    }
    // The engine's loaders log their reasons; they are caught here, and no
    // tarvel.log is written into the game.
    char oldLog[sizeof GLogFilename];
    std::memcpy(oldLog, GLogFilename, sizeof oldLog);
    void (*oldHook)(const char*) = GLogHook;
    InitGLog("");
    GLogHook = lint_LogHook;
    PackFileFlushCache();
    InitColor(65536);  // the B16 layout of the SDL display

    const std::vector<std::string> indexed = ReadIndex();
    CheckSettings();
    CheckStartup(KeymapName());
    CheckItems();
    for (const char* root : {LINT_FIRST_PLACE, LINT_NEWGAME_PLACE}) {
        if (!Exists(root))
            LINT_ERROR(root, 0, "%s is missing", root == LINT_FIRST_PLACE ? "the first place" : "the new-game place");
        else
            Reach(root, Kind::Place, "");
    }
    while (!lint_mQueue.empty()) {
        std::string path = lint_mQueue.front();
        lint_mQueue.pop_front();
        ReadScript(lint_mScripts[path]);
    }
    for (const auto& [path, s] : lint_mScripts)
        CheckRecords(s);
    for (const std::string& path : AllScripts(indexed))
        if (!lint_mScripts.count(path))
            LINT_WARN(path, 0, "%s", path.ends_with(".plc") ? "no one can reach this place" : "no one starts this dialogue");

    GLogHook = oldHook;
    std::memcpy(GLogFilename, oldLog, sizeof oldLog);
    PackFileFlushCache();
    if (!old.empty())
        fs::current_path(old, ec);
    if (warnings)
        *warnings = lint_mWarnings;
    return lint_mErrors;
}

int kit_Lint(int argc, char** argv)
{
    const char* dir = nullptr;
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
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %d error%s, %d warning%s\n", dir, errors, errors == 1 ? "" : "s", warnings,
                 warnings == 1 ? "" : "s");
    return errors ? 1 : 0;
}
