// Text files read from the game data, and the three text screens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/textfile.h"

extern const char* SubtitleText;

TextFile LoadTextFile(const char* path);
int DisplayText(TextFile text);
// startRow: top row of the first screen of a text too long to be centred
// (more than 69 lines); a negative row, or a centred text taller than the
// screen, starts at row 0.
int ListText(TextFile text, int startRow = 0);
int ScrollText(TextFile text);
int UpdateText(int redraw);

// Absolute clock_Millis() time at which the open text screen next needs
// attention (a spoken line's deadline, or the next look at its voice);
// UINT64_MAX when none.
uint64_t Text_NextDue();

// Splits raw bytes into lines the way the loader does (at most 255
// characters a line, the line end kept, a last line without line end kept).
// Returns a TextFile or null after a log line.
TextFile text_FromBytes(const char* bytes, size_t size);

// Processes the at-sign markup of one spoken line into out (TEXT_LINE
// bytes) and the voice file name into voice (TEXT_LINE bytes, empty when
// the line names none). Returns 0 when a voice name has no closing at sign.
int text_Markup(const char* line, char* out, char* voice);

// Frames per second of ScrollText (one pixel a frame).
constexpr int TEXT_SCROLL_FPS = 60;
