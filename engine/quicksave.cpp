#include "engine/quicksave.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "base/flowdata.h"
#include "base/log.h"
#include "base/place.h"
#include "base/safefile.h"
#include "data/config.h"
#include "data/savegame.h"
#include "pda/pda.h"
#include "text/textfile.h"

namespace {

// Does the current place test the last-key slot for this key?
bool quick_GameUsesKey(int key, const Descriptor* entries, int count)
{
    for (int i = 0; entries && i < count; ++i) {
        const Descriptor& d = entries[i];
        const int n = d.condVar[255] < 255 ? d.condVar[255] : 255;
        for (int k = 0; k < n; ++k)
            if (d.condVar[k] == FLOW_LASTKEY && int16_t(d.condValue[k] & 0xFFFF) == key)
                return true;
    }
    return false;
}

// One line at the bottom of the view until it is read (a click) or its time
// is up, as the game's own spoken lines show their text, voices off or on.
void quick_Tell(const char* line)
{
    char text[128];
    const int n = std::snprintf(text, sizeof text, "%s\n", line);
    TextFile t = text_FromBytes(text, size_t(n > 0 ? n : 0));
    if (!t)
        return;
    const int speech = Speech;
    Speech = 1;
    DisplayText(t);
    Speech = speech;
    FreeTextFile(t);
}

// "Quick save: " and the place's name (its script's file name without
// the extension), cut to what a save's description holds.
void quick_Description(char* out, size_t size)
{
    const char* base = std::strrchr(CurrentPlace, '/');
    base = base ? base + 1 : CurrentPlace;
    const char* dot = std::strrchr(base, '.');
    const int len = dot ? int(dot - base) : int(std::strlen(base));
    std::snprintf(out, size, "Quick save: %.*s", len, base);
    if (std::strlen(out) > size_t(SAVE_DESC_MAX))
        out[SAVE_DESC_MAX] = '\0';
}

int quick_Save()
{
    char description[SAVE_DESC_MAX + 1];
    quick_Description(description, sizeof description);
    // A save continues in its PreviousPlace (the PDA's place lies between);
    // here the player is in the place itself.
    char previous[PLACE_PATH];
    std::memcpy(previous, PreviousPlace, sizeof previous);
    std::memcpy(PreviousPlace, CurrentPlace, sizeof previous);
    const int ok = SaveGame(QUICK_SAVE_FILE, description);
    std::memcpy(PreviousPlace, previous, sizeof previous);
    quick_Tell(ok ? "Game saved (quick.sav). F9 loads it." : "The quick save failed; see tarvel.log.");
    return QUICK_TAKEN;
}

int quick_Load(int running)
{
    uint8_t probe[4];
    FILE* f = safe_OpenRead(QUICK_SAVE_FILE, "GIO!");
    const bool exists = f && std::fread(probe, 1, sizeof probe, f) == sizeof probe;
    if (f)
        std::fclose(f);
    if (!exists) {
        quick_Tell("No quick save yet: F5 saves the game.");
        return QUICK_TAKEN;
    }
    if (running && quick_Changed(QUICK_SAVE_FILE) &&
        !PDA_Ask("Quick load", "Unsaved changes. Load the quick save ?")) {
        GLogging(LOG_MSG, "GIO! Quick load refused.\n");
        return QUICK_TAKEN;
    }
    if (!LoadGame(QUICK_SAVE_FILE)) {
        quick_Tell("The quick save could not be loaded; see tarvel.log.");
        return QUICK_TAKEN;
    }
    return QUICK_LOADED;
}

// Whole-file comparison of a work file and a save's companion; a missing
// file reads as empty, as loading and saving treat it.
bool quick_SameFile(const char* a, const char* b)
{
    FILE* fa = safe_OpenRead(a, "GIO!");
    FILE* fb = safe_OpenRead(b, "GIO!");
    bool same = true;
    char ba[4096], bb[4096];
    for (;;) {
        const size_t na = fa ? std::fread(ba, 1, sizeof ba, fa) : 0;
        const size_t nb = fb ? std::fread(bb, 1, sizeof bb, fb) : 0;
        if (na != nb || std::memcmp(ba, bb, na) != 0) {
            same = false;
            break;
        }
        if (na == 0)
            break;
    }
    if (fa)
        std::fclose(fa);
    if (fb)
        std::fclose(fb);
    return same;
}

} // namespace

int quick_Changed(const char* path)
{
    std::unique_ptr<uint8_t[]> buf(new uint8_t[SAVE_SIZE]());
    if (!save_Read(path, buf.get()))
        return 1;
    static constexpr uint16_t engineSlots[] = {FLOW_ZERO, FLOW_GAMETIME, FLOW_PLACETIME, FLOW_PDA, FLOW_SCROLLSET,
                                               FLOW_LASTKEY};
    for (int i = 0; i < 65536; ++i) {
        const int16_t saved = int16_t(uint16_t(buf[SAVE_HEADER + 2 * i] | (buf[SAVE_HEADER + 2 * i + 1] << 8)));
        if (saved == FlowData[i])
            continue;
        bool engine = false;
        for (uint16_t s : engineSlots)
            engine = engine || s == i;
        if (!engine)
            return 1;
    }
    char place[SAVE_PLACE_SIZE];
    std::memcpy(place, buf.get() + SAVE_OFS_PLACE, SAVE_PLACE_SIZE);
    place[SAVE_PLACE_SIZE - 1] = '\0';
    if (std::strcmp(place, CurrentPlace) != 0)
        return 1;
    char nb[512], smb[512];
    if (!save_Companion(path, ".nb", nb, sizeof nb) || !save_Companion(path, ".smb", smb, sizeof smb))
        return 1;
    return quick_SameFile(SAVE_NOTEBOOK, nb) && quick_SameFile(SAVE_SYSMAIL, smb) ? 0 : 1;
}

int quick_Key(int key, const Descriptor* entries, int count, int running)
{
    if (!QuickSave || !quick_IsKey(key) || quick_GameUsesKey(key, entries, count))
        return QUICK_NONE;
    // Nothing to save on the title screen; loading from there is fine.
    if (key == QUICK_KEY_SAVE && !running)
        return QUICK_NONE;
    // The key is the engine's: no descriptor sees it, no save holds it.
    FlowData[FLOW_LASTKEY] = 0;
    return key == QUICK_KEY_SAVE ? quick_Save() : quick_Load(running);
}
