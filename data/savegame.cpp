#include "data/savegame.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/endian.h"
#include "base/flowdata.h"
#include "base/log.h"
#include "base/place.h"
#include "base/safefile.h"
#include "data/items.h"

int (*save_mFailHook)(int index) = nullptr;

// The fixed part of every header: the magic and the user field.
static constexpr uint8_t save_mMagic[4] = {'Z', 'S', 'A', 'V'};
static constexpr char save_mUser[] = "USER";

namespace {

// Closes a stdio stream when it goes out of scope.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

} // namespace

static int save_EndsWith(const char* s, const char* tail)
{
    size_t n = std::strlen(s), t = std::strlen(tail);
    return n >= t && std::strcmp(s + n - t, tail) == 0;
}

int save_ValidName(const char* name)
{
    if (!name || !name[0] || name[0] == '.')
        return 0;
    size_t n = std::strlen(name);
    if (n > size_t(SAVE_NAME_MAX))
        return 0;
    // "auto.sav" is never listed, so a save under it could not be loaded.
    if (std::strcmp(name, "auto") == 0 || std::strcmp(name, "auto.sav") == 0)
        return 0;
    return std::strchr(name, '/') == nullptr;
}

int save_Companion(const char* path, const char* ext, char* out, size_t size)
{
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    const char* dot = std::strrchr(base, '.');
    size_t keep = dot ? size_t(dot - path) : std::strlen(path);
    int n = std::snprintf(out, size, "%.*s%s", int(keep), path, ext);
    return n >= 0 && size_t(n) < size;
}

// The journal that makes the three files of the save at sav one write: it
// lies beside them and, like every temporary file, is never listed by the
// load screen (its name starts with ".").
static int save_Journal(const char* sav, char* out, size_t size)
{
    const char* slash = std::strrchr(sav, '/');
    const char* base = slash ? slash + 1 : sav;
    int n = std::snprintf(out, size, "%.*s%s%s", int(base - sav), sav, SAFE_JOURNAL_PREFIX, base);
    return n >= 0 && size_t(n) < size;
}

static constexpr const char* save_mSaveTag = "GIO! SaveGame():";
static constexpr const char* save_mLoadTag = "GIO! LoadGame():";

// Copies a notebook or mail file into a temporary file (a work file into
// a save's companion, a companion into a work file). A missing one gives an
// empty file (no notes, no mail); one that cannot be read or is too large
// fails the save or load.
static int save_CopyOrEmpty(SafeFile* sf, const char* source, const char* tag)
{
    if (safe_CopyInto(sf, source, tag, SAVE_COMPANION_MAX))
        return 1;
    if (errno == ENOENT) {
        GLogging(LOG_MSG, "GIO! copy(): Cannot open dest file %s", source);
        return 1;
    }
    return 0;
}

int SaveGame(const char* path, const char* description)
{
    if (!path)
        return 0;
    char sav[512];
    int n = std::snprintf(sav, sizeof sav, "%s%s", path, save_EndsWith(path, ".sav") ? "" : ".sav");
    char nb[512], smb[512], journal[600];
    if (n < 0 || size_t(n) >= sizeof sav || !save_Companion(sav, ".nb", nb, sizeof nb) ||
        !save_Companion(sav, ".smb", smb, sizeof smb) || !save_Journal(sav, journal, sizeof journal)) {
        GLogging(LOG_ERR, "GIO! SaveGame(): path too long.\n");
        return 0;
    }
    // A save of this name that a crash interrupted is completed first, so
    // that its journal cannot later undo part of this one.
    safe_FinishJournal(journal, save_mSaveTag);

    std::unique_ptr<uint8_t[]> buf(new uint8_t[SAVE_SIZE]());
    uint8_t* h = buf.get();
    std::memcpy(h, save_mMagic, 4);
    std::memcpy(h + SAVE_OFS_USER, save_mUser, sizeof save_mUser - 1);
    le_Put32(h + SAVE_OFS_TIME, uint32_t(int32_t(clock_WallSeconds())));
    if (description)
        std::memcpy(h + SAVE_OFS_DESC, description, strnlen(description, SAVE_DESC_MAX));
    std::memcpy(h + SAVE_OFS_PLACE, PreviousPlace, strnlen(PreviousPlace, SAVE_PLACE_SIZE - 1));
    for (int i = 0; i < 65536; i++) {
        uint16_t v = uint16_t(FlowData[i]);
        h[SAVE_HEADER + 2 * i] = uint8_t(v);
        h[SAVE_HEADER + 2 * i + 1] = uint8_t(v >> 8);
    }

    // All three files are complete on disk before any old one is replaced,
    // and then they replace the old ones as one (the journal's work).
    SafeFile t[3];
    const char* finals[3] = {sav, nb, smb};
    const char* work[3] = {nullptr, SAVE_NOTEBOOK, SAVE_SYSMAIL};
    for (int i = 0; i < 3; i++) {
        bool ok = safe_Begin(&t[i], finals[i], save_mSaveTag) && !(save_mFailHook && save_mFailHook(i));
        if (ok)
            ok = i == 0 ? std::fwrite(h, 1, SAVE_SIZE, t[i].f) == size_t(SAVE_SIZE) : save_CopyOrEmpty(&t[i], work[i], save_mSaveTag);
        if (!ok) {
            GLogging(LOG_ERR, "GIO! SaveGame(): Cannot write %s; the old save is kept.\n", finals[i]);
            return 0;
        }
    }
    SafeFile* order[3] = {&t[1], &t[2], &t[0]};
    int r = safe_CommitGroup(order, 3, journal, save_mSaveTag);
    if (r < 0) {
        GLogging(LOG_ERR, "GIO! SaveGame(): %s is completed at the next start or load.\n", sav);
        return 0;
    }
    if (r == 0) {
        GLogging(LOG_ERR, "GIO! SaveGame(): Cannot write %s; the old save is kept.\n", sav);
        return 0;
    }
    GLogging(LOG_MSG, "GIO! Game saved to %s\n", sav);
    return 1;
}

