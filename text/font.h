// Bitmap fonts (ZFON files) and text drawing into pages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gui/gfx.h"

constexpr int FONT_MAX = 10;          // fonts in all, over every file loaded
constexpr int FONT_FILE_MAX = 8;      // fonts one file can declare
constexpr int FONT_HEADER_SIZE = 22;  // "ZFON", count, 8 offsets
constexpr int FONT_RECORD_SIZE = 2072;

struct GlyphEntry {
    uint16_t reserved;
    uint16_t width;    // pixels; also the advance
    uint32_t offset;   // of the bitmap inside the font's glyph data
};

// A loaded font. On disk the data field is the glyph data's size; here it is
// the loaded block, and dataSize keeps the size for bounds checks.
struct FontInfo {
    char name[16];
    uint8_t* data;
    uint32_t dataSize;
    uint16_t height;
    std::array<GlyphEntry, 256> glyph;
};

extern std::array<FontInfo*, FONT_MAX> aFontInfo;
extern int nFonts;
extern FontInfo* CurFontInfo;

int LoadFont(const char* path);
int SetFont(const char* name);
void FreeFonts();
int GetFontHeight();
int GetStringWidth(const char* text, int count);
void WriteString(int x, int y, int colour, const char* text, GfxPage* page);
void WriteTextPage(int x, int y, const char* text, GfxPage* page);
void CenterTextPage(int x, int y, const char* text, GfxPage* page);

// Parses one ZFON file held in memory and appends its fonts, with the same
// checks and log lines as LoadFont (which reads the file and calls this).
// name is used in the log lines only.
int font_LoadMemory(const uint8_t* bytes, size_t size, const char* name);

// Draws like WriteString into a page of any size: rows are pitch pixels
// apart and only pixels inside [0, clipW) x [0, clipH) are written.
void font_Draw(int x, int y, int colour, const char* text, GfxPage* page, int pitch, int clipW, int clipH);
