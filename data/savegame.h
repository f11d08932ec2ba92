// Saved games: a ".sav" file (header and flow variables) with the notebook
// (".nb") and the system mail (".smb") beside it, and the start of a new game.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int SAVE_HEADER = 328;             // magic, time, "USER", description, place
constexpr int SAVE_FLOWBYTES = 65536 * 2;    // FlowData, little-endian
constexpr int SAVE_SIZE = SAVE_HEADER + SAVE_FLOWBYTES;
constexpr int SAVE_OFS_TIME = 4;
constexpr int SAVE_OFS_USER = 8;
constexpr int SAVE_OFS_DESC = 40;
constexpr int SAVE_OFS_PLACE = 72;
constexpr int SAVE_DESC_MAX = 31;            // characters, zero-terminated in 32 bytes
constexpr int SAVE_PLACE_SIZE = 256;
constexpr int SAVE_NAME_MAX = 64;            // longest file name the player may type
// Largest notebook or mail file copied with a save (far beyond what play
// writes; a larger one is refused with a log line).
constexpr long SAVE_COMPANION_MAX = 16L << 20;
constexpr const char* SAVE_NOTEBOOK = "notebook.tmp";
constexpr const char* SAVE_SYSMAIL = "sysmail.tmp";
constexpr const char* NEWGAME_PLACE = "gamedata/scenes/spaceport/ramp/ramp.plc";

// Writes path (".sav" appended when it does not end in it) and its ".nb" and
// ".smb" companions. Every file goes to a temporary file first; once all
// three are complete they replace the old ones as one, through a journal
// that the next start or load completes after a crash. 1 on success, 0
// (logged, old save untouched) on any failure.
int SaveGame(const char* path, const char* description);
// Loads a saved game: 1, or 0 (logged, running game and its work files
// untouched) when the file is missing, foreign or shorter than a saved
// game, or its notebook or mail cannot be copied into the work files.
int LoadGame(const char* path);
// Reads the whole of a saved-game file into buf (SAVE_SIZE bytes) with the
// checks of LoadGame, changing nothing else: 1, or 0 after LoadGame's log
// line. The saved-game inspector reads files through it.
int save_Read(const char* path, uint8_t* buf);
// Zeroes the flow variables, resets the items, starts at the ramp and
// deletes the work files. Always 1.
int NewGame();
// Byte copy through a temporary file renamed over destination; 1 on
// success, 0 after a log line (destination unchanged).
int copy(const char* source, const char* destination);

// 1 when name is a plain file name a player may save under or load from:
// not empty, no "/", not starting with ".", at most SAVE_NAME_MAX characters,
// and not "auto" (the load screen never lists "auto.sav").
int save_ValidName(const char* name);
// Builds the path of a companion file: path with the extension of its last
// component (from its last ".") replaced by ext, or ext appended when the
// component has none. 0 when it does not fit.
int save_Companion(const char* path, const char* ext, char* out, size_t size);

// Test hook: when set, called before each temporary file of a save is
// written (index 0 ".sav", 1 ".nb", 2 ".smb"); a nonzero result makes that
// write fail as a full disk would.
extern int (*save_mFailHook)(int index);
