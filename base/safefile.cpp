#include "base/safefile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/log.h"

void (*safe_mGroupHook)(int renamed) = nullptr;
void (*safe_mStoredHook)() = nullptr;
static int safe_mStoreHeld = 0;  // inside a group: only its end is stored

void safe_Stored()
{
    if (safe_mStoredHook && !safe_mStoreHeld)
        safe_mStoredHook();
}

namespace {

// The directory part of path ("." when it has none) and the file name.
std::string safe_Dir(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string safe_Base(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string safe_Join(const std::string& dir, const std::string& name)
{
    return dir == "." ? name : dir + "/" + name;
}

void safe_SyncDir(const std::string& dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The temporary files a crash can leave: mkstemp names (".tarvel-tmp-"
// and the ".tarvel-save-" of earlier saves, each with six characters).
bool safe_IsTempName(const char* name)
{
    for (const char* prefix : {SAFE_TEMP_PREFIX, ".tarvel-save-"}) {
        size_t n = std::strlen(prefix);
        if (std::strncmp(name, prefix, n) == 0 && std::strlen(name) == n + 6 && !std::strchr(name + n, '/'))
            return true;
    }
    return false;
}

} // namespace

// --- Reading --------------------------------------------------------------

int safe_OpenReadFd(const char* path, const char* tag)
{
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // stat first, so that a device is not even opened; then open without
    // blocking (a FIFO would wait for a writer) and look again at what was
    // opened, in case the file was swapped in between.
    struct stat st {};
    if (::stat(path, &st) != 0)
        return -1;
    bool plain = S_ISREG(st.st_mode);
    int fd = -1;
    if (plain) {
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return -1;
        plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    }
    if (!plain) {
        if (fd >= 0)
            ::close(fd);
        GLogging(LOG_ERR, "%s '%s' is not a plain file.\n", tag, path);
        errno = EINVAL;
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FILE* safe_OpenReadMax(const char* path, const char* tag, off_t max)
{
    int fd = safe_OpenReadFd(path, tag);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (max >= 0 && ::fstat(fd, &st) == 0 && st.st_size > max) {
        ::close(fd);
        GLogging(LOG_ERR, "%s '%s' is larger than %lld bytes; not read.\n", tag, path, (long long)max);
        errno = EFBIG;
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "rb");
    if (!f)
        ::close(fd);
    return f;
}

FILE* safe_OpenRead(const char* path, const char* tag) { return safe_OpenReadMax(path, tag, -1); }

// --- Writing in place -------------------------------------------------------

int safe_Check(const char* path)
{
    struct stat st {};
    if (::lstat(path, &st) != 0)
        return SAFE_OK;
    if (S_ISLNK(st.st_mode))
        return SAFE_LINK;
    return S_ISREG(st.st_mode) ? SAFE_OK : SAFE_SPECIAL;
}

int safe_Writable(const char* path, const char* tag)
{
    switch (safe_Check(path)) {
    case SAFE_LINK:
        GLogging(LOG_ERR, "%s '%s' is a symbolic link; not written.\n", tag, path);
        return 0;
    case SAFE_SPECIAL:
        GLogging(LOG_ERR, "%s '%s' is not a plain file; not written.\n", tag, path);
        return 0;
    default:
        return 1;
    }
}

// --- Whole files through a temporary file ----------------------------------

SafeFile::~SafeFile() { safe_Abort(this); }

void safe_Abort(SafeFile* sf)
{
    if (sf->f) {
        std::fclose(sf->f);
        sf->f = nullptr;
    }
    if (!sf->committed && !sf->temp.empty())
        ::unlink(sf->temp.c_str());
    sf->temp.clear();
}

// Makes the temporary file: a mkstemp name, or the fixed name with O_EXCL
// (never through a link that stands there).
static int safe_MakeTemp(SafeFile* sf, const std::string& dir, const char* tempName, const char* tag)
{
    if (!tempName) {
        std::string tmpl = safe_Join(dir, std::string(SAFE_TEMP_PREFIX) + "XXXXXX");
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        int fd = ::mkstemp(buf.data());
        // mkstemp draws its names from the clock; where the clock counts
        // only milliseconds (a web page) every try within one gives the
        // same name, so the second temporary file of a save finds the first
        // one's name taken. Names of our own then, made as mkstemp makes
        // them: new ones, opened exclusively.
        for (int attempt = 0; fd < 0 && errno == EEXIST && attempt < 100; ++attempt) {
            static uint32_t counter = 0;
            uint32_t r = (++counter * 2654435761u) ^ (uint32_t(::getpid()) * 40503u);
            const size_t at = tmpl.size() - 6;
            for (size_t i = 0; i < 6; ++i, r >>= 5)
                buf[at + i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"[r & 31];
            fd = ::open(buf.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        }
        if (fd >= 0) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            sf->temp = buf.data();
        }
        return fd;
    }
    std::string temp = safe_Join(dir, tempName);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            sf->temp = temp;
            sf->fixedTemp = true;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        // A temporary file that a crash left behind is ours to remove; a
        // link or anything else there is not.
        if (!safe_Writable(temp.c_str(), tag))
            return -1;
        ::unlink(temp.c_str());
    }
    errno = EEXIST;
    return -1;
}

FILE* safe_Begin(SafeFile* sf, const char* path, const char* tag, const char* tempName)
{
    safe_Abort(sf);
    sf->committed = false;
    sf->fixedTemp = false;
    sf->path = path ? path : "";
    if (sf->path.empty() || !safe_Writable(path, tag))
        return nullptr;
    std::string dir = safe_Dir(sf->path);
    int fd = safe_MakeTemp(sf, dir, tempName, tag);
    if (fd < 0) {
        GLogging(LOG_ERR, "%s Cannot create a temporary file for %s in %s: %s\n", tag, path, dir.c_str(),
                 std::strerror(errno));
        return nullptr;
    }
    // The new file keeps the old one's permissions (0644 for a new file).
    struct stat st {};
    mode_t mode = ::stat(path, &st) == 0 ? (st.st_mode & 0777) : 0644;
    ::fchmod(fd, mode);
    sf->f = ::fdopen(fd, "wb");
    if (!sf->f) {
        ::close(fd);
        safe_Abort(sf);
        GLogging(LOG_ERR, "%s Cannot create a temporary file for %s: %s\n", tag, path, std::strerror(errno));
    }
    return sf->f;
}

int safe_CopyInto(SafeFile* sf, const char* source, const char* tag, off_t max)
{
    if (!sf->f)
        return 0;
    FILE* in = safe_OpenReadMax(source, tag, max);
    if (!in) {
        if (errno != ENOENT && errno != EINVAL && errno != EFBIG)
            GLogging(LOG_ERR, "%s Cannot open %s: %s\n", tag, source, std::strerror(errno));
        return 0;
    }
    char block[16384];
    size_t n;
    off_t total = 0;
    int ok = 1;
    while (ok && (n = std::fread(block, 1, sizeof block, in)) > 0) {
        total += off_t(n);
        // The file may grow while it is read.
        if (max >= 0 && total > max) {
            GLogging(LOG_ERR, "%s '%s' is larger than %lld bytes; not read.\n", tag, source, (long long)max);
            ok = 0;
            break;
        }
        ok = std::fwrite(block, 1, n, sf->f) == n;
    }
    if (ok && std::ferror(in)) {
        GLogging(LOG_ERR, "%s Cannot read %s\n", tag, source);
        ok = 0;
    }
    std::fclose(in);
    return ok;
}

FILE* safe_BeginAppend(SafeFile* sf, const char* path, const char* tag, off_t max)
{
    if (!safe_Begin(sf, path, tag))
        return nullptr;
    struct stat st {};
    if (::stat(path, &st) != 0 && errno == ENOENT)
        return sf->f;  // a new file
    if (!safe_CopyInto(sf, path, tag, max)) {
        safe_Abort(sf);
        return nullptr;
    }
    return sf->f;
}

// Closes the temporary file with everything on disk: 1, or 0 (logged).
static int safe_Close(SafeFile* sf, const char* tag)
{
    if (!sf->f)
        return 0;
    bool ok = std::fflush(sf->f) == 0 && !std::ferror(sf->f) && ::fsync(fileno(sf->f)) == 0;
    int err = errno;
    ok = std::fclose(sf->f) == 0 && ok;
    sf->f = nullptr;
    if (!ok) {
        GLogging(LOG_ERR, "%s Cannot write %s: %s\n", tag, sf->path.c_str(), std::strerror(err ? err : errno));
        safe_Abort(sf);
    }
    return ok;
}

int safe_Commit(SafeFile* sf, const char* tag)
{
    if (!safe_Close(sf, tag))
        return 0;
    if (!safe_Writable(sf->path.c_str(), tag)) {
        safe_Abort(sf);
        return 0;
    }
    if (std::rename(sf->temp.c_str(), sf->path.c_str()) != 0) {
        GLogging(LOG_ERR, "%s Cannot replace %s: %s\n", tag, sf->path.c_str(), std::strerror(errno));
        safe_Abort(sf);
        return 0;
    }
    sf->committed = true;
    sf->temp.clear();
    safe_SyncDir(safe_Dir(sf->path));
    safe_Stored();
    return 1;
}

// --- Groups and their journal -----------------------------------------------

static constexpr const char* safe_mJournalMagic = "tarvel journal 1";

namespace {

struct JournalEntry {
    std::string temp, final;  // file names in the journal's directory
};

// Reads a journal: 1 with its entries, 0 when it is damaged, -1 when it is
// missing.
int safe_ReadJournal(const char* journal, const char* tag, std::vector<JournalEntry>* out)
{
    out->clear();
    FILE* f = safe_OpenReadMax(journal, tag, 65536);
    if (!f)
        return errno == ENOENT ? -1 : 0;
    char line[1024];
    bool magic = false, end = false;
    while (std::fgets(line, sizeof line, f)) {
        size_t n = std::strlen(line);
        if (n == 0 || line[n - 1] != '\n' || end)
            break;
        line[n - 1] = '\0';
        if (!magic) {
            magic = std::strcmp(line, safe_mJournalMagic) == 0;
            if (!magic)
                break;
            continue;
        }
        if (std::strcmp(line, "end") == 0) {
            end = true;
            continue;
        }
        char* tab = std::strchr(line, '\t');
        if (!tab)
            break;
        *tab = '\0';
        JournalEntry e{line, tab + 1};
        // Only a temporary file of ours may be renamed, and only to a plain
        // name beside it.
        if (!safe_IsTempName(e.temp.c_str()) || e.final.empty() || e.final[0] == '.' ||
            e.final.find('/') != std::string::npos)
            break;
        out->push_back(e);
    }
    bool complete = !std::ferror(f) && std::feof(f) && magic && end;
    std::fclose(f);
    return complete ? 1 : 0;
}

} // namespace

int safe_CommitGroup(SafeFile* const* files, int n, const char* journal, const char* tag)
{
    const std::string dir = safe_Dir(journal);
    std::string text = std::string(safe_mJournalMagic) + "\n";
    for (int i = 0; i < n; ++i) {
        if (!safe_Close(files[i], tag))
            return 0;
        if (safe_Dir(files[i]->path) != dir || safe_Dir(files[i]->temp) != dir || files[i]->fixedTemp) {
            GLogging(LOG_ERR, "%s %s is not in the directory of %s\n", tag, files[i]->path.c_str(), journal);
            return 0;
        }
        if (!safe_Writable(files[i]->path.c_str(), tag))
            return 0;
        text += safe_Base(files[i]->temp) + "\t" + safe_Base(files[i]->path) + "\n";
    }
    text += "end\n";

    SafeFile j;
    if (!safe_Begin(&j, journal, tag))
        return 0;
    ++safe_mStoreHeld;
    const bool journalled = std::fwrite(text.data(), 1, text.size(), j.f) == text.size() && safe_Commit(&j, tag);
    --safe_mStoreHeld;
    if (!journalled) {
        GLogging(LOG_ERR, "%s Cannot write the journal %s\n", tag, journal);
        return 0;
    }
    // From here on the new files are decided: a crash is completed by the
    // next safe_FinishJournal.
    for (int i = 0; i < n; ++i) {
        if (safe_mGroupHook)
            safe_mGroupHook(i);
        if (std::rename(files[i]->temp.c_str(), files[i]->path.c_str()) != 0) {
            GLogging(LOG_ERR, "%s Cannot rename %s to %s: %s\n", tag, files[i]->temp.c_str(),
                     files[i]->path.c_str(), std::strerror(errno));
            // Leave the journal and the remaining temporary files: a later
            // start or load completes the group.
            for (int k = i; k < n; ++k)
                files[k]->committed = true;
            safe_Stored();  // as it stands, journal and all: decided
            return -1;
        }
        files[i]->committed = true;
        files[i]->temp.clear();
    }
    safe_SyncDir(dir);
    ::unlink(journal);
    safe_Stored();
    return 1;
}

int safe_FinishJournal(const char* journal, const char* tag)
{
    std::vector<JournalEntry> entries;
    int r = safe_ReadJournal(journal, tag, &entries);
    if (r < 0)
        return 1;
    const std::string dir = safe_Dir(journal);
    if (r == 0) {
        // Journals are written whole by rename: a damaged one was not made
        // here. Its files stay as they are; the temporary files go at the
        // next start.
        GLogging(LOG_ERR, "%s The journal %s is damaged; removed.\n", tag, journal);
        ::unlink(journal);
        return 0;
    }
    for (const JournalEntry& e : entries) {
        std::string temp = safe_Join(dir, e.temp), final = safe_Join(dir, e.final);
        struct stat st {};
        if (::lstat(temp.c_str(), &st) != 0)
            continue;  // renamed before the crash
        if (!S_ISREG(st.st_mode) || !safe_Writable(final.c_str(), tag) ||
            std::rename(temp.c_str(), final.c_str()) != 0) {
            GLogging(LOG_ERR, "%s Cannot complete %s (%s): %s\n", tag, final.c_str(), journal, std::strerror(errno));
            return 0;
        }
    }
    safe_SyncDir(dir);
    ::unlink(journal);
    safe_Stored();
    GLogging(LOG_MSG, "%s Completed the interrupted write of %s\n", tag, journal);
    return 1;
}

void safe_Recover(const char* dir, const char* const* fixedTemps, int* journals, int* removed)
{
    int done = 0, gone = 0;
    const std::string d = dir ? dir : ".";
    std::vector<std::string> names;
    if (DIR* dp = ::opendir(d.c_str())) {
        while (struct dirent* e = ::readdir(dp))
            names.push_back(e->d_name);
        ::closedir(dp);
    }
    // Journals first: their temporary files are part of a decided write.
    std::vector<std::string> kept;
    size_t jn = std::strlen(SAFE_JOURNAL_PREFIX);
    for (const std::string& name : names) {
        if (name.compare(0, jn, SAFE_JOURNAL_PREFIX) != 0)
            continue;
        std::string path = safe_Join(d, name);
        if (safe_Check(path.c_str()) != SAFE_OK)
            continue;
        if (safe_FinishJournal(path.c_str(), "GFL!")) {
            ++done;
        } else {
            std::vector<JournalEntry> entries;
            if (safe_ReadJournal(path.c_str(), "GFL!", &entries) > 0)
                for (const JournalEntry& e : entries)
                    kept.push_back(e.temp);
        }
    }
    for (const std::string& name : names) {
        bool fixed = false;
        for (const char* const* t = fixedTemps; t && *t; ++t)
            fixed = fixed || name == *t;
        if (!fixed && !safe_IsTempName(name.c_str()))
            continue;
        bool needed = false;
        for (const std::string& k : kept)
            needed = needed || k == name;
        std::string path = safe_Join(d, name);
        struct stat st {};
        if (needed || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlink(path.c_str()) == 0)
            ++gone;
    }
    if (journals)
        *journals = done;
    if (removed)
        *removed = gone;
}
