#include "data/config.h"

#include <strings.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "base/safefile.h"

char KeymapFile[80] = "";
int EnableBackAnims = 0;
int Animations = 0;
int Videomode = 1;
int SoundFX = 0;
int Speech = 1;
char TarvelDir[256] = ".";
char SndDriver[256] = "oss";
char SndDevice[256] = "/dev/dsp";
char Display[256] = "svga";
char DisplayArg[256] = "auto";
int Scale = 0;
int Volume = 100;
int SpeechVolume = 100;
int ConfirmQuit = 1;
int EscapeSkip = 1;
int QuickSave = 1;
int RememberWindow = 1;
int SoundMissing = 0;
int WantedSoundFX = 0;
int WantedSpeech = 1;

static const char* const config_mFile = CONFIG_FILE;
static const char* const config_mTemp = CONFIG_TEMP;

void ConfigDefaults()
{
    KeymapFile[0] = '\0';
    EnableBackAnims = 0;
    Animations = 0;
    Videomode = 1;
    SoundFX = 0;
    Speech = 1;
    std::strcpy(TarvelDir, ".");
    std::strcpy(SndDriver, "oss");
    std::strcpy(SndDevice, "/dev/dsp");
    std::strcpy(Display, "svga");
    std::strcpy(DisplayArg, "auto");
    Scale = 0;
    Volume = 100;
    SpeechVolume = 100;
    ConfirmQuit = 1;
    EscapeSkip = 1;
    QuickSave = 1;
    RememberWindow = 1;
    SoundMissing = 0;
    WantedSoundFX = 0;
    WantedSpeech = 1;
}

void config_MarkSoundMissing()
{
    SoundMissing = 1;
    WantedSoundFX = SoundFX;
    WantedSpeech = Speech;
    SoundFX = 0;
    // A line meant to be heard is read instead: without a device "speech
    // only" would otherwise show and say nothing at all.
    Speech = Speech ? 1 : 0;
}

void config_SetSound(int soundFX, int speech)
{
    SoundFX = soundFX;
    Speech = speech;
    if (SoundMissing)
        config_MarkSoundMissing();
}

int AAF_GetVideomode() { return Videomode; }
void AAF_SetVideomode(int mode) { Videomode = mode; }

static bool config_IsValueEnd(char c)
{
    return c == '\0' || c == '#' || std::isspace(static_cast<unsigned char>(c));
}

// The value word of a line: after the first "=" and its white space, up to
// white space or "#". Null when the line has no "=".
static const char* config_Value(const char* line, size_t* len)
{
    const char* eq = std::strchr(line, '=');
    if (!eq)
        return nullptr;
    const char* v = eq + 1;
    while (*v && std::isspace(static_cast<unsigned char>(*v)))
        ++v;
    size_t n = 0;
    while (!config_IsValueEnd(v[n]))
        ++n;
    *len = n;
    return v;
}

static int config_Text(const char* line, char* destination, size_t size)
{
    size_t len = 0;
    const char* v = config_Value(line, &len);
    if (!v)
        return 0;
    if (len > size - 1)
        len = size - 1;
    std::memcpy(destination, v, len);
    destination[len] = '\0';
    return 255;
}

static int config_Number(const char* line)
{
    size_t len = 0;
    const char* v = config_Value(line, &len);
    if (!v)
        return 0;
    if (len == 2 && !strncasecmp(v, "no", 2))
        return 0;
    if (len == 3 && !strncasecmp(v, "yes", 3))
        return 1;
    char word[256];
    std::memcpy(word, v, len < 255 ? len : 255);
    word[len < 255 ? len : 255] = '\0';
    // strtol saturates at the long's range; the int must too, so that a
    // huge number never wraps round to another value.
    long n = std::strtol(word, nullptr, 10);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : int(n);
}

int GetConfigLine(const char* line, char* destination)
{
    // Text settings are 256-byte buffers (the key map name is bounded apart).
    if (destination)
        return config_Text(line, destination, 256);
    return config_Number(line);
}

// The line belongs to key when it starts with it (any case) followed by a
// blank, a tab or "=".
static bool config_IsKey(const char* line, const char* key)
{
    size_t n = std::strlen(key);
    if (strncasecmp(line, key, n) != 0)
        return false;
    char c = line[n];
    return c == ' ' || c == '\t' || c == '=';
}

struct ConfigKey {
    const char* key;
    int* number;     // switch or number
    char* text;      // or text
    size_t size;
    int lo, hi;      // a number's range (switches: any value, nonzero is on)
};

