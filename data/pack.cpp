#include "data/pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/endian.h"
#include "base/log.h"
#include "base/safefile.h"

// Each index is read once and kept as a hash map from name to entry. A
// lookup then costs one stat of the index (to notice a changed file), one
// hash probe and the open of the package file itself. The answers are those
// of walking the index from its start: the first entry of a name wins, and a
// name that is not among the entries read before a truncation fails as the
// walk would when it runs off the end.

namespace {

constexpr size_t PACK_HEADER = 12;
constexpr size_t PACK_ENTRY = 64;
constexpr size_t PACK_NAME = 56;

struct PackEntry {
    int32_t offset;
    int32_t size;
    uint32_t number;   // entry number in the index (for the trace)
    uint32_t package;  // into PackIndex::packages
};

struct PackIndex {
    // Identity of the file this was read from.
    dev_t dev = 0;
    ino_t ino = 0;
    off_t fileSize = 0;
    timespec mtime{};
    bool zpkg = false;       // magic "ZPKG" present
    bool truncated = false;  // the stated count runs past the file's end
    std::vector<std::string> packages;
    std::vector<char> names;  // storage the map's keys point into
    std::unordered_map<std::string_view, PackEntry> entries;
};

std::unordered_map<std::string, std::unique_ptr<PackIndex>> pack_mCache;

bool pack_SameFile(const PackIndex& ix, const struct stat& st)
{
    return ix.dev == st.st_dev && ix.ino == st.st_ino && ix.fileSize == st.st_size &&
           ix.mtime.tv_sec == st.st_mtim.tv_sec && ix.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// Reads the whole index; null when it cannot be opened.
std::unique_ptr<PackIndex> pack_ReadIndex(const char* path)
{
    FILE* f = safe_OpenRead(path, "PKG!");
    if (!f)
        return nullptr;
    auto ix = std::make_unique<PackIndex>();
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) {
        std::fclose(f);
        return nullptr;
    }
    ix->dev = st.st_dev;
    ix->ino = st.st_ino;
    ix->fileSize = st.st_size;
    ix->mtime = st.st_mtim;

    unsigned char header[PACK_HEADER] = {};
    size_t got = std::fread(header, 1, PACK_HEADER, f);
    if (got < 4 || std::memcmp(header, "ZPKG", 4) != 0) {
        std::fclose(f);
        return ix;  // not an index: plain files only
    }
    ix->zpkg = true;
    if (got < PACK_HEADER) {
        // The header itself is cut short: no table can be found.
        ix->truncated = true;
        std::fclose(f);
        return ix;
    }
    uint64_t table = le_Get32(header + 4);
    uint64_t count = le_Get32(header + 8);
    uint64_t fileSize = uint64_t(st.st_size);
    uint64_t present = table < fileSize ? (fileSize - table) / PACK_ENTRY : 0;
    if (count > present) {
        ix->truncated = true;
        count = present;
    }

    std::vector<unsigned char> raw(size_t(count) * PACK_ENTRY);
    if (count && (fseeko(f, off_t(table), SEEK_SET) != 0 || std::fread(raw.data(), PACK_ENTRY, size_t(count), f) != count)) {
        // The file changed under us or a read failed: keep what was read.
        ix->truncated = true;
    }
    std::fclose(f);

    ix->names.resize(size_t(count) * (PACK_NAME + 1));
    ix->packages.emplace_back();  // entries before any marker have no package
    ix->entries.reserve(size_t(count));
    uint32_t package = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned char* e = raw.data() + i * PACK_ENTRY;
        const char* name = reinterpret_cast<const char*>(e);
        size_t len = strnlen(name, PACK_NAME);
        int32_t offset = int32_t(le_Get32(e + 56));
        int32_t size = int32_t(le_Get32(e + 60));
        if (offset == -1 && size == -1) {
            ix->packages.emplace_back(name, len);
            package = uint32_t(ix->packages.size() - 1);
            continue;
        }
        char* key = ix->names.data() + i * (PACK_NAME + 1);
        std::memcpy(key, name, len);
        // emplace keeps the first entry of a name.
        ix->entries.emplace(std::string_view(key, len), PackEntry{offset, size, uint32_t(i), package});
    }
    return ix;
}

// The cached index for path, reread when the file changed; null when the
// index cannot be opened.
const PackIndex* pack_GetIndex(const char* path)
{
    struct stat st {};
    if (stat(path, &st) != 0) {
        pack_mCache.erase(path);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        // Looked up for every file: say it once per run, not per file.
        static ino_t refused = 0;
        if (st.st_ino != refused)
            GLogging(LOG_ERR, "PKG! '%s' is not a plain file.\n", path);
        refused = st.st_ino;
        pack_mCache.erase(path);
        return nullptr;
    }
    auto it = pack_mCache.find(path);
    if (it != pack_mCache.end() && pack_SameFile(*it->second, st))
        return it->second.get();
    std::unique_ptr<PackIndex> ix = pack_ReadIndex(path);
    if (!ix) {
        if (it != pack_mCache.end())
            pack_mCache.erase(it);
        return nullptr;
    }
    const PackIndex* result = ix.get();
    pack_mCache[path] = std::move(ix);
    return result;
}

