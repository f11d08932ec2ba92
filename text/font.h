// Bitmap fonts (ZFON files) and text drawing into pages.
#pragma once

#include "gui/gfx.h"

int LoadFont(const char* path);
int SetFont(const char* name);
void FreeFonts();
int GetFontHeight();
int GetStringWidth(const char* text, int count);
void WriteString(int x, int y, int colour, const char* text, GfxPage* page);
void WriteTextPage(int x, int y, const char* text, GfxPage* page);
void CenterTextPage(int x, int y, const char* text, GfxPage* page);