static const ConfigKey config_mKeys[] = {
    {"keymap", nullptr, KeymapFile, sizeof KeymapFile, 0, 0},
    {"backanims", &EnableBackAnims, nullptr, 0, INT_MIN, INT_MAX},
    {"animations", &Animations, nullptr, 0, INT_MIN, INT_MAX},
    {"videomode", &Videomode, nullptr, 0, 1, 4},
    {"sound", &SoundFX, nullptr, 0, INT_MIN, INT_MAX},
    {"speech", &Speech, nullptr, 0, 0, 3},  // bit 0 text, bit 1 speech
    {"TarvelDir", nullptr, TarvelDir, sizeof TarvelDir, 0, 0},
    {"SoundDriver", nullptr, SndDriver, sizeof SndDriver, 0, 0},
    {"SoundDevice", nullptr, SndDevice, sizeof SndDevice, 0, 0},
    {"DisplayDriver", nullptr, Display, sizeof Display, 0, 0},
    {"DisplayArg", nullptr, DisplayArg, sizeof DisplayArg, 0, 0},
    {"scale", &Scale, nullptr, 0, 0, 4},
    {"volume", &Volume, nullptr, 0, 0, 100},
    {"speechvolume", &SpeechVolume, nullptr, 0, 0, 100},
    {"confirmquit", &ConfirmQuit, nullptr, 0, INT_MIN, INT_MAX},
    {"escapeskip", &EscapeSkip, nullptr, 0, INT_MIN, INT_MAX},
    {"quicksave", &QuickSave, nullptr, 0, INT_MIN, INT_MAX},
    {"rememberwindow", &RememberWindow, nullptr, 0, INT_MIN, INT_MAX},
};

static void config_SetLine(const char* line)
{
    for (const ConfigKey& k : config_mKeys) {
        if (!config_IsKey(line, k.key))
            continue;
        if (k.text) {
            config_Text(line, k.text, k.size);
            return;
        }
        int v = config_Number(line);
        if (k.number == &Scale && (v < k.lo || v > k.hi)) {
            GLogging(LOG_ERR, "CFG! scale %i out of range (0 to 4), using automatic.\n", v);
            v = 0;
        } else if (v < k.lo || v > k.hi) {
            // Every user of a number may count on its range (the settings
            // screen shows it as a list position).
            int c = v < k.lo ? k.lo : k.hi;
            GLogging(LOG_ERR, "CFG! %s %i out of range (%i to %i), using %i.\n", k.key, v, k.lo, k.hi, c);
            v = c;
        }
        if (k.number == &Videomode)
            AAF_SetVideomode(v);
        else
            *k.number = v;
        return;
    }
}

static bool config_EndsLine(const char* piece)
{
    size_t n = std::strlen(piece);
    return n > 0 && piece[n - 1] == '\n';
}

int LoadConfig()
{
    FILE* f = safe_OpenRead(config_mFile, "CFG!");
    if (!f) {
        GLogging(LOG_ERR, "CFG! Laoding config file failed. ( %s )\n", config_mFile);
        return 0;
    }
    GLogging(LOG_MSG, "CFG! Loading config file '%s'...\n", config_mFile);
    char line[256];
    bool atStart = true;  // the piece begins a line (not the rest of a long one)
    while (std::fgets(line, 255, f)) {
        if (atStart)
            config_SetLine(line);
        atStart = config_EndsLine(line);
    }
    // A file that opens but cannot be read (a directory, an I/O error) is
    // no configuration: say so instead of starting on the defaults.
    const bool readError = std::ferror(f);
    std::fclose(f);
    if (readError) {
        GLogging(LOG_ERR, "CFG! Laoding config file failed. ( %s )\n", config_mFile);
        return 0;
    }
    // Read again while the device is missing: what the file asks for is
    // wanted, and the game stays silent.
    if (SoundMissing)
        config_MarkSoundMissing();
    return 1;
}

// Writes the line that replaces a switchable key's line; false when the
// line belongs to none of them.
static bool config_WriteOwned(FILE* out, const char* line)
{
    auto yesNo = [](int v) { return v ? "yes" : "no"; };
    if (config_IsKey(line, "animations"))
        std::fprintf(out, "animations = %s\n", yesNo(Animations));
    else if (config_IsKey(line, "backanims"))
        std::fprintf(out, "backanims = %s\n", yesNo(EnableBackAnims));
    else if (config_IsKey(line, "videomode"))
        std::fprintf(out, "videomode = %i\n", AAF_GetVideomode());
    else if (config_IsKey(line, "sound"))
        std::fprintf(out, "sound = %s\n", yesNo(SoundMissing ? WantedSoundFX : SoundFX));
    else if (config_IsKey(line, "speech"))
        std::fprintf(out, "speech = %i\n", SoundMissing ? WantedSpeech : Speech);
    else
        return false;
    return true;
}