// Opens a package file ("rb") positioned at offset. The descriptor is
// positioned before the stream exists: an fseek on a fresh stream would
// allocate its buffer and stat the file, doubling the cost of an open.
FILE* pack_OpenAt(const char* path, int32_t offset)
{
    int fd = safe_OpenReadFd(path, "PKG!");
    if (fd < 0)
        return nullptr;
    if (offset != 0 && lseek(fd, offset, SEEK_SET) != off_t(offset)) {
        close(fd);
        return nullptr;
    }
    FILE* f = fdopen(fd, "rb");
    if (!f)
        close(fd);
    return f;
}

}  // namespace

void PackFileFlushCache() { pack_mCache.clear(); }

PackFile* TryNonPackFile(const char* path, PackFile* pf)
{
    if (!pf)
        pf = static_cast<PackFile*>(std::calloc(1, sizeof(PackFile)));
    if (!pf)
        return nullptr;
    // Only a plain file: a directory opens but every read fails (callers
    // would take it for an empty file), and a FIFO or device could block
    // the game for ever.
    pf->file = safe_OpenRead(path, "PKG!");
    if (!pf->file) {
        std::free(pf);
        GLogging(LOG_TRACE, " '%s' not found.\n", path);
        return nullptr;
    }
    pf->offset = 0;
    pf->size = 2147483647;
    GLogging(LOG_TRACE, " '%s' found as real\n", path);
    return pf;
}

PackFile* PackFileOpen(const char* index, const char* path)
{
    if (!index || !path)
        return nullptr;
    auto* pf = static_cast<PackFile*>(std::calloc(1, sizeof(PackFile)));
    if (!pf) {
        GLogging(LOG_TRACE, "PKG! Error allocating memory.");
        return nullptr;
    }
    const PackIndex* ix = pack_GetIndex(index);
    if (!ix) {
        GLogging(LOG_TRACE, "PKG! Unable to open package index '%s'.", index);
        return TryNonPackFile(path, pf);
    }
    if (!ix->zpkg) {
        GLogging(LOG_TRACE, "PKG! No ZPKG file format.");
        return TryNonPackFile(path, pf);
    }
    auto it = ix->entries.find(std::string_view(path));
    if (it == ix->entries.end()) {
        if (ix->truncated) {
            std::free(pf);
            GLogging(LOG_ERR, "PKG! Unexpected end of file.\n");
            return nullptr;
        }
        GLogging(LOG_TRACE, "PKG! Package %s, ", index);
        return TryNonPackFile(path, pf);
    }
    const PackEntry& e = it->second;
    const char* package = ix->packages[e.package].c_str();
    if (e.offset < 0 || e.size < 0) {
        // Would seek before the package's start or read a negative length.
        std::free(pf);
        GLogging(LOG_ERR, "PKG! Bad entry %s in %s: offset=%i, size=%i\n", path, package, int(e.offset),
                 int(e.size));
        return nullptr;
    }
    pf->offset = e.offset;
    pf->size = e.size;
    pf->file = pack_OpenAt(package, e.offset);
    if (!pf->file) {
        std::free(pf);
        GLogging(LOG_TRACE, "PKG! Cannot open package %s ( contains %s ).\n", package, path);
        return nullptr;
    }
    GLogging(LOG_TRACE, "PKG! %s in %s, Entry %i: offset=%i, size=%i\n", path, package, int(e.number),
             int(e.offset), int(e.size));
    return pf;
}

long PackFileRemaining(PackFile* pf)
{
    if (!pf || !pf->file)
        return 0;
    long pos = std::ftell(pf->file);
    if (pos < 0)
        return 0;
    int64_t left = int64_t(pf->offset) + pf->size - pos;
    if (left < 0)
        return 0;
    // Before the entry's start (a loader seeked back too far) the whole
    // entry is still ahead, but never more.
    if (left > pf->size)
        left = pf->size;
    return long(left);
}

char* PackFileGets(char* buffer, int limit, PackFile* pf)
{
    if (!buffer || limit < 2 || !pf || !pf->file)
        return nullptr;
    long pos = std::ftell(pf->file);
    if (pos < 0)
        return nullptr;
    int64_t left = int64_t(pf->offset) + pf->size - pos;
    if (left <= 0)
        return nullptr;
    // A line never runs into the next entry: cut the read at the entry's end.
    int n = left + 1 < limit ? int(left + 1) : limit;
    if (!std::fgets(buffer, n, pf->file))
        return nullptr;
    return buffer;
}

size_t PackFileRead(void* dst, size_t n, PackFile* pf)
{
    if (!dst || !pf || !pf->file)
        return 0;
    long pos = std::ftell(pf->file);
    if (pos < 0)
        return 0;
    int64_t left = int64_t(pf->offset) + pf->size - pos;
    if (left <= 0)
        return 0;
    if (uint64_t(left) < n)
        n = size_t(left);
    return std::fread(dst, 1, n, pf->file);
}

int PackFileReadAll(PackFile* pf, std::vector<uint8_t>* out, size_t max)
{
    out->clear();
    size_t left = pf->size > 0 ? size_t(pf->size) : 0;
    uint8_t chunk[16384];
    while (left > 0) {
        size_t want = left < sizeof chunk ? left : sizeof chunk;
        size_t got = std::fread(chunk, 1, want, pf->file);
        if (got == 0)
            break;
        if (out->size() + got > max)
            return 0;
        out->insert(out->end(), chunk, chunk + got);
        left -= got;
    }
    return 1;
}

void PackFileRewind(PackFile* pf)
{
    if (pf && pf->file)
        std::fseek(pf->file, pf->offset, SEEK_SET);
}

void PackFileClose(PackFile* pf)
{
    if (!pf)
        return;
    if (pf->file)
        std::fclose(pf->file);
    std::free(pf);
}
