// The checker's parts: reporting, and the checks of start-up files, text,
// pictures, sounds and videos that the script walk calls.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "tools/game_scan.h"

__attribute__((format(printf, 4, 5))) void lint_Report(bool error, const std::string& file, int line,
                                                       const char* format, ...);
#define LINT_ERROR(file, line, ...) lint_Report(true, file, line, __VA_ARGS__)
#define LINT_WARN(file, line, ...) lint_Report(false, file, line, __VA_ARGS__)

// The engine's log lines since the last lint_ClearLog, as written (each
// ending in a line end), and the first of them without its line end: the
// loaders' own reasons for a failure.
extern std::string lint_mLog;
extern std::string lint_mFirstLog;
void lint_ClearLog();
void lint_LogHook(const char* text);

// True the first time key is seen during a run: each file is checked once.
bool lint_FirstCheck(const std::string& key);

// ---- Start-up files (lint_files.cpp).

void lint_CheckSettings();
// The key map the settings name ("keymap.default" when none).
std::string lint_KeymapName();
// Key map, font, pointers and loading picture. The DEFAULT font stays
// loaded (and current) until lint_EndFiles, for measuring text.
void lint_CheckStartup(const std::string& keymap);
void lint_EndFiles();
// Key codes the key map produces, as the place loop stores them in the
// last-key slot (a signed 8-bit value); false when there is no key map.
bool lint_KeyMapProduces(int code, bool* haveKeyMap);
// Whether the DEFAULT font loaded, and its height.
bool lint_HaveFont();
int lint_FontHeight();

void lint_CheckItems();
bool lint_HaveItem(const std::string& name);
// The item of that name: its rectangle and pictures, for the checks of the
// places that list it. False when there is none.
struct LintItem {
    int line;
    int x1, y1, x2, y2;
};
bool lint_FindItem(const std::string& name, LintItem* out);

// Text shown on screen: characters the fonts cannot draw, and (limit > 0)
// lines wider than limit pixels in the DEFAULT font. what prefixes the
// message ("label: ", "spoken line 2: ").
enum class LintShow { Plain, Subtitle, Listed, Scrolled, Menu };
void lint_CheckShownText(const std::string& text, const std::string& file, int line, const char* what,
                         LintShow show);
// A spoken line: its markup (voice files) and then the text it shows.
void lint_CheckSpoken(const std::string& text, const std::string& file, int line, const char* what);
// A text file named by a verb; spoken: shown by the spoken-line screen.
void lint_RequireText(const std::string& path, LintShow show, const std::string& file, int line);
// A UTF-8 byte-order mark at the start of data: reported at file:1; true
// when there is one.
bool lint_CheckBom(const std::string& data, const std::string& file, bool error, const char* effect);

// ---- Pictures, sounds and videos (lint_media.cpp).

// Checks a picture once; its size in *w, *h when it decodes (false when not).
bool lint_CheckPictureFile(const std::string& path, int* w = nullptr, int* h = nullptr);
void lint_RequirePicture(const std::string& path, const std::string& file, int line, const char* what);
void lint_CheckSoundFile(const std::string& path);
void lint_RequireSound(const std::string& path, const std::string& file, int line, const char* what);
void lint_RequireAaf(const std::string& path, bool backanim, const std::string& file, int line);
void lint_CheckPdaPictures(const std::string& file, int line);
void lint_ResetMedia();