// The safe rewrite of the file: every line is copied, except the lines
// owned() writes afresh (it returns true for them); tail() may add lines
// at the end. 1 when the file was replaced.
static int config_Rewrite(bool (*owned)(FILE* out, const char* line), void (*tail)(FILE* out))
{
    FILE* in = safe_OpenRead(config_mFile, "CFG!");
    if (!in) {
        GLogging(LOG_ERR, "CFG! FAILED.\n");
        return 0;
    }
    // The new file goes to the temporary file and replaces the old one by
    // rename: never through a link, and a crash leaves the old or the new
    // settings, never none.
    SafeFile tmp;
    FILE* out = safe_Begin(&tmp, config_mFile, "CFG!", config_mTemp);
    if (!out) {
        std::fclose(in);
        GLogging(LOG_ERR, "CFG! Cannot open temp file. ( %s )\n", config_mTemp);
        return 0;
    }
    char line[256];
    bool atStart = true;
    bool skipRest = false;  // the rest of a replaced long line
    bool lastEnded = true;
    while (std::fgets(line, 255, in)) {
        bool ends = config_EndsLine(line);
        if (atStart) {
            skipRest = owned(out, line);
            if (!skipRest)
                std::fputs(line, out);
            lastEnded = skipRest || ends;
        } else if (!skipRest) {
            std::fputs(line, out);
            lastEnded = ends;
        }
        atStart = ends;
    }
    bool readError = std::ferror(in) != 0;
    std::fclose(in);
    if (readError) {
        safe_Abort(&tmp);
        GLogging(LOG_ERR, "CFG! Cannot read config file. ( %s )\n", config_mFile);
        return 0;
    }
    if (tail) {
        if (!lastEnded)
            std::fputc('\n', out);
        tail(out);
    }
    if (!safe_Commit(&tmp, "CFG!")) {
        GLogging(LOG_ERR, "CFG! Cannot replace config file. ( %s )\n", config_mFile);
        return 0;
    }
    return 1;
}

int SaveConfig()
{
    GLogging(LOG_MSG, "CFG! Trying global config file '%s'\n", config_mFile);
    return config_Rewrite(config_WriteOwned, nullptr);
}

// --- The window, remembered at shutdown ---------------------------------------

static int config_mWinFull = 0, config_mWinScale = 0;
static bool config_mSeenArg = false, config_mSeenScale = false;

static const char* config_WindowArg(const char* line)
{
    if (config_mWinFull < 0)
        return nullptr;
    if (config_mWinFull)
        return "full";
    // Leaving full screen gives a window; any other word already is one.
    char was[256] = "";
    config_Text(line, was, sizeof was);
    return std::strcmp(was, "full") == 0 ? "auto" : nullptr;
}

static bool config_WriteWindow(FILE* out, const char* line)
{
    if (config_IsKey(line, "DisplayArg")) {
        config_mSeenArg = true;
        const char* arg = config_WindowArg(line);
        if (!arg)
            return false;
        std::fprintf(out, "DisplayArg = %s\n", arg);
        return true;
    }
    if (config_IsKey(line, "scale") && config_mWinScale >= 0) {
        config_mSeenScale = true;
        std::fprintf(out, "scale = %i\n", config_mWinScale);
        return true;
    }
    return false;
}

static void config_WindowTail(FILE* out)
{
    if (!config_mSeenArg && config_mWinFull > 0)
        std::fprintf(out, "DisplayArg = full\n");
    if (!config_mSeenScale && config_mWinScale >= 0)
        std::fprintf(out, "scale = %i\n", config_mWinScale);
}

int config_SaveWindow(int fullscreen, int scale)
{
    config_mWinFull = fullscreen < 0 ? -1 : fullscreen ? 1 : 0;
    config_mWinScale = scale < 0 ? -1 : scale > 4 ? 4 : scale;
    config_mSeenArg = config_mSeenScale = false;
    GLogging(LOG_MSG, "CFG! Keeping the window (full screen %s, scale %i) in '%s'\n",
             fullscreen < 0 ? "as it was" : fullscreen ? "yes" : "no", config_mWinScale, config_mFile);
    return config_Rewrite(config_WriteWindow, config_WindowTail);
}
