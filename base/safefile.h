// Opening the files of a game directory safely. A game directory is outside
// input (games come from strangers), so:
//  - every file the engine reads is a plain file: FIFOs, devices, sockets and
//    directories are refused before anything could block on them;
//  - every file the engine writes is written without following a symbolic
//    link: whole files go to a new temporary file (mkstemp or O_EXCL) that is
//    renamed over the old one, files written in place are opened with
//    O_NOFOLLOW; a link or a special file where a file would be written is
//    refused with a log line;
//  - several files that belong together (the three files of a saved game)
//    are replaced as one through a journal, which the next start or load
//    completes after a crash.
// Files written in place (the log) open through base/inplace.h.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

// Opens path for reading ("rb") when it is a regular file; symbolic links
// are followed (a game may link its own data). Anything else is refused
// without blocking: null after "<tag> '<path>' is not a plain file.". A
// missing or unreadable file gives null with errno set and no log line:
// the caller says what it missed.
FILE* safe_OpenRead(const char* path, const char* tag);
// The same as a descriptor (O_RDONLY | O_CLOEXEC); -1 on failure.
int safe_OpenReadFd(const char* path, const char* tag);
// As safe_OpenRead, and refused (null after "<tag> '<path>' is larger than
// <max> bytes; not read.") when the file is larger than max bytes.
FILE* safe_OpenReadMax(const char* path, const char* tag, off_t max);

// Why a file cannot be written where it is (safe_Check).
enum SafeWhy {
    SAFE_OK = 0,       // missing, or a regular file
    SAFE_LINK,         // a symbolic link
    SAFE_SPECIAL,      // a directory, FIFO, device or socket
};
// What stands at path, without following a link. Writes no log line.
int safe_Check(const char* path);
// 1 when the engine may create or replace path; else 0 after a log line
// "<tag> '<path>' is a symbolic link; not written." (or "... is not a plain
// file; not written.").
int safe_Writable(const char* path, const char* tag);

// A file written whole and put in place by one rename. Until safe_Commit
// the old file (if any) is untouched; a SafeFile that is not committed
// removes its temporary file when it goes.
struct SafeFile {
    std::string path;  // the file to replace
    std::string temp;  // the temporary file beside it
    FILE* f = nullptr;
    bool fixedTemp = false;
    bool committed = false;
    SafeFile() = default;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;
    ~SafeFile();
};

// Prefix of every temporary file the engine makes with mkstemp; the next
// start removes the ones a crash left behind.
constexpr const char* SAFE_TEMP_PREFIX = ".tarvel-tmp-";
constexpr const char* SAFE_JOURNAL_PREFIX = ".tarvel-journal-";

// Starts writing path: a new temporary file in path's directory, opened
// "wb". tempName, when given, is the temporary file's name instead of a
// mkstemp name (a stale regular file of that name is removed first; a link
// there is refused). Null after a log line when path may not be written
// (safe_Writable) or the temporary file cannot be made.
FILE* safe_Begin(SafeFile* sf, const char* path, const char* tag, const char* tempName = nullptr);
// As safe_Begin, the temporary file starting with a copy of path's current
// content (nothing when it is missing), so that an append is one rename and
// a failed one leaves the file as it was. Refused (null, logged) when path
// is not a plain file or is larger than max bytes.
FILE* safe_BeginAppend(SafeFile* sf, const char* path, const char* tag, off_t max);
// Copies the whole of source (a plain file of at most max bytes) into the
// open temporary file. 1, or 0 after a log line. A missing source copies
// nothing and gives 0 with errno ENOENT and no log line.
int safe_CopyInto(SafeFile* sf, const char* source, const char* tag, off_t max);
// Flushes the temporary file to disk and renames it over path: 1, or 0
// after a log line with path unchanged and the temporary file removed.
int safe_Commit(SafeFile* sf, const char* tag);
// Gives up: the temporary file is removed, path unchanged.
void safe_Abort(SafeFile* sf);

// Replaces the files of n begun SafeFiles as one. They must all lie in the
// directory of journal. A journal naming every temporary file and its
// final name is written first (itself by rename), then the files are
// renamed, then the journal is removed. After a crash safe_FinishJournal
// (run at the next start and before a load) completes the renames, so the
// files are either all old or all new. 1; 0 after a log line when the
// group failed before its journal was in place (every file unchanged); -1
// after a log line when a rename failed after it (the new files are
// decided, and the next safe_FinishJournal puts them in place).
int safe_CommitGroup(SafeFile* const* files, int n, const char* journal, const char* tag);
// Completes the renames that journal still names and removes it. 1 when no
// journal is left (there was none, or it was completed), 0 after a log line
// when it could not be completed (the files it names must then not be
// trusted as one).
int safe_FinishJournal(const char* journal, const char* tag);
// Start-up: completes every journal in dir and removes the temporary files
// that crashed writes left there (mkstemp temporaries and the fixed names
// given, regular files only; none that a journal still needs). Counts of
// journals completed and files removed are returned through the pointers.
void safe_Recover(const char* dir, const char* const* fixedTemps, int* journals, int* removed);

// Called after every change that puts files of the game directory in
// place for good (a commit, a group commit, a completed journal, the work
// files a new game removes): a platform whose files live in memory stores
// the directory then (the browser build, in IndexedDB). Null natively.
extern void (*safe_mStoredHook)();
// Runs safe_mStoredHook when one is set.
void safe_Stored();

// Test hook: called between the renames of safe_CommitGroup (with the
// number of files renamed so far) and after the journal is in place (0).
// Null outside tests.
extern void (*safe_mGroupHook)(int renamed);