int save_Read(const char* path, uint8_t* buf)
{
    File f(safe_OpenRead(path, save_mLoadTag));
    if (!f) {
        GLogging(LOG_MSG, "GIO! LoadGame(): Cannot open %s\n", path);
        return 0;
    }
    size_t got = std::fread(buf, 1, SAVE_SIZE, f.get());
    f.reset();
    if (got >= 4 && std::memcmp(buf, save_mMagic, 4) != 0) {
        GLogging(LOG_MSG, "GIO! LoadGame(): %s is not a saved game.\n", path);
        return 0;
    }
    if (got < size_t(SAVE_SIZE)) {
        GLogging(LOG_MSG, "GIO! LoadGame(): %s is truncated (%zu of %i bytes); not loaded.\n", path, got,
                 SAVE_SIZE);
        return 0;
    }
    return 1;
}

int LoadGame(const char* path)
{
    if (!path)
        return 0;
    char nb[512], smb[512], journal[600];
    if (!save_Companion(path, ".nb", nb, sizeof nb) || !save_Companion(path, ".smb", smb, sizeof smb) ||
        !save_Journal(path, journal, sizeof journal)) {
        GLogging(LOG_ERR, "GIO! LoadGame(): path too long.\n");
        return 0;
    }
    // A save that was being written when the game stopped is completed
    // before it is read: the three files are then of one save.
    if (!safe_FinishJournal(journal, save_mLoadTag)) {
        GLogging(LOG_ERR, "GIO! LoadGame(): %s was saved only in part; not loaded.\n", path);
        return 0;
    }
    // Read everything first: the running game changes only once the whole
    // save has been read and its notebook and mail are ready to go in place.
    std::unique_ptr<uint8_t[]> buf(new uint8_t[SAVE_SIZE]());
    if (!save_Read(path, buf.get()))
        return 0;

    SafeFile notebook, sysmail;
    if (!safe_Begin(&notebook, SAVE_NOTEBOOK, save_mLoadTag) || !save_CopyOrEmpty(&notebook, nb, save_mLoadTag) ||
        !safe_Begin(&sysmail, SAVE_SYSMAIL, save_mLoadTag) || !save_CopyOrEmpty(&sysmail, smb, save_mLoadTag)) {
        GLogging(LOG_ERR, "GIO! LoadGame(): Cannot copy the notebook and mail of %s; not loaded.\n", path);
        return 0;
    }
    SafeFile* work[2] = {&notebook, &sysmail};
    char workJournal[64];
    std::snprintf(workJournal, sizeof workJournal, "%swork", SAFE_JOURNAL_PREFIX);
    // Once its journal is in place the group is decided: a rename that
    // failed after it is tried again now, else the load fails.
    int r = safe_CommitGroup(work, 2, workJournal, save_mLoadTag);
    if (r == 0 || (r < 0 && !safe_FinishJournal(workJournal, save_mLoadTag))) {
        GLogging(LOG_ERR, "GIO! LoadGame(): Cannot put the notebook and mail of %s in place; not loaded.\n", path);
        return 0;
    }

    const uint8_t* h = buf.get();
    for (int i = 0; i < 65536; i++)
        FlowData[i] = int16_t(uint16_t(h[SAVE_HEADER + 2 * i] | (h[SAVE_HEADER + 2 * i + 1] << 8)));
    char place[SAVE_PLACE_SIZE];
    std::memcpy(place, h + SAVE_OFS_PLACE, SAVE_PLACE_SIZE);
    place[SAVE_PLACE_SIZE - 1] = 0;
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "%s", place);
    std::snprintf(PreviousPlace, sizeof PreviousPlace, "%s", place);
    GLogging(LOG_MSG, "GIO! Game loaded from %s\n", path);
    return 1;
}

int NewGame()
{
    std::memset(FlowData, 0, sizeof FlowData);
    ItemReset();
    FlowData[FLOW_GAMETIME] = 0;
    std::snprintf(PreviousPlace, sizeof PreviousPlace, "%s", NEWGAME_PLACE);
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "%s", NEWGAME_PLACE);
    std::remove(SAVE_NOTEBOOK);
    std::remove(SAVE_SYSMAIL);
    safe_Stored();
    return 1;
}

int copy(const char* source, const char* destination)
{
    // The source is opened first: a missing one leaves the destination as
    // it was.
    File in(safe_OpenRead(source, "GIO! copy():"));
    if (!in) {
        GLogging(LOG_MSG, "GIO! copy(): Cannot open dest file %s", source);
        return 0;
    }
    in.reset();
    SafeFile out;
    if (!safe_Begin(&out, destination, "GIO! copy():")) {
        GLogging(LOG_MSG, "GIO! copy(): Cannot open dest file %s", destination);
        return 0;
    }
    if (!safe_CopyInto(&out, source, "GIO! copy():", -1) || !safe_Commit(&out, "GIO! copy():")) {
        GLogging(LOG_ERR, "GIO! copy(): Cannot copy %s to %s\n", source, destination);
        return 0;
    }
    return 1;
}
