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

#include "data/items.h"
#include "engine/clock.h"
#include "engine/flow.h"
#include "engine/game.h"
#include "engine/log.h"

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

// A temporary file in the save's directory that is deleted unless it was
// renamed into place.
struct TempFile {
    std::string path;
    int fd = -1;
    bool kept = false;
    ~TempFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty() && !kept)
            ::unlink(path.c_str());
    }
};

} // namespace

static void save_Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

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

// The directory part of path ("." when it has none).
static std::string save_Dir(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        return ".";
    if (slash == path)
        return "/";
    return std::string(path, size_t(slash - path));
}

static int save_WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t w = ::write(fd, p, size);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return 0;
        p += w;
        size -= size_t(w);
    }
    return 1;
}

static int save_OpenTemp(const std::string& dir, TempFile* t)
{
    std::string tmpl = dir + "/.tarvel-save-XXXXXX";
    std::unique_ptr<char[]> buf(new char[tmpl.size() + 1]);
    std::memcpy(buf.get(), tmpl.c_str(), tmpl.size() + 1);
    int fd = ::mkstemp(buf.get());
    if (fd < 0) {
        GLogging(LOG_ERR, "GIO! SaveGame(): Cannot create a temporary file in %s: %s\n", dir.c_str(),
                 std::strerror(errno));
        return 0;
    }
    ::fchmod(fd, 0644);
    t->fd = fd;
    t->path = buf.get();
    return 1;
}

// Writes one temporary file: data (when given) then the whole of source (when
// given, a missing source gives an empty file as before), flushed to disk.
static int save_WriteTemp(const std::string& dir, int index, const void* data, size_t size,
                          const char* source, const char* final, TempFile* t)
{
    if (!save_OpenTemp(dir, t))
        return 0;
    int ok = !(save_mFailHook && save_mFailHook(index));
    if (ok && data)
        ok = save_WriteAll(t->fd, data, size);
    if (ok && source) {
        File in(std::fopen(source, "rb"));
        if (!in) {
            // The old copy() logged the missing work file the same way.
            GLogging(LOG_MSG, "GIO! copy(): Cannot open dest file %s", source);
        } else {
            char block[256];
            size_t n;
            while (ok && (n = std::fread(block, 1, sizeof block, in.get())) > 0)
                ok = save_WriteAll(t->fd, block, n);
            if (ok && std::ferror(in.get()))
                ok = 0;
        }
    }
    if (ok && ::fsync(t->fd) != 0)
        ok = 0;
    if (ok) {
        ok = ::close(t->fd) == 0;
        t->fd = -1;
    }
    if (!ok)
        GLogging(LOG_ERR, "GIO! SaveGame(): Cannot write %s; the old save is kept.\n", final);
    return ok;
}

int SaveGame(const char* path, const char* description)
{
    if (!path)
        return 0;
    char sav[512];
    int n = std::snprintf(sav, sizeof sav, "%s%s", path, save_EndsWith(path, ".sav") ? "" : ".sav");
    char nb[512], smb[512];
    if (n < 0 || size_t(n) >= sizeof sav || !save_Companion(sav, ".nb", nb, sizeof nb) ||
        !save_Companion(sav, ".smb", smb, sizeof smb)) {
        GLogging(LOG_ERR, "GIO! SaveGame(): path too long.\n");
        return 0;
    }

    std::unique_ptr<uint8_t[]> buf(new uint8_t[SAVE_SIZE]());
    uint8_t* h = buf.get();
    std::memcpy(h, save_mMagic, 4);
    std::memcpy(h + SAVE_OFS_USER, save_mUser, sizeof save_mUser - 1);
    save_Put32(h + SAVE_OFS_TIME, uint32_t(int32_t(clock_WallSeconds())));
    if (description)
        std::memcpy(h + SAVE_OFS_DESC, description, strnlen(description, SAVE_DESC_MAX));
    std::memcpy(h + SAVE_OFS_PLACE, PreviousPlace, strnlen(PreviousPlace, SAVE_PLACE_SIZE - 1));
    for (int i = 0; i < 65536; i++) {
        uint16_t v = uint16_t(FlowData[i]);
        h[SAVE_HEADER + 2 * i] = uint8_t(v);
        h[SAVE_HEADER + 2 * i + 1] = uint8_t(v >> 8);
    }

    // All three files are complete on disk before any old one is replaced;
    // the ".sav" goes last, as it is the one the load screen lists.
    std::string dir = save_Dir(sav);
    TempFile t[3];
    if (!save_WriteTemp(dir, 0, h, SAVE_SIZE, nullptr, sav, &t[0]) ||
        !save_WriteTemp(dir, 1, nullptr, 0, SAVE_NOTEBOOK, nb, &t[1]) ||
        !save_WriteTemp(dir, 2, nullptr, 0, SAVE_SYSMAIL, smb, &t[2]))
        return 0;
    const char* finals[3] = {nb, smb, sav};
    TempFile* order[3] = {&t[1], &t[2], &t[0]};
    for (int i = 0; i < 3; i++) {
        if (std::rename(order[i]->path.c_str(), finals[i]) != 0) {
            GLogging(LOG_ERR, "GIO! SaveGame(): Cannot rename to %s: %s\n", finals[i], std::strerror(errno));
            return 0;
        }
        order[i]->kept = true;
    }
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    GLogging(LOG_MSG, "GIO! Game saved to %s\n", sav);
    return 1;
}

int save_Read(const char* path, uint8_t* buf)
{
    File f(std::fopen(path, "rb"));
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
    // Read everything first: the running game changes only once the whole
    // file has been read.
    std::unique_ptr<uint8_t[]> buf(new uint8_t[SAVE_SIZE]());
    if (!save_Read(path, buf.get()))
        return 0;
    const uint8_t* h = buf.get();
    for (int i = 0; i < 65536; i++)
        FlowData[i] = int16_t(uint16_t(h[SAVE_HEADER + 2 * i] | (h[SAVE_HEADER + 2 * i + 1] << 8)));
    char place[SAVE_PLACE_SIZE];
    std::memcpy(place, h + SAVE_OFS_PLACE, SAVE_PLACE_SIZE);
    place[SAVE_PLACE_SIZE - 1] = 0;
    std::snprintf(CurrentPlace, sizeof CurrentPlace, "%s", place);
    std::snprintf(PreviousPlace, sizeof PreviousPlace, "%s", place);

    char nb[512], smb[512];
    if (save_Companion(path, ".nb", nb, sizeof nb))
        copy(nb, SAVE_NOTEBOOK);
    if (save_Companion(path, ".smb", smb, sizeof smb))
        copy(smb, SAVE_SYSMAIL);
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
    return 1;
}

int copy(const char* source, const char* destination)
{
    File out(std::fopen(destination, "wb"));
    if (!out) {
        GLogging(LOG_MSG, "GIO! copy(): Cannot open dest file %s", destination);
        return 0;
    }
    File in(std::fopen(source, "rb"));
    if (!in) {
        GLogging(LOG_MSG, "GIO! copy(): Cannot open dest file %s", source);
        return 0;
    }
    char block[256];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in.get())) > 0) {
        if (std::fwrite(block, 1, n, out.get()) != n) {
            GLogging(LOG_ERR, "GIO! copy(): Cannot write %s\n", destination);
            return 0;
        }
    }
    if (std::ferror(in.get()) || std::fclose(out.release()) != 0) {
        GLogging(LOG_ERR, "GIO! copy(): Cannot copy %s to %s\n", source, destination);
        return 0;
    }
    return 1;
}
